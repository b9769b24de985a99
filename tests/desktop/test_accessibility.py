# SPDX-License-Identifier: GPL-3.0-or-later
"""The task list and the task editor as a screen reader reads them, and the
program with the keyboard alone.

The program runs on a desktop with the accessibility bus (at-spi2-core) and
is read through AT-SPI with pyatspi, as the Orca screen reader reads it: the
accessible tree of «Задачи» and «Задача» (each control's role and name, the
labels tied to their boxes, the row's description), and the balloon window,
which shows itself as a notification. Then xdotool alone drives the list and
the editor: Tab reaches the toolbar, Space presses a button, Alt and a letter
move the focus where the table says, Escape ends the editor and hides the
list. The trees read are printed."""

import os
import sys
import time
import unittest

try:
    import gi

    gi.require_version("Atspi", "2.0")
except ImportError:
    # pyatspi is Debian's, for the system's Python.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

# The clock starts ten seconds before the lunch task fires (a Thursday).
FAKETIME = "@2024-03-14 10:29:50"
PREPARED = """
INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (2, '', '10:30', 1, 0, 0, 'Обед', ''),
  (0, '20.03.2024', '09:00', 0, 15, 0, 'Позвонить' || char(13, 10) || 'маме', 'xterm -e top');
"""
# The newest task is row 1: its full message, program and next run.
ROW_DESCRIPTION = ("Сообщение: Позвонить\nмаме\nЗапустить: xterm -e top\n"
                   "Следующий запуск: 20.03.2024 09:00")

# The toolbar's buttons in the order Tab walks them, with their tooltips
# (which stay, as their descriptions).
BUTTONS = [("Добавить задачу", "Add task"), ("Изменить задачу", "Change current task"),
           ("Удалить задачу", "Remove current task"),
           ("Журнал", "Открыть журнал: что сработало, когда и с каким результатом")]
LIST_TREE = [
    ("frame", "Задачи"),
    ("tool bar", "Команды"),
] + [("push button", name) for name, _ in BUTTONS] + [
    ("tree", "Список задач"),
    ("table column header", "Дата/Время"),
    ("table column header", "Действие"),
    ("table column header", "Периодичность"),
    ("table cell", "20.03.2024 09:00"),
]

EDITOR_TREE = [
    ("dialog", "Задача"),
    ("panel", "Дата и время"),
    ("text", "Дата"),
    ("text", "Время"),
    ("combo box", None),  # named by its label: Qt names a combo box after its text
    ("panel", "Повторять"),
    ("radio button", "Один раз"),
    ("radio button", "Постоянно, интервал (мин):"),
    ("text", "Интервал, минут"),
    ("panel", "Действия"),
    ("text", "Сообщение"),
    ("text", "Программа"),
    ("panel", "Тип"),
    ("radio button", "В определенную дату"),
    ("radio button", "По определенным дням недели"),
    ("radio button", "Каждый день"),
    ("radio button", "Начиная с даты"),
    ("radio button", "По правилу"),
    ("push button", "Правило повторения"),
    ("push button", "OK"),
    ("push button", "Отмена"),
]
# Each box and the label a screen reader says with it.
LABELLED_BY = {("text", "Дата"): "Дата:", ("text", "Время"): "Время:",
               ("combo box", None): "День недели", ("text", "Сообщение"): "Вывести сообщение:",
               ("text", "Программа"): "Запустить программу:"}

# Alt and a letter in the editor, in this order, and the control that then has
# the focus; each moves it elsewhere than the one before. Options are pressed
# as they get the focus; the last one makes the weekday box available.
MNEMONICS = [
    ("Cyrillic_ie", "Сообщение"),  # the frame «Действия»: its first box
    ("Cyrillic_de", "Дата"),
    ("Cyrillic_ze", "Программа"),
    ("Cyrillic_ve", "Время"),
    ("Cyrillic_es", "Сообщение"),
    ("Cyrillic_te", "В определенную дату"),  # the frame «Тип»: its selected option
    ("Cyrillic_pe", "Постоянно, интервал (мин):"),  # the frame «Повторять»
    ("Cyrillic_o", "Один раз"),
    ("Cyrillic_i", "Постоянно, интервал (мин):"),
    ("Cyrillic_ka", "Каждый день"),
    ("Cyrillic_a", "Начиная с даты"),
    ("Cyrillic_u", "По правилу"),
    ("Cyrillic_er", "В определенную дату"),
    ("Cyrillic_el", "По определенным дням недели"),
    ("Cyrillic_en", "День недели"),
]

INTERESTING = {"frame", "dialog", "tool bar", "push button", "tree", "table column header",
               "table cell", "panel", "text", "combo box", "radio button", "label",
               "notification"}


class AccessibilityTest(unittest.TestCase):
    def setUp(self):
        self.events = []  # the notifications that showed: (name, description)
        self.focus = None
        self.focus_object = None

    # --- reading the accessible tree -------------------------------------

    def app_node(self):
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "velmora":
                return app
        return None

    def walk(self, node):
        yield node
        for child in node:
            if child is not None:
                yield from self.walk(child)

    def window(self, role, name, timeout=10):
        def find():
            app = self.app_node()
            if app is None:
                return None
            for w in app:
                if w is not None and w.getRoleName() == role and w.name == name and \
                        w.getState().contains(self.pyatspi.STATE_SHOWING):
                    return w
            return None
        return desktop.wait_for(find, timeout)

    def showing(self, node):
        """The objects of a window a screen reader meets: shown, of a role it
        reads, as (role, name, object)."""
        found = []
        for o in self.walk(node):
            role = o.getRoleName()
            if role in INTERESTING and o.getState().contains(self.pyatspi.STATE_SHOWING):
                found.append((role, o.name, o))
        return found

    def labelled_by(self, obj):
        return [r.getTarget(i).name for r in obj.getRelationSet()
                if r.getRelationType() == self.pyatspi.RELATION_LABELLED_BY
                for i in range(r.getNTargets())]

    def print_tree(self, title, node):
        print("\n%s:" % title)

        def show(o, depth):
            if o.getRoleName() in ("scroll bar", "filler", "list", "list item"):
                return  # the scroll bars and the weekday list: Qt's own parts
            line = "  " * depth + "%s «%s»" % (o.getRoleName(), o.name)
            if o.description:
                line += " description «%s»" % o.description.replace("\n", "\\n")
            labels = self.labelled_by(o)
            if labels:
                line += " labelled by «%s»" % "», «".join(labels)
            print(line)
            for child in o:
                if child is not None:
                    show(child, depth + 1)
        show(node, 1)
        sys.stdout.flush()

    def focused_name(self):
        """The name of the object that got the focus last, as the program
        told the screen reader."""
        self.pump(0)
        return self.focus

    def wait_focus(self, name):
        return desktop.wait_for(lambda: self.focused_name() == name, 5)

    def pump(self, seconds, until=lambda: False):
        """Lets the event listeners hear what has come, for up to seconds or
        until until() holds."""
        context = self.GLib.MainContext.default()
        end = time.monotonic() + seconds
        while True:
            while context.iteration(False):
                pass
            if until() or time.monotonic() >= end:
                return
            time.sleep(0.05)

    def check_tree(self, window, expected):
        nodes = self.showing(window)
        have = [(role, name) for role, name, _ in nodes]
        for role, name in expected:
            with self.subTest(role=role, name=name):
                if name is None:
                    self.assertIn(role, [r for r, _ in have])
                else:
                    self.assertIn((role, name), have)
        # Every control and frame says what it is.
        for role, name, _ in nodes:
            if role in ("push button", "text", "radio button", "tree", "tool bar", "panel",
                        "frame", "dialog"):
                with self.subTest(unnamed=role):
                    self.assertTrue(name, "a %s without a name" % role)
        return nodes

    # --- the test ---------------------------------------------------------

    def test_tree_balloon_and_keyboard(self):
        with desktop.Desktop(accessibility=True) as desk:
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = desk.bus_address
            os.environ["DISPLAY"] = desk.display
            import pyatspi
            from gi.repository import GLib
            self.pyatspi, self.GLib = pyatspi, GLib

            def heard(event):
                if event.source.getRoleName() == "notification" and event.detail1 == 1:
                    self.events.append((event.source.name, event.source.description))
            pyatspi.Registry.registerEventListener(heard, "object:state-changed:showing")

            def focused(event):
                if event.detail1 == 1:
                    self.focus = event.source.name
                    self.focus_object = event.source
            pyatspi.Registry.registerEventListener(focused, "object:state-changed:focused")

            env = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
            with desk.velmora(sql=PREPARED, faketime=FAKETIME, env=env) as app:
                self.assertIsNotNone(app.tray_icon(), "no icon; log: %s" % app.output_so_far())

                # The balloon at 10:30:00 is announced as a notification.
                self.pump(30, lambda: self.events)
                desk.screenshot("a11y-balloon.png")
                self.assertEqual(self.events, [("Velmora", "Обед\n")], app.output_so_far())
                print("\nThe balloon: showing, notification «%s» description «%s»" %
                      (self.events[0][0], self.events[0][1].replace("\n", "\\n")))

                # A second start opens the running one's list.
                self.assertEqual(app.start_again(), 0)
                tasks = self.window("frame", "Задачи")
                self.assertIsNotNone(tasks, "the list is not read as a window")
                self.print_tree("Задачи", tasks)
                nodes = self.check_tree(tasks, LIST_TREE)
                tooltips = dict(BUTTONS)
                for role, name, o in nodes:
                    if role == "push button" and name in tooltips:
                        self.assertEqual(o.description, tooltips[name])
                row = [o for role, name, o in nodes if role == "table cell"]
                self.assertEqual(len(row), 6)  # two rows of three columns
                for cell in row[:3]:
                    self.assertEqual(cell.description, ROW_DESCRIPTION)

                # The keyboard alone: the list has the focus, Tab walks the
                # toolbar and the quick line and comes back.
                x_tasks = desk.window_by_title("Задачи")
                desk.xdotool("windowfocus", "--sync", str(x_tasks))
                self.assertTrue(self.wait_focus("Список задач"), self.focused_name())
                for expected in [name for name, _ in BUTTONS] + ["Календарь", "Синхронизация",
                                                                 "Быстро добавить",
                                                                 "Список задач"]:
                    desk.key("Tab")
                    self.assertTrue(self.wait_focus(expected), self.focused_name())
                desk.key("Tab")
                self.assertTrue(self.wait_focus("Добавить задачу"), self.focused_name())
                desk.key("space")
                added = desktop.wait_for(
                    lambda: app.query("SELECT COUNT(*) FROM TBL_TASKS")[0][0] == "3", 10)
                self.assertTrue(added, "Space on «Добавить задачу» added no task")
                desk.key("shift+Tab")  # back to the list, whose new row 1 is the new task
                self.assertTrue(self.wait_focus("Список задач"), self.focused_name())
                desk.key("Down")  # row 2: the task prepared above

                # Return opens the editor, as before.
                desk.key("Return")
                editor = self.window("dialog", "Задача")
                self.assertIsNotNone(editor, "no editor")
                self.print_tree("Задача", editor)
                nodes = self.check_tree(editor, EDITOR_TREE)
                date = [o for r, n, o in nodes if (r, n) == ("text", "Дата")][0]
                self.assertEqual(date.queryText().getText(0, -1), "20.03.2024")
                for (role, name), label in LABELLED_BY.items():
                    with self.subTest(labelled=name or role):
                        objs = [o for r, n, o in nodes if r == role and (name is None or n == name)]
                        self.assertEqual(len(objs), 1)
                        self.assertIn(label, self.labelled_by(objs[0]))

                x_editor = desk.window_by_title("Задача")
                desk.xdotool("windowfocus", "--sync", str(x_editor))
                self.assertTrue(self.wait_focus("Дата"), self.focused_name())
                for letter, expected in MNEMONICS:
                    with self.subTest(key=letter):
                        desk.key("alt+" + letter)
                        self.assertTrue(self.wait_focus(expected),
                                        "alt+%s: %s" % (letter, self.focused_name()))
                        # An option is pressed a moment after it takes the focus.
                        if self.focus_object.getRoleName() == "radio button":
                            self.assertTrue(desktop.wait_for(
                                lambda: self.focus_object.getState().contains(
                                    pyatspi.STATE_CHECKED), 5), "alt+%s pressed nothing" % letter)
                desk.screenshot("a11y-editor.png")

                # Escape ends the editor like Отмена: nothing is saved.
                desk.key("Escape")
                self.assertTrue(desktop.wait_for(lambda: not desk.search(
                    "--onlyvisible", "--name", "^Задача$"), 5), "Escape left the editor open")
                self.assertEqual(app.query("SELECT TYPE_, CYCL_ FROM TBL_TASKS WHERE ID = 2"),
                                 [["0", "0"]])

                # The calendar (Ctrl+K): every part of it a screen reader
                # meets says what it is, Qt's inner parts too. The one part
                # no widget stands behind is the day table's first child,
                # Qt's corner of its two headers (an empty pane, which a
                # program cannot name); it is told apart by its place.
                desk.xdotool("windowfocus", "--sync", str(x_tasks))
                desk.key("ctrl+k")
                pane = desktop.wait_for(lambda: [
                    o for o in self.walk(tasks) if o.name == "Календарь месяца" and
                    o.getState().contains(self.pyatspi.STATE_SHOWING)], 10)
                self.assertTrue(pane, "Ctrl+K showed no calendar")
                print("\nКалендарь месяца:")
                for o in self.walk(pane[0]):
                    role = o.getRoleName()
                    if not o.getState().contains(self.pyatspi.STATE_SHOWING) or \
                            role == "scroll bar":
                        continue
                    print("  %s «%s»" % (role, o.name))
                    corner = role == "panel" and o.getIndexInParent() == 0 and \
                        o.childCount == 0 and o.parent.getRoleName() == "table"
                    if not corner:
                        with self.subTest(calendar_part=role):
                            self.assertTrue(o.name, "a %s of the calendar without a name" % role)
                desk.key("ctrl+k")

                # Escape hides the list, as its close button does.
                desk.key("Escape")
                self.assertTrue(desktop.wait_for(lambda: not desk.search(
                    "--onlyvisible", "--name", "^Задачи$"), 5), "Escape did not hide the list")
                self.assertTrue(app.running())


if __name__ == "__main__":
    unittest.main()
