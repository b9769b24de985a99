#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Figures of the calendar sync against a real Radicale on 127.0.0.1:

    bench/sync_figures.py [--events 5000] [--runs 3]

A calendar of N events with an alarm (as a phone writes them, placed in
Radicale's store and read by it once, as its PUT would have), a fresh task folder set up on it: the time of its first,
full sync (every event becomes a task), then the requests a sync without any
change costs (from Radicale's own request log). Uses build/velmora; set
VELMORA_BUILD_DIR for another build folder. The system's python3 (Radicale).
"""

import argparse
import base64
import os
import re
import statistics
import sys
import time
import unittest
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
os.environ.setdefault("VELMORA_BUILD_DIR", os.path.join(ROOT, "build"))
os.environ.setdefault("VELMORA_SOURCE_DIR", ROOT)
sys.path.insert(0, os.path.join(ROOT, "tests", "sync"))
import syncsupport  # noqa: E402

EVENT = """BEGIN:VCALENDAR\r
VERSION:2.0\r
PRODID:-//Bench//EN\r
BEGIN:VEVENT\r
UID:bench-{i}@example.org\r
DTSTAMP:20260101T000000Z\r
DTSTART:2030{month:02d}{day:02d}T{hour:02d}{minute:02d}00\r
SUMMARY:Событие номер {i}\r
BEGIN:VALARM\r
ACTION:DISPLAY\r
DESCRIPTION:x\r
TRIGGER:-PT10M\r
END:VALARM\r
END:VEVENT\r
END:VCALENDAR\r
"""


class Holder(unittest.TestCase):
    def runTest(self):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--events", type=int, default=5000)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    full, quiet = [], []
    for _ in range(args.runs):
        holder = Holder()
        server = syncsupport.Radicale(holder)
        maker = syncsupport.Folder(holder, "maker")
        maker.set_up(server.url)  # makes the calendar
        store = os.path.join(server.dir, "store", "collection-root", syncsupport.USER, "velmora")
        for i in range(args.events):
            with open(os.path.join(store, "bench-%d.ics" % i), "w") as f:
                f.write(EVENT.format(i=i, month=1 + i % 12, day=1 + i % 28, hour=i % 24,
                                     minute=i % 60))
        # Radicale builds its cache of an item at the first request that
        # touches it, as at the PUT a phone would have made: once, before.
        warm = urllib.request.Request(server.calendar, method="PROPFIND",
                                      headers={"Depth": "1", "Authorization": "Basic " +
                                               base64.b64encode(("%s:%s" % (
                                                   syncsupport.USER, syncsupport.PASSWORD))
                                                   .encode()).decode()})
        urllib.request.urlopen(warm).read()
        folder = syncsupport.Folder(holder, "bench")
        folder.set_up(server.calendar)
        started = time.monotonic()
        out = folder.run("--sync")
        full.append(time.monotonic() - started)
        if "изменено задач здесь %d" % args.events not in out:
            raise SystemExit("the full sync did not make every task: " + out[:300])
        folder.run("--sync")  # takes the token now that nothing is left to write
        log = os.path.join(server.dir, "requests.log")
        server.stop()
        # Again with Radicale logging each request.
        server.proc = syncsupport.subprocess.Popen(
            server.proc.args[:-1] + ["--logging-level=info"],
            stdout=syncsupport.subprocess.DEVNULL, stderr=open(log, "w"))
        syncsupport.wait_listening(server.port, server.proc)
        folder.run("--sync")
        server.stop()
        with open(log) as f:
            quiet.append(len(re.findall(r"(PROPFIND|REPORT|GET|PUT|DELETE) request for", f.read())))
        holder.doCleanups()
    print("events: %d, runs: %d" % (args.events, args.runs))
    print("full first sync: median %.2f s (min %.2f, max %.2f)"
          % (statistics.median(full), min(full), max(full)))
    print("requests of a sync without change: %s" % quiet)


if __name__ == "__main__":
    main()
