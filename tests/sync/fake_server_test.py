#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What real servers rarely do, from a fake server of our own: a stall past
the timeout, 500, 412 on every write, malformed and 50 MB XML, a redirect
loop, 401 after the password changed: --sync ends with status 1 and a
Russian reason, never 3, and nothing in the task file changes. A sync token
the server has forgotten: a full sync follows and goes through. Plain http
to another machine is refused before any request."""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fakecaldav import FakeServer  # noqa: E402
from syncsupport import Folder, PASSWORD  # noqa: E402

FAILURES = [
    ("500", "ошибка на сервере (HTTP 500)"),
    ("412", "сервер снова отклонил изменение"),
    ("malformed", "испорченный XML"),
    ("huge", "больше 32 МБ"),
    ("redirect", "перенаправляет запрос по кругу"),
    ("401", "не принял имя пользователя или пароль (401)"),
    ("stall", "не ответил за 30 с"),
]


class FakeServerTest(unittest.TestCase):
    def setUp(self):
        self.server = FakeServer(self)
        self.folder = Folder(self)
        self.folder.set_up(self.server.url)
        self.folder.run("--add", "--on-date", "--date", "24.12.2030", "--time", "09:00",
                        "--message", "Своя задача")
        self.folder.run("--sync")
        self.folder.run("--sync")
        self.assertEqual(len(self.folder.tasks()), 2)

    def local_state(self):
        return (self.folder.rows("SELECT * FROM TBL_TASKS ORDER BY ID"),
                self.folder.rows("SELECT * FROM TBL_SYNC_ITEMS ORDER BY HREF_"),
                self.folder.rows("SELECT * FROM TBL_OPTIONS ORDER BY ID")
                if self.folder.rows("SELECT name FROM sqlite_master WHERE name = 'TBL_OPTIONS'")
                else [])

    def test_a_failing_server_changes_nothing_here(self):
        for mode, reason in FAILURES:
            with self.subTest(mode=mode):
                # Something waits to go out, which the failure must not lose.
                self.folder.rows("UPDATE TBL_TASKS SET TEXT_ = 'Своя задача %s' "
                                 "WHERE TEXT_ LIKE 'Своя задача%%'" % mode)
                before = self.local_state()
                self.server.state.mode = mode
                started = time.monotonic()
                r = self.folder.call("--sync")
                self.server.state.mode = "ok"
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertIn(reason, r.stderr)
                self.assertRegex(r.stderr, "^velmora: синхронизация не удалась: ")
                self.assertEqual(self.local_state(), before)
                self.assertLess(time.monotonic() - started, 60)
                self.assertNotIn(PASSWORD, r.stdout + r.stderr)
        # Once the server answers again the waiting change goes out.
        self.folder.run("--sync")
        puts = [p for c, p in self.server.state.requests if c == "PUT"]
        self.assertTrue(puts)

    def test_the_journal_notes_a_failure_once_until_it_changes(self):
        def failures():
            return [line.split("\t")[3] for line in self.folder.run("--history", "100").splitlines()
                    if "Синхронизация с календарём" in line]

        for mode in ("500", "500", "ok", "500", "redirect", "redirect"):
            self.server.state.mode = mode
            self.assertEqual(self.folder.call("--sync").returncode, 0 if mode == "ok" else 1)
        self.server.state.mode = "ok"
        self.assertEqual(failures(), ["Не удалась: ошибка на сервере (HTTP 500)",
                                      "Не удалась: ошибка на сервере (HTTP 500)",
                                      "Не удалась: сервер перенаправляет запрос по кругу"])

    def test_a_forgotten_sync_token_gives_a_full_sync(self):
        self.folder.run("--sync")  # keeps the token now that nothing was written
        self.assertEqual(self.folder.rows("SELECT TOKEN_ FROM TBL_SYNC_ACCOUNT"), [("t1",)])
        self.server.state.token = "t2"
        self.server.state.extra = True
        self.server.state.mode = "forgotten"
        out = self.folder.run("--sync")
        self.assertIn("изменено задач здесь 1", out)
        self.assertTrue(any("Второе событие" in t for t in self.folder.tasks()))

    def test_a_sync_without_change_costs_one_request(self):
        self.folder.run("--sync")
        self.server.state.requests.clear()
        self.folder.run("--sync")
        self.assertEqual(self.server.state.requests, [("PROPFIND", "/cal/")])

    def test_plain_http_to_another_machine_is_refused_before_any_request(self):
        other = Folder(self, "other")
        for url in ("http://192.0.2.7/cal/", "http://calendar.example.org/", "ftp://127.0.0.1/"):
            with self.subTest(url=url):
                r = other.call("--sync-setup", url, "--user", "anna", "--sync-password-file",
                               other.password_file)
                self.assertEqual(r.returncode, 1)
                self.assertTrue(re.search("http|https", r.stderr))
                self.assertRegex(r.stderr, "[а-я]")
        self.assertEqual(other.rows("SELECT name FROM sqlite_master WHERE name LIKE 'TBL_SYNC%'"),
                         [])

    def test_a_password_file_others_may_read_is_refused(self):
        other = Folder(self, "other")
        for mode in (0o640, 0o604, 0o666):
            with self.subTest(mode=oct(mode)):
                os.chmod(other.password_file, mode)
                r = other.call("--sync-setup", self.server.url, "--user", "anna",
                               "--sync-password-file", other.password_file)
                self.assertEqual(r.returncode, 1)
                self.assertIn("нужны права 0600", r.stderr)
                self.assertNotIn(PASSWORD, r.stdout + r.stderr)
        self.assertEqual(self.server.state.requests.count(("PROPFIND", "/cal/")) > 0, True)


if __name__ == "__main__":
    unittest.main()
