#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program's --export read by a second, independent reader, Debian's
python3-icalendar: the same rules and texts as the tasks have; the same UIDs
at every export; and --import of that file into another folder gives the
same tasks."""

import datetime
import os
import shutil
import subprocess
import tempfile
import unittest

import icalendar

BUILD_DIR = os.environ["VELMORA_BUILD_DIR"]
SOURCE_DIR = os.environ["VELMORA_SOURCE_DIR"]

MESSAGE = 'Первая строка; «ёлка», "кавычки", \'одинарные\'\nвторая, с запятой; и \\ черта'

ADDS = [
    ["--on-date", "--date", "24.12.2099", "--time", "18:00", "--message", MESSAGE],
    ["--on-weekday", "--weekday", "5", "--time", "09:00", "--every", "30", "--message", "Отчёт"],
    ["--daily", "--time", "07:30", "--message", "Зарядка"],
    ["--from-date", "--date", "01.01.2030", "--time", "08:00", "--every", "15",
     "--run", "sh -c 'echo \"a;b,c\" > ~/x'"],
]

# Rules arrive as a calendar gives them.
RULES = """BEGIN:VCALENDAR\r
VERSION:2.0\r
PRODID:-//Test//EN\r
BEGIN:VEVENT\r
UID:last-friday@example.org\r
DTSTART:20300104T170000\r
RRULE:FREQ=MONTHLY;BYDAY=-1FR\r
EXDATE:20300125T170000\r
SUMMARY:Последняя пятница\r
BEGIN:VALARM\r
ACTION:DISPLAY\r
DESCRIPTION:x\r
TRIGGER:-PT15M\r
END:VALARM\r
END:VEVENT\r
BEGIN:VEVENT\r
UID:every-other@example.org\r
DTSTART:20300107T100000\r
RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=10\r
SUMMARY:Через неделю\r
END:VEVENT\r
END:VCALENDAR\r
""".encode()


class Folder:
    """A program folder of its own: the program and an empty tasks.mdb."""

    def __init__(self, test):
        self.path = tempfile.mkdtemp(prefix="velmora-ical-")
        test.addCleanup(shutil.rmtree, self.path, ignore_errors=True)
        shutil.copy2(os.path.join(BUILD_DIR, "velmora"), self.path)
        with open(os.path.join(SOURCE_DIR, "db", "schema.sql")) as f:
            subprocess.run(["sqlite3", os.path.join(self.path, "tasks.mdb")], input=f.read(),
                           text=True, check=True)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        self.env.update(HOME=self.path, XDG_RUNTIME_DIR=self.path, TZ="Europe/Berlin",
                        LANG="C.UTF-8", LC_ALL="C.UTF-8")

    def run(self, *args):
        r = subprocess.run([os.path.join(self.path, "velmora"), *args], cwd=self.path,
                           env=self.env, capture_output=True, text=True, timeout=60)
        if r.returncode != 0:
            raise AssertionError("velmora %s: %d\n%s%s" % (args, r.returncode, r.stdout, r.stderr))
        return r.stdout

    def file(self, name):
        return os.path.join(self.path, name)


class IcalendarReaderTest(unittest.TestCase):
    def setUp(self):
        self.folder = Folder(self)
        for add in ADDS:
            self.folder.run("--add", *add)
        with open(self.folder.file("rules.ics"), "wb") as f:
            f.write(RULES)
        self.folder.run("--import", self.folder.file("rules.ics"))
        self.folder.run("--export", self.folder.file("out.ics"))
        with open(self.folder.file("out.ics"), "rb") as f:
            self.text = f.read()
        self.events = [c for c in icalendar.Calendar.from_ical(self.text).walk("VEVENT")]

    def event(self, summary):
        found = [e for e in self.events if str(e.get("SUMMARY")) == summary]
        self.assertEqual(len(found), 1, summary)
        return found[0]

    def rule(self, event):
        return event["RRULE"].to_ical().decode()

    def test_the_second_reader_sees_the_same_rules_and_texts(self):
        self.assertEqual(len(self.events), 6)
        first = self.event(MESSAGE.split("\n")[0])
        self.assertEqual(str(first["DESCRIPTION"]), MESSAGE)
        self.assertNotIn("RRULE", first)
        self.assertEqual(first.decoded("DTSTART").isoformat(), "2099-12-24T18:00:00")

        weekly = self.event("Отчёт")
        self.assertEqual(self.rule(weekly), "FREQ=WEEKLY;BYDAY=FR")
        self.assertEqual(str(weekly["X-VELMORA-EVERY"]), "30")
        self.assertEqual(weekly.decoded("DTSTART").weekday(), 4)  # a Friday

        self.assertEqual(self.rule(self.event("Зарядка")), "FREQ=DAILY")

        program = [e for e in self.events if "X-VELMORA-RUN" in e]
        self.assertEqual(len(program), 1)
        self.assertEqual(str(program[0]["X-VELMORA-RUN"]), "sh -c 'echo \"a;b,c\" > ~/x'")
        self.assertEqual(self.rule(program[0]), "FREQ=DAILY")
        self.assertEqual(program[0].decoded("DTSTART").isoformat(), "2030-01-01T08:00:00")

        friday = self.event("Последняя пятница")
        self.assertEqual(self.rule(friday), "FREQ=MONTHLY;BYDAY=-1FR")
        exdates = friday["EXDATE"]
        exdates = exdates if isinstance(exdates, list) else [exdates]
        self.assertEqual([d.dts[0].dt.isoformat() for d in exdates], ["2030-01-25T17:00:00"])
        self.assertEqual(self.rule(self.event("Через неделю")),
                         "FREQ=WEEKLY;COUNT=10;INTERVAL=2;BYDAY=MO,WE")

        for e in self.events:
            # Floating local time: no zone, and every task has a display alarm.
            self.assertIsNone(e.decoded("DTSTART").tzinfo)
            alarms = e.walk("VALARM")
            self.assertEqual([str(a["ACTION"]) for a in alarms], ["DISPLAY"])
            ahead = 15 if str(e.get("SUMMARY")) == "Последняя пятница" else 0
            self.assertEqual(alarms[0].decoded("TRIGGER"), datetime.timedelta(minutes=-ahead))
        self.assertNotIn(b"PROCEDURE", self.text)

    def test_uids_stay_and_the_file_imports_as_the_same_tasks(self):
        self.folder.run("--export", self.folder.file("again.ics"))
        with open(self.folder.file("again.ics"), "rb") as f:
            again = icalendar.Calendar.from_ical(f.read()).walk("VEVENT")
        self.assertEqual([str(e["UID"]) for e in again], [str(e["UID"]) for e in self.events])
        self.assertIn("last-friday@example.org", [str(e["UID"]) for e in again])

        other = Folder(self)
        report = other.run("--import", self.folder.file("out.ics"), "--import-programs")
        self.assertIn("добавлено задач: 6, пропущено: 0", report)
        self.assertEqual(other.run("--list"), self.folder.run("--list"))
        # Into its own folder again: nothing twice.
        self.assertIn("добавлено задач: 0, пропущено: 6",
                      self.folder.run("--import", self.folder.file("out.ics")))


if __name__ == "__main__":
    unittest.main()
