# SPDX-License-Identifier: GPL-3.0-or-later
"""The reminder's sound on a real sound server (PulseAudio with a null sink,
run as the test user): beside the XEmbed icon, where the balloon is the
program's own window, a balloon plays one stream when a task of it asks for
the sound, and a balloon whose tasks are all silent plays none."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

# The start-up check fires the passed 09:00 task at once (silent: no row of
# options); the 10:30 one, three seconds later, asks for the sound.
TASKS = """
INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (1, 2, '', '09:00', 1, 0, 0, 'Тихая', ''),
  (2, 2, '', '10:30', 1, 0, 0, 'Со звуком', '');
CREATE TABLE TBL_OPTIONS (ID INTEGER PRIMARY KEY, PAUS_ INTEGER NOT NULL DEFAULT 0,
  SKIP_ INTEGER, RESU_ INTEGER, AHEA_ INTEGER NOT NULL DEFAULT 0,
  SOUN_ INTEGER NOT NULL DEFAULT 0);
INSERT INTO TBL_OPTIONS (ID, SOUN_) VALUES (2, 1);
"""
BEFORE_MINUTE = "@2024-03-14 10:29:57"
# All ask for the sound; the second is important; the third, passed before
# the start, is caught up by the start-up check while already quiet.
QUIET_TASKS = """
INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) VALUES
  (1, 2, '', '10:30', 1, 0, 0, 'Обычное', ''),
  (2, 2, '', '10:31', 1, 0, 0, 'Важное', ''),
  (3, 2, '', '09:00', 1, 0, 0, 'Утреннее', '');
CREATE TABLE TBL_OPTIONS (ID INTEGER PRIMARY KEY, PAUS_ INTEGER NOT NULL DEFAULT 0,
  SKIP_ INTEGER, RESU_ INTEGER, AHEA_ INTEGER NOT NULL DEFAULT 0,
  SOUN_ INTEGER NOT NULL DEFAULT 0, IMPO_ INTEGER NOT NULL DEFAULT 0,
  UNTI_ INTEGER NOT NULL DEFAULT 0, WAKE_ INTEGER NOT NULL DEFAULT 0);
INSERT INTO TBL_OPTIONS (ID, SOUN_, IMPO_) VALUES (1, 1, 0), (2, 1, 1), (3, 1, 0);
"""


class SoundTest(unittest.TestCase):
    def test_a_balloon_in_our_own_window_plays_the_sound_its_task_asks_for(self):
        with desktop.SoundServer() as sound, desktop.Desktop() as desk, \
                desk.velmora(sql=TASKS, faketime=BEFORE_MINUTE,
                             env={"PULSE_SERVER": sound.address}) as app:
            icon = app.tray_icon()
            self.assertIsNotNone(icon, "no icon; log: %s" % app.output_so_far())
            balloon = app.new_visible_window([icon], timeout=5)
            self.assertIsNotNone(balloon, "no balloon from the start-up check")
            time.sleep(1)
            self.assertEqual(sound.streams_played(), 0,
                             "the silent balloon played: %s" % sound.stream_sources())

            self.assertTrue(desktop.wait_for(lambda: sound.streams_played() > 0, 8),
                            "no stream at 10:30; log: %s\n%s" % (app.output_so_far(),
                                                                  sound.log()))
            self.assertIsNotNone(app.new_visible_window([icon], timeout=2))
            time.sleep(1)
            self.assertEqual(sound.streams_played(), 1,
                             "streams, each with the backend that played it: %s\n%s" % (
                                 sound.stream_sources(), sound.events()))
            self.assertIn("libcanberra's PulseAudio backend", sound.stream_sources()[0])

    def test_while_quiet_only_the_important_reminder_sounds(self):
        """XFCE's «Не беспокоить» (xfconfd on the desktop's bus, no notification
        service: our own window shows the balloons): the plain reminders with a
        sound play none (also the one the start-up check catches up, quiet
        before the program started), the important one a minute later plays
        its stream."""
        with desktop.SoundServer() as sound, desktop.Desktop() as desk:
            desk._start_bus()
            xfconfd = subprocess.Popen([desktop.XFCONFD], env=desk.env(),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                self.assertTrue(desktop.wait_for(lambda: subprocess.run(
                    ["xfconf-query", "-c", "xfce4-notifyd", "-p", "/do-not-disturb", "-n", "-t",
                     "bool", "-s", "true"], env=desk.env()).returncode == 0, 10))
                # Ten times as fast: the important one comes six seconds later.
                with desk.velmora(sql=QUIET_TASKS, faketime=BEFORE_MINUTE + " x10",
                                  env={"PULSE_SERVER": sound.address}) as app:
                    icon = app.tray_icon()
                    self.assertIsNotNone(icon, "no icon; log: %s" % app.output_so_far())
                    plain = app.new_visible_window([icon], timeout=8)
                    self.assertIsNotNone(plain, "no balloon from the start-up check")
                    time.sleep(1.5)
                    self.assertEqual(sound.streams_played(), 0,
                                     "the held-back reminder played: %s" % sound.stream_sources())
                    self.assertTrue(desktop.wait_for(lambda: sound.streams_played() > 0, 15),
                                    "no stream for the important one; log: %s\n%s"
                                    % (app.output_so_far(), sound.log()))
                    time.sleep(1)
                    self.assertEqual(sound.streams_played(), 1, sound.stream_sources())
            finally:
                desktop.stop_process(xfconfd)


if __name__ == "__main__":
    unittest.main()
