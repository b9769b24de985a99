# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program while its clock jumps: libfaketime reads the clock's
offset from a file on every reading, so the test moves the program's wall
clock while it runs (the monotonic clock, which the timer runs on, is left
alone, as when the clock is set). A jump over eight minutes fires the
once-only task of a skipped minute once, in the same balloon as the task of
the minute after the jump and before it; moved back two minutes, the clock
fires neither again when it passes their minutes a second time, and `velmora
--list` meanwhile counts their next runs from where the program checks
again."""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zoneinfo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from test_balloon_notifications import BusLog  # noqa: E402

BERLIN = zoneinfo.ZoneInfo("Europe/Berlin")


def fake_at(hh, mm, ss):
    return datetime.datetime(2024, 3, 14, hh, mm, ss, tzinfo=BERLIN).timestamp()


class FakeClock:
    """The program's wall clock: the real one plus an offset in a file."""

    def __init__(self, path):
        self.path = path
        self.offset = 0

    def set(self, when):
        self.offset = round(when - time.time())
        self._write()

    def move(self, seconds):
        self.offset += seconds
        self._write()

    def now(self):
        return time.time() + self.offset

    def wait_until(self, when):
        while self.now() < when:
            time.sleep(0.05)

    def _write(self):
        with open(self.path + ".new", "w") as f:
            f.write("%+d\n" % self.offset)
        os.replace(self.path + ".new", self.path)


class JumpingVelmora(desktop.Velmora):
    def __init__(self, desk, sql, clock_file):
        super().__init__(desk, sql=sql)
        self.clock_file = clock_file

    def _env(self):
        env = super()._env()
        env.pop("FAKETIME", None)  # it would win over the file
        env["LD_PRELOAD"] = desktop.FAKETIME_LIB
        env["FAKETIME_TIMESTAMP_FILE"] = self.clock_file
        env["FAKETIME_NO_CACHE"] = "1"
        env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
        return env


class ClockJumpTest(unittest.TestCase):
    def test_a_skipped_minute_fires_once_and_a_step_back_fires_nothing_twice(self):
        os.environ["TZ"] = "Europe/Berlin"
        work = tempfile.mkdtemp(prefix="velmora-jumps-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        markers = os.path.join(work, "markers")
        script = os.path.join(work, "mark.sh")
        with open(script, "w") as f:
            # The program's clock: the script inherits the fake one.
            f.write("#!/bin/sh\necho \"$1 $(date +%%H:%%M)\" >> %s\n" % markers)
        os.chmod(script, 0o755)
        sql = ("INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
               "VALUES (2, 2, '', '10:38', 1, 0, 0, 'Обед', '%s B'), "
               "(1, 2, '', '10:37', 1, 0, 0, 'Совещание', '%s A');" % (script, script))

        def marks():
            try:
                with open(markers) as f:
                    return sorted(f.read().split("\n")[:-1])
            except FileNotFoundError:
                return []

        clock = FakeClock(os.path.join(work, "clock"))
        clock.set(fake_at(10, 29, 56))
        with desktop.Desktop(tray=False, notifications=True) as desk:
            log = BusLog(desk)
            self.addCleanup(log.stop)
            with JumpingVelmora(desk, sql, clock.path) as app:

                def shown():
                    return [c[3] for c in log.calls() if c[0] == "notify" and c[3]]

                # 10:30 is checked, nothing is due.
                clock.wait_until(fake_at(10, 30, 3))
                self.assertTrue(app.running(), app.output_so_far())
                self.assertEqual(shown(), [])

                # Jump to 10:38:55: 10:31 to 10:37 are skipped.
                clock.move(round(fake_at(10, 38, 55) - clock.now()))
                self.assertTrue(desktop.wait_for(lambda: len(marks()) == 2, 8),
                                "markers %s; log: %s" % (marks(), app.output_so_far()))
                self.assertEqual(marks(), ["A 10:38", "B 10:38"])
                self.assertEqual(shown(), ["Совещание\nСтарт: %s A\nОбед\nСтарт: %s B"
                                           % (script, script)])

                # Back two minutes: 10:37 and 10:38 come again.
                clock.move(-120)

                # The command line asks the program where its checks go on
                # (10:39): both tasks next run tomorrow, not in the minutes
                # shown again.
                clock.wait_until(fake_at(10, 37, 5))
                listed = subprocess.run([os.path.join(app.folder, "velmora"), "--list"],
                                        cwd=app.folder, env=app._env(), capture_output=True,
                                        text=True, timeout=30)
                self.assertEqual((listed.returncode, listed.stderr), (0, ""), listed.stdout)
                self.assertEqual([line.split("\t")[-1] for line in listed.stdout.splitlines()],
                                 ["15.03.2024 10:38", "15.03.2024 10:37"], listed.stdout)
                clock.wait_until(fake_at(10, 38, 4))
                self.assertTrue(app.running(), app.output_so_far())
                self.assertEqual(marks(), ["A 10:38", "B 10:38"])
                self.assertEqual(len(shown()), 1, log.calls())


if __name__ == "__main__":
    unittest.main()
