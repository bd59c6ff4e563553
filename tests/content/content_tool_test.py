#!/usr/bin/env python3
"""torva-content's commands for makers against the local content service:
exact output lines and exit codes.

    content_tool_test.py TORVA_CONTENT SERVICE FIXTURES
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.request

TOOL, SERVICE, FIXTURES = sys.argv[1:4]
del sys.argv[1:4]


class Service:
    def __init__(self, *options):
        self.process = subprocess.Popen([sys.executable, SERVICE, os.path.join(FIXTURES, "character"), *options],
                                        stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        self.port = int(self.process.stdout.readline().split()[1])
        self.base = "http://127.0.0.1:%d/v1" % self.port

    def control(self, command, query=""):
        with urllib.request.urlopen("http://127.0.0.1:%d/_control/%s?%s" % (self.port, command, query)) as r:
            return r.read()

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.process.stdout.close()


def tool(*args):
    done = subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=120)
    return done.stdout, done.returncode


class ContentTool(unittest.TestCase):
    def setUp(self):
        self.service = Service("--key", "k1", "--number", "7")
        self.url = self.service.base + "/canvases/c1/delivery"

    def tearDown(self):
        self.service.close()

    def test_request_url(self):
        self.assertEqual(tool("request-url", "https://h/v1/canvases/c/delivery"),
                         ("https://h/v1/canvases/c/delivery?target=windows&formats=av1\n", 0))
        self.assertEqual(tool("request-url", "https://h/d?target=mac#f"), ("https://h/d?target=mac&formats=av1#f\n", 0))

    def test_fetch(self):
        out, code = tool("fetch", self.url, "--key", "k1", "--install-id", "id-1")
        self.assertEqual(code, 0)
        self.assertEqual(out.count("\n"), 1)
        self.assertTrue(out.startswith('{"ok": true, "release_id": "fixture-1", "number": 7, "delivery": {"'), out[:80])
        answer = json.loads(out)
        self.assertEqual(answer["delivery"]["release"], {"id": "fixture-1"})
        head = self.service.control("headers", "path=/v1/canvases/c1/delivery").decode()
        self.assertIn("\nTorva-Install-Id: id-1\n", head)

        self.service.control("publish", "number=none")
        out, code = tool("fetch", self.url, "--key", "k1")
        self.assertEqual((code, json.loads(out)["number"]), (0, None))
        self.assertIn('"number": null,', out)

    def test_fetch_failures(self):
        self.assertEqual(tool("fetch", self.url),
                         ('{"ok": false, "message": "the canvas URL answered 401: the key is not valid for this canvas"}\n', 1))
        self.service.control("misbehave", "path=/v1/*&kind=body&text=%22quoted%22%0A")
        self.assertEqual(tool("fetch", self.url, "--key", "k1"),
                         ('{"ok": false, "message": "unreadable delivery: the canvas URL gave no delivery"}\n', 1))
        self.assertEqual(tool("fetch", self.url, "--key")[1], 2, "a usage error")

    def test_same_release(self):
        with tempfile.TemporaryDirectory() as folder:
            names = []
            for i in range(2):
                out, code = tool("fetch", self.url, "--key", "k1")
                self.assertEqual(code, 0)
                names.append(os.path.join(folder, "%d.json" % i))
                with open(names[-1], "w") as f:
                    json.dump(json.loads(out)["delivery"], f)
            self.assertNotEqual(open(names[0]).read(), open(names[1]).read(), "fresh signatures")
            self.assertEqual(tool("same-release", *names), ("same\n", 0))
            other = os.path.join(FIXTURES, "character-next", "delivery.json")
            self.assertEqual(tool("same-release", names[0], other), ("different\n", 0))
            self.assertEqual(tool("same-release", names[0], os.path.join(folder, "missing.json"))[1], 1)


if __name__ == "__main__":
    unittest.main()
