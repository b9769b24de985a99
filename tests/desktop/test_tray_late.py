# SPDX-License-Identifier: GPL-3.0-or-later
"""A desktop whose tray comes up only after the program: the program keeps
running and its icon docks as soon as the tray is there."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402


class LateTrayTest(unittest.TestCase):
    def test_icon_docks_when_the_tray_appears(self):
        with desktop.Desktop(tray=False) as desk, desk.velmora() as app:
            time.sleep(2)
            self.assertTrue(app.running(), "the program ended without a tray")
            self.assertIsNone(app.tray_icon(timeout=0.5))
            desk.start_tray()
            icon = app.tray_icon(timeout=10)
            desk.screenshot("tray-late.png")
            self.assertIsNotNone(icon, "the icon did not dock when the tray came up")
            self.assertTrue(app.running())


if __name__ == "__main__":
    unittest.main()
