#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Balloons as desktop notifications, against a real notification daemon.

Each test gets its own X server (Xvfb), its own session bus and, where it
needs one, dunst on them; the program under test is the notifier probe the
build makes (tests/desktop/notifierprobe.cpp), driven line by line.
"""
import html
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

SOURCE = os.environ.get("VELMORA_SOURCE_DIR",
                        os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
BUILD = os.environ.get("VELMORA_BUILD_DIR", os.path.join(SOURCE, "build"))
PROBE = os.path.join(BUILD, "tests", "desktop", "velmora_notifierprobe")

# The private bus and dunst's settings are the desktop helpers' own.
BUS_CONFIG = desktop.BUS_CONFIG
DUNSTRC = desktop.DUNSTRC


def wait_for(what, predicate, timeout=10.0):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


class Probe:
    """The notifier probe: commands in, answer lines out."""

    def __init__(self, env, *args):
        self.proc = subprocess.Popen([PROBE, *args], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True, encoding="utf-8")
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def next_line(self, timeout=10.0):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("the probe did not answer") from None

    def ask(self, command):
        self.send(command)
        return self.next_line()

    def current_id(self):
        answer = self.ask("id")
        assert answer.startswith("id "), answer
        return int(answer[3:])

    def quiet_for(self, seconds):
        """The lines printed within the next seconds."""
        time.sleep(seconds)
        got = []
        while not self.lines.empty():
            got.append(self.lines.get())
        return got

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self.proc.stdin.close()
        self.proc.stdout.close()


class DesktopSession(unittest.TestCase):
    """Xvfb and a private session bus per test."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="velmora-notify-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY")}
        self.env.update(XDG_RUNTIME_DIR=self.tmp, HOME=self.tmp, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                        QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(self.tmp, "cfg"))

        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "800x600x24",
                                 "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.stop_later(xvfb)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            display = f.readline().strip()
        self.assertTrue(display, "Xvfb gave no display")
        self.env["DISPLAY"] = ":" + display

        config = os.path.join(self.tmp, "bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(dir=self.tmp))
        bus = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork",
                                "--print-address=1"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True, env=self.env)
        self.stop_later(bus)
        address = bus.stdout.readline().strip()
        bus.stdout.close()
        self.assertTrue(address, "the bus gave no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def stop_later(self, proc):
        self.addCleanup(desktop.stop_process, proc)

    def probe(self, *args):
        p = Probe(self.env, *args)
        self.addCleanup(p.stop)
        return p

    def start_dunst(self):
        rc = os.path.join(self.tmp, "dunstrc")
        with open(rc, "w") as f:
            f.write(DUNSTRC)
        self.dunst_log = open(os.path.join(self.tmp, "dunst.log"), "w")
        self.addCleanup(self.dunst_log.close)
        self.stop_later(subprocess.Popen(["dunst", "-config", rc], env=self.env,
                                         stdout=self.dunst_log, stderr=subprocess.STDOUT))
        wait_for("dunst on the bus", lambda: self.displayed() is not None)

    def dunstctl(self, *args):
        return subprocess.run(["dunstctl", *args], env=self.env, capture_output=True, text=True,
                              timeout=10)

    def displayed(self):
        r = self.dunstctl("count", "displayed")
        return int(r.stdout) if r.returncode == 0 and r.stdout.strip().isdigit() else None

    def history(self):
        data = json.loads(self.dunstctl("history").stdout)["data"][0]
        return [{k: v["data"] for k, v in n.items()} for n in data]


class ServiceDetectionTest(DesktopSession):
    def test_notification_service_and_tray_host_are_found_only_when_there(self):
        probe = self.probe()
        self.assertEqual(probe.ask("available"), "available 0")
        self.assertEqual(probe.ask("snihost"), "snihost 0")

        for args, expected in ((("--watcher",), "snihost 0"), (("--watcher", "--host"), "snihost 1")):
            with self.subTest(watcher=args):
                watcher = Probe(self.env, *args)
                try:
                    self.assertEqual(watcher.next_line(), "ready")
                    self.assertEqual(probe.ask("snihost"), expected)
                finally:
                    watcher.stop()

        self.start_dunst()
        self.assertEqual(probe.ask("available"), "available 1")


class BalloonTest(DesktopSession):
    def setUp(self):
        super().setUp()
        self.start_dunst()
        self.balloon = self.probe()

    def test_a_new_balloon_replaces_the_last_and_close_takes_it_away(self):
        p = self.balloon
        # The second request is sent before the service has answered the first.
        p.send("show Velmora\tпервая")
        p.send("show Velmora\tвторая")
        first_id = wait_for("an id", p.current_id)
        wait_for("one balloon", lambda: self.displayed() == 1)
        p.send("show Velmora\ta < b & c <b>x</b>\\nпоследняя строка")
        self.assertEqual(p.quiet_for(0.5), [])
        self.assertEqual(self.displayed(), 1)
        self.assertEqual(p.current_id(), first_id)

        p.send("close")
        wait_for("no balloon", lambda: self.displayed() == 0)
        # Replaced balloons leave nothing behind: only the last one was closed.
        history = self.history()
        self.assertEqual(len(history), 1, history)
        last = history[0]
        self.assertEqual(last["appname"], "Velmora")
        self.assertEqual(last["summary"], "Velmora")
        self.assertEqual(last["default_action_name"], "default")
        # What dunst draws: its markup, read back to plain text, is the message.
        shown = html.unescape(re.sub(r"<[^>]*>", "", last["message"]))
        self.assertEqual(shown, "Velmora\na < b & c <b>x</b>\nпоследняя строка")
        self.assertEqual(p.current_id(), 0)

        # An empty text closes too.
        p.send("show Velmora\tснова")
        wait_for("one balloon", lambda: self.displayed() == 1)
        p.send("show Velmora\t")
        wait_for("no balloon", lambda: self.displayed() == 0)

    def test_a_balloon_closed_by_the_desktop_is_forgotten(self):
        p = self.balloon
        p.send("show Velmora\tпервая")
        old = wait_for("an id", p.current_id)
        self.dunstctl("close")
        wait_for("the id forgotten", lambda: p.current_id() == 0)
        p.send("show Velmora\tвторая")
        new = wait_for("an id", p.current_id)
        self.assertNotEqual(new, old)
        self.assertEqual(self.displayed(), 1)

    def test_a_click_on_the_balloon_is_reported(self):
        p = self.balloon
        p.send("show Velmora\tнажми")
        wait_for("an id", p.current_id)
        wait_for("one balloon", lambda: self.displayed() == 1)
        self.assertEqual(self.dunstctl("action", "0").returncode, 0)
        self.assertEqual(p.next_line(), "clicked")


class BroadcastingServiceTest(DesktopSession):
    """GNOME's and KDE's services send their signals to every client."""

    def test_only_a_click_on_our_own_balloon_counts(self):
        server = self.probe("--server")
        self.assertEqual(server.next_line(), "ready")
        p = self.probe()
        p.send("show Velmora\ta < b\\nдва")
        # This service reads no markup: the text goes as it is.
        self.assertEqual(server.next_line(), "notify 0 a < b\\nдва")
        ours = wait_for("an id", p.current_id)

        server.send(f"invoke {ours + 1} default")  # another program's balloon
        server.send(f"invoke {ours} other")
        self.assertEqual(p.quiet_for(0.5), [])
        server.send(f"invoke {ours} default")
        self.assertEqual(p.next_line(), "clicked")

        p.send("show Velmora\tещё")
        self.assertEqual(server.next_line(), f"notify {ours} ещё")


if __name__ == "__main__":
    for tool in ("Xvfb", "dbus-daemon", "dunst", "dunstctl"):
        if not shutil.which(tool):
            print(f"skipping: {tool} is not installed")
            sys.exit(0)
    unittest.main(argv=[sys.argv[0], "-v"])
