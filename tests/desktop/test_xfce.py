# SPDX-License-Identifier: GPL-3.0-or-later
"""Velmora on XFCE: xfwm4, the XFCE panel's tray (a StatusNotifierItem host)
and xfce4-notifyd, on a private display and session bus. The icon goes to
the panel over D-Bus; a right-click shows the program's menu, drawn by the
panel; «Открыть» shows the task list, «Информация» the box, «Выход» ends the
program and the icon goes; a task of the next minute shows its balloon as an
xfce4-notifyd notification."""

import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

SCREENSHOTS = os.path.join(desktop.SOURCE_DIR, "docs", "screenshots")

# Fires at the program's next minute (its clock starts 3 s before it).
TASK = """
INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (2, '', '10:30', 1, 0, 0, 'Позвонить в XFCE', '');
"""


class XfceTest(unittest.TestCase):
    def test_menu_from_the_panel_and_balloon_from_notifyd(self):
        with desktop.XfceDesktop() as desk, desk.velmora(
                sql=TASK, faketime="@2024-03-14 10:29:57") as app:
            self.assertTrue(desktop.wait_for(lambda: desk.registered_items(), 10),
                            "the icon did not reach the panel; log: %s" % app.output_so_far())

            # The balloon: an xfce4-notifyd window with the task's message.
            notice = desktop.wait_for(
                lambda: desk.search("--onlyvisible", "--class", "xfce4-notifyd"), 10)
            self.assertTrue(notice, "no xfce4-notifyd notification; log: %s"
                            % app.output_so_far())
            time.sleep(0.5)
            desk.screenshot("xfce-balloon.png")
            self.assertEqual(app.windows(True), [], "a balloon window of our own was shown")

            # The icon, found where the panel drew it.
            icon = desktop.wait_for(lambda: desk.panel_icon(desk.screenshot("xfce-panel.png")), 10)
            self.assertIsNotNone(icon, "nothing drawn in the panel's tray")

            def open_menu():
                before = desk.search("--onlyvisible", "--name", ".*")
                ours_before = app.windows(True)
                desk.xdotool("mousemove", str(icon[0]), str(icon[1]))
                time.sleep(0.2)
                desk.xdotool("click", "3")
                menu = desktop.wait_for(
                    lambda: [w for w in desk.search("--onlyvisible", "--name", ".*")
                             if w not in before], 5)
                self.assertTrue(menu, "no menu after a right-click on the icon")
                # Drawn by the panel: no window of ours.
                self.assertEqual(app.windows(True), ours_before, "the menu is a window of ours")
                time.sleep(0.4)

            # «Открыть»: the task list.
            open_menu()
            shot = desk.screenshot("xfce-menu.png")
            desk.key("Down", "Return")
            self.assertIsNotNone(desk.window_by_title("Задачи"), "«Открыть» showed no task list")

            # «Информация»: the box.
            open_menu()
            desk.key("Down", "Down", "Return")
            box = desk.window_by_title("Velmora 1.0.5")
            self.assertIsNotNone(box, "«Информация» showed no box")
            desk.screenshot("xfce-info.png")
            desk.key("Return")
            self.assertTrue(desktop.wait_for(
                lambda: not desk.search("--name", "^Velmora 1.0.5$"), 5))
            self.assertTrue(app.running())

            # «Выход»: the program ends and its icon goes.
            open_menu()
            desk.key("Down", "Down", "Down", "Return")
            self.assertEqual(app.wait_exit(10), 0, "«Выход» did not end the program")
            self.assertTrue(desktop.wait_for(lambda: not desk.registered_items(), 10),
                            "the icon stayed in the panel")
            if os.environ.get("VELMORA_SAVE_SCREENSHOTS"):
                shutil.copy(shot, os.path.join(SCREENSHOTS, "xfce-menu.png"))


if __name__ == "__main__":
    for tool in ("xfce4-panel", "xfwm4", desktop.XFCONFD, desktop.XFCE4_NOTIFYD):
        if not shutil.which(tool) and not os.path.exists(tool):
            print("skipping: %s is not installed" % tool)
            sys.exit(0)
    unittest.main()
