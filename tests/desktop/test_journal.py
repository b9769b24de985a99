# SPDX-License-Identifier: GPL-3.0-or-later
"""The journal against the real program: the start-up check fires a message
and a program that ends with status 3 a moment later; `velmora --history`
(without a display) shows both, and the program's end once Velmora has seen
it, with no zombie left behind. The task list's fourth button opens the
«Журнал» window with the entries, newest first."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

PREPARED = """
INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (2, '', '00:00', 1, 0, 0, 'Утренняя почта', ''),
  (2, '', '00:00', 1, 0, 0, '', 'sh -c ''sleep 1; exit 3''');
"""


class JournalTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="velmora-journal-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def history(self, app, *args):
        env = dict(app._env())
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(name, None)
        return subprocess.run([os.path.join(app.folder, "velmora"), "--history", *args],
                              cwd=app.folder, env=env, capture_output=True, text=True,
                              timeout=30)

    def children(self, app):
        out = subprocess.run(["ps", "-o", "pid=,stat=", "--ppid", str(app.pid)],
                             capture_output=True, text=True).stdout
        return [line.split() for line in out.splitlines() if line.strip()]

    def test_history_and_window(self):
        with desktop.Desktop() as desk, desk.velmora(sql=PREPARED) as app:
            icon = app.tray_icon()
            self.assertIsNotNone(icon, "no icon; log: %s" % app.output_so_far())

            def ended():
                r = self.history(app)
                return r.stdout if "завершилась с кодом 3" in r.stdout else None
            out = desktop.wait_for(ended, timeout=20, interval=0.5)
            self.assertIsNotNone(out, self.history(app).stdout + app.output_so_far())
            lines = out.splitlines()
            self.assertEqual(len(lines), 2, out)
            # The check walks the newest task first.
            moment, task, what, result = lines[0].split("\t")
            self.assertRegex(moment, r"^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d$")
            self.assertEqual(what, "Запуск: sh -c 'sleep 1; exit 3'")
            self.assertRegex(result, r"^Запущена, PID \d+; завершилась с кодом 3 "
                                     r"\(проверка при запуске\)$")
            self.assertEqual(lines[1].split("\t")[2:],
                             ["Утренняя почта", "Показано (проверка при запуске)"])
            # The program was reaped as it ended.
            self.assertEqual(self.children(app), [])

            # The task list, then its fourth button.
            before = app.windows(True)
            desk.right_click(icon)
            self.assertIsNotNone(app.new_visible_window(before), "no tray menu")
            time.sleep(0.3)
            desk.key("Down", "Return")
            tasks = desk.window_by_title("Задачи")
            self.assertIsNotNone(tasks, "no task list")
            time.sleep(0.6)
            x, y, w, h = desk.geometry(tasks)
            desk.xdotool("mousemove", str(x + BUTTON_X), str(y + BUTTON_Y), "click", "1")
            journal = desk.window_by_title("Журнал")
            if journal is None:
                desk.screenshot("journal-missing.png")
            self.assertIsNotNone(journal, "no journal window")
            time.sleep(0.6)
            desk.screenshot("journal.png")
            self.assertIn(journal, app.windows(True))
            self.assertTrue(app.running())


# The middle of the task list's fourth toolbar button, from the window's corner.
BUTTON_X = 90
BUTTON_Y = 14

if __name__ == "__main__":
    unittest.main()
