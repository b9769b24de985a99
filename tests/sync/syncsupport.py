# SPDX-License-Identifier: GPL-3.0-or-later
"""What the sync tests share: a task folder of its own with the real
program, and CalDAV servers started on 127.0.0.1 with a fresh store."""

import os
import shutil
import socket
import sqlite3
import subprocess
import tempfile
import time
import urllib.request

BUILD_DIR = os.environ["VELMORA_BUILD_DIR"]
SOURCE_DIR = os.environ["VELMORA_SOURCE_DIR"]
SYSTEM_PYTHON = "/usr/bin/python3"
USER = "anna"
PASSWORD = "Pw-7f3a-секрет-91"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, proc, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if proc.poll() is not None:
            raise AssertionError("the server ended at start")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return
        except OSError:
            time.sleep(0.05)
    raise AssertionError("the server did not listen")


class Folder:
    """A program folder of its own: the program, an empty tasks.mdb and the
    password in a file of mode 0600."""

    def __init__(self, test, name="f"):
        self.path = tempfile.mkdtemp(prefix="velmora-sync-%s-" % name)
        test.addCleanup(shutil.rmtree, self.path, ignore_errors=True)
        shutil.copy2(os.path.join(BUILD_DIR, "velmora"), self.path)
        # The tray program's module (and the others), beside it.
        for module in os.listdir(BUILD_DIR):
            if module.startswith("velmora-") and module.endswith(".so"):
                shutil.copy2(os.path.join(BUILD_DIR, module), self.path)
        with open(os.path.join(SOURCE_DIR, "db", "schema.sql")) as f:
            subprocess.run(["sqlite3", self.file("tasks.mdb")], input=f.read(), text=True,
                           check=True)
        self.password_file = self.file("password")
        fd = os.open(self.password_file, os.O_WRONLY | os.O_CREAT, 0o600)
        os.write(fd, (PASSWORD + "\n").encode())
        os.close(fd)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        self.env.update(HOME=self.path, XDG_RUNTIME_DIR=self.path, TZ="Europe/Berlin",
                        LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.outputs = []

    def file(self, name):
        return os.path.join(self.path, name)

    def call(self, *args, stdin=None, timeout=90):
        r = subprocess.run([self.file("velmora"), *args], cwd=self.path, env=self.env,
                           capture_output=True, text=True, timeout=timeout, input=stdin)
        self.outputs.append(r.stdout + r.stderr)
        return r

    def run(self, *args, stdin=None):
        r = self.call(*args, stdin=stdin)
        if r.returncode != 0:
            raise AssertionError("velmora %s: %d\n%s%s" % (args, r.returncode, r.stdout, r.stderr))
        return r.stdout

    def set_up(self, url):
        return self.run("--sync-setup", url, "--user", USER, "--sync-password-file",
                        self.password_file)

    def rows(self, sql):
        with sqlite3.connect(self.file("tasks.mdb")) as db:
            return db.execute(sql).fetchall()

    def tasks(self):
        """The tasks as --list shows them, without the IDs (which differ
        between folders), sorted."""
        lines = [line.split("\t", 1)[1] for line in self.run("--list").splitlines() if line]
        return sorted(lines)

    def dump(self):
        with sqlite3.connect(self.file("tasks.mdb")) as db:
            return "\n".join(db.iterdump())


def start_program(test, folder):
    """The real program in the folder on Qt's offscreen platform, once it
    listens on its instance socket; ended with the test."""
    runtime = folder.file("runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    folder.env.update(XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="offscreen")
    proc = subprocess.Popen([folder.file("velmora")], cwd=folder.path, env=folder.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    test.addCleanup(lambda: (proc.poll() is None and proc.terminate(), proc.wait(10)))
    return listening(proc)


def listening(proc):
    """proc, once it listens on its instance socket: a listening local
    socket among its own descriptors."""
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


def stop_program(proc):
    proc.terminate()
    proc.wait(10)


def make_certificate(directory, name, alt="IP:127.0.0.1"):
    """A self-signed certificate and its key for the HTTPS server (openssl
    req -x509), with its SHA-256 fingerprint as openssl writes it."""
    cert = os.path.join(directory, name + ".pem")
    key = os.path.join(directory, name + ".key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30",
                    "-keyout", key, "-out", cert, "-subj", "/CN=Velmora test %s" % name,
                    "-addext", "subjectAltName=" + alt],
                   check=True, capture_output=True)
    out = subprocess.run(["openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in", cert],
                         check=True, capture_output=True, text=True).stdout
    return cert, key, out.strip().split("=", 1)[1]


class Radicale:
    name = "radicale"

    def __init__(self, test, tls=None, port=None):
        """tls: a certificate and its key (make_certificate) for HTTPS."""
        self.dir = tempfile.mkdtemp(prefix="velmora-radicale-")
        test.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        users = os.path.join(self.dir, "users")
        with open(users, "w") as f:
            f.write("%s:%s\n" % (USER, PASSWORD))
        self.port = port or free_port()
        ssl = (["--server-ssl=True", "--server-certificate=" + tls[0],
                "--server-key=" + tls[1]] if tls else [])
        self.proc = subprocess.Popen(
            [SYSTEM_PYTHON, "-m", "radicale", "--config", "",
             "--storage-filesystem-folder=" + os.path.join(self.dir, "store"),
             "--server-hosts=127.0.0.1:%d" % self.port, "--auth-type=htpasswd",
             "--auth-htpasswd-filename=" + users, "--auth-htpasswd-encryption=plain",
             "--logging-level=warning", *ssl],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        test.addCleanup(self.stop)
        wait_listening(self.port, self.proc)
        self.url = "%s://127.0.0.1:%d/" % ("https" if tls else "http", self.port)
        # Where a second client finds the calendar the set-up makes.
        self.calendar = self.url + USER + "/velmora/"

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)


class Xandikos:
    name = "xandikos"

    def __init__(self, test):
        self.dir = tempfile.mkdtemp(prefix="velmora-xandikos-")
        test.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.port = free_port()
        self.proc = subprocess.Popen(
            [SYSTEM_PYTHON, "-m", "xandikos.web", "-d", os.path.join(self.dir, "store"),
             "--defaults", "-l", "127.0.0.1", "-p", str(self.port)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        test.addCleanup(self.stop)
        wait_listening(self.port, self.proc)
        self.url = "http://127.0.0.1:%d/" % self.port
        self.calendar = self.url + "user/calendars/velmora/"

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


SERVERS = {"radicale": Radicale, "xandikos": Xandikos}
