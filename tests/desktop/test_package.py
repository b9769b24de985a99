#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian package: made by CPack from the tree ctest built (or the one
VELMORA_PACKAGE_DEB names, e.g. what scripts/package made), checked by
lintian, desktop-file-validate, appstreamcli and man, then unpacked with
dpkg -x into a root-owned folder, as in /usr/bin, and run from there as an
unprivileged user: --add, --list and the tray program all use that user's
~/.local/share/velmora/tasks.mdb."""

import os
import re
import shutil
import sqlite3
import stat
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# Twenty seconds before the task's minute, time for the task to be added
# from a terminal first; the clock runs at its normal pace.
BEFORE_MINUTE = "@2024-03-14 10:29:40"


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="velmora-package-")
        os.chmod(cls.scratch, 0o755)
        cls.deb = os.environ.get("VELMORA_PACKAGE_DEB")
        if not cls.deb:
            out = os.path.join(cls.scratch, "cpack")
            r = subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=desktop.BUILD_DIR,
                               capture_output=True, text=True, timeout=120)
            assert r.returncode == 0, r.stdout + r.stderr
            cls.deb = os.path.join(out, "velmora_1.0.5_amd64.deb")
        cls.root = os.path.join(cls.scratch, "root")
        subprocess.run(["dpkg", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def test_the_checkers_find_no_errors(self):
        self.assertTrue(os.path.basename(self.deb).startswith("velmora_1.0.5_"), self.deb)
        fields = subprocess.run(["dpkg-deb", "-f", self.deb], capture_output=True, text=True,
                                check=True).stdout
        self.assertRegex(fields, r"(?m)^Section: utils$")
        self.assertRegex(fields, r"(?m)^Maintainer: .+ <.+@.+>$")
        self.assertRegex(fields, r"(?m)^Depends: .*libqt6widgets6.*libsqlite3-0")
        self.assertRegex(fields, r"(?m)^Depends: .*\blibcap2-bin\b")
        self.assertRegex(fields, r"(?m)^Description: планировщик задач")

        # Errors fail the test; warnings and the rest are printed for the note.
        r = subprocess.run(["lintian", "--fail-on", "error", "-I", self.deb],
                           capture_output=True, text=True, timeout=120)
        print(r.stdout, end="")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotRegex(r.stdout, r"(?m)^E: ")

        entry = self.path("usr", "share", "applications", "velmora.desktop")
        r = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        with open(entry, encoding="utf-8") as f:
            main, _, action = f.read().partition("[Desktop Action quick-add]")
        keys = dict(line.split("=", 1) for line in main.splitlines() if "=" in line)
        self.assertEqual(keys["Exec"], "velmora")
        self.assertEqual(keys["Icon"], "velmora", "the launcher names the theme icon")
        # Its right-click action: the quick window.
        self.assertEqual(keys["Actions"], "quick-add;")
        self.assertIn("\nExec=velmora --quick-window\n", action)
        self.assertIn("\nName[ru]=Быстро добавить\n", action)

        for size in ICON_SIZES:
            icon = self.path("usr", "share", "icons", "hicolor", "%dx%d" % (size, size), "apps",
                             "velmora.png")
            self.assertEqual(png_size(icon), (size, size), icon)

        metainfo = self.path("usr", "share", "metainfo", "io.github.velmora.Velmora.metainfo.xml")
        r = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        with open(metainfo, encoding="utf-8") as f:
            text = f.read()
        self.assertIn('<summary xml:lang="ru">', text)
        self.assertIn('<caption xml:lang="ru">', text)
        # Under which terms it may be used: the GPL, version 3 or later, in
        # the metainfo and in the package's machine-readable copyright.
        self.assertIn("<project_license>GPL-3.0-or-later</project_license>", text)
        with open(self.path("usr", "share", "doc", "velmora", "copyright"), encoding="utf-8") as f:
            copyright_text = f.read()
        self.assertIn("\nLicense: GPL-3.0-or-later\n", copyright_text)
        self.assertIn("/usr/share/common-licenses/GPL-3", copyright_text)

        # The page renders without a warning and names every option of --help.
        page = self.path("usr", "share", "man", "man1", "velmora.1.gz")
        r = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", page], capture_output=True,
                           text=True, env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "")
        rendered = r.stdout.replace("\u2010", "-")
        for heading in ("ФАЙЛЫ", "КОД ВЫХОДА"):
            self.assertIn(heading, rendered)
        self.assertIn(".local/share/velmora/tasks.mdb", rendered)
        help_text = subprocess.run([os.path.join(desktop.BUILD_DIR, "velmora"), "--help"],
                                   capture_output=True, text=True, check=True).stdout
        options = set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", help_text))
        self.assertGreater(len(options), 10, help_text)
        for option in sorted(options):
            self.assertTrue(option in rendered, "the manual page lacks " + option)

    def test_the_modules_stand_where_the_program_looks_and_are_of_its_build(self):
        # The program looks in ../lib/velmora beside its bin folder; each
        # module there loads with the libraries the package depends on.
        modules = desktop.module_files()
        self.assertIn("velmora-sound.so", modules)
        fields = subprocess.run(["dpkg-deb", "-f", self.deb, "Depends"], capture_output=True,
                                text=True, check=True).stdout
        self.assertRegex(fields, r"\blibcanberra0\b", "the sound module's library")
        for module in modules:
            path = self.path("usr", "lib", "velmora", module)
            self.assertEqual(os.stat(path).st_mode & 0o777, 0o644, path)
            self.assertEqual(desktop.module_stamp(path), "velmora 1.0.5", module)

    def test_the_wake_helper_gets_its_capability_and_says_what_is_missing(self):
        if os.getuid() != 0:
            self.skipTest("needs root to set a file capability and run as another user")
        helper = self.path("usr", "lib", "velmora", "velmora-wake")
        self.assertTrue(os.access(helper, os.X_OK), helper)
        # The package's files carry no capability: its postinst gives it,
        # run here as dpkg runs it for a tree installed under DPKG_ROOT.
        self.assertEqual(subprocess.run(["getcap", helper], capture_output=True,
                                        text=True).stdout, "")
        control = os.path.join(self.scratch, "control")
        subprocess.run(["dpkg-deb", "-e", self.deb, control], check=True)
        postinst = os.path.join(control, "postinst")
        r = subprocess.run([postinst, "configure"], env=dict(os.environ, DPKG_ROOT=self.root),
                           capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)
        caps = subprocess.run(["getcap", helper], capture_output=True, text=True).stdout
        self.assertRegex(caps, r"cap_wake_alarm[=+]ep")
        # The tray program itself holds none.
        program = self.path("usr", "bin", "velmora")
        self.assertEqual(subprocess.run(["getcap", program], capture_output=True,
                                        text=True).stdout, "")

        # A new user asks: the helper is found and holds its right; this
        # machine has no clock that wakes, which is named, status 1.
        uid, gid, as_user = desktop.unprivileged_user()
        home = os.path.join(self.scratch, "wake-status")
        os.makedirs(home)
        os.chown(home, uid, gid)
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        r = subprocess.run(as_user + [program, "--wake-status"], env=env, capture_output=True,
                           text=True, timeout=30)
        lines = r.stdout.splitlines()
        self.assertIn("Программа velmora-wake: " + os.path.realpath(helper), lines, r.stdout)
        self.assertIn("Право CAP_WAKE_ALARM: есть", lines, r.stdout)
        if os.path.exists("/sys/class/rtc/rtc0/wakealarm"):
            self.assertEqual((r.returncode, lines[-1]), (0, "Разбудить компьютер можно"))
        else:
            self.assertEqual((r.returncode, lines[-1]),
                             (1, "Разбудить компьютер нельзя: нет часов, которые будят компьютер"))

    def test_run_from_a_root_owned_folder_by_a_user(self):
        if os.getuid() != 0:
            self.skipTest("needs root to run as another user")
        uid, gid, as_user = desktop.unprivileged_user()
        program = self.path("usr", "bin", "velmora")
        self.assertEqual(os.stat(os.path.dirname(program)).st_uid, 0)

        def new_home(name):
            home = os.path.join(self.scratch, name)
            run = os.path.join(home, "run")
            os.makedirs(run)
            for folder in (home, run):
                os.chown(folder, uid, gid)
                os.chmod(folder, 0o700)
            env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": run,
                   "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
            return home, env, os.path.join(home, ".local", "share", "velmora", "tasks.mdb")

        def velmora(env, *args):
            r = subprocess.run(as_user + [program, *args], env=env, capture_output=True,
                               text=True, timeout=30)
            return r.returncode, r.stdout, r.stderr

        def check_made(database):
            info = os.stat(database)
            self.assertEqual((info.st_uid, info.st_gid), (uid, gid))
            self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(database)).st_mode), 0o700)
            self.assertEqual(sorted(os.listdir(self.path("usr", "bin"))), ["velmora"])

        # The command line makes a new user's file at its first use.
        _, env, database = new_home("first-command")
        rc, out, err = velmora(env, "--help")
        self.assertEqual(rc, 0, err)
        self.assertIn(database, out)
        self.assertFalse(os.path.exists(database), "--help made the file")
        self.assertEqual(velmora(env, "--list"), (0, "", ""))
        check_made(database)

        # A data folder that cannot be made: the error names it, exit 1.
        blocked = dict(env, XDG_DATA_HOME=os.path.join(program, "data"))
        rc, out, err = velmora(blocked, "--list")
        self.assertEqual(rc, 1)
        self.assertIn(os.path.join(program, "data", "velmora"), err)

        # The tray program makes the file at its first start; --add from a
        # terminal reaches it (the same file, so the same instance), and it
        # fires the task: its program runs as the user.
        home, env, database = new_home("first-start")
        fired = os.path.join(home, "fired")
        with desktop.Desktop() as desk:
            log = open(os.path.join(self.scratch, "velmora.log"), "w+")
            self.addCleanup(log.close)

            def output():
                log.flush()
                log.seek(0)
                return log.read()

            app = subprocess.Popen(as_user + ["env", "LD_PRELOAD=" + desktop.FAKETIME_LIB,
                                              "FAKETIME=" + BEFORE_MINUTE, program],
                                   env=dict(env, DISPLAY=desk.display), stdout=log,
                                   stderr=subprocess.STDOUT)
            self.addCleanup(desktop.stop_process, app)
            self.assertTrue(desktop.wait_for(lambda: os.path.exists(database), 10),
                            "no file from the first start; log: %s" % output())
            check_made(database)
            rc, out, err = velmora(env, "--add", "--daily", "--time", "10:30", "--message",
                                   "Из пакета", "--run", "touch " + fired)
            self.assertEqual(rc, 0, err)
            task_id = out.strip()
            self.assertTrue(task_id.isdigit(), out)
            rc, out, err = velmora(env, "--list")
            self.assertEqual(rc, 0, err)
            self.assertTrue(out.startswith(task_id + "\t"), out)
            self.assertIn("Из пакета", out)
            self.assertTrue(desktop.wait_for(lambda: os.path.exists(fired), 40),
                            "the task did not fire; log: %s" % output())
            self.assertEqual(os.stat(fired).st_uid, uid)
            self.assertIsNone(app.poll())
            # Nothing to warn of: the new folder was there to be locked.
            self.assertNotIn("Velmora:", output())
            desktop.stop_process(app)
        with sqlite3.connect(database) as c:
            self.assertEqual(c.execute("SELECT ID, TEXT_ FROM TBL_TASKS").fetchall(),
                             [(int(task_id), "Из пакета")])
        c.close()


if __name__ == "__main__":
    for tool in ("cpack", "dpkg", "dpkg-deb", "lintian", "desktop-file-validate", "appstreamcli",
                 "man", "setpriv"):
        if not shutil.which(tool):
            print("skipping: %s is not installed" % tool)
            sys.exit(0)
    unittest.main(argv=[sys.argv[0], "-v"])
