# SPDX-License-Identifier: GPL-3.0-or-later
"""Velmora on XFCE with xfce4-notifyd's /do-not-disturb on and then off
through xfconf-query: the reminders still go to notifyd (its log keeps them),
also the one the start-up check catches up while already quiet, and when
«Не беспокоить» ends one notification tells that both were held back."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

# The 09:00 one passed before the start: the start-up check catches it up,
# with «Не беспокоить» already on, and it is counted too.
TASK = """
INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (2, '', '10:30', 1, 0, 0, 'Тихо в XFCE', ''),
  (2, '', '09:00', 1, 0, 0, 'Утром', '');
"""
SUMMARY = "Пока было включено «Не беспокоить»: 2 напоминания"


class XfceQuietTest(unittest.TestCase):
    def test_do_not_disturb_holds_the_reminder_back_and_sums_it_up(self):
        with desktop.XfceDesktop() as desk:
            def dnd(value):
                desk.run("xfconf-query", "-c", "xfce4-notifyd", "-p", "/do-not-disturb", "-n",
                         "-t", "bool", "-s", value)

            dnd("true")
            log = os.path.join(desk.state, "monitor.log")
            with open(log, "w") as out:
                monitor = subprocess.Popen(
                    ["dbus-monitor", "--session", "interface='org.freedesktop.Notifications'"],
                    env=desk.env(), stdout=out, stderr=subprocess.DEVNULL)
            try:
                time.sleep(0.5)

                def traffic():
                    with open(log) as f:
                        return f.read()

                with desk.velmora(sql=TASK, faketime="@2024-03-14 10:29:57") as app:
                    self.assertTrue(desktop.wait_for(lambda: "Тихо в XFCE" in traffic(), 15),
                                    "the reminder did not reach notifyd; log: %s"
                                    % app.output_so_far())
                    time.sleep(1)
                    self.assertNotIn(SUMMARY, traffic())
                    dnd("false")
                    self.assertTrue(desktop.wait_for(lambda: SUMMARY in traffic(), 10),
                                    "no summary; log: %s" % app.output_so_far())
                    after = traffic()[traffic().index(SUMMARY):][:200]
                    self.assertIn("Утром", after)
                    self.assertIn("Тихо в XFCE", after)
            finally:
                desktop.stop_process(monitor)


if __name__ == "__main__":
    unittest.main()
