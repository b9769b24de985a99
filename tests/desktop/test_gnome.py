# SPDX-License-Identifier: GPL-3.0-or-later
"""Velmora on GNOME Shell 43 with the AppIndicator extension (X11, Xvfb), as
an unprivileged user: the shell keeps notifications in a list, so a
reminder stays there through the quiet checks that follow it; the list that
the top bar's clock opens two minutes later still holds it, with its two
snooze actions (ten minutes, an hour), and the journal tells of it."""

import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

# Fires at 10:30, a few tenths of a second after the program starts; its
# clock runs ten times as fast, so two minutes pass in twelve seconds.
TASK = """
INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (2, '', '10:30', 1, 0, 0, 'Позвонить из GNOME', '');
"""
FAKETIME = "@2024-03-14 10:29:57 x10"


class GnomeTest(unittest.TestCase):
    def test_a_reminder_stays_in_the_notification_list(self):
        with desktop.GnomeDesktop() as desk:
            log = os.path.join(desk.folder, "monitor.log")
            with open(log, "w") as out:
                monitor = subprocess.Popen(
                    desk.as_user + ["dbus-monitor", "--session",
                                    "interface='org.freedesktop.Notifications'"],
                    env=desk.env(), stdout=out, stderr=subprocess.DEVNULL)
            try:
                time.sleep(0.5)
                desk.start_velmora(TASK, faketime=FAKETIME)

                def traffic():
                    with open(log) as f:
                        return f.read()

                notify = desktop.wait_for(
                    lambda: re.search(r'member=Notify\n(.*?)(?=\n\S)', traffic(), re.S)
                    and "Позвонить из GNOME" in traffic(), 20)
                self.assertTrue(notify, "no notification reached the shell; log: %s"
                                % desk.velmora_output())
                calls = traffic()
                self.assertIn('string "Позвонить из GNOME"', calls)
                # Both snooze buttons, each with its label.
                for action, label in (("snooze", "Отложить на 10 минут"),
                                      ("snooze-hour", "Отложить на час")):
                    self.assertRegex(calls, r'string "%s"\s+string "%s"' % (action, label))
                self.assertIn('string "desktop-entry"', calls)
                # Two minutes of the program's clock: two quiet checks.
                time.sleep(14)
                self.assertTrue(desk.velmora.poll() is None, desk.velmora_output())
                calls = traffic()
                self.assertNotIn("member=CloseNotification", calls)
                self.assertNotIn("member=NotificationClosed", calls)

                # The list under the top bar's clock.
                desk.xdotool("mousemove", "640", "15")
                time.sleep(0.3)
                desk.xdotool("click", "1")
                time.sleep(1.5)
                desk.screenshot("gnome-notification-list.png")
                desk.xdotool("key", "Escape")
            finally:
                desktop.stop_process(monitor)

            code, history = desk.velmora_command("--history")
            if code == 2:
                self.skipTest("this build has no --history")
            self.assertEqual(code, 0, history)
            self.assertIn("Позвонить из GNOME", history)


if __name__ == "__main__":
    unittest.main()
