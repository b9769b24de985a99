#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the README's pictures of the real program on the virtual desktop:
tray-menu.png, balloon.png, tasks.png, editor.png, journal.png and
repeat.png, quick.png, row-menu.png, calendar.png, sync.png and
editor-held.png in this folder ("shoot.py repeat", "shoot.py quick",
"shoot.py choices", "shoot.py calendar", "shoot.py sync" and "shoot.py held"
make one alone). Needs a build in build/ (or VELMORA_BUILD_DIR)."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tests", "desktop"))
import desktop  # noqa: E402

TASKS = """
INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (1, '', '07:00', 1, 0, 5, 'Зарядка', ''),
  (2, '', '09:00', 0, 60, 0, 'Размяться', ''),
  (0, '20.03.2024', '18:30', 1, 0, 0, 'Билеты в театр', ''),
  (3, '01.04.2024', '08:15', 1, 0, 0, 'Полить цветы', ''),
  (2, '', '10:30', 1, 0, 0, 'Обед', ''),
  (2, '', '10:30', 1, 0, 0, 'хокку', ''),
  (2, '', '10:30', 1, 0, 0, '', 'backup --home');
CREATE TABLE TBL_OPTIONS (ID INTEGER PRIMARY KEY, PAUS_ INTEGER NOT NULL DEFAULT 0,
  SKIP_ INTEGER, RESU_ INTEGER, AHEA_ INTEGER NOT NULL DEFAULT 0,
  SOUN_ INTEGER NOT NULL DEFAULT 0);
INSERT INTO TBL_OPTIONS (ID, PAUS_, AHEA_, SOUN_) VALUES (2, 0, 10, 1), (4, 1, 0, 0);
"""


# A monthly task on the 31st with one exception, for the «Повторение» dialog:
# its words, its next firings and the months it passes over.
RULE_TASK = """
INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (1, 3, '31.01.2024', '08:00', 1, 0, 0, 'Показания счётчиков', '');
CREATE TABLE TBL_RULES (ID INTEGER PRIMARY KEY, RULE_ TEXT NOT NULL,
                        EXDATE_ TEXT NOT NULL DEFAULT '');
INSERT INTO TBL_RULES (ID, RULE_, EXDATE_) VALUES (1, 'FREQ=MONTHLY;BYMONTHDAY=31', '20240531');
"""


# A month of a user's reminders, March 2024, for the calendar: rules, dated
# tasks, a weekday task, one paused.
MONTH = """
INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (1, 3, '04.03.2024', '10:00', 1, 0, 0, 'Планёрка', ''),
  (2, 3, '31.01.2024', '09:00', 1, 0, 0, 'Оплатить аренду', ''),
  (3, 3, '05.03.2024', '15:00', 0, 60, 0, 'Размяться', ''),
  (4, 0, '15.03.2024', '09:30', 1, 0, 0, 'Врач', ''),
  (5, 0, '15.03.2024', '12:30', 1, 0, 0, 'Обед с Анной', ''),
  (6, 0, '19.03.2024', '18:30', 1, 0, 0, 'Билеты в театр', ''),
  (7, 0, '20.03.2024', '16:00', 1, 0, 0, 'Стрижка', ''),
  (8, 0, '22.03.2024', '08:00', 1, 0, 0, 'День рождения мамы', ''),
  (9, 0, '27.03.2024', '17:00', 1, 0, 0, 'Сдать отчёт', ''),
  (10, 1, '', '10:00', 1, 0, 6, 'Полить цветы', ''),
  (11, 1, '', '19:00', 1, 0, 3, 'Бассейн', '');
CREATE TABLE TBL_RULES (ID INTEGER PRIMARY KEY, RULE_ TEXT NOT NULL,
                        EXDATE_ TEXT NOT NULL DEFAULT '');
INSERT INTO TBL_RULES (ID, RULE_, EXDATE_) VALUES
  (1, 'FREQ=WEEKLY;BYDAY=MO', ''),
  (2, 'FREQ=MONTHLY;BYMONTHDAY=-1', ''),
  (3, 'FREQ=WEEKLY;BYDAY=TU,TH', '20240321');
CREATE TABLE TBL_OPTIONS (ID INTEGER PRIMARY KEY, PAUS_ INTEGER NOT NULL DEFAULT 0,
  SKIP_ INTEGER, RESU_ INTEGER, AHEA_ INTEGER NOT NULL DEFAULT 0,
  SOUN_ INTEGER NOT NULL DEFAULT 0);
INSERT INTO TBL_OPTIONS (ID, PAUS_) VALUES (11, 1);
"""


# A task that came from the calendar server with a program, held here (the
# sync's table as the sync makes it), for the editor's held program.
HELD_TASK = """
INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (1, 2, '', '21:00', 1, 0, 0, 'Резервная копия', '');
CREATE TABLE TBL_SYNC_ITEMS (HREF_ TEXT PRIMARY KEY NOT NULL, ID INTEGER NOT NULL,
  UID_ TEXT NOT NULL, ETAG_ TEXT NOT NULL, BASE_ TEXT NOT NULL, HELDRUN_ TEXT NOT NULL);
INSERT INTO TBL_SYNC_ITEMS VALUES ('/anna/velmora/backup.ics', 1, 'backup@example.org',
  '"1"', '', 'rsync -a ~/Документы /media/backup');
"""


def crop(desk, name, x, y, w, h):
    path = os.path.join(HERE, name)
    desk.run(desktop.IMPORT, "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y),
             "+repage", path)
    print("wrote", path)


def shoot_repeat(desk):
    """The editor on the rule task, then its «Правило…» button: Alt+У goes to
    the selected rule option, Tab to the button."""
    with desk.velmora(sql=RULE_TASK, faketime="@2024-03-14 10:29:56") as app:
        icon = app.tray_icon()
        before = app.windows(True)
        desk.right_click(icon)
        app.new_visible_window(before)
        time.sleep(0.3)
        desk.key("Down", "Return")
        desk.window_by_title("Задачи")
        time.sleep(0.6)
        desk.key("Home", "Return")
        desk.window_by_title("Задача")
        time.sleep(0.6)
        desk.key("alt+Cyrillic_u", "Tab", "space")
        dialog = desk.window_by_title("Повторение")
        time.sleep(0.8)
        x, y, w, h = desk.geometry(dialog)
        crop(desk, "repeat.png", x, y, w, h)
        desk.key("Escape", "Escape")


def shoot_held(desk):
    """The editor on a task whose program came from the server: the line
    greyed, the reason and «Разрешить запуск на этом компьютере»."""
    with desk.velmora(sql=HELD_TASK, faketime="@2024-03-14 10:29:56") as app:
        icon = app.tray_icon()
        before = app.windows(True)
        desk.right_click(icon)
        app.new_visible_window(before)
        time.sleep(0.3)
        desk.key("Down", "Return")
        desk.window_by_title("Задачи")
        time.sleep(0.6)
        desk.key("Home", "Return")
        editor = desk.window_by_title("Задача")
        time.sleep(0.6)
        x, y, w, h = desk.geometry(editor)
        crop(desk, "editor-held.png", x, y, w, h)
        desk.key("Escape", "Escape")


def shoot_quick(desk):
    """The task list with a phrase typed into its quick line (Alt+Б) and the
    reading under it, on Saturday 26.12.2026."""
    with desk.velmora(sql=TASKS, faketime="@2026-12-26 10:00:00") as app:
        icon = app.tray_icon()
        before = app.windows(True)
        desk.right_click(icon)
        app.new_visible_window(before)
        time.sleep(0.3)
        desk.key("Down", "Return")
        window = desk.window_by_title("Задачи")
        time.sleep(0.6)
        desk.key("alt+Cyrillic_be")
        desk.xdotool("type", "--delay", "40", "каждые 2 недели по понедельникам в 10 планёрка")
        time.sleep(0.8)
        x, y, w, h = desk.geometry(window)
        crop(desk, "quick.png", x, y, w, h)
        desk.key("Escape", "Escape")


def shoot_choices(desk):
    """The task list's row menu, opened by the menu key on the paused task
    «Полить цветы» (the list's fourth row)."""
    with desk.velmora(sql=TASKS, faketime="@2024-03-14 10:00:00") as app:
        icon = app.tray_icon()
        before = app.windows(True)
        desk.right_click(icon)
        app.new_visible_window(before)
        time.sleep(0.3)
        desk.key("Down", "Return")
        window = desk.window_by_title("Задачи")
        time.sleep(0.6)
        desk.key("Home", "Down", "Down", "Down", "Menu")
        time.sleep(0.8)
        x, y, w, h = desk.geometry(window)
        crop(desk, "row-menu.png", x, y, w, h)
        desk.key("Escape", "Escape")


def shoot_calendar(desk):
    """The task list, made larger, with its calendar (Ctrl+K) on Thursday
    14.03.2024 and the next day chosen from the keyboard (the quick line,
    Tab to the calendar, Right), so that its lines show."""
    with desk.velmora(sql=MONTH, faketime="@2024-03-14 10:00:00") as app:
        icon = app.tray_icon()
        before = app.windows(True)
        desk.right_click(icon)
        app.new_visible_window(before)
        time.sleep(0.3)
        desk.key("Down", "Return")
        window = desk.window_by_title("Задачи")
        desk.xdotool("windowsize", str(window), "980", "470")
        time.sleep(0.6)
        desk.key("ctrl+k")
        time.sleep(0.4)
        desk.key("alt+Cyrillic_be", "Tab", "Right")
        time.sleep(0.8)
        x, y, w, h = desk.geometry(window)
        crop(desk, "calendar.png", x, y, w, h)
        desk.key("Escape", "Escape")


def shoot_sync(desk):
    """The «Синхронизация» window of the task list (its sixth button, by
    Tab), on a folder set up with a Radicale started here on 127.0.0.1:
    «Найти календари» (Alt+Н), then «Синхронизировать сейчас» (Alt+Е)."""
    store = tempfile.mkdtemp(prefix="velmora-shoot-radicale-")
    users = os.path.join(store, "users")
    with open(users, "w") as f:
        f.write("anna:shoot-password\n")
    port = 5232
    radicale = subprocess.Popen(
        ["/usr/bin/python3", "-m", "radicale", "--config", "",
         "--storage-filesystem-folder=" + os.path.join(store, "store"),
         "--server-hosts=127.0.0.1:%d" % port, "--auth-type=htpasswd",
         "--auth-htpasswd-filename=" + users, "--auth-htpasswd-encryption=plain",
         "--logging-level=warning"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.5)
        with desk.velmora(sql=TASKS, faketime="@2024-03-14 10:00:00") as app:
            password = os.path.join(app.folder, "password")
            fd = os.open(password, os.O_WRONLY | os.O_CREAT, 0o600)
            os.write(fd, b"shoot-password\n")
            os.close(fd)
            subprocess.run([os.path.join(app.folder, "velmora"), "--sync-setup",
                            "http://127.0.0.1:%d/" % port, "--user", "anna",
                            "--sync-password-file", password],
                           cwd=app.folder, env=app._env(), check=True, capture_output=True)
            icon = app.tray_icon()
            before = app.windows(True)
            desk.right_click(icon)
            app.new_visible_window(before)
            time.sleep(0.3)
            desk.key("Down", "Return")
            desk.window_by_title("Задачи")
            time.sleep(0.6)
            desk.key("Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "space")
            dialog = desk.window_by_title("Синхронизация")
            time.sleep(0.6)
            desk.key("alt+Cyrillic_en")
            time.sleep(1.5)
            desk.key("alt+Cyrillic_ie")
            time.sleep(2.0)
            x, y, w, h = desk.geometry(dialog)
            crop(desk, "sync.png", x, y, w, h)
            desk.key("Escape", "Escape")
    finally:
        radicale.terminate()
        radicale.wait(10)
        shutil.rmtree(store, ignore_errors=True)


def main():
    if sys.argv[1:] == ["held"]:
        with desktop.Desktop() as desk:
            shoot_held(desk)
        return
    if sys.argv[1:] == ["sync"]:
        with desktop.Desktop() as desk:
            shoot_sync(desk)
        return
    if sys.argv[1:] == ["calendar"]:
        with desktop.Desktop() as desk:
            shoot_calendar(desk)
        with desktop.Desktop() as desk:
            shoot_sync(desk)
        return
    if sys.argv[1:] == ["repeat"]:
        with desktop.Desktop() as desk:
            shoot_repeat(desk)
        return
    if sys.argv[1:] == ["choices"]:
        with desktop.Desktop() as desk:
            shoot_choices(desk)
        return
    if sys.argv[1:] == ["quick"]:
        with desktop.Desktop() as desk:
            shoot_quick(desk)
        return
    bindir = tempfile.mkdtemp(prefix="velmora-shoot-")
    backup = os.path.join(bindir, "backup")
    with open(backup, "w") as f:
        f.write("#!/bin/sh\nexit 0\n")
    os.chmod(backup, 0o755)
    os.environ["PATH"] = bindir + ":" + os.environ["PATH"]
    try:
        with desktop.Desktop() as desk, \
                desk.velmora(sql=TASKS, faketime="@2024-03-14 10:29:56") as app:
            icon = app.tray_icon()
            before = app.windows(True)
            desk.right_click(icon)
            app.new_visible_window(before)
            time.sleep(0.4)
            crop(desk, "tray-menu.png", 1080, 0, 200, 120)
            desk.key("Escape")
            # The balloon of 10:30.
            before = app.windows(True)
            balloon = app.new_visible_window(before, timeout=8)
            time.sleep(0.5)
            x, y, w, h = desk.geometry(balloon)
            crop(desk, "balloon.png", x - 10, 0, 1280 - x + 10, y + h + 8)
            time.sleep(11)  # the balloon's time is up
            # The task list.
            before = app.windows(True)
            desk.right_click(icon)
            app.new_visible_window(before)
            time.sleep(0.3)
            desk.key("Down", "Return")
            window = desk.window_by_title("Задачи")
            time.sleep(0.6)
            x, y, w, h = desk.geometry(window)
            crop(desk, "tasks.png", x, y, w, h)
            # The editor on the daily task every 60 minutes, the list's
            # second row from the end.
            desk.key("End", "Up", "Return")
            editor = desk.window_by_title("Задача")
            time.sleep(0.6)
            x, y, w, h = desk.geometry(editor)
            crop(desk, "editor.png", x, y, w, h)
            desk.key("Escape")
            time.sleep(0.6)
            # The journal from the list's fourth button: the firings of 10:30.
            x, y, w, h = desk.geometry(window)
            desk.xdotool("mousemove", str(x + 90), str(y + 14), "click", "1")
            journal = desk.window_by_title("Журнал")
            time.sleep(0.6)
            x, y, w, h = desk.geometry(journal)
            crop(desk, "journal.png", x, y, w, h)
        with desktop.Desktop() as desk:
            shoot_repeat(desk)
        with desktop.Desktop() as desk:
            shoot_quick(desk)
        with desktop.Desktop() as desk:
            shoot_choices(desk)
        with desktop.Desktop() as desk:
            shoot_calendar(desk)
        with desktop.Desktop() as desk:
            shoot_sync(desk)
        with desktop.Desktop() as desk:
            shoot_held(desk)
    finally:
        shutil.rmtree(bindir, ignore_errors=True)


if __name__ == "__main__":
    main()
