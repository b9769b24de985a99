# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program on the virtual desktop under libfaketime at sixty times
the speed, from Saturday 28 March 2026 23:50 (Europe/Berlin) across the
night the clocks go forward: 200 tasks whose programs append their task id
to a marker file. The markers match the firings the rules give, minute by
minute (the once-only tasks of the skipped hour at 03:00); resident memory
and open descriptors do not grow; no zombie is left.

Three simulated hours (three minutes) by default; VELMORA_SIMULATED_HOURS=24
runs the full day (24 minutes; run this file directly, ctest stops a desktop
test after 10 minutes). The figures are printed at the end."""

import datetime
import os
import random
import sys
import tempfile
import time
import unittest
import zoneinfo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

BERLIN = zoneinfo.ZoneInfo("Europe/Berlin")
SPEED = 60
START = datetime.datetime(2026, 3, 28, 23, 50, 0, tzinfo=BERLIN)
DAY_ZERO = datetime.date(1899, 12, 30)


class Task:
    def __init__(self, tid, type_, date, time_min, cycl, freq, wday):
        self.id, self.type, self.date, self.time = tid, type_, date, time_min
        self.cycl, self.freq, self.wday = cycl, freq, wday

    def fires(self, day, minute, startup=False, seconds=0):
        """The rules for a check on day at minute of the day (and seconds)."""
        at = minute * 60 + seconds
        t = self.time * 60
        if self.type == 0:
            due = self.date == day and t <= at
        elif self.type == 1:
            due = day.isoweekday() == self.wday and t <= at
        elif self.type == 2:
            due = t <= at
        else:
            due = self.date <= day and (t <= at or self.date < day)
        if not due:
            return False
        if self.cycl == 1:
            return t <= at if startup else t == at
        if self.freq == 0:
            return True
        anchor_day = 0 if self.type == 1 else (
            (day - DAY_ZERO).days if self.type == 2 else (self.date - DAY_ZERO).days)
        span = ((day - DAY_ZERO).days * 1440 + minute) - (anchor_day * 1440 + self.time)
        return span % self.freq == 0


def make_tasks():
    """200 tasks of every type and repeat mode. No task's time lies in
    23:45..23:59, so the start-up check (at 23:50 or a little later) fires
    the same tasks however long the start takes."""
    gen = random.Random(2026)
    sat, sun = datetime.date(2026, 3, 28), datetime.date(2026, 3, 29)

    def a_time():
        while True:
            m = gen.randrange(1440)
            if not 23 * 60 + 45 <= m:
                return m

    tasks = []
    for tid in range(1, 201):
        group = (tid - 1) // 40
        cycl = 1 if tid % 3 == 0 else 0
        freq = 0 if cycl else gen.choice([30, 45, 60, 77, 90, 120, 240])
        if group == 0:
            tasks.append(Task(tid, 2, None, a_time(), cycl, freq, 0))
        elif group == 1:
            tasks.append(Task(tid, 3, gen.choice([datetime.date(2026, 3, 1), sun]), a_time(),
                              cycl, freq, 0))
        elif group == 2:
            tasks.append(Task(tid, 1, None, a_time(), cycl, freq, gen.choice([6, 7, 1])))
        elif group == 3:
            tasks.append(Task(tid, 0, gen.choice([sat, sun]), a_time(), cycl, freq, 0))
        else:
            # Times in the hour the clocks skip.
            tasks.append(Task(tid, 2, None, 2 * 60 + gen.randrange(60), cycl, freq or 60, 0))
    return tasks


def local_minute(fake_utc):
    """(date, minute of the day) of the wall clock at a fake UTC instant."""
    t = fake_utc.astimezone(BERLIN)
    return t.date(), t.hour * 60 + t.minute


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def fd_count(pid):
    """The open descriptors, the fewest of a few readings: a start or a
    balloon holds a few for a moment."""
    counts = []
    for _ in range(10):
        counts.append(len(os.listdir("/proc/%d/fd" % pid)))
        time.sleep(0.1)
    return min(counts)


def zombies_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[0] == "Z" and int(fields[1]) == pid:
            found.append(int(entry))
    return found


class FaketimeDayTest(unittest.TestCase):
    def test_markers_match_the_firings(self):
        hours = float(os.environ.get("VELMORA_SIMULATED_HOURS", "3"))
        os.environ["TZ"] = "Europe/Berlin"
        tasks = make_tasks()
        work = tempfile.mkdtemp(prefix="velmora-faketime-")
        markers = os.path.join(work, "markers")
        script = os.path.join(work, "mark.sh")
        with open(script, "w") as f:
            # The time of the firing on the program's own fake clock: with
            # FAKETIME_DONT_RESET a child goes on with its parent's clock
            # instead of starting again at the start-at time. (Mapping a real
            # time back to the fake clock hung on when the program began,
            # which a loaded machine shifts by a second, a simulated minute.)
            f.write("#!/bin/sh\n"
                    "echo \"$1 $(date +%%s.%%N)\" >> %s\n" % markers)
        os.chmod(script, 0o755)

        rows = []
        for t in tasks:
            date = t.date.strftime("%d.%m.%Y") if t.date else ""
            rows.append("INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, "
                        "TEXT_, RUNA_) VALUES (%d, %d, '%s', '%02d:%02d', %d, %d, %d, '', '%s %d');"
                        % (t.id, t.type, date, t.time // 60, t.time % 60, t.cycl, t.freq, t.wday,
                           script, t.id))
        faketime = "@%s x%d" % (START.strftime("%Y-%m-%d %H:%M:%S"), SPEED)

        with desktop.Desktop() as desk:
            with desk.velmora(sql="\n".join(rows), faketime=faketime,
                              env={"FAKETIME_DONT_RESET": "1"}) as app:
                # The fake clock began with the process (the folder and its
                # tasks were made before): the bounds of the comparison below
                # count from here.
                real_start = app.started_wall
                self.assertIsNotNone(app.tray_icon(), "no tray icon; log: %s" % app.output)
                # The start-up check has run once the icon is docked; on a
                # loaded machine that may be several simulated minutes after
                # the process began.
                docked = time.time()
                # Figures after the start has settled (5 simulated minutes),
                # then at the end.
                time.sleep(5 * 60 / SPEED)
                rss0, fds0 = rss_kb(app.pid), fd_count(app.pid)
                end = real_start + hours * 3600 / SPEED
                peak = rss0
                while time.time() < end:
                    time.sleep(min(5.0, max(0.0, end - time.time())))
                    self.assertTrue(app.running(), "the program ended; log: %s" % app.output)
                    peak = max(peak, rss_kb(app.pid))
                time.sleep(0.5)
                rss1, fds1 = rss_kb(app.pid), fd_count(app.pid)
                zombies = zombies_of(app.pid)
                real_end = time.time()

        fake_utc0 = START.astimezone(datetime.timezone.utc)

        def fake_at(real):
            return fake_utc0 + datetime.timedelta(seconds=(real - real_start) * SPEED)

        made = {}
        with open(markers) as f:
            for line in f:
                tid, fake = line.split()
                at = datetime.datetime.fromtimestamp(float(fake), datetime.timezone.utc)
                made.setdefault(local_minute(at), []).append(int(tid))

        # Minute by minute, from 3 simulated minutes after the icon docked to 2
        # before the end: every minute of the wall clock that exists, and in
        # each exactly the tasks the rules fire. The first minute after the
        # clocks skip also fires the once-only tasks of the skipped minutes;
        # a minute the clocks repeat (up to 3 hours back) fires nothing again.
        first = fake_at(docked) + datetime.timedelta(minutes=3)
        last = fake_at(real_end) - datetime.timedelta(minutes=2)
        at = first.replace(second=0, microsecond=0)
        compared = fired = 0
        latest = None
        while at <= last:
            day, minute = local_minute(at)
            here = datetime.datetime.combine(day, datetime.time()) + datetime.timedelta(
                minutes=minute)
            expected = sorted(t.id for t in tasks if t.fires(day, minute))
            if latest is not None and latest - datetime.timedelta(hours=3) <= here <= latest:
                expected = []
            elif latest is not None and here - latest > datetime.timedelta(minutes=1):
                gap = int((here - latest).total_seconds() // 60)
                skipped = [latest + datetime.timedelta(minutes=k)
                           for k in range(max(1, gap - 1439), gap)]
                expected = sorted(expected + [
                    t.id for t in tasks if t.cycl == 1 and any(
                        t.fires(s.date(), s.hour * 60 + s.minute) for s in skipped)])
            if latest is None or here > latest or latest - here > datetime.timedelta(hours=3):
                latest = here
            got = sorted(made.get((day, minute), []))
            self.assertEqual(got, expected, "at %s %02d:%02d" % (day, minute // 60, minute % 60))
            compared += 1
            fired += len(got)
            at += datetime.timedelta(minutes=1)
        self.assertNotIn((datetime.date(2026, 3, 29), 2 * 60 + 30), made,
                         "a firing in the hour the clocks skip")

        # The start-up check fired every once-only task whose time had passed.
        startup = {tid for key, ids in made.items()
                   if key < local_minute(first) for tid in ids}
        passed = {t.id for t in tasks
                  if t.cycl == 1 and t.fires(START.date(), 23 * 60 + 50, True, 30)}
        self.assertTrue(passed <= startup, "not fired at start-up: %s" % sorted(passed - startup))

        print("simulated %.1f h: %d minutes compared, %d firings, %d markers in all; "
              "RSS %d -> %d kB (peak %d), fds %d -> %d, zombies %d"
              % (hours, compared, fired, sum(len(v) for v in made.values()), rss0, rss1, peak,
                 fds0, fds1, len(zombies)))
        self.assertEqual(fds1, fds0, "open descriptors grew")
        self.assertLess(rss1 - rss0, 4096, "resident memory grew by more than 4 MB")
        self.assertEqual(zombies, [], "zombie children left")


if __name__ == "__main__":
    unittest.main()
