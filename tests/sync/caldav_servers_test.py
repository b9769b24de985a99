#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Two-way sync against a real CalDAV server started here (Radicale or
Xandikos, named by VELMORA_SYNC_SERVER): two task folders on one calendar,
what one adds, changes, pauses and removes reaches the other after one
sync; both change one task (the merge); a removal against a change; an
event written by a third client (python3-caldav, as a phone) becomes the
task --import makes; a program from the server is not taken into the
task's program line here, nor started, until this machine allows it. A reminder marked done, snoozed or skipped in one
folder is written into its event and read by the other (not repeated there);
a third client's acknowledgement is read the same way; and what another
client keeps in its event stays when Velmora writes the event back."""

import datetime
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sqlite3  # noqa: E402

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

# A phone's event with what Velmora has no use for: attendees, categories,
# the phone's own property, a second alarm with one of its own, a zone.
FOREIGN_EVENT = PHONE_EVENT.replace("phone-standup", "phone-foreign").replace(
    "SUMMARY:Планёрка\r\n",
    "SUMMARY:Планёрка\r\nATTENDEE;CN=Ольга:mailto:olga@example.org\r\n"
    "CATEGORIES:Работа,Созвоны\r\nX-PHONE-COLOR:#3366ff\r\n").replace(
    "TRIGGER:-PT5M\r\n", "TRIGGER:-PT5M\r\nX-PHONE-ALARM-ID:a-5\r\n")

DAY_ZERO = datetime.datetime(1899, 12, 30)


def wall_seconds(moment):
    """A local wall time as the task file counts it."""
    return int((moment - DAY_ZERO).total_seconds())


def until_done_row(folder, task_id, lines, fired, every=5):
    """The reminder that comes back until marked done, as a firing at fired
    leaves it (and the journal's note of that firing, which --done and
    --snooze look for)."""
    with sqlite3.connect(folder.file("tasks.mdb")) as db:
        db.execute("CREATE TABLE IF NOT EXISTS TBL_UNTILDONE (ID INTEGER PRIMARY KEY "
                   "AUTOINCREMENT, TASK_ INTEGER NOT NULL, TEXT_ TEXT NOT NULL, EVERY_ INTEGER "
                   "NOT NULL, NEXT_ INTEGER NOT NULL, SHOWN_ INTEGER NOT NULL, ENDS_ INTEGER NOT "
                   "NULL, SOUND_ INTEGER NOT NULL, IMPO_ INTEGER NOT NULL)")
        at = wall_seconds(fired)
        db.execute("INSERT INTO TBL_UNTILDONE (TASK_, TEXT_, EVERY_, NEXT_, SHOWN_, ENDS_, SOUND_, "
                   "IMPO_) VALUES (?, ?, ?, ?, ?, ?, 0, 0)",
                   (task_id, lines + "\r\n", every, at + every * 60, at, at + 86400))
        db.execute("CREATE TABLE IF NOT EXISTS TBL_JOURNAL (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "MOMENT_ INTEGER NOT NULL, TASK_ INTEGER NOT NULL, TEXT_ TEXT NOT NULL, "
                   "ORIGIN_ INTEGER NOT NULL, RUNA_ TEXT NOT NULL, RESULT_ INTEGER NOT NULL, "
                   "PID_ INTEGER NOT NULL, ERRNUM_ INTEGER NOT NULL, ERROR_ TEXT NOT NULL, "
                   "ENDED_ INTEGER NOT NULL, EXIT_ INTEGER NOT NULL)")
        db.execute("INSERT INTO TBL_JOURNAL (MOMENT_, TASK_, TEXT_, ORIGIN_, RUNA_, RESULT_, PID_, "
                   "ERRNUM_, ERROR_, ENDED_, EXIT_) VALUES (?, ?, ?, 0, '', 0, 0, 0, '', 0, 0)",
                   (at, task_id, lines))


def utc_text(seconds):
    """A local wall time of the task file as iCalendar's UTC date-time."""
    local = (DAY_ZERO + datetime.timedelta(seconds=seconds)).astimezone()
    return local.astimezone(datetime.timezone.utc).strftime("%Y%m%dT%H%M%SZ")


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

    def calendar(self):
        import caldav
        client = caldav.DAVClient(self.server.calendar, username=syncsupport.USER,
                                  password=syncsupport.PASSWORD)
        return caldav.Calendar(client=client, url=self.server.calendar)

    def event_text(self, summary):
        """The server's event (unfolded) whose SUMMARY is summary."""
        for e in self.calendar().events():
            text = e.data.replace("\r\n ", "").replace("\n ", "")
            if "SUMMARY:%s\r\n" % summary in text or "SUMMARY:%s\n" % summary in text:
                return text
        raise AssertionError("no event «%s» on the server" % summary)

    def one_id(self, folder, text):
        (task_id,) = [i for i, t in folder.rows("SELECT ID, TEXT_ FROM TBL_TASKS WHERE DELT_ = 0")
                      if t == text]
        return task_id

    def test_a_reminder_marked_done_in_one_folder_is_not_repeated_in_the_other(self):
        self.one.run("--add", "--on-date", "--date", "24.12.2030", "--time", "10:00",
                     "--message", "Таблетка", "--until-done", "5")
        self.sync(self.one, self.two)
        # It fired on both machines a minute ago and comes back every 5 minutes.
        fired = datetime.datetime.now().replace(microsecond=0) - datetime.timedelta(minutes=1)
        for f in (self.one, self.two):
            until_done_row(f, self.one_id(f, "Таблетка"), "Таблетка", fired)
        self.one.run("--done")
        self.sync(self.one)
        text = self.event_text("Таблетка")
        (ack,) = self.one.rows("SELECT ACK_ FROM TBL_SYNC_ACK")[0]
        self.assertIn("ACKNOWLEDGED:" + utc_text(ack), text)
        self.assertIn("X-MOZ-LASTACK:" + utc_text(ack), text)
        self.assertEqual(len(self.two.rows("SELECT * FROM TBL_UNTILDONE")), 1)
        self.sync(self.two)
        self.assertEqual(self.two.rows("SELECT * FROM TBL_UNTILDONE"), [])
        self.assertEqual(self.two.rows("SELECT ACK_ FROM TBL_SYNC_ACK"), [(ack,)])
        # Nothing more to say either way: the next syncs change nothing.
        for f in (self.one, self.two):
            self.assertIn("изменено задач здесь 0, на сервере 0", f.run("--sync"))

    def test_a_snooze_and_a_skip_are_written_and_read(self):
        self.one.run("--add", "--daily", "--time", "09:00", "--message", "Полить цветы",
                     "--until-done", "10")
        self.one.run("--add", "--daily", "--time", "21:00", "--message", "Свет")
        self.sync(self.one, self.two)
        fired = datetime.datetime.now().replace(microsecond=0) - datetime.timedelta(minutes=2)
        for f in (self.one, self.two):
            until_done_row(f, self.one_id(f, "Полить цветы"), "Полить цветы", fired)
        self.one.run("--snooze", "30")
        self.one.run("--skip", str(self.one_id(self.one, "Свет")))
        self.sync(self.one)
        ((snooze,),) = self.one.rows("SELECT SNOOZE_ FROM TBL_SYNC_ACK WHERE ID = %d"
                                     % self.one_id(self.one, "Полить цветы"))
        ((skipped,),) = self.one.rows("SELECT SKIP_ FROM TBL_OPTIONS WHERE ID = %d"
                                      % self.one_id(self.one, "Свет"))
        self.assertIn("X-MOZ-SNOOZE-TIME:" + utc_text(snooze), self.event_text("Полить цветы"))
        # A skip of the next firing: seen to up to that firing.
        self.assertIn("X-MOZ-LASTACK:" + utc_text(skipped), self.event_text("Свет"))
        self.sync(self.two)
        # Snoozed there: its returns here wait for the snooze; the skip is
        # known here, so a late start here does not make up that firing.
        self.assertEqual(self.two.rows("SELECT NEXT_ FROM TBL_UNTILDONE"), [(snooze,)])
        self.assertEqual(self.two.rows("SELECT ACK_ FROM TBL_SYNC_ACK WHERE ID = %d"
                                       % self.one_id(self.two, "Свет")), [(skipped,)])
        for f in (self.one, self.two):
            self.assertIn("изменено задач здесь 0, на сервере 0", f.run("--sync"))

    def test_a_third_clients_acknowledgement_is_read(self):
        calendar = self.calendar()
        acked = PHONE_EVENT.replace("phone-standup", "phone-acked").replace(
            "SUMMARY:Планёрка", "SUMMARY:Отмечено на телефоне")
        calendar.save_event(acked)
        self.sync(self.one)
        self.assertEqual(self.one.rows("SELECT name FROM sqlite_master WHERE name = "
                                       "'TBL_SYNC_ACK'"), [])
        # The phone dismisses it: RFC 9074's word on the alarm, Thunderbird's
        # on the event (the later counts).
        event = calendar.event_by_uid("phone-acked@example.org")
        event.data = acked.replace(
            "TRIGGER:-PT15M\r\n", "TRIGGER:-PT15M\r\nACKNOWLEDGED:20300107T082000Z\r\n").replace(
            "SUMMARY:", "X-MOZ-LASTACK:20300107T083100Z\r\nSUMMARY:")
        event.save()
        self.sync(self.one)
        at = wall_seconds(datetime.datetime(2030, 1, 7, 9, 31))  # 08:31 UTC in Berlin
        self.assertEqual(self.one.rows("SELECT ACK_, SNOOZE_ FROM TBL_SYNC_ACK"), [(at, 0)])

    def test_another_clients_properties_stay_when_velmora_writes_back(self):
        calendar = self.calendar()
        calendar.save_event(FOREIGN_EVENT)
        self.sync(self.one)
        self.one.rows("UPDATE TBL_TASKS SET TEXT_ = 'Планёрка перенесена' WHERE DELT_ = 0")
        self.assertIn("на сервере 1", self.one.run("--sync"))
        text = self.event_text("Планёрка перенесена")
        # (libical writes each category as a property of its own.)
        for kept in ("ATTENDEE;CN=Ольга:mailto:olga@example.org", "CATEGORIES:Работа",
                     "CATEGORIES:Созвоны",
                     "X-PHONE-COLOR:#3366ff", "X-PHONE-ALARM-ID:a-5", "TRIGGER:-PT5M",
                     "TRIGGER:-PT15M", "DTSTART;TZID=Europe/Berlin:20300107T093000",
                     "EXDATE;TZID=Europe/Berlin:20300109T093000", "BEGIN:VTIMEZONE"):
            self.assertIn(kept, text)
        self.assertEqual(text.count("BEGIN:VALARM"), 2)
        self.assertNotIn("SUMMARY:Планёрка\r", text)
        # The other folder reads it as the same task, changed.
        self.sync(self.two)
        self.assertEqual(self.two.tasks(), self.one.tasks())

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
