# SPDX-License-Identifier: GPL-3.0-or-later
"""The task editor's frame «Действия» and the small dialog «Важное, повтор»
on a real X display (Xvfb, Qt's xcb platform) at 96 and 192 dots per inch,
the latter both as Qt scales a 192-dpi screen (twice the pixels) and with
scaling off (the fonts at 192 dpi, the twips grid in screen pixels): no
control overlaps another or its frame's title, and no caption or value is
cut (the layout probe walks the visible controls; its pictures go to the
artifacts)."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

PROBE = os.path.join(desktop.BUILD_DIR, "tests", "desktop", "velmora_layoutprobe")
SETTINGS = [
    ("96 dpi", {"QT_FONT_DPI": "96"}),
    ("192 dpi", {"QT_FONT_DPI": "192"}),
    ("scale factor 2", {"QT_SCALE_FACTOR": "2"}),
    ("192 dpi unscaled", {"QT_FONT_DPI": "192", "QT_ENABLE_HIGHDPI_SCALING": "0"}),
]


class DialogDpiTest(unittest.TestCase):
    def test_nothing_is_cut_or_overlaps_at_96_and_192_dpi(self):
        with desktop.Desktop(tray=False) as desk:
            for name, settings in SETTINGS:
                with self.subTest(name):
                    env = desk.env()
                    env.update(settings)
                    env["QT_QPA_PLATFORM"] = "xcb"
                    folder = os.path.join(desktop.ARTIFACTS, "dialog-" + name.replace(" ", "-"))
                    os.makedirs(folder, exist_ok=True)
                    run = subprocess.run([PROBE, folder], env=env, capture_output=True,
                                         text=True, timeout=60)
                    found = [line for line in run.stdout.splitlines()
                             if not line.startswith("#")]
                    self.assertEqual(found, [], run.stdout + run.stderr)
                    self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                    self.assertTrue(os.path.exists(os.path.join(folder, "reminder.png")))


if __name__ == "__main__":
    unittest.main()
