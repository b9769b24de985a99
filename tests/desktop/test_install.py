#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Install, upgrade and uninstall into a throw-away home folder.

Installs from the tree ctest built (VELMORA_BUILD_DIR), so nothing is built
again in Release here.
"""
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("VELMORA_SOURCE_DIR",
                        os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
BUILD = os.environ.get("VELMORA_BUILD_DIR", os.path.join(SOURCE, "build"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402


def read_entry(path, group="Desktop Entry"):
    """The keys of one group of the entry (by default its main one)."""
    keys = {}
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    assert lines[0] == "[Desktop Entry]", lines
    current = None
    for line in lines:
        if line.startswith("["):
            current = line[1:-1]
        elif current == group and "=" in line:
            k, _, v = line.partition("=")
            keys[k] = v
    return keys


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="velmora-install-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.env = dict(os.environ)
        self.env.update(HOME=self.tmp, VELMORA_INSTALL_BUILD_DIR=BUILD,
                        XDG_DATA_HOME=os.path.join(self.tmp, "data"),
                        XDG_CONFIG_HOME=os.path.join(self.tmp, "config"))
        self.prefix = os.path.join(self.tmp, ".local", "opt", "velmora")
        self.launcher = os.path.join(self.tmp, "data", "applications", "velmora.desktop")
        self.autostart = os.path.join(self.tmp, "config", "autostart", "velmora.desktop")
        self.db = os.path.join(self.prefix, "tasks.mdb")

    def run_script(self, name, *args):
        r = subprocess.run([os.path.join(SOURCE, "scripts", name), *args], env=self.env,
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, f"{name} {args}:\n{r.stdout}\n{r.stderr}")
        return r.stdout

    def same_bytes(self, a, b):
        with open(a, "rb") as fa, open(b, "rb") as fb:
            return fa.read() == fb.read()

    def check_entry(self, path):
        keys = read_entry(path)
        self.assertEqual(keys["Type"], "Application")
        self.assertEqual(keys["Name"], "Velmora")
        self.assertTrue(keys["Comment"])
        self.assertEqual(keys["Exec"], os.path.join(self.prefix, "velmora"))
        self.assertEqual(keys["Icon"], os.path.join(self.prefix, "velmora.png"))
        self.assertEqual(keys["Categories"], "Utility;")
        if shutil.which("desktop-file-validate"):
            r = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_install_upgrade_uninstall_purge(self):
        out = self.run_script("install", "--autostart")
        self.assertIn(self.prefix, out)

        exe = os.path.join(self.prefix, "velmora")
        self.assertTrue(os.access(exe, os.X_OK))
        self.assertTrue(self.same_bytes(exe, os.path.join(BUILD, "velmora")))
        with open(os.path.join(self.prefix, "velmora.png"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        self.check_entry(self.launcher)
        self.check_entry(self.autostart)
        # The menu launcher's right-click action opens the quick window.
        self.assertEqual(read_entry(self.launcher)["Actions"], "quick-add;")
        self.assertEqual(read_entry(self.launcher, "Desktop Action quick-add"),
                         {"Name": "Быстро добавить", "Exec": exe + " --quick-window"})
        self.assertNotIn("Actions", read_entry(self.autostart))
        modules = desktop.module_files()
        self.assertIn("velmora-sound.so", modules)
        self.assertEqual(sorted(os.listdir(self.prefix)),
                         sorted(["tasks.mdb", "velmora", "velmora-wake", "velmora.png"] + modules))
        # Each module beside the program loads with what it needs and is of
        # the program's own build, which is what the program checks.
        version = subprocess.run([exe, "--version"], capture_output=True, text=True,
                                 check=True).stdout.split()[-1]
        for module in modules:
            self.assertEqual(desktop.module_stamp(os.path.join(self.prefix, module)),
                             "velmora " + version, module)

        with sqlite3.connect(self.db) as c:
            self.assertEqual(c.execute("SELECT COUNT(*) FROM TBL_TASKS").fetchone()[0], 0)
            c.execute("INSERT INTO TBL_TASKS (TYPE_, TEXT_) VALUES (2, 'кофе')")
        c.close()

        # Upgrade while the old program runs: the file is replaced by a
        # rename, never written over (that fails with "Text file busy").
        shutil.copy(shutil.which("sleep"), exe)
        running = subprocess.Popen([exe, "60"])
        self.addCleanup(running.wait)
        self.addCleanup(running.kill)
        old_inode = os.stat(exe).st_ino
        out = self.run_script("install")
        self.assertIn("kept the existing task database", out)
        self.assertNotEqual(os.stat(exe).st_ino, old_inode)
        self.assertTrue(self.same_bytes(exe, os.path.join(BUILD, "velmora")))
        self.assertIsNone(running.poll())
        with sqlite3.connect(self.db) as c:
            self.assertEqual(c.execute("SELECT TEXT_ FROM TBL_TASKS").fetchall(), [("кофе",)])
        c.close()
        self.assertTrue(os.path.exists(self.autostart), "an upgrade keeps the autostart entry")

        # Another folder's uninstall leaves this one's launchers alone.
        self.run_script("uninstall", "--prefix", os.path.join(self.tmp, "elsewhere"))
        self.assertTrue(os.path.exists(self.launcher))
        self.assertTrue(os.path.exists(self.autostart))

        out = self.run_script("uninstall")
        self.assertIn("kept the task database", out)
        self.assertEqual(os.listdir(self.prefix), ["tasks.mdb"])
        self.assertFalse(os.path.exists(self.launcher))
        self.assertFalse(os.path.exists(self.autostart))
        with sqlite3.connect(self.db) as c:
            self.assertEqual(c.execute("SELECT COUNT(*) FROM TBL_TASKS").fetchone()[0], 1)
        c.close()

        self.run_script("uninstall", "--purge")
        self.assertFalse(os.path.exists(self.prefix))

    def test_path_with_blanks_is_quoted_in_exec(self):
        prefix = os.path.join(self.tmp, "my programs", "velmora")
        self.run_script("install", "--prefix", prefix)
        keys = read_entry(self.launcher)
        self.assertEqual(keys["Exec"], '"' + os.path.join(prefix, "velmora") + '"')
        if shutil.which("desktop-file-validate"):
            subprocess.run(["desktop-file-validate", self.launcher], check=True)
        self.run_script("uninstall", "--prefix", prefix, "--purge")
        self.assertFalse(os.path.exists(prefix))
        self.assertFalse(os.path.exists(self.launcher))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
