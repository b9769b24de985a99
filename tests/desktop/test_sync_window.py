# SPDX-License-Identifier: GPL-3.0-or-later
"""The sync window against the real program and a Radicale on 127.0.0.1,
from the keyboard alone: the task list's sixth button (Tab) opens
«Синхронизация»; the address, the user and the password typed in, «Найти
календари» (Alt+Н), «Создать календарь «Velmora»» (Alt+Д), «Сохранить»
(Alt+С) and «Синхронизировать сейчас» (Alt+Е): the account is kept and the
tasks reach the server, with no keyring on the session bus (the password
held in memory) and the password in no file and no output."""

import os
import sys
import time
import unittest
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "sync"))
import desktop  # noqa: E402
import syncsupport  # noqa: E402

TASKS = """
INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (0, '20.03.2030', '18:30', 1, 0, 0, 'Билеты в театр', ''),
  (2, '', '10:30', 1, 0, 0, 'Обед', '');
"""


# A session bus nobody answers on: no keyring (the desktop's bus would start
# gnome-keyring, whose first use asks for a new keyring's password).
NO_KEYRING = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/velmora-no-bus"}


class SyncWindowTest(unittest.TestCase):
    def wait_rows(self, app, sql, expected, timeout=20):
        return desktop.wait_for(lambda: app.query(sql) == expected, timeout)

    def press_until_rows(self, desk, key, app, sql, expected, timeout=20):
        """Presses key until the table holds the rows: a key xdotool sends
        through a spare mapping can be lost on a busy machine."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            desk.key(key)
            if self.wait_rows(app, sql, expected, 4):
                return True
        return False

    def test_set_up_and_sync_from_the_window(self):
        server = syncsupport.Radicale(self)
        with desktop.Desktop() as desk, \
                desk.velmora(sql=TASKS, faketime="@2030-03-14 10:00:00",
                             env=NO_KEYRING) as app:
            icon = app.tray_icon()
            before = app.windows(True)
            desk.right_click(icon)
            app.new_visible_window(before)
            time.sleep(0.3)
            desk.key("Down", "Return")
            desk.window_by_title("Задачи")
            time.sleep(0.6)
            desk.key("Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "space")
            self.assertTrue(desk.window_by_title("Синхронизация"),
                            "the sixth button opened no window «Синхронизация»")
            time.sleep(0.6)
            # xdotool types a letter the keyboard map lacks (the Cyrillic of
            # the password, the Alt letters) by mapping it to a spare key for
            # a moment; on a busy machine the window can read the key after
            # the mapping was given back and lose the letter. And «Создать
            # календарь» takes keys only once the search for calendars has
            # ended. So the fields are typed again (over what came) and the
            # keys pressed again until the calendar is on the server; a press
            # after it was made is refused by the server and changes nothing.
            made = None
            for attempt in range(3):
                if attempt:
                    desk.key("alt+Cyrillic_a")
                desk.key("ctrl+a")
                desk.xdotool("type", "--delay", "20", server.url)
                desk.key("Tab", "ctrl+a")
                desk.xdotool("type", "--delay", "20", syncsupport.USER)
                desk.key("Tab", "ctrl+a")
                desk.xdotool("type", "--delay", "20", syncsupport.PASSWORD)
                desk.key("alt+Cyrillic_en")
                for _ in range(4):
                    time.sleep(1.5)
                    desk.key("alt+Cyrillic_de")
                    made = desktop.wait_for(lambda: self.calendar_exists(server), 1.5)
                    if made:
                        break
                if made:
                    break
            self.assertTrue(made, "«Создать календарь «Velmora»» made no calendar")
            time.sleep(0.5)
            self.assertTrue(self.press_until_rows(
                desk, "alt+Cyrillic_es", app,
                "SELECT CALENDAR_, USER_, PWFILE_ FROM TBL_SYNC_ACCOUNT",
                [[server.calendar, syncsupport.USER, ""]]), app.output_so_far())
            time.sleep(1.0)  # the keyring's answer (none on this bus)
            synced = self.press_until_rows(desk, "alt+Cyrillic_ie", app,
                                           "SELECT COUNT(*) FROM TBL_SYNC_ITEMS", [["2"]], 40)
            if not synced:
                desk.run(desktop.IMPORT, "-window", "root", "/tmp/velmora-sync-window-fail.png")
            self.assertTrue(synced, app.output_so_far())
            out = app.output_so_far()
            self.assertNotIn(syncsupport.PASSWORD, out)
            for root, _, names in os.walk(app.folder):
                for name in names:
                    with open(os.path.join(root, name), "rb") as f:
                        self.assertNotIn(syncsupport.PASSWORD.encode(), f.read(), name)
            desk.key("Escape")

    def calendar_exists(self, server):
        request = urllib.request.Request(server.calendar, method="PROPFIND",
                                         headers={"Depth": "0"})
        manager = urllib.request.HTTPPasswordMgrWithDefaultRealm()
        manager.add_password(None, server.url, syncsupport.USER, syncsupport.PASSWORD)
        opener = urllib.request.build_opener(urllib.request.HTTPBasicAuthHandler(manager))
        try:
            with opener.open(request, timeout=5) as r:
                return r.status == 207
        except Exception:
            return False


if __name__ == "__main__":
    unittest.main()
