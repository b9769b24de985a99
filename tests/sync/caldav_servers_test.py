#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Two-way sync against a real CalDAV server started here (Radicale or
Xandikos, named by VELMORA_SYNC_SERVER): two task folders on one calendar,
what one adds, changes, pauses and removes reaches the other after one
sync; both change one task (the merge); a removal against a change; an
event written by a third client (python3-caldav, as a phone) becomes the
task --import makes; a program from the server is not taken into the
task's program line here, nor started, until this machine allows it."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import syncsupport  # noqa: E402
from syncsupport import Folder  # noqa: E402

SERVER = syncsupport.SERVERS[os.environ.get("VELMORA_SYNC_SERVER", "radicale")]

PHONE_EVENT = """BEGIN:VCALENDAR\r
VERSION:2.0\r
PRODID:-//Phone//EN\r
BEGIN:VTIMEZONE\r
TZID:Europe/Berlin\r
BEGIN:STANDARD\r
DTSTART:19701025T030000\r
RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r
TZOFFSETFROM:+0200\r
TZOFFSETTO:+0100\r
END:STANDARD\r
BEGIN:DAYLIGHT\r
DTSTART:19700329T020000\r
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r
TZOFFSETFROM:+0100\r
TZOFFSETTO:+0200\r
END:DAYLIGHT\r
END:VTIMEZONE\r
BEGIN:VEVENT\r
UID:phone-standup@example.org\r
DTSTAMP:20260101T000000Z\r
DTSTART;TZID=Europe/Berlin:20300107T093000\r
DTEND;TZID=Europe/Berlin:20300107T100000\r
RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r
EXDATE;TZID=Europe/Berlin:20300109T093000\r
SUMMARY:Планёрка\r
BEGIN:VALARM\r
ACTION:DISPLAY\r
DESCRIPTION:Планёрка\r
TRIGGER:-PT15M\r
END:VALARM\r
BEGIN:VALARM\r
ACTION:DISPLAY\r
DESCRIPTION:Планёрка\r
TRIGGER:-PT5M\r
END:VALARM\r
END:VEVENT\r
END:VCALENDAR\r
"""

NO_ALARM_EVENT = PHONE_EVENT.replace("phone-standup", "no-alarm").split("BEGIN:VALARM")[0] + \
    "END:VEVENT\r\nEND:VCALENDAR\r\n"

PROGRAM_ADD = ["--add", "--on-date", "--date", "24.12.2030", "--time", "18:00",
               "--message", "Бэкап", "--run", "touch /tmp/velmora-sync-must-not-run"]


class CalDavServerTest(unittest.TestCase):
    def setUp(self):
        self.server = SERVER(self)
        self.one = Folder(self, "one")
        self.two = Folder(self, "two")
        self.one.set_up(self.server.url)
        self.two.set_up(self.server.url)

    def sync(self, *folders):
        for f in folders:
            f.run("--sync")

    def test_added_changed_paused_removed_reach_the_other_folder(self):
        self.one.run("--add", "--on-date", "--date", "24.12.2030", "--time", "10:00",
                     "--message", "Ёлка, «игрушки»; купить")
        self.one.run("--add", "--daily", "--time", "07:30", "--message", "Зарядка",
                     "--ahead", "10", "--sound")
        self.one.run("--add", "--rule", "FREQ=MONTHLY;BYMONTHDAY=-1", "--date", "31.01.2030",
                     "--time", "18:00", "--every", "30", "--message", "Отчёт")
        self.sync(self.one, self.two)
        self.assertEqual(self.two.tasks(), self.one.tasks())
        self.assertEqual(len(self.two.tasks()), 3)

        # Changed in the second folder: a message, a pause, a removal.
        ids = {text: i for i, text in self.two.rows("SELECT ID, TEXT_ FROM TBL_TASKS")}
        self.two.rows("UPDATE TBL_TASKS SET TEXT_ = 'Ёлка завтра', TIME_ = '11:15' "
                      "WHERE ID = %d" % ids["Ёлка, «игрушки»; купить"])
        self.two.run("--pause", str(ids["Зарядка"]))
        self.two.run("--remove", str(ids["Отчёт"]))
        self.sync(self.two, self.one)
        self.assertEqual(self.one.tasks(), self.two.tasks())
        self.assertEqual(len(self.one.tasks()), 2)
        self.assertTrue(any("Ёлка завтра" in t and "11:15" in t for t in self.one.tasks()))
        paused = self.one.rows("SELECT T.TEXT_ FROM TBL_TASKS T JOIN TBL_OPTIONS O "
                               "ON O.ID = T.ID WHERE O.PAUS_ = 1 AND T.DELT_ = 0")
        self.assertEqual(paused, [("Зарядка",)])

        # Nothing changed since: another sync changes nothing on either side.
        self.sync(self.one, self.two)
        before = (self.one.tasks(), self.two.tasks())
        for f in (self.one, self.two):
            self.assertIn("изменено задач здесь 0, на сервере 0", f.run("--sync"))
        self.assertEqual((self.one.tasks(), self.two.tasks()), before)

    def test_both_change_one_task_merge_by_field(self):
        self.one.run("--add", "--on-date", "--date", "24.12.2030", "--time", "10:00",
                     "--message", "Врач")
        self.sync(self.one, self.two)
        # One changes the time, the other the text: both kept. Both change
        # the date: the server's (the first to sync) wins.
        self.one.rows("UPDATE TBL_TASKS SET TIME_ = '12:30', DATE_ = '25.12.2030'")
        self.two.rows("UPDATE TBL_TASKS SET TEXT_ = 'Врач, кабинет 5', DATE_ = '26.12.2030'")
        self.sync(self.one)
        out = self.two.run("--sync")
        self.assertIn("Конфликт", out)
        self.assertIn("дата", out)
        # The journal names the task and what was kept.
        (task_id,) = [i for (i,) in self.two.rows("SELECT ID FROM TBL_TASKS WHERE DELT_ = 0")]
        notes = [line.split("\t") for line in self.two.run("--history").splitlines()
                 if "Конфликт" in line]
        self.assertEqual([(n[1], n[3]) for n in notes], [(str(task_id), "Оставлено с сервера: дата")])
        self.sync(self.one)
        for f in (self.one, self.two):
            self.assertEqual(f.rows("SELECT DATE_, TIME_, TEXT_ FROM TBL_TASKS WHERE DELT_ = 0"),
                             [("25.12.2030", "12:30", "Врач, кабинет 5")])

    def test_a_change_beats_a_removal_in_either_order(self):
        for first in ("change", "removal"):
            with self.subTest(first=first):
                one, two = Folder(self, "one"), Folder(self, "two")
                one.set_up(self.server.url)
                one.run("--add", "--on-date", "--date", "24.12.2030", "--time", "10:00",
                        "--message", "Письмо " + first)
                one.run("--sync")
                calendar = one.rows("SELECT CALENDAR_ FROM TBL_SYNC_ACCOUNT")[0][0]
                two.set_up(calendar)
                two.run("--sync")
                one.run("--remove", str(one.rows("SELECT ID FROM TBL_TASKS WHERE DELT_ = 0")[0][0]))
                two.rows("UPDATE TBL_TASKS SET TEXT_ = 'Письмо отправить'")
                order = (two, one) if first == "change" else (one, two)
                for f in order:
                    f.run("--sync")
                for f in (one, two):
                    f.run("--sync")
                for f in (one, two):
                    self.assertEqual(
                        f.rows("SELECT TEXT_ FROM TBL_TASKS WHERE DELT_ = 0"),
                        [("Письмо отправить",)])
                # Clean the shared calendar for the next round.
                for f in (one, two):
                    for (i,) in f.rows("SELECT ID FROM TBL_TASKS WHERE DELT_ = 0"):
                        f.run("--remove", str(i))
                one.run("--sync")
                two.run("--sync")

    def test_a_third_clients_event_becomes_the_task_import_makes(self):
        import caldav
        client = caldav.DAVClient(self.server.calendar, username=syncsupport.USER,
                                  password=syncsupport.PASSWORD)
        calendar = caldav.Calendar(client=client, url=self.server.calendar)
        self.sync(self.one)  # makes nothing new: the calendar is there
        calendar.save_event(PHONE_EVENT)
        calendar.save_event(NO_ALARM_EVENT)
        self.sync(self.one)
        imported = Folder(self, "import")
        with open(imported.file("phone.ics"), "w") as f:
            f.write(PHONE_EVENT)
        imported.run("--import", imported.file("phone.ics"))
        self.assertEqual(self.one.tasks(), imported.tasks())
        self.assertEqual(len(self.one.tasks()), 1)
        # The same event is never made twice, and an event without an alarm
        # stays a calendar event.
        self.sync(self.one, self.one)
        self.assertEqual(len(self.one.tasks()), 1)
        # What the phone changes comes in as a change of that task.
        event = calendar.event_by_uid("phone-standup@example.org")
        event.data = PHONE_EVENT.replace("Планёрка", "Планёрка в 301")
        event.save()
        self.sync(self.one)
        self.assertEqual(self.one.rows("SELECT TEXT_ FROM TBL_TASKS WHERE DELT_ = 0"),
                         [("Планёрка в 301",)])

    def test_a_program_from_the_server_is_held_not_taken(self):
        self.one.run(*PROGRAM_ADD)
        self.sync(self.one, self.two)
        # The folder that made it keeps its program; the other shows the
        # message only, its program line empty until allowed.
        self.assertEqual(self.one.rows("SELECT RUNA_ FROM TBL_TASKS WHERE DELT_ = 0"),
                         [("touch /tmp/velmora-sync-must-not-run",)])
        self.assertEqual(self.two.rows("SELECT TEXT_, RUNA_ FROM TBL_TASKS WHERE DELT_ = 0"),
                         [("Бэкап", "")])
        self.assertEqual(self.two.rows("SELECT HELDRUN_ FROM TBL_SYNC_ITEMS WHERE ID > 0"),
                         [("touch /tmp/velmora-sync-must-not-run",)])
        # A change in the other folder writes the program back unchanged.
        self.two.rows("UPDATE TBL_TASKS SET TIME_ = '19:00'")
        self.sync(self.two, self.one)
        self.assertEqual(self.one.rows("SELECT TIME_, RUNA_ FROM TBL_TASKS WHERE DELT_ = 0"),
                         [("19:00", "touch /tmp/velmora-sync-must-not-run")])
        # A program changed on the server is held even in the folder that
        # made the task.
        self.two.rows("UPDATE TBL_SYNC_ITEMS SET HELDRUN_ = 'rm -rf /tmp/elsewhere' WHERE ID > 0")
        self.sync(self.two, self.one)
        self.assertEqual(self.one.rows("SELECT RUNA_ FROM TBL_TASKS WHERE DELT_ = 0"), [("",)])
        self.assertEqual(self.one.rows("SELECT HELDRUN_ FROM TBL_SYNC_ITEMS WHERE ID > 0"),
                         [("rm -rf /tmp/elsewhere",)])

    def test_a_program_from_the_other_folder_runs_here_only_once_allowed(self):
        # Once a day at a time that has passed today: each start of the
        # program fires it in its start-up check.
        marker = self.two.file("started-here")
        self.one.run("--add", "--daily", "--time", "00:00", "--message", "Отчёт",
                     "--run", "touch " + marker)
        self.sync(self.one, self.two)
        (task_id,) = [i for (i,) in self.two.rows("SELECT ID FROM TBL_TASKS WHERE DELT_ = 0")]

        def fired_once_more(seen):
            """Starts the program here until its start-up check has fired
            the task (a new journal line of it), then ends it."""
            proc = syncsupport.start_program(self, self.two)
            for _ in range(200):
                lines = [line for line in self.two.run("--history", "100").splitlines()
                         if "\t%d\t" % task_id in line]
                if len(lines) > seen:
                    break
                time.sleep(0.05)
            syncsupport.stop_program(proc)
            self.assertGreater(len(lines), seen)
            return lines

        # Not allowed: the message shows, saying so, and nothing starts.
        lines = fired_once_more(0)
        self.assertIn("Программа с сервера не запущена", lines[-1])
        self.assertIn("Отчёт", lines[-1])
        time.sleep(0.5)
        self.assertFalse(os.path.exists(marker))

        # Allowed, as the editor's OK saves it: the program line is the held
        # program and the hold ends (heldprogram_test, frmchangetask_widget_test).
        (held,) = [h for (h,) in self.two.rows("SELECT HELDRUN_ FROM TBL_SYNC_ITEMS WHERE ID > 0")]
        self.assertEqual(held, "touch " + marker)
        self.two.rows("UPDATE TBL_TASKS SET RUNA_ = '%s' WHERE ID = %d" % (held, task_id))
        self.two.rows("UPDATE TBL_SYNC_ITEMS SET HELDRUN_ = '' WHERE ID = %d" % task_id)
        # Nothing is rewritten on the server, and the maker keeps its task.
        self.assertIn("на сервере 0", self.two.run("--sync"))
        self.assertIn("изменено задач здесь 0", self.one.run("--sync"))
        self.assertEqual(self.one.rows("SELECT RUNA_ FROM TBL_TASKS WHERE DELT_ = 0"),
                         [("touch " + marker,)])

        lines = fired_once_more(len(lines))
        self.assertIn("Запущена", lines[-1])
        for _ in range(100):
            if os.path.exists(marker):
                break
            time.sleep(0.05)
        self.assertTrue(os.path.exists(marker))

    def test_the_password_is_in_no_file_and_no_output(self):
        self.one.run("--add", "--daily", "--time", "08:00", "--message", "Чай")
        self.sync(self.one, self.two)
        secret = syncsupport.PASSWORD.encode()
        for f in (self.one, self.two):
            for out in f.outputs:
                self.assertNotIn(syncsupport.PASSWORD, out)
            for root, _, names in os.walk(f.path):
                for name in names:
                    path = os.path.join(root, name)
                    if path == f.password_file:
                        continue
                    with open(path, "rb") as fh:
                        self.assertNotIn(secret, fh.read(), path)


if __name__ == "__main__":
    unittest.main()
