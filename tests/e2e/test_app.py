"""End-to-end tests of character-app.exe under Wine.

Run one case:  python3 test_app.py App.test_second_start
The build passes the paths in TORVA_E2E_EXE, TORVA_E2E_PROBE and
TORVA_E2E_TEMPLATE (a Wine prefix made by `wine.py`).
"""

import json
import os
import re
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import wine  # noqa: E402

DEBUG = {"APP_DEBUG": "1"}
RUNNING = "[app] running"


class App(unittest.TestCase):
    def setUp(self):
        self.s = wine.Session(os.environ["TORVA_E2E_TEMPLATE"], os.environ["TORVA_E2E_EXE"],
                              os.environ["TORVA_E2E_PROBE"])
        self.addCleanup(self.s.close)

    def start_running(self, env=DEBUG, args=()):
        runs = (self.s.read_data("debug.log") or "").count(RUNNING)
        p = self.s.start(args, env=env)
        if env.get("APP_DEBUG") == "1":
            self.s.wait_for_log(RUNNING, count=runs + 1)
        else:
            self.s.wait_for(lambda: self.s.probe("has-class", "Torva.ai.torva.nork")[0] == 0,
                            what="the message window")
        return p

    def plant_marker(self):
        """Adds a key the program does not know to settings.json: any save drops it."""
        settings = json.loads(self.s.read_data("settings.json"))
        settings["marker"] = True
        with open(self.s.data_file("settings.json"), "w", encoding="utf-8") as f:
            json.dump(settings, f)
        return self.s.read_data("settings.json")

    def test_second_start(self):
        first = self.start_running()
        before = self.plant_marker()
        mtime = os.stat(self.s.data_file("settings.json")).st_mtime_ns

        second = self.s.start(env=DEBUG)
        second.wait(timeout=60)
        self.assertEqual(second.returncode, 0)
        self.s.wait_for_log("[app] another start of the program was refused")
        self.assertIn("[app] already running: this start ends", self.s.read_data("debug.log"))
        self.assertEqual(self.s.read_data("settings.json"), before)
        self.assertEqual(os.stat(self.s.data_file("settings.json")).st_mtime_ns, mtime)
        self.assertIsNone(first.poll(), "the running instance must go on")

    def test_second_start_while_the_mutex_cannot_be_opened(self):
        # An instance started elevated holds the mutex where this user may not
        # open it: the start must still end as a second one.
        shutil.copy2(os.path.join(os.path.dirname(os.environ["TORVA_E2E_EXE"]), "winmutex.exe"), self.s.app_dir)
        holder = self.s.start(["Local\\ai.torva.nork", "120"], program="winmutex.exe")
        said = self.s.wait_for(lambda: self.s.output_of(holder).strip(), what="the mutex to be held")
        self.assertEqual(said, "held, open refused 5")  # ERROR_ACCESS_DENIED

        second = self.s.start(env=DEBUG)
        second.wait(timeout=60)
        self.assertEqual(second.returncode, 0)
        log = self.s.read_data("debug.log")
        self.assertIn("[app] already running: this start ends", log)
        self.assertNotIn("[app] single-instance mutex held", log)
        self.assertIsNone(self.s.read_data("settings.json"), "a second start must not touch the settings")
        self.assertIsNone(holder.poll())

    def test_unreadable_settings_are_kept_beside(self):
        os.makedirs(self.s.data_folder(), exist_ok=True)
        for text in ('{"sound": false, "position": {"monitor": "m", "x": 1}}', '{"sound": tru'):
            with self.subTest(text=text):
                with open(self.s.data_file("settings.json"), "w", encoding="utf-8") as f:
                    f.write(text)
                self.start_running()
                self.assertEqual(self.s.run(["--quit-running"]), 0)
                self.s.wait_for(lambda: not self.s.program_pids(), what="the program to end")
                self.assertIn("[app] settings: settings.json is unreadable (", self.s.read_data("debug.log"))
                self.assertIn("); kept as settings.json.unreadable", self.s.read_data("debug.log"))
                self.assertEqual(self.s.read_data("settings.json.unreadable"), text)
                self.assertTrue(self.s.read_data("settings.json").startswith('{\n  "introPlayed": false,'))
                os.unlink(self.s.data_file("debug.log"))

    def test_quit_running(self):
        for argument, reason in ((None, "reinstall"), ("uninstall", "uninstall")):
            with self.subTest(reason=reason):
                first = self.start_running()
                self.plant_marker()
                args = ["--quit-running"] + ([argument] if argument else [])
                self.assertEqual(self.s.run(args, env=DEBUG), 0)
                first.wait(timeout=60)
                log = self.s.read_data("debug.log")
                self.assertIn("[app] asked the running instance to end for " + reason, log)
                self.assertIn("[app] the main loop ended (%s)" % reason, log)
                self.assertIn("[app] shutting down (%s)" % reason, log)
                self.assertTrue(log.rstrip().endswith("[app] stopped"), log[-300:])
                # Saved at shutdown: the unknown key is gone, the rest is the program's format.
                settings = self.s.read_data("settings.json")
                self.assertNotIn("marker", settings)
                self.assertTrue(settings.startswith('{\n  "introPlayed": false,'), settings)
                os.unlink(self.s.data_file("debug.log"))

    def test_quit_running_with_nothing_running(self):
        for args in (["--quit-running"], ["--quit-running", "uninstall"]):
            with self.subTest(args=args):
                started = time.monotonic()
                self.assertEqual(self.s.run(args), 0)
                self.assertLess(time.monotonic() - started, 30)
                self.assertFalse(os.path.exists(self.s.data_file("settings.json")))

    def test_broken_character_beside_the_executable(self):
        with open(os.path.join(self.s.app_dir, "character.json"), "w") as f:
            f.write('{"name": "Nork", "bundleId": 7}')
        p = self.s.start()
        code, texts = self.s.probe("texts", "Torva", "30", timeout=60)
        self.assertEqual(code, 0, "no message box")
        self.assertIn("This app is missing its character.\n\ninvalid type: integer `7`, expected a string", texts)
        self.s.screenshot(os.path.join(os.environ.get("TORVA_E2E_SHOTS", self.s.root), "missing-character.png"))
        self.assertEqual(self.s.probe("close", "Torva")[0], 0)
        p.wait(timeout=30)
        self.assertEqual(p.returncode, 1)
        self.assertEqual(self.s.program_pids(), [])

    def test_debug_flag_must_be_exactly_one(self):
        for value in ("true", "11", ""):
            with self.subTest(value=value):
                first = self.start_running(env={"APP_DEBUG": value})
                self.assertEqual(self.s.run(["--quit-running"]), 0)
                first.wait(timeout=60)
                self.assertIsNone(self.s.read_data("debug.log"))
                self.assertIsNotNone(self.s.read_data("settings.json"))

    def test_debug_runs_append_to_one_log(self):
        for run in range(2):
            first = self.start_running()
            self.assertEqual(self.s.run(["--quit-running"]), 0)
            first.wait(timeout=60)
        log = self.s.read_data("debug.log")
        starts = [m for m in re.finditer(r"^ *(\d+\.\d\d) \[app\] starting$", log, re.M)]
        self.assertEqual(len(starts), 2, log)
        for m in starts:
            self.assertLess(float(m.group(1)), 1.0)
        for line in log.splitlines():
            self.assertRegex(line, r"^ {0,4}\d+\.\d\d \[(app|rescue|analytics)\] ")

    def test_idle_loop_sleeps(self):
        self.start_running()
        pids = self.s.wait_for(self.s.program_pids, what="the program's process")
        self.assertEqual(len(pids), 1)
        before = self.s.cpu_seconds(pids[0])
        time.sleep(5)
        used = self.s.cpu_seconds(pids[0]) - before
        self.assertLess(used, 0.25, "the idle loop used %.2f s of CPU in 5 s" % used)

    def test_resources(self):
        code, out = self.s.probe("resources", "C:\\torva\\character-app.exe")
        self.assertEqual(code, 0)
        lines = out.splitlines()
        for line in ("fileversion 0.1.3.4", "ProductVersion 0.1.3+4", "ProductName Nork",
                     "OriginalFilename character-app.exe"):
            self.assertIn(line, lines)
        self.assertEqual(sorted(int(l.split()[1]) for l in lines if l.startswith("icon ")), [16, 32, 48, 256])
        manifest = out[out.index("manifest\n"):]
        for text in ("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2<",
                     ">UTF-8</activeCodePage>", 'name="Microsoft.Windows.Common-Controls"', 'version="6.0.0.0"'):
            self.assertIn(text, manifest)

    def test_restarted_waits_for_the_previous_run(self):
        # Arguments that are no unsigned 32-bit number skip the wait.
        for argument in ("abc", "4294967296", "-1", "+"):
            with self.subTest(argument=argument):
                first = self.start_running(args=["--restarted", argument])
                self.assertEqual(self.s.run(["--quit-running"]), 0)
                first.wait(timeout=60)
        self.assertNotIn("waiting for the previous run", self.s.read_data("debug.log"))

        previous = self.s.start(["pid-sleep", "4"], program="winprobe.exe")
        pid = int(self.s.wait_for(lambda: self.s.output_of(previous).strip(), what="the pid"))
        app = self.s.start(["--restarted", str(pid)], env=DEBUG)
        self.s.wait_for_log("[app] waiting for the previous run %d to end" % pid)
        self.s.wait_for_log(RUNNING, count=5)
        self.assertIsNotNone(previous.poll(), "the start went on before the previous run ended")
        self.assertIsNone(app.poll())

    def test_session_end(self):
        self.start_running()
        self.plant_marker()
        self.assertEqual(self.s.probe("send", "Torva.ai.torva.nork", "0x0011", "0")[1].strip(), "1")  # WM_QUERYENDSESSION
        self.s.probe("send", "Torva.ai.torva.nork", "0x0016", "1")  # WM_ENDSESSION; the program ends inside it
        self.s.wait_for(lambda: not self.s.program_pids(), what="the program to end")
        log = self.s.read_data("debug.log")
        self.assertIn("[app] shutting down (session_end)", log)
        self.assertNotIn("marker", self.s.read_data("settings.json"))


if __name__ == "__main__":
    unittest.main()
