#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The running program syncs (Qt's offscreen platform, a real Radicale):
--sync goes through it and waits for its result; what the sync brings is in
the program's own task list at once (a pause through it finds the task);
a task added through it goes to the server by itself a few seconds later.
A --sync handed to a program that ends meanwhile says so at once."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import syncsupport  # noqa: E402
from fakecaldav import FakeServer  # noqa: E402
from syncsupport import Folder  # noqa: E402


class RunningProgramTest(unittest.TestCase):
    def start_program(self, folder):
        runtime = folder.file("runtime")
        os.makedirs(runtime, mode=0o700)
        folder.env.update(XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="offscreen")
        proc = subprocess.Popen([folder.file("velmora")], cwd=folder.path, env=folder.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (proc.terminate(), proc.wait(10)))
        # Up once it listens on its instance socket: a listening local socket
        # among its own descriptors.
        for _ in range(400):
            inodes = set()
            for fd in os.listdir("/proc/%d/fd" % proc.pid):
                try:
                    link = os.readlink("/proc/%d/fd/%s" % (proc.pid, fd))
                except OSError:
                    continue
                if link.startswith("socket:["):
                    inodes.add(link[8:-1])
            with open("/proc/net/unix") as f:
                for line in f.read().splitlines()[1:]:
                    cols = line.split()
                    if len(cols) >= 8 and cols[6] in inodes and cols[3] == "00010000" \
                            and "velmora" in cols[7]:
                        return proc
            time.sleep(0.05)
        raise AssertionError("the program's socket never listened")

    def test_the_running_program_syncs_and_reads_what_came(self):
        server = syncsupport.Radicale(self)
        here, other = Folder(self, "here"), Folder(self, "other")
        here.set_up(server.url)
        other.set_up(server.url)
        program = self.start_program(here)
        other.run("--add", "--on-date", "--date", "24.12.2030", "--time", "10:00",
                  "--message", "С другого компьютера")
        other.run("--sync")
        out = here.run("--sync")
        self.assertIn("изменено задач здесь 1", out)
        self.assertIsNone(program.poll())
        (task_id,) = [i for i, t in here.rows("SELECT ID, TEXT_ FROM TBL_TASKS WHERE DELT_ = 0")
                      if t == "С другого компьютера"]
        # The program's own collection has it: a pause is made on the task it
        # holds.
        here.run("--pause", str(task_id))
        here.run("--remove", str(task_id))
        here.run("--add", "--daily", "--time", "06:45", "--message", "Из программы")
        # Sent by itself shortly after the change.
        for _ in range(100):
            other.run("--sync")
            texts = [t for (t,) in other.rows("SELECT TEXT_ FROM TBL_TASKS WHERE DELT_ = 0")]
            if "Из программы" in texts and "С другого компьютера" not in texts:
                break
            time.sleep(0.2)
        self.assertEqual(texts, ["Из программы"])

    def test_a_program_gone_during_its_sync_ends_the_wait(self):
        # The stalled server holds the program's sync; the program is killed
        # while --sync waits for its result.
        server = FakeServer(self)
        here = Folder(self, "here")
        here.set_up(server.url)
        program = self.start_program(here)
        # One sync through it first: its own first sync is over after that,
        # and the next is minutes away, so what stalls is the asked one.
        here.run("--sync")
        server.state.mode = "stall"
        asked = len(server.state.requests)
        asker = subprocess.Popen([here.file("velmora"), "--sync"], cwd=here.path, env=here.env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: asker.poll() is None and (asker.kill(), asker.wait()))
        while len(server.state.requests) == asked:
            self.assertIsNone(asker.poll())
            time.sleep(0.05)
        program.kill()
        program.wait(10)
        # Far within the server's 40 s stall and the request's 30 s timeout:
        # the answer cannot come from the sync's own end.
        out, err = asker.communicate(timeout=20)
        self.assertEqual(asker.returncode, 1, out + err)
        self.assertIn("запущенная Velmora завершилась во время синхронизации", err)


if __name__ == "__main__":
    unittest.main()
