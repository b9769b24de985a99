# SPDX-License-Identifier: GPL-3.0-or-later
"""Velmora as a native Wayland client on headless sway with waybar, run as an
unprivileged user: the icon is in waybar's tray, its exported menu holds the
three items and its «Открыть» shows the task list (its app id the launcher's
name, whatever the program file is called), a ContextMenu request
makes no window of ours, and a balloon reaches the notification service on
the bus, and our own window when there is none."""

import os
import re
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

SCREENSHOTS = os.path.join(desktop.SOURCE_DIR, "docs", "screenshots")
# Fires 2 s after the program starts.
TASK = """
INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (2, '', '10:30', 1, 0, 0, 'Позвонить с Wayland', '');
"""
FAKETIME = "@2024-03-14 10:29:58"


def menu_items(layout):
    """(id, label, or "-" for a separator) of the items below the root of a
    dbusmenu GetLayout printout: each is a struct of its id, its properties
    and its children."""
    items = []
    for m in re.finditer(r"struct \{\s*int32 (\d+)\s*array \[(.*?)\]\s*array \[", layout, re.S):
        if m[1] == "0":
            continue
        label = re.search(r'string "label"\s+variant\s+string "([^"]*)"', m[2])
        separator = re.search(r'string "type"\s+variant\s+string "separator"', m[2])
        items.append((int(m[1]), "-" if separator else (label[1] if label else "")))
    return items


class WaylandTest(unittest.TestCase):
    def test_tray_menu_and_balloons_under_sway_and_waybar(self):
        with desktop.SwayDesktop() as desk:
            dunst = desk.start_dunst()
            # Under another file name the windows still carry the launcher's
            # name as their app id (desk.windows() looks for "velmora").
            desk.start_velmora(TASK, faketime=FAKETIME, program="velmora-copy")
            items = desktop.wait_for(desk.registered_items, 10)
            self.assertTrue(items, "the icon did not reach waybar; log: %s"
                            % desk.velmora_output())
            service, path = items[0].split("/", 1)
            path = "/" + path

            # The exported menu, read as a host reads it.
            menu_path = re.search(r'object path "([^"]+)"', desk.bus_property(
                service, path, "org.kde.StatusNotifierItem", "Menu"))
            self.assertIsNotNone(menu_path)
            self.assertNotEqual(menu_path[1], "/NO_DBUSMENU")
            layout = desk.bus_call(service, menu_path[1], "com.canonical.dbusmenu.GetLayout",
                                   "int32:0", "int32:-1", "array:string:")
            items = menu_items(layout)
            self.assertEqual([label for _, label in items],
                             ["Открыть", "-", "Информация", "-", "Выход"], layout)

            # A host that asks the item for a menu of its own gets none.
            desk.bus_call(service, path, "org.kde.StatusNotifierItem.ContextMenu",
                          "int32:1200", "int32:15")
            time.sleep(1)
            self.assertEqual(desk.windows(), [], "a ContextMenu request made a window")

            # The balloon goes to the notification service on the bus.
            self.assertTrue(desktop.wait_for(lambda: desk.notifications_shown() == 1, 10),
                            "no notification; log: %s" % desk.velmora_output())
            self.assertEqual(desk.windows(), [])

            # «Открыть» chosen in the exported menu: the task list.
            desk.bus_call(service, menu_path[1], "com.canonical.dbusmenu.Event",
                          "int32:%d" % items[0][0], "string:clicked", "variant:int32:0",
                          "uint32:0")
            self.assertTrue(desktop.wait_for(
                lambda: [w for w in desk.windows() if w["name"] == "Задачи"], 10),
                "«Открыть» showed no task list: %s" % desk.windows())

            # The service goes: its balloon is not lost, our window shows it.
            desktop.stop_process(dunst)
            balloon = desktop.wait_for(
                lambda: [w for w in desk.windows() if w["floating"] and w["visible"]], 10)
            self.assertTrue(balloon, "no balloon window after the service went: %s; log: %s"
                            % (desk.windows(), desk.velmora_output()))
            time.sleep(0.5)
            shot = desk.screenshot("wayland.png")

            # With no service at all, a new balloon still reaches the screen.
            desk.start_velmora(TASK, faketime=FAKETIME)
            balloon = desktop.wait_for(
                lambda: [w for w in desk.windows() if w["floating"] and w["visible"]], 10)
            self.assertTrue(balloon, "no balloon without a notification service: %s; log: %s"
                            % (desk.windows(), desk.velmora_output()))
            if os.environ.get("VELMORA_SAVE_SCREENSHOTS"):
                shutil.copy(shot, os.path.join(SCREENSHOTS, "wayland.png"))


if __name__ == "__main__":
    for tool in ("sway", "waybar", "grim", "swaymsg", "dunst", "setpriv"):
        if not shutil.which(tool):
            print("skipping: %s is not installed" % tool)
            sys.exit(0)
    unittest.main()
