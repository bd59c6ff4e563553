"""End-to-end tests of the character on the desktop: character-app.exe under
Wine with the local content service serving a character, the pointer driven
by xdotool, pictures read from screenshots.

Run one case:  python3 test_desktop.py Character.test_appears_and_moves
Besides the paths of test_app.py the build passes TORVA_E2E_CONTENT_SERVICE
(the service script) and TORVA_E2E_CHARACTER_FOLDER_FILE (a file naming
the character folder of Nork, made by the Nork.Generate test).
"""

import json
import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import desktop  # noqa: E402
import wine  # noqa: E402

SIDE = 200  # the character's size at 100 %


class Character(unittest.TestCase):
    def setUp(self):
        self.s = wine.Session(os.environ["TORVA_E2E_TEMPLATE"], os.environ["TORVA_E2E_EXE"],
                              os.environ["TORVA_E2E_PROBE"])
        self.addCleanup(self.s.close)
        desktop.serve_nork(self, self.s)

    # Helpers.

    def log(self):
        return self.s.read_data("debug.log") or ""

    def start(self):
        runs = self.log().count("[app] running")
        p = self.s.start(env=self.env)
        self.s.wait_for_log("[app] running", count=runs + 1, timeout=60)
        return p

    def wait_for_clip(self, count=1, timeout=60):
        self.s.wait_for(lambda: len(desktop.clips(self.log())) >= count, timeout, "a clip on screen")

    def quit(self, p):
        self.s.probe("post", "Torva.ai.torva.nork", "0x8005", "2")
        p.wait(timeout=60)

    def default_place(self):
        left, top, right, bottom = self.d.work_area()
        x, y = right - SIDE - 40, bottom - SIDE - 20
        return (x, y, x + SIDE, y + SIDE)

    def centre(self, rect):
        return ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)

    def write_settings(self, settings):
        os.makedirs(self.s.data_folder(), exist_ok=True)
        with open(self.s.data_file("settings.json"), "w", encoding="utf-8") as f:
            json.dump(settings, f)

    def keep_shot(self, path, name):
        shots = os.environ.get("TORVA_E2E_SHOTS")
        if shots:
            shutil.copy(path, os.path.join(shots, name))

    # Cases.

    def test_appears_and_moves(self):
        self.d.patterned_background()
        empty = self.d.shot("empty")
        self.assertGreater(len(set(self.d.pixels(empty, (0, 100, 64, 101)))), 2, "the checkerboard is up")
        p = self.start()
        self.wait_for_clip()
        rect = self.d.rect()
        self.assertEqual(rect, self.default_place())
        corners = [(rect[0], rect[1]), (rect[2] - 8, rect[1]), (rect[0], rect[3] - 8), (rect[2] - 8, rect[3] - 8)]
        boxes = [(x, y, x + 8, y + 8) for x, y in corners]

        # The X server shows a layered window's shape a little after it is
        # drawn: wait for the corners to show the desktop again.
        def transparent_corners():
            shot = self.d.shot("idle-1")
            return shot if all(self.d.pixels(shot, b) == self.d.pixels(empty, b) for b in boxes) else None
        first = self.s.wait_for(transparent_corners, 40, "the desktop to show through the window's corners")
        time.sleep(0.5)
        second = self.d.shot("idle-2")
        self.keep_shot(first, "nork-idle.png")

        inside = self.d.pixels(first, rect)
        behind = self.d.pixels(empty, rect)
        # Drawn over the desktop: the centre is the character, the corners
        # are the desktop behind it, untouched.
        self.assertGreater(desktop.differing(inside, behind), SIDE * SIDE // 20, "the character is drawn")
        self.assertGreater(desktop.differing(inside, self.d.pixels(second, rect)), 0, "the character moves")
        self.quit(p)

    def test_hover_reacts_and_leaving_clears_it(self):
        p = self.start()
        self.wait_for_clip()
        rect = self.d.rect()
        time.sleep(1.5)
        hover_edges = desktop.edges_on(os.path.join(self.folder, "delivery.json"), "behavior::pointerHover")
        self.assertTrue(hover_edges, "the character reacts to hovering")
        before = len(desktop.clips(self.log()))
        self.d.move(*self.centre(rect))
        self.s.wait_for(lambda: any(c in hover_edges for c in desktop.clips(self.log())[before:]), 20,
                        "the hover reaction")
        poses_while_hovering = len(desktop.notices(self.log(), "Pose"))
        self.d.move(5, 5)
        self.s.wait_for(lambda: len(desktop.notices(self.log(), "Pose")) > poses_while_hovering, 20,
                        "a new pose after leaving")
        self.quit(p)

    def test_carry_saves_the_place_and_a_restart_keeps_it(self):
        self.d.patterned_background()
        p = self.start()
        self.wait_for_clip()
        rect = self.d.rect()
        time.sleep(1.0)
        start = self.centre(rect)
        end = (start[0] - 300, start[1] - 200)
        self.d.move(*start)
        time.sleep(0.3)
        self.d.press()
        time.sleep(0.3)
        for i in range(1, 9):
            self.d.move(start[0] + (end[0] - start[0]) * i / 8, start[1] + (end[1] - start[1]) * i / 8)
            time.sleep(0.08)
        time.sleep(0.8)
        carried = self.d.shot("carried")
        self.keep_shot(carried, "nork-carried.png")
        moved = self.d.rect()
        self.assertEqual((moved[0] - rect[0], moved[1] - rect[1]), (-300, -200), "the window follows the pointer")
        self.d.release()
        self.s.wait_for(lambda: "position" in json.loads(self.s.read_data("settings.json") or "{}"), 10,
                        "the saved position")
        saved = json.loads(self.s.read_data("settings.json"))["position"]
        self.assertEqual((saved["x"], saved["y"]), (moved[0], moved[1]))
        self.assertTrue(saved["monitor"])
        # The first carry's reward, once per installation.
        self.s.wait_for(lambda: any("flower" in c for c in desktop.clips(self.log())), 20, "the first-carry reward")
        self.s.wait_for(lambda: json.loads(self.s.read_data("settings.json")).get("firstCarryPlayed") is True, 10,
                        "firstCarryPlayed")
        self.quit(p)

        p = self.start()
        self.wait_for_clip(count=len(desktop.clips(self.log())) + 1)
        self.assertEqual(self.d.rect(), moved, "the restart places the window where it was dropped")
        second_run = len(self.log())
        self.d.drag(self.centre(moved), (self.centre(moved)[0] + 100, self.centre(moved)[1]))
        time.sleep(4.0)
        self.assertFalse(any("flower" in c for c in desktop.clips(self.log()[second_run:])), "no second reward")
        self.quit(p)

    def test_a_small_move_is_a_click(self):
        p = self.start()
        self.wait_for_clip()
        rect = self.d.rect()
        time.sleep(1.0)
        start = self.centre(rect)
        self.d.move(*start)
        time.sleep(0.3)
        self.d.press()
        time.sleep(0.2)
        self.d.move(start[0] + 2, start[1])
        time.sleep(0.2)
        self.d.release()
        time.sleep(1.0)
        self.assertEqual(self.d.rect(), rect)
        self.assertNotIn("position", json.loads(self.s.read_data("settings.json")))
        self.quit(p)

    def test_a_saved_place_that_cannot_show_gives_the_default(self):
        for saved in ({"monitor": "\\\\.\\DISPLAY9", "x": 100.0, "y": 100.0},
                      {"monitor": self.monitor_name(), "x": 1280.0 - 40.0, "y": 300.0}):
            self.write_settings({"sound": True, "position": saved})
            p = self.start()
            self.wait_for_clip()
            self.assertEqual(self.d.rect(), self.default_place(), "saved at %r" % (saved,))
            self.quit(p)

    def test_idle_costs_little_and_paused_draws_nothing(self):
        p = self.start()
        self.wait_for_clip()
        # The idle loops' first passes are decoded; later ones are replayed.
        time.sleep(8.0)
        pid = self.s.program_pids()[0]
        before, started = self.s.cpu_seconds(pid), time.monotonic()
        time.sleep(20.0)
        share = (self.s.cpu_seconds(pid) - before) / (time.monotonic() - started)
        print("idle: %.1f %% of one core" % (share * 100), file=sys.stderr)
        # A loaded shared machine slows everything down: only a gross fault
        # (decoding every pass with every thread, or a busy loop) fails here.
        self.assertLess(share, 0.5, "idling at %.1f %% of a core" % (share * 100))

        self.s.probe("post", "Torva.ai.torva.nork", "0x02B1", "7")  # WTS_SESSION_LOCK
        self.s.wait_for_log("[app] paused (locked true", timeout=20)
        time.sleep(3.0)
        self.s.probe("post", "Torva.ai.torva.nork", "0x02B1", "8")  # WTS_SESSION_UNLOCK
        self.s.wait_for_log("[app] playing again", timeout=20)
        counts = [int(line.rsplit(" ", 1)[1]) for line in self.log().splitlines() if "[app] frames presented: " in line]
        self.assertEqual(len(counts), 2, counts)
        self.assertGreater(counts[0], 10, "frames were presented while playing")
        self.assertEqual(counts[1], counts[0], "nothing is presented while paused")
        self.quit(p)

    def monitor_name(self):
        if not hasattr(self, "_monitor"):
            p = self.start()
            self.wait_for_clip()
            rect = self.d.rect()
            self.d.drag(self.centre(rect), (self.centre(rect)[0] - 50, self.centre(rect)[1]))
            self.s.wait_for(lambda: "position" in json.loads(self.s.read_data("settings.json") or "{}"), 10,
                            "the saved position")
            self._monitor = json.loads(self.s.read_data("settings.json"))["position"]["monitor"]
            self.quit(p)
        return self._monitor


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[1:]], verbosity=2)
