# SPDX-License-Identifier: GPL-3.0-or-later
"""velmora --quick-window from a desktop key: with no Velmora running it
starts one and ends at once; the small window «Быстро добавить» comes up with
the focus, a phrase typed into it (xdotool under Xvfb with trayer, wtype on
headless sway) adds the task, which --list then shows; asked again of the
running program it opens again, and Escape closes it."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

PHRASE = "через 20 минут проверить духовку"


def prepare(folder):
    """The program and an empty task file in folder; the program's path."""
    program = os.path.join(folder, "velmora")
    shutil.copy2(os.path.join(desktop.BUILD_DIR, "velmora"), program)
    for module in desktop.module_files():
        shutil.copy2(os.path.join(desktop.BUILD_DIR, module), folder)
    with open(os.path.join(desktop.SOURCE_DIR, "db", "schema.sql")) as f:
        subprocess.run(["sqlite3", os.path.join(folder, "tasks.mdb")], input=f.read(),
                       text=True, check=True)
    return program


class QuickWindowTest(unittest.TestCase):
    def assert_added(self, desk, run_list, shot):
        listed = desktop.wait_for(lambda: "проверить духовку" in run_list() and run_list(), 10)
        if not listed:
            desk.screenshot(shot)
        self.assertTrue(listed, "the task is not in --list: %s (see %s)" % (run_list(), shot))

    def test_xembed_desktop(self):
        folder = tempfile.mkdtemp(prefix="velmora-quick-")
        started = None
        try:
            with desktop.Desktop() as desk:
                program = prepare(folder)
                env = desk.env()
                env["XDG_RUNTIME_DIR"] = folder
                env["XDG_CONFIG_HOME"] = folder
                begun = time.monotonic()
                first = subprocess.run([program, "--quick-window"], env=env, timeout=10,
                                       capture_output=True, text=True)
                self.assertEqual(first.returncode, 0, first.stderr)
                self.assertLess(time.monotonic() - begun, 5, "the command waited")
                window = desk.window_by_title("Быстро добавить", 15)
                self.assertIsNotNone(window, "no quick window")
                started = int(desk.xdotool("getwindowpid", str(window)).strip())
                self.assertTrue(desktop.wait_for(
                    lambda: desk.xdotool("getwindowfocus").strip() == str(window), 5),
                    "the quick window has not the focus")
                # The window takes keys once it has drawn itself.
                time.sleep(0.5)
                run_list = lambda: subprocess.run([program, "--list"], env=env,  # noqa: E731
                                                  capture_output=True, text=True).stdout
                # xdotool types a letter the keyboard map lacks by mapping it
                # to a spare key for a moment; on a busy machine the window can
                # read the key after the mapping was given back and lose the
                # letter («че 20 минут» was seen). A phrase not understood
                # keeps the window open, so the phrase is typed again over
                # what came, until the task is listed.
                for _ in range(3):
                    desk.key("ctrl+a")
                    desk.xdotool("type", "--delay", "30", PHRASE)
                    desk.key("Return")
                    if desktop.wait_for(lambda: "проверить духовку" in run_list(), 5):
                        break
                self.assert_added(desk, run_list, "quick-window-x11.png")
                self.assertTrue(desktop.wait_for(
                    lambda: not desk.search("--onlyvisible", "--name", "^Быстро добавить$"), 5),
                    "Enter did not close the window")

                # The running program is asked; Escape closes the window.
                again = subprocess.run([program, "--quick-window"], env=env, timeout=10,
                                       capture_output=True, text=True)
                self.assertEqual(again.returncode, 0, again.stderr)
                self.assertTrue(desktop.wait_for(
                    lambda: desk.search("--onlyvisible", "--name", "^Быстро добавить$"), 10))
                self.assertTrue(desktop.wait_for(
                    lambda: desk.xdotool("getwindowfocus").strip() == str(window), 5))
                desk.key("Escape")
                self.assertTrue(desktop.wait_for(
                    lambda: not desk.search("--onlyvisible", "--name", "^Быстро добавить$"), 5))
                self.assertEqual(len(run_list().splitlines()), 1)
        finally:
            if started:
                try:
                    os.kill(started, 9)
                except ProcessLookupError:
                    pass
            shutil.rmtree(folder, ignore_errors=True)

    def test_sway(self):
        with desktop.SwayDesktop() as desk:
            app = os.path.join(desk.folder, "app")
            program = prepare(app)
            desk._give_to_user(app)
            quick = ["env", "QT_QPA_PLATFORM=wayland", program, "--quick-window"]
            begun = time.monotonic()
            out = subprocess.run(desk.as_user + quick, env=desk.env(), timeout=10,
                                 capture_output=True, text=True)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertLess(time.monotonic() - begun, 5, "the command waited")

            def quick_window():
                return [w for w in desk.windows() if w["name"] == "Быстро добавить"]
            found = desktop.wait_for(quick_window, 15)
            self.assertTrue(found, "no quick window: %s" % desk.windows())
            self.assertTrue(found[0]["floating"], "the quick window is tiled: %s" % found)
            self.assertTrue(desktop.wait_for(lambda: desk.run("swaymsg", "-t", "get_tree")
                                             .count('"focused": true') > 0 and
                                             focused_name(desk) == "Быстро добавить", 5),
                            "the quick window has not the focus")
            # wtype's first key after it sets its keymap may be lost (each run
            # sets one): one run, and a blank, which the reader skips, first.
            time.sleep(0.5)
            desk.run("wtype", " " + PHRASE, "-k", "Return")
            run_list = lambda: desk.run("env", "QT_QPA_PLATFORM=offscreen",  # noqa: E731
                                        program, "--list")
            self.assert_added(desk, run_list, "quick-window-sway.png")
            pids = [n for n in tree_pids(desk)]
            for pid in pids:
                try:
                    os.kill(pid, 9)
                except ProcessLookupError:
                    pass


def focused_name(desk):
    import json
    found = []

    def walk(node):
        if node.get("focused"):
            found.append(node.get("name"))
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)
    out = desk.run("swaymsg", "-t", "get_tree")
    if out:
        walk(json.loads(out))
    return found[0] if found else None


def tree_pids(desk):
    """The process ids of the program's windows in sway's tree."""
    import json
    pids = []

    def walk(node):
        if node.get("pid") and node.get("app_id") == "velmora":
            pids.append(node["pid"])
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)
    out = desk.run("swaymsg", "-t", "get_tree")
    if out:
        walk(json.loads(out))
    return pids


if __name__ == "__main__":
    unittest.main()
