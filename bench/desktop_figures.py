#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Figures of the real program on the virtual desktop (Xvfb with trayer):

    bench/desktop_figures.py startup [--runs 5]      start to icon docked, 1000 tasks; memory,
                     [--libraries]                   each against the bare Qt tray program
                                                     (bench/baretray.cpp) in the same run; with
                                                     --libraries the resident memory of each
                                                     mapped file (/proc/PID/smaps), both programs
    bench/desktop_figures.py delay [--minutes 5]     minute start to the task program's start
    bench/desktop_figures.py idle [--seconds 600]    CPU used while idle, 1000 tasks

Uses the desktop test helpers (tests/desktop/desktop.py) and build/velmora;
set VELMORA_BUILD_DIR for another build folder. The clock is the real one
(a task's program would inherit a faked clock).
"""

import argparse
import os
import statistics
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "desktop"))
import desktop  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")


def quiet_tasks(n):
    """n tasks that are never due: on a date long past, each with a message."""
    rows = ",".join("(0,'01.01.2001','10:%02d',1,0,0,'задача %d','')" % (i % 60, i)
                    for i in range(n))
    return ("INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
            "VALUES %s;" % rows)


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime + stime


def resident_kib(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


class BareTray(desktop.Velmora):
    """The bare Qt tray program (an icon, a menu of three items) run as the
    real program is: from a folder of its own, under the same name, so that
    its window is found the same way."""

    def __enter__(self):
        import shutil
        import subprocess
        import tempfile
        self.folder = tempfile.mkdtemp(prefix="velmora-bare-")
        self.log = open(os.path.join(self.folder, "bare.log"), "w+")
        shutil.copy2(os.path.join(desktop.BUILD_DIR, "bench", "bench_baretray"),
                     os.path.join(self.folder, "velmora"))
        self.started = time.monotonic()
        self.process = subprocess.Popen([os.path.join(self.folder, "velmora")], cwd=self.folder,
                                        env=self._env(), stdout=self.log,
                                        stderr=subprocess.STDOUT)
        return self


def resident_by_file(pid):
    """KiB resident of each mapped file (its name), the heap and the rest
    (anonymous), from /proc/PID/smaps."""
    by = {}
    name = None
    for line in open("/proc/%d/smaps" % pid):
        head = line.split()
        if not head:
            continue
        if not head[0].endswith(":"):
            # A mapping's first line: address range, mode, offset, device, inode [, path].
            path = line.split(None, 5)[5].strip() if len(line.split(None, 5)) > 5 else ""
            name = os.path.basename(path) if path.startswith("/") else (path or "[anonymous]")
        elif head[0] == "Rss:":
            by[name] = by.get(name, 0) + int(head[1])
    return by


def docked(desk, app, libraries=None):
    """Seconds from the start to the icon docked in the tray, then the
    resident memory (KiB) once the first check and the tray settled."""
    icon = desktop.wait_for(
        lambda: any(desk.has_property(w, "_XEMBED_INFO") and desk.embedded(w)
                    for w in app.windows()),
        timeout=20, interval=0.005)
    took = time.monotonic() - app.started  # taken right before the start
    if not icon:
        sys.exit("the icon did not dock")
    time.sleep(2)
    if libraries is not None:
        libraries.append(resident_by_file(app.pid))
    return took, resident_kib(app.pid)


def print_libraries(real, bare):
    """The median resident KiB of each mapped file in both programs, the
    largest differences first."""
    def median_of(runs, name):
        return statistics.median([r.get(name, 0) for r in runs])
    names = set().union(*real, *bare)
    rows = sorted(((median_of(real, n), median_of(bare, n), n) for n in names),
                  key=lambda r: r[1] - r[0])
    print("resident KiB by mapping (median): velmora, bare, difference")
    for r, b, n in rows:
        if r or b:
            print("  %7.0f %7.0f %+7.0f  %s" % (r, b, r - b, n))


def startup(args):
    real, bare = [], []
    real_libs = [] if args.libraries else None
    bare_libs = [] if args.libraries else None
    with desktop.Desktop() as desk:
        # Turn about, so that the machine's load falls on both alike.
        for _ in range(args.runs):
            with desk.velmora(sql=quiet_tasks(1000)) as app:
                real.append(docked(desk, app, real_libs))
            with BareTray(desk) as app:
                bare.append(docked(desk, app, bare_libs))
    if args.libraries:
        print_libraries(real_libs, bare_libs)
    for name, runs in (("velmora, 1000 tasks", real), ("bare Qt tray program", bare)):
        times = [t for t, _ in runs]
        print("start to icon docked, %s, %d runs: median %.0f ms, min %.0f ms, max %.0f ms"
              % (name, len(times), 1000 * statistics.median(times), 1000 * min(times),
                 1000 * max(times)))
        print("resident memory, %s: median %.1f MiB (max %.1f MiB)"
              % (name, statistics.median([m for _, m in runs]) / 1024,
                 max(m for _, m in runs) / 1024))
    rt = statistics.median([t for t, _ in real])
    bt = statistics.median([t for t, _ in bare])
    rm = statistics.median([m for _, m in real]) / 1024
    bm = statistics.median([m for _, m in bare]) / 1024
    print("start: %.2f x bare (goal <= 1.1); memory: bare + %.1f MiB (goal <= 3)"
          % (rt / bt, rm - bm))


def delay(args):
    with desktop.Desktop() as desk:
        record = os.path.join(desk.state, "starts.txt")
        # Daily, every minute, from 00:00; the program records its start.
        sql = ("INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
               "VALUES (2,'','00:00',0,1,0,'','sh -c \"date +%%s.%%N >> %s\"');" % record)
        with desk.velmora(sql=sql) as app:
            if not app.tray_icon(timeout=20):
                sys.exit("the icon did not dock")
            # The start-up check fires the task too; count the whole minutes after it.
            deadline = time.time() + 60 * (args.minutes + 1) + 5
            while time.time() < deadline and app.running():
                time.sleep(1)
            starts = [float(x) for x in open(record).read().split()]
    # Drop the start-up check's start (not at a minute's start).
    starts = [t for t in starts if t % 60 < 30]
    delays = [1000 * (t % 60) for t in starts]
    print("minute start to program start over %d minutes: median %.1f ms, max %.1f ms"
          % (len(delays), statistics.median(delays), max(delays)))
    print("  each (ms):", " ".join("%.1f" % d for d in delays))


def idle(args):
    with desktop.Desktop() as desk, desk.velmora(sql=quiet_tasks(1000)) as app:
        if not app.tray_icon(timeout=20):
            sys.exit("the icon did not dock")
        time.sleep(3)
        c0, t0 = cpu_seconds(app.pid), time.monotonic()
        time.sleep(args.seconds)
        if not app.running():
            sys.exit("the program ended (%s): %s" % (app.process.returncode, app.output_so_far()))
        c1, t1 = cpu_seconds(app.pid), time.monotonic()
        rss = resident_kib(app.pid)
    used = c1 - c0
    print("idle over %.0f s with 1000 tasks: %.2f s CPU = %.3f %% of one core; resident %.1f MiB"
          % (t1 - t0, used, 100 * used / (t1 - t0), rss / 1024))


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="what", required=True)
    p = sub.add_parser("startup")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--libraries", action="store_true")
    p = sub.add_parser("delay")
    p.add_argument("--minutes", type=int, default=5)
    p = sub.add_parser("idle")
    p.add_argument("--seconds", type=int, default=600)
    args = parser.parse_args()
    {"startup": startup, "delay": delay, "idle": idle}[args.what](args)


if __name__ == "__main__":
    main()
