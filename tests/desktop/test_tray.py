# SPDX-License-Identifier: GPL-3.0-or-later
"""The tray icon under a real X server and tray: it docks with its tooltip,
its menu opens on a right-click, "Информация" shows the information box and
"Выход" removes the icon and ends the program."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402


class TrayTest(unittest.TestCase):
    def test_icon_menu_information_and_exit(self):
        with desktop.Desktop() as desk, desk.velmora() as app:
            icon = app.tray_icon()
            self.assertIsNotNone(icon, "no docked tray icon; log: %s" % app.output)
            x, y, w, h = desk.geometry(icon)
            self.assertGreater(w, 0)
            self.assertLess(y, 32, "the icon sits in the tray at the top edge")

            # The tooltip: a tooltip window of the program appears on hover.
            before = app.windows(True)
            desk.move_to(icon)
            tip = app.new_visible_window(before, timeout=6)
            desk.screenshot("tray-tooltip.png")
            self.assertIsNotNone(tip, "no tooltip window on hover")
            desk.xdotool("mousemove", "600", "500")
            time.sleep(0.5)

            # Right-click: the menu.
            before = app.windows(True)
            desk.right_click(icon)
            menu = app.new_visible_window(before)
            self.assertIsNotNone(menu, "no menu after a right-click")
            time.sleep(0.3)
            desk.screenshot("tray-menu.png")
            mx, my, mw, mh = desk.geometry(menu)
            # Three items and two separators: taller than two items, and
            # within the screen.
            self.assertGreater(mh, 60)
            self.assertLessEqual(mx + mw, 1280)

            # "Информация", the second item.
            desk.key("Down", "Down", "Return")
            box = desk.window_by_title("Velmora 1.0.5")
            self.assertIsNotNone(box, "no information box")
            time.sleep(0.3)
            desk.screenshot("info-box.png")
            desk.key("Return")
            gone = desktop.wait_for(lambda: not desk.search("--name", "^Velmora 1.0.5$"), 5)
            self.assertTrue(gone, "the information box did not close")
            self.assertTrue(app.running())

            # "Выход", the third item.
            before = app.windows(True)
            desk.right_click(icon)
            self.assertIsNotNone(app.new_visible_window(before), "no menu for the exit")
            time.sleep(0.3)
            desk.key("Down", "Down", "Down", "Return")
            self.assertEqual(app.wait_exit(10), 0, "the program did not end on exit")
            self.assertIsNone(app.tray_icon(timeout=1), "the icon stayed after exit")


if __name__ == "__main__":
    unittest.main()
