# SPDX-License-Identifier: GPL-3.0-or-later
"""Velmora on GNOME Shell 43 while «Не беспокоить» is on (show-banners false,
set with gsettings in the test's own dconf before the program starts): the
important reminder goes out with urgency critical and «Готово», and the shell
draws its banner over the quiet (the screen's banner region, photographed,
differs from the empty desktop); the plain one a minute later and the one the
start-up check catches up go out without either, and no banner is drawn for
them (the region is the empty desktop again once «Готово» took the important
one away); «Готово» on the banner marks it done (the journal says so); when
the setting goes back, one balloon tells that two reminders were held back."""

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
  (2, 2, '', '10:31', 1, 0, 0, 'Полить цветы', ''),
  (3, 2, '', '09:00', 1, 0, 0, 'Зарядка', '');
CREATE TABLE TBL_OPTIONS (ID INTEGER PRIMARY KEY, PAUS_ INTEGER NOT NULL DEFAULT 0,
  SKIP_ INTEGER, RESU_ INTEGER, AHEA_ INTEGER NOT NULL DEFAULT 0,
  SOUN_ INTEGER NOT NULL DEFAULT 0, IMPO_ INTEGER NOT NULL DEFAULT 0,
  UNTI_ INTEGER NOT NULL DEFAULT 0, WAKE_ INTEGER NOT NULL DEFAULT 0);
INSERT INTO TBL_OPTIONS (ID, IMPO_, UNTI_) VALUES (1, 1, 5);
"""
# Ten times as fast: the start-up check shows the passed 09:00 one at once,
# the important one comes about four seconds later, the plain one six after.
FAKETIME = "@2024-03-14 10:29:20 x10"
SUMMARY = "Пока было включено «Не беспокоить»: 2 напоминания"
# Where the shell draws a banner on the 1280x800 screen, below the top bar
# (whose clock changes): its title, text and the top of its buttons.
BANNER_REGION = "440x100+420+40"


def pixels_changed(shot, empty):
    """How many pixels of the banner region differ between two screenshots
    (beyond a small fuzz)."""
    run = subprocess.run(["/usr/bin/compare", "-metric", "AE", "-fuzz", "10%",
                          "%s[%s]" % (shot, BANNER_REGION), "%s[%s]" % (empty, BANNER_REGION),
                          "null:"], capture_output=True, text=True)
    if run.returncode not in (0, 1):
        raise RuntimeError("compare failed: %s" % run.stderr)
    return float(run.stderr.split()[0])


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
                empty = desk.screenshot("gnome-quiet-empty.png")
                desk.start_velmora(TASKS, faketime=FAKETIME)

                def traffic():
                    with open(log) as f:
                        return f.read()

                def call_with(text):
                    return next((c for c in notify_calls(traffic()) if text in c), None)

                # The one caught up at start is drawn nowhere.
                caught = desktop.wait_for(lambda: call_with("Зарядка"), 20)
                self.assertTrue(caught, "no notification; log: %s" % desk.velmora_output())
                time.sleep(1.2)
                self.assertIsNone(call_with("Лекарство"), "the important one came too early")
                shot = desk.screenshot("gnome-quiet-caught-up.png")
                self.assertLess(pixels_changed(shot, empty), 500,
                                "a banner is drawn for the reminder caught up at start")

                important = desktop.wait_for(lambda: call_with("Лекарство"), 20)
                self.assertTrue(important, "no notification; log: %s" % desk.velmora_output())
                time.sleep(1.5)
                shot = desk.screenshot("gnome-important-banner.png")
                self.assertGreater(pixels_changed(shot, empty), 20000,
                                   "no banner drawn for the important reminder")
                self.assertRegex(important, r'string "done"\s+string "Готово"')
                self.assertRegex(important, r'string "urgency"\s+variant\s+byte 2')

                for text in ("Зарядка", "Полить цветы"):
                    plain = desktop.wait_for(lambda: call_with(text), 20)
                    self.assertTrue(plain, "no notification of %s; log: %s"
                                    % (text, desk.velmora_output()))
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
                # The important banner gone, none is drawn for the plain ones.
                time.sleep(1.5)
                shot = desk.screenshot("gnome-quiet-no-banner.png")
                self.assertLess(pixels_changed(shot, empty), 500,
                                "a banner is drawn while «Не беспокоить» is on")

                desk.run("gsettings", "set", "org.gnome.desktop.notifications",
                         "show-banners", "true")
                summary = desktop.wait_for(lambda: call_with(SUMMARY), 10)
                self.assertTrue(summary, "no summary; log: %s" % desk.velmora_output())
                # The body goes on in the log's next lines: the held-back one.
                after = traffic()[traffic().index(SUMMARY):][:200]
                self.assertIn("Зарядка", after)
                self.assertIn("Полить цветы", after)
                self.assertNotIn("Лекарство", after.split("array [")[0])
                time.sleep(1.5)
                desk.screenshot("gnome-quiet-summary.png")
            finally:
                desktop.stop_process(monitor)


if __name__ == "__main__":
    unittest.main()
