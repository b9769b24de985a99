# SPDX-License-Identifier: GPL-3.0-or-later
"""No tray, but a notification service (dunst on a private session bus):
the program keeps scheduling and its balloons are desktop notifications
with every character of their text (an emoji too), each one replacing the
one before, and the check that collects nothing
closes the one still shown; a click on one comes back as the balloon click. The clock runs ten times as fast from a few
seconds before the first task's minute."""

import os
import re
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

TASKS = """
INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (2, '', '10:30', 1, 0, 0, 'первая', 'true'),
  (2, '', '10:31', 1, 0, 0, '🎂 День рождения Маши, Café', ''),
  (2, '', '10:33', 1, 0, 0, 'третья', '');
"""

SECOND = "🎂 День рождения Маши, Café"

NOTIFY = re.compile(r'member=Notify\n\s+string "Velmora"\n\s+uint32 (\d+)\n\s+string "[^"]*"\n'
                    r'\s+string "([^"]*)"\n\s+string "(.*?)"\n\s+array', re.S)
CLOSE = re.compile(r"member=CloseNotification\n\s+uint32 (\d+)")
ANSWER = re.compile(r"method return[^\n]*\n\s+uint32 (\d+)")


class BusLog:
    """What dbus-monitor sees of the notification calls."""

    def __init__(self, desk):
        self.proc = subprocess.Popen(
            ["dbus-monitor", "--session", "interface='org.freedesktop.Notifications'",
             "type='method_return'"], env=desk.env(), stdout=subprocess.PIPE, text=True)
        self.text = ""
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            with self.lock:
                self.text += line

    def calls(self):
        """("notify", replaces, summary, body) and ("close", id) in order."""
        with self.lock:
            text = self.text
        found = [(m.start(), ("notify", int(m[1]), m[2], m[3])) for m in NOTIFY.finditer(text)]
        found += [(m.start(), ("close", int(m[1]))) for m in CLOSE.finditer(text)]
        return [c for _, c in sorted(found)]

    def ids(self):
        with self.lock:
            return [int(m[1]) for m in ANSWER.finditer(self.text)]

    def stop(self):
        self.proc.kill()
        self.proc.wait()


class BalloonNotificationTest(unittest.TestCase):
    def test_balloons_replace_each_other_and_an_empty_check_closes_them(self):
        with desktop.Desktop(tray=False, notifications=True) as desk:
            log = BusLog(desk)
            self.addCleanup(log.stop)
            desktop.wait_for(lambda: "NameAcquired" in log.text or log.text, 5)
            with desk.velmora(sql=TASKS, faketime="@2024-03-14 10:29:57 x10") as app:
                # 10:30 (0.3 s in): the first balloon.
                first = desktop.wait_for(lambda: [c for c in log.calls() if c[0] == "notify"], 8)
                self.assertTrue(first, "no notification; log: %s" % app.output_so_far())
                self.assertEqual(first[0][1:], (0, "Velmora", "первая\nСтарт: true"))
                self.assertEqual(desktop.wait_for(lambda: desk.notifications_shown() == 1, 5),
                                 True)
                desk.screenshot("notification-first.png")

                # 10:31 (6.3 s in): the second replaces the first.
                second = desktop.wait_for(
                    lambda: [c for c in log.calls() if c[0] == "notify"][1:], 10)
                self.assertTrue(second, log.calls())
                first_id = log.ids()[0]
                # Every character arrives as it was typed: emoji, Cyrillic, Latin.
                self.assertEqual(second[0][1:], (first_id, "Velmora", SECOND))
                desk.screenshot("notification-second.png")
                self.assertEqual(desk.notifications_shown(), 1)

                # 10:32 (12.3 s in): nothing collected, the balloon goes.
                closed = desktop.wait_for(
                    lambda: [c for c in log.calls() if c[0] == "close"], 10)
                self.assertEqual(closed, [("close", first_id)], log.calls())
                self.assertTrue(desktop.wait_for(lambda: desk.notifications_shown() == 0, 5))
                history = desk.notification_history()
                self.assertEqual([n["body"] for n in history], [SECOND], history)
                self.assertTrue(app.running())
                # Only the one notification was ever made: no stacking.
                self.assertEqual(len(set(log.ids())), 1, log.ids())

                # 10:33 (18.3 s in): a new balloon; a click on it is the
                # balloon click, which opens the tray menu.
                third = desktop.wait_for(
                    lambda: [c for c in log.calls() if c[0] == "notify"][2:], 10)
                self.assertTrue(third, log.calls())
                self.assertEqual(third[0][1:], (0, "Velmora", "третья"))
                self.assertTrue(desktop.wait_for(lambda: desk.notifications_shown() == 1, 5))
                before = app.windows(True)
                self.assertEqual(desk.dunstctl("action", "0").returncode, 0)
                menu = app.new_visible_window(before, timeout=5)
                self.assertIsNotNone(menu, "the click on the notification opened no menu")
                desk.screenshot("notification-click-menu.png")
                desk.key("Escape")

                # A second start opens the running program's task list.
                self.assertEqual(app.start_again(), 0)
                self.assertIsNotNone(desk.window_by_title("Задачи"),
                                     "the second start did not open the task list")


if __name__ == "__main__":
    unittest.main()
