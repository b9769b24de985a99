#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The password in the desktop's keyring: QtKeychain against a Secret
Service started here (gnome-keyring-daemon unlocked on a private session
bus). Set-up reads the password from standard input, --sync takes it from
the keyring, --sync-off removes it; the password is in no file of the
folder and in no output. Without a keyring set-up says how to go on."""

import os
import subprocess
import sys
import tempfile
import shutil
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import syncsupport  # noqa: E402
from syncsupport import Folder, PASSWORD  # noqa: E402


# A session bus of the test's own that starts no service by itself: the
# system's service files would let the first question for the Secret Service
# start a second gnome-keyring-daemon, without the unlock password, racing
# ours for the new keyring (and asking for a password through a prompter
# that has no display).
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def private_bus(test, env=None):
    """Starts a private session bus; its address."""
    folder = tempfile.mkdtemp(prefix="velmora-bus-")
    test.addCleanup(shutil.rmtree, folder, ignore_errors=True)
    config = os.path.join(folder, "bus.conf")
    with open(config, "w") as f:
        f.write(BUS_CONFIG.format(dir=folder))
    bus = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork",
                            "--print-address=1"], stdout=subprocess.PIPE, env=env, text=True)

    def stop():
        bus.terminate()
        bus.wait(10)
        bus.stdout.close()
    test.addCleanup(stop)
    return bus.stdout.readline().strip()


class PrivateKeyring:
    def __init__(self, test):
        self.home = tempfile.mkdtemp(prefix="velmora-keyring-")
        test.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        os.makedirs(os.path.join(self.home, ".local", "share"))
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY",)}
        self.env.update(HOME=self.home, XDG_RUNTIME_DIR=self.home,
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = private_bus(test, self.env)
        test.addCleanup(self.stop)
        self.keyring = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=self.env)
        self.keyring.stdin.write(b"keyring-unlock")
        self.keyring.stdin.close()
        # Ready once the Secret Service's name is on the bus.
        for _ in range(400):
            r = subprocess.run(["dbus-send", "--session", "--print-reply",
                                "--dest=org.freedesktop.DBus", "/",
                                "org.freedesktop.DBus.NameHasOwner",
                                "string:org.freedesktop.secrets"],
                               env=self.env, capture_output=True, text=True, timeout=10)
            if "boolean true" in r.stdout:
                return
            subprocess.run(["sleep", "0.05"])
        raise AssertionError("no Secret Service on the private bus")

    def stop(self):
        self.keyring.terminate()
        self.keyring.wait(10)


class KeyringTest(unittest.TestCase):
    def test_the_password_goes_to_the_keyring_only(self):
        server = syncsupport.Radicale(self)
        keyring = PrivateKeyring(self)
        folder = Folder(self)
        os.remove(folder.password_file)
        folder.env.update(DBUS_SESSION_BUS_ADDRESS=keyring.env["DBUS_SESSION_BUS_ADDRESS"],
                          HOME=keyring.home, XDG_DATA_HOME=keyring.env["XDG_DATA_HOME"])
        folder.run("--sync-setup", server.url, "--user", syncsupport.USER,
                   stdin=PASSWORD + "\n")
        folder.run("--add", "--daily", "--time", "08:00", "--message", "Чай")
        self.assertIn("на сервере 1", folder.run("--sync"))
        self.assertEqual(folder.rows("SELECT PWFILE_ FROM TBL_SYNC_ACCOUNT"), [("",)])
        for out in folder.outputs:
            self.assertNotIn(PASSWORD, out)
        for root, _, names in os.walk(folder.path):
            for name in names:
                with open(os.path.join(root, name), "rb") as f:
                    self.assertNotIn(PASSWORD.encode(), f.read(), name)
        # Off: the keyring forgets it too. The same account put back by hand
        # finds no password there.
        account = folder.rows("SELECT * FROM TBL_SYNC_ACCOUNT")
        folder.run("--sync-off")
        r = folder.call("--sync")
        self.assertEqual(r.returncode, 1)
        self.assertIn("не настроена", r.stderr)
        folder.rows("CREATE TABLE TBL_SYNC_ACCOUNT (SERVER_, CALENDAR_, USER_, PWFILE_, "
                    "NOALARMS_, TOKEN_, CTAG_, ERROR_, CERT_)")
        folder.rows("INSERT INTO TBL_SYNC_ACCOUNT VALUES (%s)" % ", ".join(
            "'%s'" % v if isinstance(v, str) else str(v) for v in account[0]))
        r = folder.call("--sync")
        self.assertEqual(r.returncode, 1)
        self.assertIn("в связке ключей нет пароля", r.stderr)

    def test_without_a_keyring_set_up_names_the_password_file(self):
        server = syncsupport.Radicale(self)
        folder = Folder(self)
        # A session bus where no keyring answers.
        folder.env["DBUS_SESSION_BUS_ADDRESS"] = private_bus(self)
        r = folder.call("--sync-setup", server.url, "--user", syncsupport.USER,
                        stdin=PASSWORD + "\n")
        self.assertEqual(r.returncode, 1)
        self.assertIn("--sync-password-file", r.stderr)
        self.assertNotIn(PASSWORD, r.stdout + r.stderr)
        self.assertEqual(
            folder.rows("SELECT name FROM sqlite_master WHERE name = 'TBL_SYNC_ACCOUNT'"), [])


if __name__ == "__main__":
    unittest.main()
