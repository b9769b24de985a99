# SPDX-License-Identifier: GPL-3.0-or-later
"""The minute check of the real program under a set clock: a once-only task
starts its program in the first seconds of its minute and shows its balloon,
and another of that minute runs `sh -c '... > FILE'`, which writes its file;
a task whose program is missing shows the error box after the check while the
other task of that minute still fires; a missing tasks.mdb shows the error
box and the program goes on in the tray."""

import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

# Three seconds before 10:30; the clock runs at its normal pace.
BEFORE_MINUTE = "@2024-03-14 10:29:57"


def sql_text(text):
    return "'" + text.replace("'", "''") + "'"


def task(time_of_day, text, program):
    return ("INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
            "VALUES (2, '', '%s', 1, 0, 0, %s, %s);\n"
            % (time_of_day, sql_text(text), sql_text(program)))


class SchedulerTest(unittest.TestCase):
    def setUp(self):
        self.tmp = desktop.tempfile.mkdtemp(prefix="velmora-marks-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def marker(self, name):
        return os.path.join(self.tmp, name)

    def test_a_once_only_task_fires_in_the_first_seconds_of_its_minute(self):
        mark = self.marker("lunch")
        # The other task of the minute asks a shell for its redirection.
        written = self.marker("written")
        sql = (task("10:30", "Обед", "touch " + mark) +
               task("10:30", "Отчёт", "sh -c 'echo ok > %s'" % written))
        with desktop.Desktop() as desk, desk.velmora(sql=sql, faketime=BEFORE_MINUTE) as app:
            self.assertIsNotNone(app.tray_icon(), "no icon; log: %s" % app.output_so_far())
            self.assertFalse(os.path.exists(mark), "the task fired before its minute")
            before = app.windows(True)
            self.assertTrue(desktop.wait_for(lambda: os.path.exists(mark), 8, 0.02),
                            "the task did not fire; log: %s" % app.output_so_far())
            fired = time.monotonic() - app.started
            # The minute starts three seconds after the program.
            self.assertGreater(fired, 2.5)
            self.assertLess(fired, 3 + 2.5, "fired late in its minute")
            balloon = app.new_visible_window(before, timeout=5)
            self.assertIsNotNone(balloon, "no balloon")
            time.sleep(0.5)
            shot = desk.screenshot("balloon.png")
            x, y, w, h = desk.geometry(balloon)
            self.assertLess(y, 200, "the balloon sits by the icon at the top")
            self.assertTrue(desktop.wait_for(lambda: os.path.exists(written), 5, 0.02),
                            "the shell's task did not write; log: %s" % app.output_so_far())
            with open(written) as f:
                self.assertEqual(f.read(), "ok\n")
            # Fired once only.
            time.sleep(1)
            self.assertTrue(app.running())
            self.assertTrue(os.path.exists(shot))

    def test_a_missing_program_is_reported_and_the_other_task_still_fires(self):
        mark = self.marker("backup")
        # The newer task (walked first) names a program that is not there.
        sql = (task("10:30", "Копия", "touch " + mark) +
               task("10:30", "Отчёт", os.path.join(self.tmp, "no-such-program")))
        with desktop.Desktop() as desk, desk.velmora(sql=sql, faketime=BEFORE_MINUTE) as app:
            self.assertIsNotNone(app.tray_icon())
            self.assertIsNone(desk.window_by_title("Error", timeout=1),
                              "an error before the task's minute")
            box = desk.window_by_title("Error", timeout=8)
            self.assertIsNotNone(box, "no error box; log: %s" % app.output_so_far())
            self.assertTrue(os.path.exists(mark), "the other task of the minute did not fire")
            time.sleep(0.3)
            desk.screenshot("missing-program.png")
            desk.xdotool("windowactivate", "--sync", str(box))
            desk.key("Return")
            self.assertTrue(desktop.wait_for(lambda: not desk.search("--name", "^Error$"), 5),
                            "the error box did not close")
            self.assertTrue(app.running())

    def test_a_missing_task_file_is_reported_and_the_program_goes_on(self):
        with desktop.Desktop() as desk, desk.velmora(database=False) as app:
            box = desk.window_by_title("Error", timeout=10)
            self.assertIsNotNone(box, "no error box; log: %s" % app.output_so_far())
            time.sleep(0.3)
            desk.screenshot("missing-database.png")
            desk.xdotool("windowactivate", "--sync", str(box))
            desk.key("Return")
            self.assertTrue(desktop.wait_for(lambda: not desk.search("--name", "^Error$"), 5))
            self.assertIsNotNone(app.tray_icon(), "no icon after the error box")
            self.assertTrue(app.running())


if __name__ == "__main__":
    unittest.main()
