"""End-to-end tests of the tray icon, the menu and the system state watch:
character-app.exe under Wine with Nork served by the local content service.

Wine without a desktop shell shows tray icons in its own small window
("__winex11_standalone_tray", one "__winex11_tray_icon" child per icon),
whose tooltips tell the tip. The menu's items are read inside the program by
winmenuhook.dll (see winprobe). System notices are posted to the message
window as Windows sends them.

Run one case:  python3 test_tray.py Tray.test_lock_pauses_and_unlock_plays_again
The environment is the one of test_desktop.py.
"""

import json
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import desktop  # noqa: E402
import wine  # noqa: E402

MESSAGE_WINDOW = "Torva.ai.torva.nork"
TRAY = "__winex11_standalone_tray"
TRAY_ICON = "__winex11_tray_icon"

WM_MOUSEMOVE, WM_LBUTTONUP, WM_RBUTTONUP = 0x200, 0x202, 0x205
WM_APP_TRAY = "0x8002"
WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, WTS_SESSION_UNLOCK = "0x2B1", "7", "8"
WM_POWERBROADCAST, PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC = "0x218", "4", "0x12"

MENU = ["checked Sound", "unchecked Open at login", "separator", "unchecked Quit Nork"]


class Tray(unittest.TestCase):
    def setUp(self):
        self.s = wine.Session(os.environ["TORVA_E2E_TEMPLATE"], os.environ["TORVA_E2E_EXE"],
                              os.environ["TORVA_E2E_PROBE"])
        self.addCleanup(self.s.close)
        shutil.copy2(os.path.join(os.path.dirname(os.environ["TORVA_E2E_PROBE"]), "winmenuhook.dll"), self.s.app_dir)
        desktop.serve_nork(self, self.s)

    # Helpers.

    def log(self):
        return self.s.read_data("debug.log") or ""

    def start(self):
        p = self.s.start(env=self.env)
        self.s.wait_for_log("[app] running", timeout=60)
        self.s.wait_for(lambda: desktop.clips(self.log()), 60, "a clip on screen")
        return p

    def end(self, p):
        self.s.probe("post", MESSAGE_WINDOW, "0x8005", "2")
        p.wait(timeout=60)

    def post(self, message, wparam, lparam=None):
        args = ("post", MESSAGE_WINDOW, message, wparam) if lparam is None else (
            "post-lparam", MESSAGE_WINDOW, message, wparam, str(lparam))
        code, out = self.s.probe(*args)
        self.assertEqual(code, 0, "the message window takes %s" % message)

    def menu(self, seconds=10):
        """The open menu: its item lines, its rectangle and each item's rectangle."""
        code, out = self.s.probe("menu", str(seconds))
        if code != 0:
            return None
        lines = out.splitlines()
        items = [l for l in lines if not l.startswith(("at ", "item "))]
        at = [tuple(int(v) for v in l.split()[1:]) for l in lines if l.startswith("at ")][0]
        places = [tuple(int(v) for v in l.split()[3:]) for l in lines if l.startswith("item ")]
        return items, at, places

    def choose(self, place):
        self.d.move((place[0] + place[2]) // 2, (place[1] + place[3]) // 2)
        time.sleep(0.3)
        self.d.xdotool("click", 1)

    def close_menu(self):
        self.d.move(300, 650)
        time.sleep(0.2)
        self.d.xdotool("click", 1)
        self.s.wait_for(lambda: self.menu(0) is None, 10, "the menu to close")

    def tray_icons(self):
        code, out = self.s.probe("children", TRAY)
        return [tuple(int(v) for v in l.split()[1:5]) for l in out.splitlines() if l.startswith(TRAY_ICON + " ")]

    def tip(self, icon):
        self.d.move((icon[0] + icon[2]) // 2, (icon[1] + icon[3]) // 2)
        code, out = self.s.probe("tips", "10")
        self.d.move(300, 300)
        self.assertEqual(code, 0, "a tooltip over the tray icon")
        return out.rstrip("\n")

    def keep_shot(self, path, name):
        shots = os.environ.get("TORVA_E2E_SHOTS")
        if shots:
            shutil.copy(path, os.path.join(shots, "tray-" + name))

    def centre(self, rect):
        return ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)

    def on_screen(self, rect):
        work = self.d.work_area()
        return work[0] <= rect[0] and work[1] <= rect[1] and rect[2] <= work[2] and rect[3] <= work[3]

    def log_lines(self, *texts):
        return [l.split(None, 1)[1] for l in self.log().splitlines() if any(t in l for t in texts)]

    # Cases.

    def test_tray_icon_and_menu_at_the_cursor(self):
        p = self.start()
        self.assertIn("[app] tray icon added", self.log())
        icons = self.s.wait_for(self.tray_icons, 10, "the icon in Wine's tray")
        self.assertEqual(len(icons), 1)
        self.assertEqual(self.tip(icons[0]), "Nork")

        self.d.move(600, 400)
        time.sleep(0.3)
        self.post(WM_APP_TRAY, "0", WM_MOUSEMOVE)
        self.assertIsNone(self.menu(1.5), "a mouse move over the icon opens nothing")
        self.post(WM_APP_TRAY, "0", WM_RBUTTONUP)
        items, at, _ = self.menu()
        self.assertEqual(items, MENU)
        self.assertEqual((at[2], at[3]), (600, 400), "above and to the left of the cursor")

        # Nork goes on moving while the menu's own loop runs.
        rect = self.d.rect()
        first = self.d.shot("menu-1")
        time.sleep(0.5)
        second = self.d.shot("menu-2")
        self.keep_shot(first, "menu-at-cursor.png")
        self.assertGreater(desktop.differing(self.d.pixels(first, rect), self.d.pixels(second, rect)), 0,
                           "the character moves while the menu is open")
        self.assertIsNotNone(self.menu(0), "still open")
        self.close_menu()

        # A real right-click on the icon where Wine's tray shows it.
        icon = self.tray_icons()[0]
        self.d.move(*self.centre(icon))
        time.sleep(0.3)
        self.d.right_click()
        items, at, _ = self.menu()
        self.assertEqual(items, MENU)
        # Above and to the left of the cursor there is no room: the menu is kept on the screen, by the cursor.
        cursor = self.centre(icon)
        self.assertTrue(0 <= at[0] <= cursor[0] <= at[2] and 0 <= at[1] <= cursor[1] <= at[3], at)
        self.keep_shot(self.d.shot("from-icon"), "menu-from-icon.png")
        self.close_menu()
        self.end(p)

    def test_menu_beside_the_character_on_the_side_with_room(self):
        p = self.start()
        rect = self.d.rect()
        work = self.d.work_area()
        self.assertLess(work[2] - rect[2], 168, "placed near the right edge")
        self.d.move(*self.centre(rect))
        time.sleep(0.5)
        self.d.right_click()
        items, at, _ = self.menu()
        self.assertEqual(items, MENU)
        self.assertEqual((at[2], at[1]), (rect[0] - 4, rect[1] + 12), "to the left: no room on the right")
        self.keep_shot(self.d.shot("beside-left"), "menu-beside-left.png")
        self.close_menu()

        start = self.centre(rect)
        self.d.drag(start, (start[0] - 600, start[1] - 300))
        self.s.wait_for(lambda: self.d.rect()[0] == rect[0] - 600, 10, "the carried window")
        moved = self.d.rect()
        time.sleep(2.0)  # the drop lands
        self.d.move(*self.centre(moved))
        time.sleep(0.5)
        self.d.right_click()
        items, at, _ = self.menu()
        self.assertEqual(items, MENU)
        self.assertEqual((at[0], at[1]), (moved[2] + 4, moved[1] + 12), "to the right, where there is room")
        self.keep_shot(self.d.shot("beside-right"), "menu-beside-right.png")
        self.close_menu()

        # Partly above the top of the work area: the menu stays below that top.
        self.assertEqual(self.s.probe("move", desktop.CHARACTER_CLASS, "400", str(work[1] - 60))[0], 0)
        high = self.d.rect()
        self.d.move(500, work[1] + 60)
        time.sleep(0.5)
        self.d.right_click()
        items, at, _ = self.menu()
        self.assertEqual((at[0], at[1]), (high[2] + 4, work[1]), "not above the work area")
        self.close_menu()
        self.end(p)

    def test_sound_and_quit_from_the_menu(self):
        capture = os.path.join(self.s.root, "capture.raw")
        config = os.path.join(self.s.root, "asound.conf")
        with open(config, "w") as f:
            f.write('pcm.!default { type file slave.pcm "nullsink" file "%s" format "raw" }\n'
                    "pcm.nullsink { type null }\n" % capture)
        subprocess.run([wine.WINE, "reg", "add", "HKCU\\Software\\Wine\\Drivers", "/v", "Audio", "/d", "alsa", "/f"],
                       env=self.s.env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60, check=True)
        self.env["ALSA_CONFIG_PATH"] = config
        p = self.start()
        self.assertNotIn("[app] no sound output", self.log())

        def captured(start=0):
            with open(capture, "rb") as f:
                f.seek(start)
                return f.read()

        def carry(clips_before):
            rect = self.d.rect()
            self.d.drag(self.centre(rect), (self.centre(rect)[0] - 100, self.centre(rect)[1]))
            self.s.wait_for(lambda: any(c.startswith("pick_up") for c in desktop.clips(self.log())[clips_before:]), 20,
                            "a pick-up clip")
            time.sleep(4.0)  # its sound, the landing's and the first carry's chime play out

        carry(len(desktop.clips(self.log())))
        self.assertTrue(any(captured()), "the carry's sounds reach the device")

        icon = self.tray_icons()[0]
        self.d.move(*self.centre(icon))
        self.post(WM_APP_TRAY, "0", WM_RBUTTONUP)
        items, _, places = self.menu()
        self.assertEqual(items[0], "checked Sound")
        self.choose(places[0])
        self.s.wait_for_log("[app] sound off")
        settings = self.s.read_data("settings.json")
        self.assertIn('"sound": false', settings)
        self.assertIs(json.loads(settings)["sound"], False)

        mark = os.path.getsize(capture)
        carry(len(desktop.clips(self.log())))
        sys.stderr.write("captured %d bytes before Sound off, %d after\n" % (mark, len(captured(mark))))
        self.assertFalse(any(captured(mark)), "silent after Sound is switched off")

        self.post(WM_APP_TRAY, "0", WM_RBUTTONUP)
        items, _, places = self.menu()
        self.assertEqual(items, ["unchecked Sound"] + MENU[1:])
        self.choose(places[0])
        self.s.wait_for_log("[app] sound on")
        self.assertIs(json.loads(self.s.read_data("settings.json"))["sound"], True)
        mark = os.path.getsize(capture)
        carry(len(desktop.clips(self.log())))
        self.assertTrue(any(captured(mark)), "heard again after Sound is switched back on")

        self.post(WM_APP_TRAY, "0", WM_RBUTTONUP)
        items, _, places = self.menu()
        self.assertEqual(items, MENU)
        self.choose(places[3])
        p.wait(timeout=60)
        log = self.log()
        self.assertIn("[app] the main loop ended (quit)", log)
        after = log[log.index("[app] shutting down (quit)"):]
        self.assertIn("[app] settings saved", after)
        self.assertTrue(log.rstrip().endswith("[app] stopped"))
        self.assertIs(json.loads(self.s.read_data("settings.json"))["sound"], True)
        self.s.wait_for(lambda: not self.tray_icons(), 10, "the icon gone from the tray")

    def test_lock_pauses_and_unlock_plays_again(self):
        p = self.start()
        rect = self.d.rect()
        pids = self.s.program_pids()
        self.assertEqual(len(pids), 1)
        self.post(WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK)
        self.s.wait_for_log("[app] paused")
        time.sleep(1.0)  # the frame in flight settles
        first = self.d.shot("locked-1")
        before = sum(self.s.cpu_seconds(pid) for pid in pids)
        time.sleep(5.0)
        used = sum(self.s.cpu_seconds(pid) for pid in pids) - before
        second = self.d.shot("locked-2")
        sys.stderr.write("CPU while locked: %.3f s in 5 s (pid %d, %.2f s in all)\n" % (used, pids[0], before))
        self.assertLess(used, 0.25, "%.2f s of CPU in 5 s while paused" % used)
        self.assertEqual(desktop.differing(self.d.pixels(first, rect), self.d.pixels(second, rect)), 0,
                         "the picture stands still while paused")

        self.post(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK)
        self.s.wait_for_log("[app] playing again")
        self.assertEqual(self.log_lines("[app] paused", "[app] playing again"),
                         ["[app] paused (locked true, screen off false, full-screen game false, asleep false)",
                          "[app] playing again"])
        time.sleep(1.0)
        first = self.d.shot("unlocked-1")
        time.sleep(0.5)
        second = self.d.shot("unlocked-2")
        self.assertGreater(desktop.differing(self.d.pixels(first, rect), self.d.pixels(second, rect)), 0,
                           "moving again")
        self.end(p)

    def test_sleep_and_wake_bring_nork_back_on_screen(self):
        p = self.start()
        home = self.d.rect()
        self.assertEqual(self.s.probe("move", desktop.CHARACTER_CLASS, "2000", "1500")[0], 0)
        self.assertEqual(self.d.rect()[:2], (2000, 1500))
        for event in (PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC):
            code, out = self.s.probe("send", MESSAGE_WINDOW, WM_POWERBROADCAST, event)
            self.assertEqual((code, out.strip()), (0, "1"), "the power broadcast is answered TRUE")
        self.s.wait_for_log("[app] playing again")
        self.assertEqual(self.log_lines("[app] paused", "[app] playing again", "[app] the computer"),
                         ["[app] the computer goes to sleep",
                          "[app] paused (locked false, screen off false, full-screen game false, asleep true)",
                          "[app] the computer woke up",
                          "[app] playing again"])
        back = self.d.rect()
        self.assertTrue(self.on_screen(back), "back on screen: %r" % (back,))
        self.assertEqual((back[2] - back[0], back[3] - back[1]), (home[2] - home[0], home[3] - home[1]))
        saved = json.loads(self.s.read_data("settings.json"))["position"]
        self.assertEqual((saved["x"], saved["y"]), back[:2], "the place it was brought back to is kept")
        self.end(p)

    def test_second_start_brings_nork_to_the_front_on_screen(self):
        p = self.start()
        # Locked, as when the user comes back and starts Nork before Windows tells of the unlock.
        self.post(WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK)
        self.s.wait_for_log("[app] paused")
        self.assertEqual(self.s.probe("hide", desktop.CHARACTER_CLASS)[0], 0)
        self.assertEqual(self.s.probe("move", desktop.CHARACTER_CLASS, "-900", "300")[0], 0)
        code, out = self.s.probe("windows")
        self.assertNotIn(desktop.CHARACTER_CLASS + " ", out, "hidden")
        time.sleep(0.5)
        empty = self.d.shot("empty")  # the desktop without the character

        second = self.s.start(env=self.env)
        second.wait(timeout=60)
        self.assertEqual(second.returncode, 0)
        self.s.wait_for_log("[app] another start of the program was refused")
        self.s.wait_for(lambda: desktop.CHARACTER_CLASS + " " in self.s.probe("windows")[1], 10, "Nork shown again")
        rect = self.s.wait_for(lambda: self.on_screen(self.d.rect()) and self.d.rect(), 10, "Nork on screen")
        self.s.wait_for_log("[app] playing again")
        self.assertEqual(self.log_lines("[app] paused", "[app] playing again", "[app] the desktop is in use"),
                         ["[app] paused (locked true, screen off false, full-screen game false, asleep false)",
                          "[app] the desktop is in use: not locked, screen on, awake",
                          "[app] playing again"])
        time.sleep(1.0)
        shown = self.d.shot("shown")
        self.keep_shot(shown, "second-start.png")
        self.assertGreater(desktop.differing(self.d.pixels(shown, rect), self.d.pixels(empty, rect)),
                           (rect[2] - rect[0]) * (rect[3] - rect[1]) // 20, "Nork is drawn in front")
        self.assertIsNone(p.poll(), "the first instance goes on")
        self.end(p)

    def test_taskbar_created_adds_the_icon_again(self):
        p = self.start()
        self.s.wait_for(self.tray_icons, 10, "the icon in Wine's tray")
        # The notice while the icon is there leaves one icon.
        self.assertEqual(self.s.probe("post-registered", MESSAGE_WINDOW, "TaskbarCreated")[0], 0)
        time.sleep(1.0)  # the next tick handles it
        self.assertEqual(len(self.tray_icons()), 1)
        # A restarting shell forgets every icon, then broadcasts "TaskbarCreated".
        self.assertEqual(self.s.probe("tray-forget", MESSAGE_WINDOW, "1")[0], 0)
        self.s.wait_for(lambda: not self.tray_icons(), 10, "the icon forgotten")
        self.assertEqual(self.s.probe("post-registered", MESSAGE_WINDOW, "TaskbarCreated")[0], 0)
        icons = self.s.wait_for(self.tray_icons, 10, "the icon added again")
        self.assertEqual(len(icons), 1)
        self.assertEqual(self.tip(icons[0]), "Nork")
        # The icon added again still calls the program back; a left click opens the menu too.
        self.post(WM_APP_TRAY, "0", WM_LBUTTONUP)
        self.assertEqual(self.menu()[0], MENU)
        self.close_menu()
        self.end(p)

    def test_a_long_name_cuts_the_tip_but_not_the_quit_item(self):
        with open(os.environ["TORVA_E2E_CHARACTER"], encoding="utf-8") as f:
            character = json.load(f)
        name = ("Nork the Long " * 10)[:139] + "!"
        self.assertEqual(len(name), 140)
        character["name"] = name
        with open(os.path.join(self.s.app_dir, "character.json"), "w", encoding="utf-8") as f:
            json.dump(character, f)
        p = self.start()
        self.assertIn("[app] character " + name, self.log())
        icons = self.s.wait_for(self.tray_icons, 10, "the icon in Wine's tray")
        self.assertEqual(self.tip(icons[0]), name[:127])
        self.post(WM_APP_TRAY, "0", WM_RBUTTONUP)
        items, _, _ = self.menu()
        self.assertEqual(items[3], "unchecked Quit " + name)
        self.keep_shot(self.d.shot("long-name"), "menu-long-name.png")
        self.close_menu()
        self.end(p)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[1:]], verbosity=2)
