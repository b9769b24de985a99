#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The running program syncs (Qt's offscreen platform, a real Radicale):
--sync goes through it and waits for its result; what the sync brings is in
the program's own task list at once (a pause through it finds the task);
a task added through it goes to the server by itself a few seconds later.
A --sync handed to a program that ends meanwhile says so at once. A
machine set up with --no-alarms syncs and fires nothing; an occurrence a
third client acknowledged is not made up by a late start."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import syncsupport  # noqa: E402
from fakecaldav import FakeServer  # noqa: E402
from syncsupport import Folder  # noqa: E402


FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"

ONCE_EVENT = """BEGIN:VCALENDAR\r
VERSION:2.0\r
PRODID:-//Phone//EN\r
BEGIN:VEVENT\r
UID:%(uid)s\r
DTSTAMP:20260101T000000Z\r
DTSTART:20300107T100000\r
SUMMARY:%(summary)s\r
%(extra)sBEGIN:VALARM\r
ACTION:DISPLAY\r
DESCRIPTION:%(summary)s\r
TRIGGER:PT0M\r
%(alarm)sEND:VALARM\r
END:VEVENT\r
END:VCALENDAR\r
"""


class RunningProgramTest(unittest.TestCase):
    def start_program(self, folder, faketime=None):
        """The program on the offscreen platform; faketime: the local moment
        its clock starts at."""
        runtime = folder.file("runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        folder.env.update(XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="offscreen")
        env = dict(folder.env)
        if faketime:
            if os.environ.get("VELMORA_SANITIZED"):
                # The address sanitizer's runtime must be the process's first
                # library: gcc's refuses to start after a preloaded
                # libfaketime, clang's hangs at its first clock reading.
                self.skipTest("libfaketime cannot be preloaded into the sanitizer build")
            env.update(LD_PRELOAD=FAKETIME_LIB, FAKETIME="@" + faketime)
        proc = subprocess.Popen([folder.file("velmora")], cwd=folder.path, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (proc.terminate(), proc.wait(10)))
        return syncsupport.listening(proc)

    def test_the_running_program_syncs_and_reads_what_came(self):
        server = syncsupport.Radicale(self)
        here, other = Folder(self, "here"), Folder(self, "other")
        here.set_up(server.url)
        other.set_up(server.url)
        program = self.start_program(here)
        other.run("--add", "--on-date", "--date", "24.12.2030", "--time", "10:00",
                  "--message", "С другого компьютера")
        other.run("--sync")
        out = here.run("--sync")
        self.assertIn("изменено задач здесь 1", out)
        self.assertIsNone(program.poll())
        (task_id,) = [i for i, t in here.rows("SELECT ID, TEXT_ FROM TBL_TASKS WHERE DELT_ = 0")
                      if t == "С другого компьютера"]
        # The program's own collection has it: a pause is made on the task it
        # holds.
        here.run("--pause", str(task_id))
        here.run("--remove", str(task_id))
        here.run("--add", "--daily", "--time", "06:45", "--message", "Из программы")
        # Sent by itself shortly after the change.
        for _ in range(100):
            other.run("--sync")
            texts = [t for (t,) in other.rows("SELECT TEXT_ FROM TBL_TASKS WHERE DELT_ = 0")]
            if "Из программы" in texts and "С другого компьютера" not in texts:
                break
            time.sleep(0.2)
        self.assertEqual(texts, ["Из программы"])

        # A server gone away: the running program's journal notes it once,
        # however often it tries.
        server.stop()
        for _ in range(3):
            self.assertEqual(here.call("--sync").returncode, 1)
        failures = [line for line in here.run("--history", "100").splitlines()
                    if "Синхронизация с календарём" in line]
        self.assertEqual(len(failures), 1, failures)
        self.assertIn("Не удалась: ", failures[0])
        self.assertIsNone(program.poll())

    def test_a_program_gone_during_its_sync_ends_the_wait(self):
        # The stalled server holds the program's sync; the program is killed
        # while --sync waits for its result.
        server = FakeServer(self)
        here = Folder(self, "here")
        here.set_up(server.url)
        program = self.start_program(here)
        # One sync through it first: its own first sync is over after that,
        # and the next is minutes away, so what stalls is the asked one.
        here.run("--sync")
        server.state.mode = "stall"
        asked = len(server.state.requests)
        asker = subprocess.Popen([here.file("velmora"), "--sync"], cwd=here.path, env=here.env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: asker.poll() is None and (asker.kill(), asker.wait()))
        while len(server.state.requests) == asked:
            self.assertIsNone(asker.poll())
            time.sleep(0.05)
        program.kill()
        program.wait(10)
        # Far within the server's 40 s stall and the request's 30 s timeout:
        # the answer cannot come from the sync's own end.
        out, err = asker.communicate(timeout=20)
        self.assertEqual(asker.returncode, 1, out + err)
        self.assertIn("запущенная Velmora завершилась во время синхронизации", err)

    def journal(self, folder):
        if not folder.rows("SELECT name FROM sqlite_master WHERE name = 'TBL_JOURNAL'"):
            return []
        return [t for (t,) in folder.rows("SELECT TEXT_ FROM TBL_JOURNAL ORDER BY ID")]

    def test_no_alarms_syncs_but_fires_nothing(self):
        server = syncsupport.Radicale(self)
        for no_alarms in (False, True):
            with self.subTest(no_alarms=no_alarms):
                here = Folder(self, "here")
                here.run("--sync-setup", server.url, "--user", syncsupport.USER,
                         "--sync-password-file", here.password_file,
                         *(["--no-alarms"] if no_alarms else []))
                here.run("--add", "--on-date", "--date", "07.01.2030", "--time", "10:00",
                         "--message", "Утренняя встреча")
                program = self.start_program(here, faketime="2030-01-07 10:30:00")
                # Answered once its start-up (and its start-up check) is over.
                here.run("--sync")
                self.assertEqual(self.journal(here), [] if no_alarms else ["Утренняя встреча"])
                program.terminate()
                program.wait(10)

    def test_an_occurrence_acknowledged_elsewhere_is_not_made_up(self):
        import caldav
        server = syncsupport.Radicale(self)
        here = Folder(self, "here")
        here.set_up(server.url)
        client = caldav.DAVClient(server.calendar, username=syncsupport.USER,
                                  password=syncsupport.PASSWORD)
        calendar = caldav.Calendar(client=client, url=server.calendar)
        # Both at 10:00 today; the phone dismissed one at 10:01 (09:01 UTC).
        calendar.save_event(ONCE_EVENT % dict(uid="seen@example.org", summary="Отмечено там",
                                              extra="X-MOZ-LASTACK:20300107T090100Z\r\n",
                                              alarm="ACKNOWLEDGED:20300107T090100Z\r\n"))
        calendar.save_event(ONCE_EVENT % dict(uid="unseen@example.org", summary="Не отмечено",
                                              extra="", alarm=""))
        here.run("--sync")
        self.start_program(here, faketime="2030-01-07 10:30:00")
        here.run("--sync")
        # The start-up check makes up the passed one, not the acknowledged one.
        self.assertEqual(self.journal(here), ["Не отмечено"])


if __name__ == "__main__":
    unittest.main()
