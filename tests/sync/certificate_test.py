#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A calendar server whose HTTPS certificate the system does not trust
(Radicale with a self-signed certificate made here): refused with the reason
and the certificate's SHA-256 fingerprint; taken once that fingerprint is
accepted, and kept with the account; refused again, naming the change, when
the server shows another certificate; and a certificate with another fault
than distrust (made for another host) stays refused even when its
fingerprint is the accepted one."""

import os
import sys
import tempfile
import shutil
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from syncsupport import Folder, PASSWORD, Radicale, USER, make_certificate  # noqa: E402


class CertificateTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="velmora-certificates-")
        cls.first = make_certificate(cls.dir, "first")
        cls.second = make_certificate(cls.dir, "second")
        cls.elsewhere = make_certificate(cls.dir, "elsewhere", alt="DNS:calendar.example.org")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def set_up(self, folder, url, *more):
        return folder.call("--sync-setup", url, "--user", USER, "--sync-password-file",
                           folder.password_file, *more)

    def certificate_column(self, folder):
        return folder.rows("SELECT CERT_ FROM TBL_SYNC_ACCOUNT")

    def test_an_untrusted_certificate_is_taken_only_by_its_accepted_fingerprint(self):
        server = Radicale(self, tls=self.first[:2])
        folder = Folder(self)
        fingerprint = self.first[2]

        r = self.set_up(folder, server.url)
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("сертификат сервера не принят (сертификат подписан им самим", r.stderr)
        self.assertIn(fingerprint, r.stderr)
        self.assertFalse(folder.rows(
            "SELECT name FROM sqlite_master WHERE name = 'TBL_SYNC_ACCOUNT'"))

        # Another certificate's fingerprint does not open this one.
        r = self.set_up(folder, server.url, "--accept-certificate", self.second[2])
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("сертификат сервера изменился: принят отпечаток SHA-256 %s, сервер "
                      "показывает %s" % (self.second[2], fingerprint), r.stderr)

        # The fingerprint as the refusal wrote it, in lower case without colons too.
        plain = fingerprint.replace(":", "").lower()
        r = self.set_up(folder, server.url, "--accept-certificate", plain)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(self.certificate_column(folder), [(fingerprint,)])
        folder.run("--add", "--on-date", "--date", "24.12.2030", "--time", "09:00",
                   "--message", "Через HTTPS")
        self.assertIn("на сервере 1", folder.run("--sync"))

        # The server now shows another certificate: refused, naming the change.
        server.stop()
        Radicale(self, tls=self.second[:2], port=server.port)
        r = folder.call("--sync")
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("сертификат сервера изменился: принят отпечаток SHA-256 %s, сервер "
                      "показывает %s" % (fingerprint, self.second[2]), r.stderr)
        for output in folder.outputs:
            self.assertNotIn(PASSWORD, output)

    def test_a_certificate_for_another_host_stays_refused(self):
        server = Radicale(self, tls=self.elsewhere[:2])
        folder = Folder(self)
        r = self.set_up(folder, server.url, "--accept-certificate", self.elsewhere[2])
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("сертификат выдан другому серверу", r.stderr)
        self.assertFalse(folder.rows(
            "SELECT name FROM sqlite_master WHERE name = 'TBL_SYNC_ACCOUNT'"))

    def test_an_account_kept_before_certificates_reads_and_gets_the_column(self):
        server = Radicale(self, tls=self.first[:2])
        folder = Folder(self)
        folder.rows("CREATE TABLE TBL_SYNC_ACCOUNT (SERVER_ TEXT NOT NULL, CALENDAR_ TEXT NOT "
                    "NULL, USER_ TEXT NOT NULL, PWFILE_ TEXT NOT NULL, NOALARMS_ INTEGER NOT "
                    "NULL, TOKEN_ TEXT NOT NULL, CTAG_ TEXT NOT NULL, ERROR_ TEXT NOT NULL)")
        folder.rows("INSERT INTO TBL_SYNC_ACCOUNT VALUES ('%s', '%s%s/velmora/', '%s', '%s', 0, "
                    "'', '', '')" % (server.url, server.url, USER, USER, folder.password_file))
        r = folder.call("--sync")
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn(self.first[2], r.stderr)
        r = self.set_up(folder, server.url, "--accept-certificate", self.first[2])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(self.certificate_column(folder), [(self.first[2],)])
        folder.run("--sync")


if __name__ == "__main__":
    unittest.main()
