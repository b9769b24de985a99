# SPDX-License-Identifier: GPL-3.0-or-later
"""Velmora on GNOME Shell 43 while «Не беспокоить» is on (show-banners false,
set with gsettings in the test's own dconf): the important reminder goes out
with urgency critical and «Готово» (the shell shows it as a banner over the
quiet), the plain one a minute later without either; «Готово» on the banner
marks it done (the journal says so); when the setting goes back, one balloon
tells that one reminder was held back."""

import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

TASKS = """
INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (1, 2, '', '10:30', 1, 0, 0, 'Лекарство', ''),
  (2, 2, '', '10:31', 1, 0, 0, 'Полить цветы', '');
CREATE TABLE TBL_OPTIONS (ID INTEGER PRIMARY KEY, PAUS_ INTEGER NOT NULL DEFAULT 0,
  SKIP_ INTEGER, RESU_ INTEGER, AHEA_ INTEGER NOT NULL DEFAULT 0,
  SOUN_ INTEGER NOT NULL DEFAULT 0, IMPO_ INTEGER NOT NULL DEFAULT 0,
  UNTI_ INTEGER NOT NULL DEFAULT 0, WAKE_ INTEGER NOT NULL DEFAULT 0);
INSERT INTO TBL_OPTIONS (ID, IMPO_, UNTI_) VALUES (1, 1, 5);
"""
# Ten times as fast: the plain reminder comes about six seconds after the first.
FAKETIME = "@2024-03-14 10:29:57 x10"
SUMMARY = "Пока было включено «Не беспокоить»: 1 напоминание"


def notify_calls(traffic):
    """The Notify calls of a dbus-monitor log, each as its text."""
    return re.findall(r'member=Notify\n(.*?)(?=\n\S|\Z)', traffic, re.S)


class GnomeQuietTest(unittest.TestCase):
    def test_an_important_reminder_gets_through_and_the_rest_is_summed_up(self):
        with desktop.GnomeDesktop() as desk:
            desk.run("gsettings", "set", "org.gnome.desktop.notifications", "show-banners",
                     "false")
            log = os.path.join(desk.folder, "monitor.log")
            with open(log, "w") as out:
                monitor = subprocess.Popen(
                    desk.as_user + ["dbus-monitor", "--session",
                                    "interface='org.freedesktop.Notifications'"],
                    env=desk.env(), stdout=out, stderr=subprocess.DEVNULL)
            try:
                # The shell's own banner of the start (no screen lock) goes first.
                time.sleep(5)
                desk.start_velmora(TASKS, faketime=FAKETIME)

                def traffic():
                    with open(log) as f:
                        return f.read()

                def call_with(text):
                    return next((c for c in notify_calls(traffic()) if text in c), None)

                important = desktop.wait_for(lambda: call_with("Лекарство"), 20)
                self.assertTrue(important, "no notification; log: %s" % desk.velmora_output())
                time.sleep(1.5)
                desk.screenshot("gnome-important-banner.png")
                self.assertRegex(important, r'string "done"\s+string "Готово"')
                self.assertRegex(important, r'string "urgency"\s+variant\s+byte 2')

                plain = desktop.wait_for(lambda: call_with("Полить цветы"), 20)
                self.assertTrue(plain, "no plain notification; log: %s" % desk.velmora_output())
                self.assertNotIn('string "urgency"', plain)
                self.assertNotIn('string "done"', plain)

                # «Готово» on the important banner, which stays until closed:
                # marked done, it comes back no more.
                desk.xdotool("mousemove", "435", "133")
                time.sleep(0.3)
                desk.xdotool("click", "1")
                marked = desktop.wait_for(
                    lambda: "Отмечено в" in desk.velmora_command("--history")[1], 10)
                self.assertTrue(marked, desk.velmora_command("--history")[1])

                desk.run("gsettings", "set", "org.gnome.desktop.notifications",
                         "show-banners", "true")
                summary = desktop.wait_for(lambda: call_with(SUMMARY), 10)
                self.assertTrue(summary, "no summary; log: %s" % desk.velmora_output())
                # The body goes on in the log's next lines: the held-back one.
                after = traffic()[traffic().index(SUMMARY):][:200]
                self.assertIn("Полить цветы", after)
                self.assertNotIn("Лекарство", after.split("array [")[0])
                time.sleep(1.5)
                desk.screenshot("gnome-quiet-summary.png")
            finally:
                desktop.stop_process(monitor)


if __name__ == "__main__":
    unittest.main()
