"""End-to-end tests of analytics: the test build of character-app.exe under
Wine posts its events to a local capture server (TORVA_TEST_CAPTURE_HOST).

Run one case:  python3 test_analytics.py Analytics.test_opened_event
"""

import json
import os
import re
import subprocess
import sys
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(__file__))
import wine  # noqa: E402

RUNNING = "[app] running"
SERVER = os.path.join(os.path.dirname(__file__), "..", "upkeep", "capture_server.py")
TEST_KEY = "phc_TorvaEndToEndTestKeyNotForTheProduct00000000"
SUPER = ["app_version", "build", "canvas_id", "capture_source", "character", "device_id", "environment",
         "in_applications", "os", "product"]


class CaptureServer:
    def __init__(self):
        self.process = subprocess.Popen([sys.executable, SERVER], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        line = self.process.stdout.readline().decode()
        self.host = "http://127.0.0.1:%d" % int(line.split()[1])

    def control(self, path):
        with urllib.request.urlopen(self.host + path, timeout=30) as answer:
            return answer.read()

    def set_mode(self, mode):
        self.control("/_mode/" + mode)

    def posts(self):
        return json.loads(self.control("/_batches"))

    def events(self, answered=None):
        """(event, properties) of every posted record, in order. No content
        service runs here, so the character's delivery check fails and is
        reported ("character_app_error" with "refresh_failed"); those records
        are checked and left out."""
        out = []
        for post in self.posts():
            if answered is None or post["status"] == answered:
                out += [(r["event"], r["properties"]) for r in json.loads(post["body"])["batch"]]
        for event, properties in out:
            if event == "character_app_error":
                assert properties["error_code"] == "refresh_failed", properties
        return [(e, p) for e, p in out if e != "character_app_error"]

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=30)


class Analytics(unittest.TestCase):
    def setUp(self):
        self.s = wine.Session(os.environ["TORVA_E2E_TEMPLATE"], os.environ["TORVA_E2E_EXE"],
                              os.environ["TORVA_E2E_PROBE"])
        self.addCleanup(self.s.close)
        self.server = CaptureServer()
        self.addCleanup(self.server.close)
        self.env = {"APP_DEBUG": "1", "TORVA_TEST_CAPTURE_HOST": self.server.host}

    def start(self, **extra):
        p = self.s.start(env=dict(self.env, **extra))
        self.s.wait_for_log(RUNNING)
        return p

    def quit_running(self, first):
        self.assertEqual(self.s.run(["--quit-running"]), 0)
        first.wait(timeout=60)

    def test_opened_event_with_every_super_property(self):
        self.start()
        posts = self.s.wait_for(self.server.posts, timeout=90, what="a batch (sent 30 s after the start)")
        post = posts[0]
        self.assertEqual((post["path"], post["content_type"]), ("/batch/", "application/json"))
        body = json.loads(post["body"])
        self.assertEqual(post["body"], json.dumps(body, sort_keys=True, separators=(",", ":"), ensure_ascii=False),
                         "compact, keys sorted")
        self.assertEqual(list(body), ["api_key", "batch", "historical_migration"])
        self.assertEqual((body["api_key"], body["historical_migration"]), (TEST_KEY, False))
        record = body["batch"][0]
        self.assertEqual(record["event"], "character_app_opened")
        self.assertRegex(record["uuid"], r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
        self.assertRegex(record["timestamp"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")
        props = record["properties"]
        device = json.loads(self.s.read_data("settings.json"))["analyticsDeviceID"]
        with open(os.path.join(os.path.dirname(__file__), "..", "..", "character", "character.json")) as f:
            character = json.load(f)
        self.assertEqual({k: props[k] for k in SUPER}, {
            "app_version": character["version"], "build": character["build"], "canvas_id": character["canvasId"],
            "capture_source": "native", "character": character["name"].lower(), "device_id": device,
            "environment": "development", "in_applications": False, "os": "windows", "product": "character_app"})
        self.assertEqual((props["distinct_id"], props["event_id"], props["$process_person_profile"]),
                         (device, record["uuid"], False))
        self.assertEqual((props["first_launch"], props["sound"], props["self_installed"]), (True, True, False))
        log = self.s.read_data("debug.log")
        self.assertIn('[analytics] character_app_opened {"first_launch":true,"self_installed":false,"sound":true}', log)
        self.assertNotIn(TEST_KEY, log)

    def test_closed_is_sent_at_the_end(self):
        first = self.start()
        self.quit_running(first)
        events = self.server.events()
        self.assertEqual([e for e, _ in events], ["character_app_opened", "character_app_closed"])
        closed = events[1][1]
        self.assertEqual(closed["reason"], "reinstall")
        self.assertIsInstance(closed["duration_seconds"], int)
        self.assertIn("[app] analytics closed", self.s.read_data("debug.log"))

    def test_a_refused_batch_is_kept_for_a_later_success(self):
        self.server.set_mode("500")
        first = self.start()
        self.s.wait_for(self.server.posts, timeout=90, what="the first batch")
        self.server.set_mode("200")
        self.quit_running(first)
        self.assertEqual([e for e, _ in self.server.events("500")], ["character_app_opened"])
        self.assertEqual([e for e, _ in self.server.events("200")], ["character_app_opened", "character_app_closed"])

    def test_app_key_turns_sending_off_but_not_the_debug_lines(self):
        first = self.start(APP_KEY="a-content-key")
        self.quit_running(first)
        self.assertEqual(self.server.posts(), [])
        log = self.s.read_data("debug.log")
        self.assertIn("[app] analytics off", log)
        self.assertIn("[analytics] character_app_opened ", log)
        self.assertIn('[analytics] character_app_closed {"duration_seconds":', log)

    def test_a_hanging_capture_server_does_not_hold_up_the_end(self):
        self.server.set_mode("hang")
        first = self.start()
        started = time.monotonic()
        self.quit_running(first)
        self.assertLess(time.monotonic() - started, 30)
        self.assertEqual(len(self.server.posts()), 1, "the closing batch reached the server")
        self.assertIn("[analytics] the last events were not sent in time", self.s.read_data("debug.log"))


if __name__ == "__main__":
    unittest.main()
