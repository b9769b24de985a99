# SPDX-License-Identifier: GPL-3.0-or-later
"""One program per folder, reached from any environment of the user: the
program runs with its desktop's environment; a second start without
XDG_RUNTIME_DIR and with a 90-character TMPDIR (as from cron or ssh) opens
the running program's task list instead of running a second scheduler; an
`--add` from a third environment (another HOME, runtime folder and TMPDIR,
no display) reaches the running program. A stopped program (SIGSTOP) makes
`--add` say that the outcome is unknown (status 3), and when it wakes it
does not carry out the request its asker gave up. While the start-up
check's error box is open (a task's program is missing), `--add` is served
and a second start opens the task list."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

# A once-only daily task whose time has passed fires at the start-up check;
# its program is missing, so the check's error box opens.
MISSING_PROGRAM = """
INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (2, '', '00:00', 1, 0, 0, 'Утро', '/nonexistent/velmora-missing-program');
"""


class InstanceTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="velmora-instance-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def environment(self, name, app, display=True):
        """An environment of the same user that differs from the desktop's:
        its own HOME, runtime folder and TMPDIR (empty: unset)."""
        env = dict(app._env())
        home = os.path.join(self.tmp, name)
        os.makedirs(home, exist_ok=True)
        env["HOME"] = home
        env.pop("XDG_RUNTIME_DIR", None)
        tmpdir = os.path.join(home, "t" * (90 - len(home) - 1))
        os.makedirs(tmpdir, exist_ok=True)
        env["TMPDIR"] = tmpdir
        if not display:
            for variable in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
                env.pop(variable, None)
        return env

    def velmora(self, app, env, *args, timeout=30):
        return subprocess.run([os.path.join(app.folder, "velmora"), *args], cwd=app.folder,
                              env=env, capture_output=True, text=True, timeout=timeout)

    def listed(self, app, env):
        result = self.velmora(app, env, "--list")
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def test_found_from_any_environment_and_never_half_done(self):
        with desktop.Desktop() as desk, desk.velmora() as app:
            self.assertIsNotNone(app.tray_icon(), "no icon; log: %s" % app.output_so_far())
            cron = self.environment("cron", app)
            self.assertEqual(len(cron["TMPDIR"]), 90)
            before = app.windows(True)
            second = self.velmora(app, cron)
            self.assertEqual(second.returncode, 0, second.stderr)
            self.assertIsNotNone(app.new_visible_window(before),
                                 "the second start opened no task list")
            self.assertTrue(app.running())

            ssh = self.environment("ssh", app, display=False)
            added = self.velmora(app, ssh, "--add", "--daily", "--time", "10:00",
                                 "--message", "через_сокет")
            self.assertEqual(added.returncode, 0, added.stderr)
            self.assertRegex(added.stdout, r"^\d+\n$")
            self.assertIn("через_сокет", self.listed(app, ssh))

            os.kill(app.pid, signal.SIGSTOP)
            try:
                stopped = self.velmora(app, ssh, "--add", "--daily", "--time", "11:00",
                                       "--message", "пока_спит")
            finally:
                os.kill(app.pid, signal.SIGCONT)
            self.assertEqual(stopped.returncode, 3, stopped.stderr)
            self.assertIn("неизвестно", stopped.stderr)
            self.assertIn("--list", stopped.stderr)
            self.assertEqual(stopped.stdout, "")
            # Awake, it serves again, and the request whose asker gave up is not done.
            again = self.velmora(app, ssh, "--remove", added.stdout.strip())
            self.assertEqual(again.returncode, 0, again.stderr)
            listing = self.listed(app, ssh)
            self.assertNotIn("пока_спит", listing)
            self.assertNotIn("через_сокет", listing)
            self.assertTrue(app.running())
            self.assertNotIn("Velmora:", app.output_so_far())

    def test_a_start_without_a_display(self):
        # From a text console or ssh: the running program opens its list on
        # its own screen; with none running, a message instead of the window
        # toolkit's abort.
        with desktop.Desktop() as desk, desk.velmora() as app:
            self.assertIsNotNone(app.tray_icon(), "no icon; log: %s" % app.output_so_far())
            console = self.environment("console", app, display=False)
            before = app.windows(True)
            opened = self.velmora(app, console)
            self.assertEqual(opened.returncode, 0, opened.stderr)
            self.assertIsNotNone(app.new_visible_window(before),
                                 "a start without a display opened no task list")
            alone = os.path.join(self.tmp, "alone")
            os.makedirs(alone)
            for name in ("velmora", "tasks.mdb"):
                shutil.copy2(os.path.join(app.folder, name), alone)
            refused = subprocess.run([os.path.join(alone, "velmora")], cwd=alone, env=console,
                                     capture_output=True, text=True, timeout=30)
            self.assertEqual(refused.returncode, 1, refused.stderr)
            self.assertIn("нет дисплея", refused.stderr)
            self.assertTrue(app.running())

    def test_reachable_while_a_start_up_box_is_open(self):
        with desktop.Desktop() as desk, desk.velmora(sql=MISSING_PROGRAM) as app:
            box = desk.window_by_title("Error")
            self.assertIsNotNone(box, "no start-up box; log: %s" % app.output_so_far())
            desk.screenshot("instance-start-up-box.png")
            env = self.environment("terminal", app, display=False)
            added = self.velmora(app, env, "--add", "--daily", "--time", "12:00",
                                 "--message", "при_окне")
            self.assertEqual(added.returncode, 0, added.stderr)
            self.assertIn("при_окне", self.listed(app, env))

            second = self.velmora(app, self.environment("menu", app))
            self.assertEqual(second.returncode, 0, second.stderr)
            self.assertIsNotNone(desk.window_by_title("Задачи"),
                                 "the second start opened no task list")
            desk.screenshot("instance-list-behind-box.png")
            self.assertTrue(app.running())


if __name__ == "__main__":
    unittest.main()
