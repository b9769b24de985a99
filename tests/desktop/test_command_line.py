# SPDX-License-Identifier: GPL-3.0-or-later
"""The command line against the real program: with the task list open,
`velmora --add` gives the running program a once-only daily task for the
next minute, which appears in the list at once and fires at its minute (its
program runs and the balloon shows); `velmora --list` prints it; `velmora
--remove ID` takes it away, and the list is as it was before. The answers
that need no display come without one. The clock runs six times as fast."""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

START = datetime.datetime(2024, 3, 14, 10, 29, 20)
SPEED = 6
PREPARED = """
INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (2, '', '18:30', 0, 30, 0, 'Отчёт', '');
"""


class CommandLineTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="velmora-cli-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def fake_now(self, app):
        return START + datetime.timedelta(seconds=(time.monotonic() - app.started) * SPEED)

    def velmora(self, app, *args, display=True):
        """The program's command line from its folder, with the program's own
        runtime folder (and so its instance socket)."""
        env = dict(app._env())
        env.pop("LD_PRELOAD", None)
        env.pop("FAKETIME", None)
        if not display:
            for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
                env.pop(name, None)
        return subprocess.run([os.path.join(app.folder, "velmora"), *args], cwd=app.folder,
                              env=env, capture_output=True, text=True, timeout=30)

    def pixels(self, desk, window):
        """The window's picture as raw PPM bytes."""
        path = os.path.join(self.tmp, "window.ppm")
        desk.run(desktop.IMPORT, "-window", str(window), path)
        with open(path, "rb") as f:
            return f.read()

    def test_add_fire_list_remove(self):
        mark = os.path.join(self.tmp, "fired")
        faketime = "@%s x%d" % (START.strftime("%Y-%m-%d %H:%M:%S"), SPEED)
        with desktop.Desktop() as desk, desk.velmora(sql=PREPARED, faketime=faketime) as app:
            icon = app.tray_icon()
            self.assertIsNotNone(icon, "no icon; log: %s" % app.output_so_far())

            # Answers that need no display.
            version = self.velmora(app, "--version", display=False)
            self.assertEqual((version.returncode, version.stdout), (0, "Velmora 1.0.5\n"),
                             version.stderr)
            listed = self.velmora(app, "--list", display=False)
            self.assertEqual(listed.returncode, 0, listed.stderr)
            self.assertTrue(listed.stdout.startswith("1\tЕжедневно 18:30\tСообщение: Отчёт \t"
                                                     "Каждые 30 мин.\t"), listed.stdout)
            self.assertEqual(self.velmora(app, "--bogus", display=False).returncode, 2)

            # The list, open.
            before = app.windows(True)
            desk.right_click(icon)
            self.assertIsNotNone(app.new_visible_window(before), "no tray menu")
            time.sleep(0.3)
            desk.key("Down", "Return")
            window = desk.window_by_title("Задачи")
            self.assertIsNotNone(window, "no task list")
            time.sleep(0.8)
            one_task = self.pixels(desk, window)
            desk.screenshot("cli-1-list.png")

            # --add: the next minute, with time enough left for the request.
            now = self.fake_now(app)
            due = now.replace(second=0) + datetime.timedelta(minutes=1)
            if (due - now).total_seconds() < 20:
                due += datetime.timedelta(minutes=1)
            added = self.velmora(app, "--add", "--daily", "--time", due.strftime("%H:%M"),
                                 "--message", "Из командной строки", "--run", "touch " + mark)
            self.assertEqual(added.returncode, 0, added.stderr)
            new_id = added.stdout.strip()
            self.assertEqual(new_id, "2")
            self.assertEqual(app.query("SELECT TYPE_, TIME_, CYCL_, TEXT_, DELT_ FROM TBL_TASKS "
                                       "WHERE ID = 2"),
                             [["2", due.strftime("%H:%M"), "1", "Из командной строки", "0"]])
            self.assertTrue(app.running())
            self.assertTrue(desktop.wait_for(lambda: self.pixels(desk, window) != one_task, 5),
                            "the open list did not change")
            desk.screenshot("cli-2-added.png")

            # A task the editor would refuse is refused, and nothing changes.
            # So is one that would never fire.
            for args, says in ((["--on-date", "--date", "31.02.2024"], "не дата"),
                               (["--daily", "--time", "07:30:30"], "время с секундами"),
                               (["--on-weekday"], "нужен день недели"),
                               (["--on-date", "--date", "13.03.2024"], "больше не запустится")):
                refused = self.velmora(app, "--add", *args)
                self.assertEqual(refused.returncode, 1, refused.stdout)
                self.assertIn("задача не принята", refused.stderr)
                self.assertIn(says, refused.stderr)
            self.assertEqual(app.query("SELECT COUNT(*) FROM TBL_TASKS"), [["2"]])

            # Its minute: the program runs and the balloon shows.
            before = app.windows(True)
            wait = (due - self.fake_now(app)).total_seconds() / SPEED + 5
            self.assertTrue(desktop.wait_for(lambda: os.path.exists(mark), wait, 0.02),
                            "the task did not fire; log: %s" % app.output_so_far())
            self.assertIsNotNone(app.new_visible_window(before, timeout=2), "no balloon")
            desk.screenshot("cli-3-fired.png")

            # --list prints it; --next answers (what it lists is the next-run
            # calculation's, tested on its own).
            self.assertEqual(self.velmora(app, "--next", "3").returncode, 0)
            listed = self.velmora(app, "--list")
            self.assertEqual(listed.returncode, 0, listed.stderr)
            self.assertIn("2\tЕжедневно %s\tСообщение: Из командной строки Запустить: touch %s\t"
                          "Один раз\t" % (due.strftime("%H:%M"), mark), listed.stdout)

            # --remove: gone from the file and from the list.
            removed = self.velmora(app, "--remove", new_id)
            self.assertEqual((removed.returncode, removed.stdout), (0, ""), removed.stderr)
            self.assertEqual(app.query("SELECT DELT_ FROM TBL_TASKS WHERE ID = 2"), [["1"]])
            gone = self.velmora(app, "--remove", new_id)
            self.assertEqual(gone.returncode, 1)
            self.assertIn("нет задачи с номером 2", gone.stderr)
            self.assertTrue(desktop.wait_for(lambda: self.pixels(desk, window) == one_task, 5),
                            "the list did not return to its one task")
            desk.screenshot("cli-4-removed.png")
            self.assertTrue(app.running())


if __name__ == "__main__":
    unittest.main()
