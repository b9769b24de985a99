#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program started without a usable display: none set, an X display
nobody serves, a Wayland socket that is not there; each with no Velmora of
the folder running, one running (on the offscreen platform) and one stopped
(SIGSTOP). The start never aborts (status 134): it asks the running program
to open its list (0), says the running one does not answer (1), or says
what needs a desktop (1)."""

import hashlib
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

BUILD_DIR = os.environ["VELMORA_BUILD_DIR"]
SOURCE_DIR = os.environ["VELMORA_SOURCE_DIR"]

# An X display number and a Wayland socket nobody serves.
DEAD_X = next(":%d" % n for n in range(4789, 4900)
              if not os.path.exists("/tmp/.X11-unix/X%d" % n))
DEAD_WAYLAND = "wayland-9"


def socket_path(folder):
    """Where the running program of folder listens (the instance's rule)."""
    key = os.path.realpath(folder).encode() + b"\0" + str(os.getuid()).encode()
    name = "velmora-" + hashlib.sha256(key).hexdigest()[:32]
    return os.path.join("/tmp", "velmora-%d" % os.getuid(), name)



def display_free(number):
    """No X server runs on the display: no lock, or one a server that has
    ended left behind (a new server takes such a lock over)."""
    try:
        with open("/tmp/.X%d-lock" % number) as f:
            pid = int(f.read().strip())
    except FileNotFoundError:
        return True
    except ValueError:
        return False
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    except PermissionError:
        return False
    return False


def stop_politely(proc):
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(10)

class DisplaylessStartTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="velmora-nodisplay-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        shutil.copy2(os.path.join(BUILD_DIR, "velmora"), self.folder)
        # The tray program's module (and the others), beside it.
        for module in os.listdir(BUILD_DIR):
            if module.startswith("velmora-") and module.endswith(".so"):
                shutil.copy2(os.path.join(BUILD_DIR, module), self.folder)
        with open(os.path.join(SOURCE_DIR, "db", "schema.sql")) as f:
            subprocess.run(["sqlite3", os.path.join(self.folder, "tasks.mdb")], input=f.read(),
                           text=True, check=True)
        self.base = {k: v for k, v in os.environ.items()
                     if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                  "DBUS_SESSION_BUS_ADDRESS")}
        self.base["XDG_RUNTIME_DIR"] = self.folder
        self.base["HOME"] = self.folder

    def start(self, display):
        env = dict(self.base, **display)
        return subprocess.run([os.path.join(self.folder, "velmora")], cwd=self.folder, env=env,
                              capture_output=True, text=True, timeout=30)

    def running_program(self):
        env = dict(self.base, QT_QPA_PLATFORM="offscreen")
        proc = subprocess.Popen([os.path.join(self.folder, "velmora")], cwd=self.folder, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 15
        path = socket_path(self.folder)
        while time.monotonic() < deadline:
            if os.path.exists(path) and stat.S_ISSOCK(os.stat(path).st_mode):
                return proc
            time.sleep(0.05)
        proc.kill()
        self.fail("the running program never listened")

    def refusing_x(self):
        """An X server that listens but admits only its own cookie, and an
        XAUTHORITY file with another one: the display as a stale session's
        cookie meets it."""
        number = next(n for n in range(4900, 5000) if display_free(n))
        display = ":%d" % number
        server_auth = os.path.join(self.folder, "server.auth")
        wrong_auth = os.path.join(self.folder, "wrong.auth")
        for path, cookie in ((server_auth, "1" * 32), (wrong_auth, "2" * 32)):
            subprocess.run(["xauth", "-f", path, "add", display, ".", cookie], check=True,
                           capture_output=True)
        server = subprocess.Popen(["Xvfb", display, "-auth", server_auth, "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Ended politely, so that it takes its lock and socket away: killed,
        # it left them, and after a hundred runs no number was free.
        self.addCleanup(stop_politely, server)
        deadline = time.monotonic() + 15
        while not os.path.exists("/tmp/.X11-unix/X%d" % number):
            if time.monotonic() > deadline or server.poll() is not None:
                self.skipTest("Xvfb did not start")
            time.sleep(0.05)
        return {"DISPLAY": display, "XAUTHORITY": wrong_auth}

    def test_every_display_and_running_program(self):
        refusing = self.refusing_x()
        displays = {
            "unset": ({}, "нет дисплея (не заданы DISPLAY и WAYLAND_DISPLAY)"),
            "dead X": ({"DISPLAY": DEAD_X}, "дисплей недоступен (DISPLAY=%s" % DEAD_X),
            "dead Wayland": ({"WAYLAND_DISPLAY": DEAD_WAYLAND},
                             "WAYLAND_DISPLAY=%s)" % DEAD_WAYLAND),
            "X that refuses the cookie": (refusing,
                                          "дисплей недоступен (DISPLAY=%s" % refusing["DISPLAY"]),
        }
        for name, (display, says) in displays.items():
            with self.subTest(display=name, running="none"):
                r = self.start(display)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(says, r.stderr)
                self.assertIn("--list, --next, --history, --add и --remove работают", r.stderr)

        program = self.running_program()
        try:
            for name, (display, _) in displays.items():
                with self.subTest(display=name, running="running"):
                    r = self.start(display)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertIn("список задач открыт на её экране", r.stdout)
            program.send_signal(signal.SIGSTOP)
            for name, (display, _) in displays.items():
                with self.subTest(display=name, running="stopped"):
                    r = self.start(display)
                    self.assertEqual(r.returncode, 1, r.stderr)
                    self.assertIn("запущенная Velmora папки %s не отвечает: список задач не "
                                  "открыт" % os.path.realpath(self.folder), r.stderr)
        finally:
            program.send_signal(signal.SIGCONT)
            program.kill()
            program.wait(timeout=10)


if __name__ == "__main__":
    unittest.main()
