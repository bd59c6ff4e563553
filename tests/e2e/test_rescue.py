"""End-to-end tests of the crash rescue: character-app.exe under Wine stops
through its test stops (WM_APP+4), records crash.json and starts again.

Run one case:  python3 test_rescue.py Rescue.test_panic
"""

import json
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import wine  # noqa: E402

DEBUG = {"APP_DEBUG": "1"}
RUNNING = "[app] running"
CLASS = "Torva.ai.torva.nork"
RESCUE_TEST = "0x8004"
MEMBERS = ["kind", "at", "thread", "message", "unix", "inARow", "restarted", "reported"]


class Rescue(unittest.TestCase):
    def setUp(self):
        self.s = wine.Session(os.environ["TORVA_E2E_TEMPLATE"], os.environ["TORVA_E2E_EXE"],
                              os.environ["TORVA_E2E_PROBE"])
        self.addCleanup(self.s.close)

    def runs(self):
        return (self.s.read_data("debug.log") or "").count(RUNNING)

    def running_pid(self):
        """The Windows process id of the instance that owns the message window."""
        code, out = self.s.probe("window-pid", CLASS)
        self.assertEqual(code, 0, "no running instance")
        return int(out.strip())

    def record(self):
        text = self.s.read_data("crash.json")
        self.assertIsNotNone(text, "no crash.json")
        crash = json.loads(text)
        self.assertEqual(list(crash), MEMBERS)
        self.assertTrue(text.startswith('{\n  "kind": '), text)
        return crash

    def stop(self, which, timeout=60):
        """Stops the running instance; returns its old Windows pid."""
        pid = self.running_pid()
        stops = (self.s.read_data("debug.log") or "").count("[rescue] test stop")
        self.assertEqual(self.s.probe("post", CLASS, RESCUE_TEST, str(which))[0], 0)
        self.s.wait_for_log("[rescue] test stop %d" % which, count=stops + 1)
        self.s.wait_for(lambda: "[rescue] " in self.s.read_data("debug.log").split("[rescue] test stop")[-1],
                        timeout=timeout, what="the rescue's line")
        return pid

    def check_restarted(self, old_pid, runs_before, reports=1):
        self.s.wait_for_log("[app] waiting for the previous run %d to end" % old_pid)
        self.s.wait_for_log(RUNNING, count=runs_before + 1)
        self.assertNotEqual(self.running_pid(), old_pid)
        crash = self.record()
        self.assertTrue(crash["reported"])
        log = self.s.read_data("debug.log")
        line = "[rescue] the last run stopped: %s at %s (thread %s)" % (crash["kind"], crash["at"], crash["thread"])
        self.assertEqual(log.count(line), reports, log[-2000:])
        return crash

    def test_panic(self):
        first = self.s.start(env=DEBUG)
        self.s.wait_for_log(RUNNING)
        old = self.stop(1)
        first.wait(timeout=60)
        self.assertEqual(first.returncode, 3)
        crash = self.check_restarted(old, 1)
        self.assertEqual(crash["kind"], "panic")
        self.assertRegex(crash["at"], r"^src/win/[a-z_]+\.cpp:\d+:\d+$")
        self.assertEqual((crash["thread"], crash["message"], crash["inARow"], crash["restarted"]),
                         ("main", "a test panic", 1, True))
        self.assertLess(abs(crash["unix"] - time.time()), 120)
        self.assertIn("[rescue] panic at %s (thread main): a test panic; starting again" % crash["at"],
                      self.s.read_data("debug.log"))

        # Reported once: the next start says nothing more about it.
        self.assertEqual(self.s.run(["--quit-running"]), 0)
        self.s.wait_for(lambda: not self.s.program_pids(), what="the instance to end")
        self.s.start(env=DEBUG)
        self.s.wait_for_log(RUNNING, count=3)
        self.assertEqual(self.s.read_data("debug.log").count("[rescue] the last run stopped"), 1)

    def test_fault(self):
        first = self.s.start(env=DEBUG)
        self.s.wait_for_log(RUNNING)
        old = self.stop(2)
        first.wait(timeout=60)
        crash = self.check_restarted(old, 1)
        self.assertEqual(crash["kind"], "fault")
        self.assertRegex(crash["at"], r"^character-app\.exe\+0x[0-9a-f]+ \(0xc0000005\)$")
        self.assertEqual((crash["thread"], crash["message"], crash["inARow"]), ("test-crash", "", 1))

    def test_stuck(self):
        # The watchdog's own 45 s: this case takes about a minute.
        first = self.s.start(env=DEBUG)
        self.s.wait_for_log(RUNNING)
        old = self.stop(3, timeout=120)
        first.wait(timeout=60)
        self.assertEqual(first.returncode, 1)
        crash = self.check_restarted(old, 1)
        self.assertEqual((crash["kind"], crash["at"], crash["thread"]), ("stuck", "messages", "main"))
        self.assertRegex(crash["message"], r"^no turn for (4[5-9]|5[0-9]) s$")

    def test_test_stops_need_the_debug_flag(self):
        self.s.start()
        self.s.wait_for(lambda: self.s.probe("has-class", CLASS)[0] == 0, what="the message window")
        pid = self.running_pid()
        for which in ("1", "2", "3"):
            self.s.probe("post", CLASS, RESCUE_TEST, which)
        self.assertEqual(self.s.probe("send", CLASS, "0x8001", "0")[1].strip(), "0", "still answering")
        self.assertEqual(self.running_pid(), pid)
        self.assertIsNone(self.s.read_data("crash.json"))

    def test_four_stops_in_a_row_stay_closed(self):
        self.s.start(env=DEBUG)
        self.s.wait_for_log(RUNNING)
        for n in range(1, 4):
            old = self.stop(1)
            crash = self.check_restarted(old, n, reports=n)
            self.assertEqual((crash["inARow"], crash["restarted"]), (n, True))
        self.stop(1)
        self.s.wait_for(lambda: not self.s.program_pids(), what="the last instance to end")
        time.sleep(2)
        self.assertEqual(self.s.program_pids(), [], "no new instance")
        crash = self.record()
        self.assertEqual((crash["inARow"], crash["restarted"], crash["reported"]), (4, False, False))
        self.assertIn("[rescue] panic at %s (thread main): a test panic; stopped too often in a row, staying closed"
                      % crash["at"], self.s.read_data("debug.log"))

    def test_a_stop_long_after_the_last_starts_the_count_again(self):
        self.s.start(env=DEBUG)
        self.s.wait_for_log(RUNNING)
        self.check_restarted(self.stop(1), 1)
        # The previous stop moved back in time rather than waiting two minutes.
        crash = self.record()
        crash["unix"] -= 121
        with open(self.s.data_file("crash.json"), "w", encoding="utf-8") as f:
            json.dump(crash, f, indent=2)
        crash = self.check_restarted(self.stop(1), 2, reports=2)
        self.assertEqual(crash["inARow"], 1)

    def test_a_corrupt_record_is_no_record(self):
        os.makedirs(self.s.data_folder(), exist_ok=True)
        for content in (b"\x00\xff" * 5000, b'{"kind": 7}', b"[" * 100000):
            with open(self.s.data_file("crash.json"), "wb") as f:
                f.write(content)
            runs = self.runs()
            self.s.start(env=DEBUG)
            self.s.wait_for_log(RUNNING, count=runs + 1)
            self.assertEqual(self.s.run(["--quit-running"]), 0)
            self.s.wait_for(lambda: not self.s.program_pids(), what="the instance to end")
        self.assertNotIn("[rescue]", self.s.read_data("debug.log"))


if __name__ == "__main__":
    unittest.main()
