#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""`velmora --list` and `velmora --next` of 32767 tasks against `sqlite3`
printing the same table, measured turn about in one run:

    bench/commandline_figures.py [--runs 15] [--core N]

Uses build/velmora (VELMORA_BUILD_DIR for another build folder), copied with a
task file of its own into a temporary folder; no display, no running program.
Goal: each at most 1.5 times the table dump.
"""

import argparse
import os
import shutil
import sqlite3
import statistics
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("VELMORA_BUILD_DIR") or os.path.join(ROOT, "build")


def make_folder():
    folder = tempfile.mkdtemp(prefix="velmora-cli-figures-")
    shutil.copy2(os.path.join(BUILD, "velmora"), folder)
    db = os.path.join(folder, "tasks.mdb")
    with open(os.path.join(ROOT, "db", "schema.sql")) as f:
        schema = f.read()
    c = sqlite3.connect(db)
    c.executescript(schema)
    rows = []
    for i in range(32767):
        t = i % 4
        rows.append((t, "18.12.2027" if t in (0, 3) else "", "%02d:%02d" % (i % 24, i % 60),
                     i % 2, 0 if i % 2 else i % 30, (1 + i % 7) if t == 1 else 0,
                     "Сообщение задачи %d" % i, ""))
    c.executemany("INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
                  "VALUES (?,?,?,?,?,?,?,?)", rows)
    c.commit()
    c.close()
    return folder


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--core", type=int, default=None, help="pin every run to this core")
    args = parser.parse_args()
    folder = make_folder()
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(name, None)
    env["XDG_RUNTIME_DIR"] = folder
    pin = ["taskset", "-c", str(args.core)] if args.core is not None else []
    commands = {
        "sqlite3 printing the table": ["sqlite3", "tasks.mdb", "SELECT * FROM TBL_TASKS"],
        "velmora --list": ["./velmora", "--list"],
        "velmora --next": ["./velmora", "--next"],
        "velmora --version": ["./velmora", "--version"],
    }
    times = {name: [] for name in commands}
    try:
        for _ in range(args.runs):
            for name, cmd in commands.items():
                start = time.perf_counter()
                subprocess.run(pin + cmd, cwd=folder, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, check=True)
                times[name].append(time.perf_counter() - start)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    dump = statistics.median(times["sqlite3 printing the table"])
    for name, runs in times.items():
        m = statistics.median(runs)
        print("%-28s median %6.1f ms  (%.2f x the table dump)" % (name, 1000 * m, m / dump))
    print("goal: --list and --next at most 1.5 x the table dump")


if __name__ == "__main__":
    main()
