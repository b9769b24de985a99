#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Waking the computer, with the real program: logind played by
python3-dbusmock's template on a system bus of the test's own. The program
takes its delay lock on sleep; a task added with --wake starts velmora-wake,
whose alarm timer (read from /proc, the kernel's own account) stands a
minute before the task's time and moves when the firing is skipped; before
a sleep the lock goes only after the alarm is armed, and after the sleep it
is taken again."""

import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

OUR_LOCK = ("sleep", "Velmora", "Velmora: будильник задач", "delay")


def capability_held():
    with open("/proc/self/status") as f:
        eff = re.search(r"CapEff:\s*([0-9a-f]+)", f.read()).group(1)
    return (int(eff, 16) >> 35) & 1 == 1


def alarm_timer(pid):
    """Seconds left on the CLOCK_REALTIME_ALARM timer of the process, or None."""
    folder = "/proc/%d/fdinfo" % pid
    try:
        names = os.listdir(folder)
    except OSError:
        return None
    for name in names:
        try:
            with open(os.path.join(folder, name)) as f:
                text = f.read()
        except OSError:
            continue
        if "clockid: 8\n" in text:
            m = re.search(r"it_value: \((\d+), (\d+)\)", text)
            return int(m.group(1)) + int(m.group(2)) / 1e9
    return None


def helper_of(pid):
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open("/proc/%s/comm" % entry) as f:
                comm = f.read().strip()
        except OSError:
            continue
        if int(fields[1]) == pid and comm == "velmora-wake":
            return int(entry)
    return None


class WakeTest(unittest.TestCase):
    def setUp(self):
        if not os.path.isdir("/usr/lib/python3/dist-packages/dbusmock"):
            self.skipTest("python3-dbusmock is not installed")
        if not capability_held():
            self.skipTest("needs CAP_WAKE_ALARM (run as root)")
        self.tmp = tempfile.mkdtemp(prefix="velmora-wake-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        config = os.path.join(self.tmp, "bus.conf")
        with open(config, "w") as f:
            f.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration '
                    '1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">'
                    '<busconfig><type>system</type><listen>unix:dir=%s</listen>'
                    '<auth>EXTERNAL</auth><policy context="default">'
                    '<allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>'
                    '<allow own="*"/></policy></busconfig>' % self.tmp)
        self.bus = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork",
                                     "--print-address=1"], stdout=subprocess.PIPE, text=True)
        self.addCleanup(desktop.stop_process, self.bus)
        self.address = self.bus.stdout.readline().strip()
        self.mock = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--system",
                                      "--template", "logind"],
                                     env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address))
        self.addCleanup(desktop.stop_process, self.mock)
        self.assertTrue(desktop.wait_for(lambda: self.call(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
            "org.freedesktop.login1") == "(true,)"))

    def call(self, dest, path, method, *args):
        r = subprocess.run(["gdbus", "call", "--address", self.address, "--dest", dest,
                            "--object-path", path, "--method", method, *args],
                           capture_output=True, text=True, timeout=10)
        return r.stdout.strip()

    def inhibitors(self):
        out = self.call("org.freedesktop.login1", "/org/freedesktop/login1",
                        "org.freedesktop.login1.Manager.ListInhibitors")
        return re.findall(r"\('([^']*)', '([^']*)', '([^']*)', '([^']*)'", out)

    def prepare_for_sleep(self, start):
        self.call("org.freedesktop.login1", "/org/freedesktop/login1",
                  "org.freedesktop.DBus.Mock.EmitSignal", "org.freedesktop.login1.Manager",
                  "PrepareForSleep", "b", "[<%s>]" % ("true" if start else "false"))

    def test_the_alarm_stands_a_minute_before_and_the_lock_holds_the_sleep(self):
        env = {"DBUS_SYSTEM_BUS_ADDRESS": self.address}
        with desktop.Desktop() as desk, desk.velmora(env=env, wake_helper=True) as app:
            self.assertIsNotNone(app.tray_icon(), "no icon; log: %s" % app.output_so_far())
            self.assertTrue(desktop.wait_for(lambda: OUR_LOCK in self.inhibitors()),
                            self.inhibitors())
            self.assertIsNone(helper_of(app.pid), "no wake task: no helper")

            # Two hours ahead, on a whole minute.
            at = (datetime.datetime.now() + datetime.timedelta(hours=2)).replace(
                second=0, microsecond=0)
            wake_at = at.timestamp() - 60

            def velmora(*args):
                r = subprocess.run([os.path.join(app.folder, "velmora"), *args],
                                   cwd=app.folder, env=app._env(), capture_output=True,
                                   text=True, timeout=30)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                return r.stdout

            task = velmora("--add", "--daily", "--time", at.strftime("%H:%M"), "--wake",
                           "--message", "Подъём").strip()
            self.assertTrue(desktop.wait_for(lambda: helper_of(app.pid) is not None),
                            app.output_so_far())
            helper = helper_of(app.pid)

            def armed_near(moment):
                return desktop.wait_for(lambda: alarm_timer(helper) is not None and abs(
                    alarm_timer(helper) - (moment - time.time())) < 5)

            self.assertTrue(armed_near(wake_at), alarm_timer(helper))
            self.assertIn("(не разбудит компьютер: нет часов, которые будят компьютер)"
                          if not os.path.exists("/sys/class/rtc/rtc0/wakealarm")
                          else "(разбудит компьютер)", velmora("--list"))

            velmora("--skip", task)
            self.assertTrue(armed_near(wake_at + 86400), alarm_timer(helper))

            # The sleep: the alarm is sent again and answered, then the lock goes.
            self.prepare_for_sleep(True)
            self.assertTrue(desktop.wait_for(lambda: OUR_LOCK not in self.inhibitors()))
            self.assertTrue(armed_near(wake_at + 86400), alarm_timer(helper))
            self.assertEqual(helper_of(app.pid), helper)
            self.prepare_for_sleep(False)
            self.assertTrue(desktop.wait_for(lambda: OUR_LOCK in self.inhibitors()))
            self.assertTrue(app.running())


if __name__ == "__main__":
    unittest.main(verbosity=2)
