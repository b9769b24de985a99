# SPDX-License-Identifier: GPL-3.0-or-later
"""The road of one task through the real program: the task list opened from
the tray menu shows the prepared tasks; Insert adds a row to tasks.mdb; Enter
opens the editor, where the task becomes a once-only daily task a minute or
two ahead with a message and a program; OK saves it; at its minute the
program runs and the balloon shows; Delete and Yes mark the row deleted;
"Выход" ends the program. The clock runs six times as fast."""

import datetime
import math
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

START = datetime.datetime(2024, 3, 14, 10, 29, 20)
SPEED = 6
PREPARED = """
INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (1, '', '07:00', 1, 0, 5, 'Зарядка', ''),
  (2, '', '18:30', 0, 30, 0, 'Отчёт', ''),
  (3, '01.04.2024', '09:00', 1, 0, 0, 'Полив', 'xdg-open /home/garden.txt');
"""

# Places in the editor, from its top left corner (see docs/screenshots/editor.png).
EDITOR = {
    "txtTime": (232, 33),
    "optCyclOnce": (294, 33),
    "optTypeDaily": (294, 144),
    "txtText": (137, 146),
    "txtRuna": (140, 210),
    "cmdOK": (422, 260),
}


class TaskRoadTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="velmora-road-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def fake_now(self, app):
        return START + datetime.timedelta(seconds=(time.monotonic() - app.started) * SPEED)

    def open_menu(self, desk, app, icon):
        before = app.windows(True)
        desk.right_click(icon)
        menu = app.new_visible_window(before)
        self.assertIsNotNone(menu, "no tray menu")
        time.sleep(0.3)
        return menu

    def click(self, desk, window, place):
        x, y, _, _ = desk.geometry(window)
        dx, dy = EDITOR[place]
        desk.xdotool("mousemove", str(x + dx), str(y + dy), "click", "1")
        time.sleep(0.15)

    def test_add_change_fire_remove_exit(self):
        mark = os.path.join(self.tmp, "lunch")
        faketime = "@%s x%d" % (START.strftime("%Y-%m-%d %H:%M:%S"), SPEED)
        with desktop.Desktop() as desk, desk.velmora(sql=PREPARED, faketime=faketime) as app:
            icon = app.tray_icon()
            self.assertIsNotNone(icon, "no icon; log: %s" % app.output_so_far())

            # "Открыть" from the menu.
            self.open_menu(desk, app, icon)
            desk.screenshot("road-1-menu.png")
            desk.key("Down", "Return")
            window = desk.window_by_title("Задачи")
            self.assertIsNotNone(window, "no task list")
            time.sleep(0.5)
            desk.screenshot("road-2-list.png")

            # Insert: a new row in the file.
            desk.xdotool("windowfocus", "--sync", str(window))
            desk.key("Insert")
            rows = desktop.wait_for(lambda: len(app.query("SELECT ID FROM TBL_TASKS")) == 4, 5)
            self.assertTrue(rows, "Insert added no row")
            new_id, new_type = app.query("SELECT ID, TYPE_ FROM TBL_TASKS ORDER BY ID DESC")[0]
            self.assertEqual(new_id, "4")
            time.sleep(0.3)
            desk.screenshot("road-3-added.png")

            # Enter: the editor on the new task, the newest and current row.
            desk.key("Return")
            editor = desk.window_by_title("Задача")
            self.assertIsNotNone(editor, "no editor")
            time.sleep(0.3)
            self.click(desk, editor, "optTypeDaily")
            self.click(desk, editor, "optCyclOnce")
            now = self.fake_now(app)
            due = (now.replace(second=0) + datetime.timedelta(minutes=2))
            due_text = due.strftime("%H:%M")
            self.click(desk, editor, "txtTime")
            desk.key("ctrl+a")
            # The editor puts the colon in after the hours itself.
            desk.xdotool("type", "--delay", "60", due_text.replace(":", ""))
            self.click(desk, editor, "txtText")
            desk.xdotool("type", "--delay", "60", "Обед")
            self.click(desk, editor, "txtRuna")
            desk.xdotool("type", "--delay", "30", "touch " + mark)
            time.sleep(0.3)
            desk.screenshot("road-4-editor.png")
            self.click(desk, editor, "cmdOK")
            self.assertTrue(desktop.wait_for(lambda: not desk.search("--name", "^Задача$"), 5),
                            "the editor did not close on OK")
            row = app.query("SELECT TYPE_, TIME_, CYCL_, TEXT_, RUNA_, DELT_ FROM TBL_TASKS "
                            "WHERE ID = 4")[0]
            self.assertEqual(row, ["2", due_text, "1", "Обед", "touch " + mark, "0"])
            self.assertLess(self.fake_now(app), due, "the edit took past the task's minute")
            time.sleep(0.3)
            desk.screenshot("road-5-changed.png")

            # The task's minute: its program runs and the balloon shows.
            before = app.windows(True)
            wait = (due - self.fake_now(app)).total_seconds() / SPEED + 5
            self.assertTrue(desktop.wait_for(lambda: os.path.exists(mark), wait, 0.02),
                            "the task did not fire; log: %s" % app.output_so_far())
            self.assertIsNotNone(app.new_visible_window(before, timeout=2), "no balloon")
            time.sleep(0.2)
            desk.screenshot("road-6-balloon.png")

            # The next minute's check: the balloon is gone, the task fired once.
            os.remove(mark)
            wait = (due + datetime.timedelta(minutes=1, seconds=2) -
                    self.fake_now(app)).total_seconds() / SPEED
            time.sleep(max(wait, 0))
            self.assertTrue(desktop.wait_for(
                lambda: set(app.windows(True)) <= set(before), 5), "the balloon stayed")
            self.assertFalse(os.path.exists(mark), "a once-only task fired again")
            desk.screenshot("road-7-next-minute.png")

            # Delete and Yes: the row is marked deleted. A click on the first
            # row (the new task) gives the list the keyboard again.
            x, y, _, _ = desk.geometry(window)
            desk.xdotool("mousemove", str(x + 200), str(y + 62), "click", "1")
            time.sleep(0.3)
            desk.key("Delete")
            box = desk.window_by_title("Удаление")
            self.assertIsNotNone(box, "no question before the removal")
            time.sleep(0.3)
            desk.screenshot("road-8-delete.png")
            desk.key("Return")
            deleted = desktop.wait_for(
                lambda: app.query("SELECT DELT_ FROM TBL_TASKS WHERE ID = 4") == [["1"]], 5)
            self.assertTrue(deleted, app.query("SELECT * FROM TBL_TASKS"))
            self.assertEqual(app.query("SELECT COUNT(*) FROM TBL_TASKS WHERE DELT_ = 0"), [["3"]])
            time.sleep(0.3)
            desk.screenshot("road-9-removed.png")

            # "Выход".
            self.open_menu(desk, app, icon)
            desk.key("Down", "Down", "Down", "Return")
            self.assertEqual(app.wait_exit(10), 0, "the program did not end on exit")


if __name__ == "__main__":
    unittest.main()
