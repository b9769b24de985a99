# SPDX-License-Identifier: GPL-3.0-or-later
"""The tray under trayer on screens whose density is no whole number of
twips per pixel (100 and 128 dpi): a right-click on the icon still opens the
menu, as its callback decodes exactly."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402


class TrayDpiTest(unittest.TestCase):
    def test_right_click_opens_the_menu_at_100_and_128_dpi(self):
        for dpi in (100, 128):
            with self.subTest(dpi=dpi), desktop.Desktop() as desk, desk.velmora(
                    env={"QT_ENABLE_HIGHDPI_SCALING": "0", "QT_FONT_DPI": str(dpi)}) as app:
                icon = app.tray_icon()
                self.assertIsNotNone(icon, "no docked tray icon; log: %s" % app.output_so_far())
                before = app.windows(True)
                desk.right_click(icon)
                menu = app.new_visible_window(before)
                desk.screenshot("tray-menu-%d-dpi.png" % dpi)
                self.assertIsNotNone(menu, "no menu after a right-click at %d dpi" % dpi)
                desk.key("Escape")


if __name__ == "__main__":
    unittest.main()
