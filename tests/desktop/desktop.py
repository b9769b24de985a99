# SPDX-License-Identifier: GPL-3.0-or-later
"""Helpers for desktop tests: a virtual desktop (Xvfb with a tray), the real
program started from a temporary folder, and the X tools to find, click and
photograph its windows. Python standard library only.

    with Desktop() as desk, desk.velmora() as app:
        icon = app.tray_icon()
        desk.right_click(icon)
        desk.screenshot("tray-menu.png")

ctest sets VELMORA_BUILD_DIR and VELMORA_SOURCE_DIR; without them the
folders are found from this file's place. Screenshots go to
<build>/desktop-artifacts/.
"""

import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("VELMORA_SOURCE_DIR") or os.path.dirname(os.path.dirname(HERE))
BUILD_DIR = os.environ.get("VELMORA_BUILD_DIR") or os.path.join(SOURCE_DIR, "build")
ARTIFACTS = os.path.join(BUILD_DIR, "desktop-artifacts")
SESSION = os.path.join(SOURCE_DIR, "scripts", "desktop-session")
# ImageMagick's own tools; another "convert" may stand earlier on PATH.
IMPORT = "/usr/bin/import"
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"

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

# Notifications stay until closed, so nothing expires under a slow test.
DUNSTRC = """[global]
    timeout = 0
    markup = full
"""


def wait_for(predicate, timeout=10.0, interval=0.1):
    """The first true value of predicate() within timeout seconds, else None."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= end:
            return None
        time.sleep(interval)


def stop_process(proc):
    """Ends a helper process: politely, then for good after 5 s."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Desktop:
    """An Xvfb display with trayer, private to this test."""

    def __init__(self, tray=True, notifications=False, accessibility=False):
        """notifications: a private session bus with dunst on it, so that
        programs on this display have a notification service.
        accessibility: a private session bus with the accessibility bus
        (at-spi-bus-launcher) on it, which screen readers read."""
        self.tray = tray
        self.notifications = notifications
        self.accessibility = accessibility
        self.state = tempfile.mkdtemp(prefix="velmora-desktop-")
        self.display = None
        self.bus_address = None
        self._services = []

    def __enter__(self):
        args = [SESSION, "start"] + ([] if self.tray else ["--no-tray"])
        started = subprocess.run(args, env=self._session_env(), capture_output=True, text=True)
        if started.returncode != 0:
            raise RuntimeError("desktop-session start failed (%d): %s" %
                               (started.returncode, started.stderr.strip()))
        self.display = started.stdout.strip().split("=", 1)[1]
        if self.notifications:
            self._start_notifications()
        if self.accessibility:
            self._start_accessibility()
        return self

    def __exit__(self, *exc):
        for proc in reversed(self._services):
            stop_process(proc)
        subprocess.run([SESSION, "stop"], env=self._session_env(), check=False)
        shutil.rmtree(self.state, ignore_errors=True)
        return False

    def start_tray(self):
        subprocess.run([SESSION, "tray"], env=self._session_env(), check=True)

    def _session_env(self):
        env = dict(os.environ)
        env["VELMORA_DESKTOP_STATE"] = self.state
        return env

    def env(self):
        """The environment of a program on this display: no session bus (so
        Qt takes the XEmbed tray), or the private one with dunst."""
        env = dict(os.environ)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("QT_QPA_PLATFORM", None)
        env["DISPLAY"] = self.display
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env

    def _start_bus(self):
        """A private session bus of this desktop's own."""
        config = os.path.join(self.state, "bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(dir=self.state))
        bus = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork",
                                "--print-address=1"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
        self._services.append(bus)
        self.bus_address = bus.stdout.readline().strip()
        bus.stdout.close()

    def _start_notifications(self):
        self._start_bus()
        rc = os.path.join(self.state, "dunstrc")
        with open(rc, "w") as f:
            f.write(DUNSTRC)
        log = open(os.path.join(self.state, "dunst.log"), "w")
        self._services.append(subprocess.Popen(["dunst", "-config", rc], env=self.env(),
                                               stdout=log, stderr=subprocess.STDOUT))
        log.close()
        if wait_for(lambda: self.notifications_shown() is not None, 10) is None:
            raise RuntimeError("dunst did not come up")

    def _start_accessibility(self):
        if not self.bus_address:
            self._start_bus()
        self._services.append(subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=self.env(),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        if wait_for(lambda: "org.a11y.Bus" in bus_names(self.env()), 10) is None:
            raise RuntimeError("the accessibility bus did not come up")

    def dunstctl(self, *args):
        return subprocess.run(["dunstctl", *args], env=self.env(), capture_output=True,
                              text=True, timeout=10)

    def notifications_shown(self):
        """How many notifications dunst shows, or None when it does not answer."""
        out = self.dunstctl("count", "displayed")
        text = out.stdout.strip()
        return int(text) if out.returncode == 0 and text.isdigit() else None

    def notification_history(self):
        """The closed notifications, newest first, as dicts of their fields."""
        data = json.loads(self.dunstctl("history").stdout)["data"][0]
        return [{k: v["data"] for k, v in n.items()} for n in data]

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env(), check=check,
                              capture_output=True, text=True).stdout

    def xdotool(self, *args):
        return self.run("xdotool", *args, check=False)

    def search(self, *args):
        """Window ids that xdotool search finds (as ints)."""
        return [int(w) for w in self.xdotool("search", *args).split()]

    def window_by_title(self, title, timeout=10.0):
        found = wait_for(lambda: self.search("--name", "^%s$" % title), timeout)
        return found[0] if found else None

    def geometry(self, window):
        """x, y, width, height of a window on the screen."""
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", str(window)).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value) if value.lstrip("-").isdigit() else value
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def has_property(self, window, name):
        out = self.run("xprop", "-id", str(window), name, check=False)
        return "=" in out

    def embedded(self, window):
        """True when the window's parent is not the root window (no window
        manager runs here, so only a tray reparents)."""
        out = self.run("xwininfo", "-children", "-id", str(window), check=False)
        for line in out.splitlines():
            if line.strip().startswith("Parent window id:"):
                return "(the root window)" not in line
        return False

    def move_to(self, window):
        x, y, w, h = self.geometry(window)
        self.xdotool("mousemove", str(x + w // 2), str(y + h // 2))

    def right_click(self, window):
        self.move_to(window)
        time.sleep(0.2)
        self.xdotool("click", "3")

    def key(self, *keys):
        self.xdotool("key", "--delay", "80", *keys)

    def screenshot(self, name):
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, name)
        self.run(IMPORT, "-window", "root", path)
        return path

    def velmora(self, sql=None, faketime=None, database=True, env=None, wake_helper=False):
        return Velmora(self, sql=sql, faketime=faketime, database=database, env=env,
                       wake_helper=wake_helper)



def module_files():
    """The program's modules in the build tree (velmora-*.so), which it
    loads at first use from its own folder."""
    return sorted(n for n in os.listdir(BUILD_DIR)
                  if n.startswith("velmora-") and n.endswith(".so"))


def module_stamp(path):
    """What a module says of the build it belongs to (velmora_module_stamp),
    loaded as the program loads it: with every library it needs."""
    import ctypes
    module = ctypes.CDLL(path, mode=os.RTLD_NOW | os.RTLD_LOCAL)
    module.velmora_module_stamp.restype = ctypes.c_char_p
    return module.velmora_module_stamp().decode()

class Velmora:
    """build/velmora run from a temporary folder with its own tasks.mdb made
    from db/schema.sql (plus the test's SQL); database=False leaves it out.
    faketime: libfaketime's FAKETIME, e.g. "@2024-03-14 10:29:57" (the clock
    starts there and runs) or "@2024-03-14 10:29:57 x10" (ten times as fast).
    The programs that tasks start inherit it. env: more variables for the
    program (e.g. a screen density). wake_helper: velmora-wake beside it too."""

    def __init__(self, desktop, sql=None, faketime=None, database=True, env=None,
                 wake_helper=False):
        self.wake_helper = wake_helper
        self.desktop = desktop
        self.extra_env = dict(env or {})
        self.sql = sql
        self.faketime = faketime
        self.database = database
        self.log = None
        self.folder = None
        self.process = None
        self.output = ""

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="velmora-app-")
        self.log = open(os.path.join(self.folder, "velmora.log"), "w+")
        shutil.copy2(os.path.join(BUILD_DIR, "velmora"), self.folder)
        # The modules it loads at first use, beside it as in a flat install.
        for module in module_files():
            shutil.copy2(os.path.join(BUILD_DIR, module), self.folder)
        if self.wake_helper:
            shutil.copy2(os.path.join(BUILD_DIR, "velmora-wake"), self.folder)
        if self.database:
            with open(os.path.join(SOURCE_DIR, "db", "schema.sql")) as f:
                schema = f.read()
            script = schema + "\n" + (self.sql or "")
            subprocess.run(["sqlite3", self.database_path],
                           input=script, text=True, check=True)
        self.started = time.monotonic()
        # The wall time of the start, where a fake clock's start-at begins.
        self.started_wall = time.time()
        self.process = subprocess.Popen([os.path.join(self.folder, "velmora")], cwd=self.folder,
                                        env=self._env(), stdout=self.log, stderr=subprocess.STDOUT)
        return self

    def _env(self):
        env = self.desktop.env()
        env["XDG_RUNTIME_DIR"] = self.folder
        # The program's settings (the calendar shown or not) of this run only,
        # never the user's.
        env["XDG_CONFIG_HOME"] = self.folder
        if self.faketime:
            env["LD_PRELOAD"] = FAKETIME_LIB
            env["FAKETIME"] = self.faketime
        env.update(self.extra_env)
        return env

    def __exit__(self, *exc):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
        if self.log:
            self.log.seek(0)
            self.output = self.log.read()
            self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        return False

    @property
    def database_path(self):
        return os.path.join(self.folder, "tasks.mdb")

    def query(self, sql):
        """Rows of a query on the program's tasks.mdb, as lists of texts. Waits
        up to 5 s for a lock the program holds while it writes, as the program
        itself waits for ours."""
        out = subprocess.run(["sqlite3", "-cmd", ".timeout 5000", "-separator", "|",
                              self.database_path, sql],
                             capture_output=True, text=True, check=True).stdout
        return [line.split("|") for line in out.splitlines()]

    def start_again(self, timeout=10.0):
        """Starts the program a second time from the same folder; its exit code."""
        second = subprocess.run([os.path.join(self.folder, "velmora")], cwd=self.folder,
                                env=self._env(), capture_output=True, text=True,
                                timeout=timeout)
        return second.returncode

    def output_so_far(self):
        self.log.flush()
        with open(self.log.name) as f:
            return f.read()

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def windows(self, visible_only=False):
        args = ["--class", "velmora"]
        if visible_only:
            args = ["--onlyvisible"] + args
        return self.desktop.search(*args)

    def tray_icon(self, timeout=10.0):
        """The icon's window docked in the tray: the one with _XEMBED_INFO
        that the tray has taken in (Qt puts _XEMBED_INFO on every window,
        the balloon's too)."""
        def docked():
            for w in self.windows():
                if self.desktop.has_property(w, "_XEMBED_INFO") and self.desktop.embedded(w):
                    return [w]
            return None
        found = wait_for(docked, timeout)
        return found[0] if found else None

    def new_visible_window(self, before, timeout=5.0):
        """A visible window of the program that was not in before."""
        found = wait_for(lambda: [w for w in self.windows(True) if w not in before], timeout)
        return found[0] if found else None

    def wait_exit(self, timeout=10.0):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None


# The XFCE panel with only its tray plugin (a StatusNotifierItem host and
# watcher, and an XEmbed tray), 32 px high across the top of the screen.
XFCE_PANEL_XML = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""
XFCONFD = "/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"
XFCE4_NOTIFYD = "/usr/lib/x86_64-linux-gnu/xfce4/notifyd/xfce4-notifyd"


def bus_names(env):
    """The names on the session bus of env, or [] when it does not answer."""
    out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                          "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"],
                         env=env, capture_output=True, text=True, timeout=10).stdout
    return [line.split('"')[1] for line in out.splitlines() if line.strip().startswith("string")]


def bus_property(env, service, path, interface, name):
    """dbus-send's printout of one property, or "" when there is none."""
    return subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=" + service, path,
                           "org.freedesktop.DBus.Properties.Get", "string:" + interface,
                           "string:" + name], env=env, capture_output=True, text=True,
                          timeout=10).stdout


class XfceDesktop(Desktop):
    """Xvfb with xfwm4, the XFCE panel's tray and xfce4-notifyd on a private
    session bus, each with a home of this test's own."""

    def __init__(self):
        super().__init__(tray=False)

    def __enter__(self):
        super().__enter__()
        try:
            self._start_xfce()
        except Exception:
            self.__exit__(None, None, None)
            raise
        return self

    def _start_xfce(self):
        home = os.path.join(self.state, "home")
        channels = os.path.join(home, ".config", "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(channels)
        with open(os.path.join(channels, "xfce4-panel.xml"), "w") as f:
            f.write(XFCE_PANEL_XML)
        self.home = home
        self._start_bus()
        for args in ([XFCONFD], ["xfwm4", "--compositor=off"], ["xfce4-panel"], [XFCE4_NOTIFYD]):
            log = open(os.path.join(self.state, os.path.basename(args[0]) + ".log"), "w")
            self._services.append(subprocess.Popen(args, env=self.env(), stdout=log,
                                                   stderr=subprocess.STDOUT))
            log.close()
        wanted = {"org.kde.StatusNotifierWatcher", "org.freedesktop.Notifications"}
        if not wait_for(lambda: wanted <= set(bus_names(self.env())), 20):
            raise RuntimeError("the XFCE panel or xfce4-notifyd did not come up")
        if not wait_for(lambda: "true" in bus_property(
                self.env(), "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"), 20):
            raise RuntimeError("the XFCE panel registered no tray host")

    def env(self):
        env = super().env()
        if getattr(self, "home", None):
            env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                       XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                       XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                       XDG_CURRENT_DESKTOP="XFCE")
        return env

    def registered_items(self):
        """The StatusNotifierItems the panel's watcher knows."""
        out = bus_property(self.env(), "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                           "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems")
        return [line.split('"')[1] for line in out.splitlines() if line.strip().startswith("string")]

    def panel_icon(self, shot):
        """The centre of what the panel draws in its tray, found in a
        screenshot: the box of pixels in the top 32 rows that differ from
        the panel's own colour at its right end; None when there is none."""
        out = subprocess.run(["/usr/bin/convert", shot, "-crop", "1280x32+0+0", "+repage",
                              "-depth", "8", "rgb:-"], capture_output=True, timeout=20).stdout
        if len(out) < 1280 * 32 * 3:
            return None
        background = out[(16 * 1280 + 1275) * 3:(16 * 1280 + 1275) * 3 + 3]
        xs, ys = [], []
        for y in range(2, 30):
            row = out[y * 1280 * 3:(y + 1) * 1280 * 3]
            for x in range(0, 1280):
                px = row[x * 3:x * 3 + 3]
                if sum(abs(a - b) for a, b in zip(px, background)) > 60:
                    xs.append(x)
                    ys.append(y)
        if not xs:
            return None
        return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2


# sway refuses to run as root; CI runs as root, so the Wayland desktop runs
# as this unprivileged user, made when missing.
WAYLAND_USER = "velmoratest"


def unprivileged_user():
    """uid, gid and the command prefix that runs a program as WAYLAND_USER,
    made when missing (needs root)."""
    if subprocess.run(["id", "-u", WAYLAND_USER], capture_output=True).returncode != 0:
        made = subprocess.run(["useradd", "--system", "--no-create-home", "--shell",
                               "/usr/sbin/nologin", WAYLAND_USER], capture_output=True, text=True)
        # Desktop tests run side by side: another may have made the user
        # meanwhile (useradd then fails, or waits for the lock it holds).
        if made.returncode != 0 and subprocess.run(["id", "-u", WAYLAND_USER],
                                                   capture_output=True).returncode != 0:
            raise RuntimeError("useradd %s: %s" % (WAYLAND_USER, made.stderr))
    uid = int(subprocess.run(["id", "-u", WAYLAND_USER], capture_output=True, text=True,
                             check=True).stdout)
    gid = int(subprocess.run(["id", "-g", WAYLAND_USER], capture_output=True, text=True,
                             check=True).stdout)
    return uid, gid, ["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid, "--clear-groups", "--"]
class SoundServer:
    """PulseAudio with only a null sink, run as the unprivileged test user
    (it refuses root) in a folder of its own, listening on one socket that
    any local program may use (address: PULSE_SERVER's value). events()
    holds what `pactl subscribe` has reported since the server came up.

        with SoundServer() as sound:
            env["PULSE_SERVER"] = sound.address
            ...
            sound.streams_played()
    """

    def __init__(self):
        self.folder = None
        self.address = None
        self._server = None
        self._subscribe = None
        self._events = []
        self._sources = []
        self._lock = threading.Lock()

    def __enter__(self):
        as_user, uid, gid = [], os.getuid(), os.getgid()
        if os.getuid() == 0:
            uid, gid, as_user = unprivileged_user()
        self.folder = tempfile.mkdtemp(prefix="velmora-sound-")
        for sub in ("run", "home"):
            os.makedirs(os.path.join(self.folder, sub))
        os.chmod(self.folder, 0o755)
        os.chmod(os.path.join(self.folder, "run"), 0o700)
        for name in (self.folder, os.path.join(self.folder, "run"),
                     os.path.join(self.folder, "home")):
            os.chown(name, uid, gid)
        socket = os.path.join(self.folder, "native")
        self.address = "unix:" + socket
        env = {"PATH": "/usr/bin:/bin", "HOME": os.path.join(self.folder, "home"),
               "XDG_RUNTIME_DIR": os.path.join(self.folder, "run")}
        log = open(os.path.join(self.folder, "pulseaudio.log"), "w")
        self._server = subprocess.Popen(as_user + [
            "pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
            "--disable-shm=yes", "--log-target=stderr",
            "--load=module-null-sink sink_name=velmora_test",
            "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket],
            env=env, stdout=log, stderr=subprocess.STDOUT)
        log.close()
        if not wait_for(lambda: self.pactl("info").returncode == 0, 15):
            self.__exit__(None, None, None)
            raise RuntimeError("pulseaudio did not come up")
        self._subscribe = subprocess.Popen(["pactl", "-s", self.address, "subscribe"],
                                           stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        return self

    def __exit__(self, *exc):
        for proc in (self._subscribe, self._server):
            if proc:
                stop_process(proc)
        shutil.rmtree(self.folder, ignore_errors=True)
        return False

    def _read(self):
        for line in self._subscribe.stdout:
            line = line.strip()
            with self._lock:
                self._events.append(line)
            m = re.match(r"Event 'new' on sink-input #(\d+)", line)
            if m:
                # Asked at once: a short sound's stream is gone in a second.
                source = self._stream_source(m.group(1))
                with self._lock:
                    self._sources.append(source)

    def _stream_source(self, index):
        """Which client made sink input index: libcanberra's own PulseAudio
        backend names the sound's event (event.id); ALSA's PulseAudio plug-in,
        which libcanberra falls back to without that backend, calls itself
        "ALSA plug-in [program]"."""
        listing = self.pactl("list", "sink-inputs").stdout
        block = ""
        for part in re.split(r"(?m)^Sink Input #", listing):
            if part.split("\n", 1)[0].strip() == index:
                block = part
        props = dict(re.findall(r'(?m)^\s*([a-z.]+) = "(.*)"$', block))
        name = props.get("application.name", "?")
        if "event.id" in props:
            return "libcanberra's PulseAudio backend (%s, event %s)" % (name, props["event.id"])
        if name.startswith("ALSA plug-in"):
            return "ALSA's PulseAudio plug-in (%s, %s): libcanberra-pulse missing?" % (
                name, props.get("media.name", "?"))
        if not block:
            return "a stream gone before it was seen"
        return "%s (%s)" % (name, props.get("media.name", "?"))

    def stream_sources(self):
        """For each stream made so far, which backend played it."""
        with self._lock:
            return list(self._sources)

    def pactl(self, *args):
        return subprocess.run(["pactl", "-s", self.address, *args], capture_output=True,
                              text=True, timeout=10)

    def events(self):
        with self._lock:
            return list(self._events)

    def streams_played(self):
        """How many streams (sink inputs) have been made so far."""
        return sum(1 for e in self.events() if e.startswith("Event 'new' on sink-input"))

    def log(self):
        with open(os.path.join(self.folder, "pulseaudio.log")) as f:
            return f.read()


SWAY_CONFIG = """output HEADLESS-1 resolution 1280x800
default_border normal
"""
WAYBAR_CONFIG = """{"layer": "top", "position": "top", "height": 30,
 "modules-left": [], "modules-center": [], "modules-right": ["tray"],
 "tray": {"icon-size": 22, "spacing": 6}}
"""


class SwayDesktop:
    """Headless sway with waybar (its tray is a StatusNotifierItem watcher
    and host) on a private session bus, all run as an unprivileged user in a
    folder of its own; velmora runs there as a native Wayland client.

        with SwayDesktop() as desk:
            app = desk.start_velmora(sql)
    """

    # The window system the program is a client of.
    PLATFORM = "wayland"

    def __init__(self):
        self._services = []
        self.folder = None
        self.as_user = []
        self.uid = os.getuid()
        self.gid = os.getgid()
        self.bus_address = None
        self.velmora = None
        self._velmora_log = None

    def __enter__(self):
        if os.getuid() == 0:
            self.uid, self.gid, self.as_user = unprivileged_user()
        self.folder = tempfile.mkdtemp(prefix="velmora-sway-")
        for sub in ("run", "home/.config/waybar", "app"):
            os.makedirs(os.path.join(self.folder, sub))
        self._write("sway.conf", SWAY_CONFIG)
        self._write("home/.config/waybar/config", WAYBAR_CONFIG)
        self._write("bus.conf", BUS_CONFIG.format(dir=os.path.join(self.folder, "run")))
        self._give_to_user(self.folder)
        try:
            self._start()
        except Exception:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        self.stop_velmora()
        for proc in reversed(self._services):
            stop_process(proc)
        shutil.rmtree(self.folder, ignore_errors=True)
        return False

    def _write(self, name, text):
        with open(os.path.join(self.folder, name), "w") as f:
            f.write(text)

    def _give_to_user(self, path):
        if os.path.isfile(path):
            os.chown(path, self.uid, self.gid)
            return
        os.chmod(self.folder, 0o700)
        os.chmod(os.path.join(self.folder, "run"), 0o700)
        for root, dirs, files in os.walk(path):
            for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                os.chown(name, self.uid, self.gid)

    def env(self):
        run = os.path.join(self.folder, "run")
        env = {"PATH": "/usr/bin:/bin", "HOME": os.path.join(self.folder, "home"),
               "XDG_RUNTIME_DIR": run, "XDG_CONFIG_HOME": os.path.join(self.folder, "home",
                                                                        ".config"),
               "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "WAYLAND_DISPLAY": "wayland-1"}
        socks = [n for n in os.listdir(run) if n.startswith("sway-ipc.")]
        if socks:
            env["SWAYSOCK"] = os.path.join(run, socks[0])
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env

    def _spawn(self, name, args, env=None, cwd=None):
        log = open(os.path.join(self.folder, name + ".log"), "w")
        proc = subprocess.Popen(self.as_user + args, env=env or self.env(), cwd=cwd,
                                stdout=log, stderr=subprocess.STDOUT)
        log.close()
        return proc

    def _start(self):
        bus = subprocess.Popen(self.as_user + [
            "dbus-daemon", "--config-file=" + os.path.join(self.folder, "bus.conf"), "--nofork",
            "--print-address=1"], env=self.env(), stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True)
        self._services.append(bus)
        self.bus_address = bus.stdout.readline().strip()
        bus.stdout.close()
        env = self.env()
        env.update(WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        env.pop("WAYLAND_DISPLAY")
        self._services.append(self._spawn("sway", ["sway", "-c", os.path.join(
            self.folder, "sway.conf")], env=env))
        run = os.path.join(self.folder, "run")
        if not wait_for(lambda: os.path.exists(os.path.join(run, "wayland-1")) and
                        "SWAYSOCK" in self.env(), 15):
            raise RuntimeError("sway did not come up")
        self._services.append(self._spawn("waybar", ["waybar"]))
        if not wait_for(lambda: "true" in self.bus_property(
                "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"), 15):
            raise RuntimeError("waybar registered no tray host")

    def run(self, *args):
        """A command run as the desktop's user; its standard output."""
        return subprocess.run(self.as_user + list(args), env=self.env(), capture_output=True,
                              text=True, timeout=20).stdout

    def bus_call(self, service, path, method, *args):
        return self.run("dbus-send", "--session", "--print-reply", "--dest=" + service, path,
                        method, *args)

    def bus_property(self, service, path, interface, name):
        return self.bus_call(service, path, "org.freedesktop.DBus.Properties.Get",
                             "string:" + interface, "string:" + name)

    def registered_items(self):
        """The StatusNotifierItems waybar's watcher knows, as "service/path"."""
        out = self.bus_property("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems")
        return [line.split('"')[1] for line in out.splitlines() if line.strip().startswith("string")]

    def windows(self, app_id="velmora"):
        """The views of sway's tree with that app_id: dicts with name,
        floating, visible and rect."""
        found = []

        def walk(node, floating):
            if node.get("pid") and node.get("app_id") == app_id:
                found.append({"name": node.get("name"), "floating": floating,
                              "visible": node.get("visible"), "rect": node.get("rect")})
            for child in node.get("nodes", []):
                walk(child, floating)
            for child in node.get("floating_nodes", []):
                walk(child, True)

        out = self.run("swaymsg", "-t", "get_tree")
        if out:
            walk(json.loads(out), False)
        return found

    def start_dunst(self):
        self._write("dunstrc", DUNSTRC)
        self._give_to_user(os.path.join(self.folder, "dunstrc"))
        dunst = self._spawn("dunst", ["dunst", "-config", os.path.join(self.folder, "dunstrc")])
        self._services.append(dunst)
        if not wait_for(lambda: self.run("dunstctl", "count", "displayed").strip().isdigit(), 10):
            raise RuntimeError("dunst did not come up")
        return dunst

    def notifications_shown(self):
        out = self.run("dunstctl", "count", "displayed").strip()
        return int(out) if out.isdigit() else None

    def screenshot(self, name):
        shot = os.path.join(self.folder, "shot.png")
        self.run("grim", shot)
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, name)
        shutil.copy(shot, path)
        return path

    def start_velmora(self, sql="", faketime=None, program="velmora"):
        """The program as a native client of the desktop (PLATFORM), from a folder of the
        user's with its own tasks.mdb, copied there under the name program;
        its process."""
        self.stop_velmora()
        app = os.path.join(self.folder, "app")
        shutil.copy2(os.path.join(BUILD_DIR, "velmora"), os.path.join(app, program))
        # The tray program's module and the others, beside it.
        for module in module_files():
            shutil.copy2(os.path.join(BUILD_DIR, module), app)
        database = os.path.join(app, "tasks.mdb")
        if os.path.exists(database):
            os.remove(database)
        with open(os.path.join(SOURCE_DIR, "db", "schema.sql")) as f:
            subprocess.run(["sqlite3", database], input=f.read() + "\n" + sql, text=True,
                           check=True)
        self._give_to_user(app)
        # libfaketime is loaded after the change of user, so that its shared
        # state belongs to the program's own user.
        extra = ["QT_QPA_PLATFORM=" + self.PLATFORM]
        if faketime:
            extra += ["LD_PRELOAD=" + FAKETIME_LIB, "FAKETIME=" + faketime]
        self.velmora = self._spawn("velmora", ["env"] + extra + ["./" + program], cwd=app)
        return self.velmora

    def stop_velmora(self):
        if self.velmora:
            stop_process(self.velmora)
            self.velmora = None

    def velmora_output(self):
        with open(os.path.join(self.folder, "velmora.log")) as f:
            return f.read()


# GNOME Shell's own desktop services; those of other desktops (dunst,
# xfce4-notifyd) are left out, so that the shell owns the notification name.
GNOME_SERVICES = ("ca.desrt.dconf.service", "org.gnome.Shell.Notifications.service",
                  "org.gnome.Shell.CalendarServer.service", "org.a11y.Bus.service")
GNOME_SETTINGS = (
    ("org.gnome.shell", "enabled-extensions", "['ubuntu-appindicators@ubuntu.com']"),
    ("org.gnome.shell", "disable-user-extensions", "false"),
    ("org.gnome.shell", "welcome-dialog-last-shown-version", "'999'"),
    ("org.gnome.desktop.screensaver", "lock-enabled", "false"),
    ("org.gnome.desktop.session", "idle-delay", "uint32 0"),
    ("org.gnome.desktop.lockdown", "disable-lock-screen", "true"),
)
SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={path}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""
GNOME_BUS_CONFIG = BUS_CONFIG.replace("</busconfig>", "  <servicedir>{services}</servicedir>\n"
                                      "</busconfig>")


class GnomeDesktop(SwayDesktop):
    """GNOME Shell 43 on X11 (Xvfb) with the AppIndicator extension, run as
    the unprivileged test user with a fresh home, a private session bus that
    can start only GNOME's own services, and an empty private system bus.
    The shell is the notification service and keeps a list of notifications
    (its top bar's clock opens it); the extension is the StatusNotifierItem
    host.

        with GnomeDesktop() as desk:
            desk.start_velmora(sql, faketime="@2024-03-14 10:29:57")
    """

    PLATFORM = "xcb"

    def env(self):
        env = super().env()
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("SWAYSOCK", None)
        env.update(DISPLAY=getattr(self, "display", ""), XDG_SESSION_TYPE="x11",
                   XDG_CURRENT_DESKTOP="GNOME",
                   XDG_DATA_HOME=os.path.join(self.folder, "home", ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(self.folder, "home", ".cache"))
        if getattr(self, "system_bus", None):
            env["DBUS_SYSTEM_BUS_ADDRESS"] = self.system_bus
        return env

    def _start(self):
        services = os.path.join(self.folder, "services")
        os.makedirs(services)
        for name in GNOME_SERVICES:
            shutil.copy(os.path.join("/usr/share/dbus-1/services", name), services)
        self._write("bus.conf", GNOME_BUS_CONFIG.format(dir=os.path.join(self.folder, "run"),
                                                        services=services))
        system_socket = os.path.join(self.folder, "run", "system_bus_socket")
        self._write("system.conf", SYSTEM_BUS_CONFIG.format(path=system_socket))
        os.makedirs(os.path.join(self.folder, "home", ".local", "share"), exist_ok=True)
        self._give_to_user(self.folder)

        # The display: Xvfb picks a free one and writes its number.
        read, write = os.pipe()
        xvfb = subprocess.Popen(self.as_user + ["Xvfb", "-displayfd", str(write), "-screen", "0",
                                                "1280x800x24", "-nolisten", "tcp"],
                                pass_fds=(write,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.close(write)
        self._services.append(xvfb)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

        self._services.append(self._spawn("system-bus", [
            "dbus-daemon", "--config-file=" + os.path.join(self.folder, "system.conf"),
            "--nofork"]))
        if not wait_for(lambda: os.path.exists(system_socket), 10):
            raise RuntimeError("the private system bus did not start")
        self.system_bus = "unix:path=" + system_socket
        bus = subprocess.Popen(self.as_user + [
            "dbus-daemon", "--config-file=" + os.path.join(self.folder, "bus.conf"), "--nofork",
            "--print-address=1"], env=self.env(), stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True)
        self._services.append(bus)
        self.bus_address = bus.stdout.readline().strip()
        bus.stdout.close()

        for schema, key, value in GNOME_SETTINGS:
            self.run("gsettings", "set", schema, key, value)
        self._services.append(self._spawn("gnome-shell", ["gnome-shell", "--x11", "--replace"]))
        wanted = {"org.freedesktop.Notifications", "org.kde.StatusNotifierWatcher"}
        if not wait_for(lambda: wanted <= set(self.bus_names()), 60):
            raise RuntimeError("GNOME Shell did not come up; names: %s" % self.bus_names())
        # Out of the overview it starts in.
        time.sleep(2)
        self.xdotool("key", "Escape")
        time.sleep(1)

    def bus_names(self):
        out = self.bus_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus.ListNames")
        return [line.split('"')[1] for line in out.splitlines()
                if line.strip().startswith("string")]

    def xdotool(self, *args):
        return self.run("xdotool", *args)

    def screenshot(self, name):
        os.makedirs(ARTIFACTS, exist_ok=True)
        shot = os.path.join(self.folder, "shot.png")
        self.run(IMPORT, "-window", "root", shot)
        path = os.path.join(ARTIFACTS, name)
        shutil.copy(shot, path)
        return path


    def velmora_command(self, *args):
        """build/velmora's command line in the program's folder, as the
        user: its exit code and output."""
        out = subprocess.run(self.as_user + ["./velmora", *args], env=self.env(),
                             cwd=os.path.join(self.folder, "app"), capture_output=True,
                             text=True, timeout=20)
        return out.returncode, out.stdout
