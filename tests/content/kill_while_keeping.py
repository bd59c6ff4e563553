#!/usr/bin/env python3
"""Stops torva-keep-probe with SIGKILL at random moments while it keeps a
release of many files and writes release.json, and checks what it leaves:

- every file under a kept name is complete and has the right bytes;
- release.json is the old release or the new one, never torn;
- the next start removes the leftovers (".part" files, older files).

A second set of rounds does the same to the delivery refresh: the probe
fetches from the local content service, which publishes two releases in
turn, and its keep thread keeps the release while it is stopped.

    kill_while_keeping.py PROBE [ROUNDS]

The probe runs natively here; tests/e2e/test_content.py runs the same rounds
under Wine through `Rounds` with its own way of starting the probe.
"""

import hashlib
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from test_server import sized_body  # noqa: E402

CANVAS = "https://api.example.com/v1/canvases/c1/delivery"
KEPT_NAME = re.compile(r"^[0-9a-f]{64}\.[A-Za-z0-9]{1,16}$")
PART_NAME = re.compile(r"^[0-9a-f]{16}\.part$")


def kept_name(url):
    path = url.split("://", 1)[1].split("/", 1)[1].split("?", 1)[0]
    return hashlib.sha256(path.encode()).hexdigest() + "." + path.rsplit(".", 1)[1]


class Server:
    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="torva-kill-served-")
        self.process = subprocess.Popen([sys.executable, os.path.join(HERE, "test_server.py"), self.root],
                                        stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        self.port = int(self.process.stdout.readline().split()[1])

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.process.stdout.close()
        shutil.rmtree(self.root, ignore_errors=True)


class Rounds:
    """`start(args)` starts the probe with store arguments (data folder, canvas
    URL, delivery file) already in the form the probe's system wants;
    `data` is the same data folder as seen from here."""

    def __init__(self, server, data, start, delivery_file, delivery_arg, data_arg):
        self.server, self.data, self.start = server, data, start
        self.delivery_file, self.delivery_arg, self.data_arg = delivery_file, delivery_arg, data_arg
        key = hashlib.sha256(CANVAS.encode()).hexdigest()[:16]
        self.canvas = os.path.join(data, "TorvaPlayer", key)
        self.files = os.path.join(self.canvas, "files")
        self.expected = {}
        # Two releases sharing half their files, 40 files each.
        self.releases = [self.release("a", range(0, 40)), self.release("b", range(20, 60))]
        self.release_texts = {}

    def url(self, i):
        size = 1 + (i * 7919) % 150000
        return "http://127.0.0.1:%d/sized/%d/m/file-%d.mp4?sig=%d" % (self.server.port, size, i, random.random() * 1e9)

    def release(self, name, indexes):
        edges = []
        for i in indexes:
            url = self.url(i)
            path = url.split(str(self.server.port), 1)[1].split("?", 1)[0]
            size = int(path.split("/")[2])
            self.expected[kept_name(url)] = sized_body(path, size)
            edges.append({"id": "e%d" % i, "videos": {"av1": url}})
        return name, {"runtimeGraph": {"nodes": [{"id": "n"}], "edges": edges}}

    def run(self, args, kill_after=None):
        p = self.start(args)
        if kill_after is None:
            p.wait(timeout=300)
            return p
        time.sleep(kill_after)
        if p.poll() is None:
            p.kill()
        p.wait(timeout=60)
        return p

    def keep_args(self, index, number):
        name, delivery = self.releases[index]
        with open(self.delivery_file, "w") as f:
            json.dump(delivery, f, separators=(",", ":"))
        text = '{"delivery":%s,"number":%d,"release_id":"%s"}' % (
            json.dumps(delivery, separators=(",", ":")), number, name)
        return ["keep", self.data_arg, CANVAS, self.delivery_arg, name, str(number)], text

    def check(self, allowed_releases):
        for entry in os.listdir(self.files) if os.path.isdir(self.files) else []:
            path = os.path.join(self.files, entry)
            if PART_NAME.match(entry):
                continue
            assert KEPT_NAME.match(entry), "a stray name: " + entry
            with open(path, "rb") as f:
                assert f.read() == self.expected[entry], "wrong bytes under " + entry
        release = os.path.join(self.canvas, "release.json")
        text = open(release, encoding="utf-8").read() if os.path.exists(release) else None
        assert text in allowed_releases, "release.json is torn: %r" % (text[:200] if text else text)
        return text

    def go(self, rounds, seed=1):
        rng = random.Random(seed)
        # One round without a kill shows how long a whole keep takes.
        began = time.monotonic()
        args, text = self.keep_args(0, 1)
        assert self.run(args).returncode == 0
        full = time.monotonic() - began
        current = self.check({text})
        killed = 0
        for n in range(rounds):
            index = rng.randrange(2)
            # Take some kept files away so that each round has work to do.
            if os.path.isdir(self.files):
                for entry in sorted(os.listdir(self.files)):
                    if rng.random() < 0.3:
                        os.remove(os.path.join(self.files, entry))
            args, text = self.keep_args(index, n + 2)
            p = self.run(args, kill_after=rng.uniform(0, full * 1.2))
            killed += p.returncode != 0
            current = self.check({current, text})
            if rng.random() < 0.2:
                self.start_and_check(current)
        self.start_and_check(current)
        return killed

    def start_and_check(self, current):
        p = self.start(["start", self.data_arg, CANVAS])
        p.wait(timeout=300)
        assert p.returncode == 0
        needed = set()
        for edge in json.loads(current)["delivery"]["runtimeGraph"]["edges"]:
            needed.add(kept_name(edge["videos"]["av1"]))
        left = set(os.listdir(self.files))
        assert left <= needed, "not pruned: %s" % sorted(left - needed)[:5]


SERVICE = os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools", "content-service", "content_service.py")


class ServiceRounds:
    """Rounds of `torva-keep-probe refresh` against the content service."""

    def __init__(self, probe, data, work):
        self.probe, self.data = probe, data
        self.folders = []
        self.expected = {}  # kept name -> bytes
        self.paths = {}     # release id -> the media paths of its delivery
        rng = random.Random(2)
        contents = [bytes(rng.getrandbits(8) for _ in range(1 + (i * 7919) % 60000)) for i in range(60)]
        for name, indexes in (("a", range(0, 40)), ("b", range(20, 60))):
            folder = os.path.join(work, name)
            os.makedirs(folder)
            edges = []
            for i in indexes:
                with open(os.path.join(folder, "file-%d.mp4" % i), "wb") as f:
                    f.write(contents[i])
                edges.append({"id": "e%d" % i, "source": "n", "target": "n", "isLoop": True, "duration": 1,
                              "videos": {"av1": "file-%d.mp4" % i}})
                digest = hashlib.sha256(contents[i]).hexdigest()[:16]
                path = "media/%s/file-%d.mp4" % (digest, i)
                self.expected[hashlib.sha256(path.encode()).hexdigest() + ".mp4"] = contents[i]
                self.paths.setdefault(name, set()).add("/" + path)
            delivery = {"deliverySchemaVersion": 1, "release": {"id": name},
                        "runtimeGraph": {"runtimeGraphSchemaVersion": 1, "initialNode": "n", "nodes": [{"id": "n"}],
                                         "edges": edges}}
            with open(os.path.join(folder, "delivery.json"), "w") as f:
                json.dump(delivery, f)
            self.folders.append(folder)
        self.service = subprocess.Popen([sys.executable, SERVICE, self.folders[0], "--release-id", "a"],
                                        stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        self.port = int(self.service.stdout.readline().split()[1])
        self.url = "http://127.0.0.1:%d/v1/canvases/c1/delivery" % self.port
        key = hashlib.sha256(self.url.encode()).hexdigest()[:16]
        self.canvas = os.path.join(data, "TorvaPlayer", key)
        self.files = os.path.join(self.canvas, "files")

    def close(self):
        self.service.terminate()
        self.service.wait(timeout=30)
        self.service.stdout.close()

    def publish(self, index, number):
        name = "ab"[index]
        query = "folder=%s&release_id=%s&number=%d" % (self.folders[index], name, number)
        with urllib.request.urlopen("http://127.0.0.1:%d/_control/publish?%s" % (self.port, query)) as r:
            r.read()
        return name

    def run(self, kill_after=None):
        p = subprocess.Popen([self.probe, "refresh", self.data, self.url], stdout=subprocess.PIPE,
                             stdin=subprocess.DEVNULL)
        if kill_after is None:
            out = p.communicate(timeout=300)[0]
            return p, out
        time.sleep(kill_after)
        if p.poll() is None:
            p.kill()
        p.communicate(timeout=60)
        return p, b""

    def check(self, allowed):
        """Every kept file whole; release.json absent or one of the allowed
        releases, whole. Returns its release id."""
        for entry in os.listdir(self.files) if os.path.isdir(self.files) else []:
            if PART_NAME.match(entry):
                continue
            assert KEPT_NAME.match(entry), "a stray name: " + entry
            with open(os.path.join(self.files, entry), "rb") as f:
                assert f.read() == self.expected[entry], "wrong bytes under " + entry
        release = os.path.join(self.canvas, "release.json")
        if not os.path.exists(release):
            assert None in allowed, "release.json vanished"
            return None
        with open(release, encoding="utf-8") as f:
            kept = json.load(f)
        name = kept["release_id"]
        assert name in allowed, "release.json holds %s, expected one of %s" % (name, allowed)
        paths = {urllib.parse.urlsplit(e["videos"]["av1"]).path for e in kept["delivery"]["runtimeGraph"]["edges"]}
        assert paths == self.paths[name], "release.json is torn"
        return name

    def go(self, rounds, seed=3):
        rng = random.Random(seed)
        began = time.monotonic()
        p, out = self.run()
        full = time.monotonic() - began
        assert p.returncode == 0 and out == b"load\n", out
        current = self.check({"a"})
        killed = 0
        for n in range(rounds):
            if os.path.isdir(self.files):
                for entry in sorted(os.listdir(self.files)):
                    if rng.random() < 0.3:
                        os.remove(os.path.join(self.files, entry))
            new = self.publish(rng.randrange(2), n + 2)
            p, _ = self.run(kill_after=rng.uniform(0, full * 1.2))
            killed += p.returncode != 0
            current = self.check({current, new})
        # A last run without a kill completes whatever was published.
        p, out = self.run()
        assert p.returncode == 0, out
        self.check({new})
        return killed


def main():
    probe = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    server = Server()
    data = tempfile.mkdtemp(prefix="torva-kill-data-")
    try:
        delivery = os.path.join(data, "delivery.json")

        def start(args):
            return subprocess.Popen([probe, *args], stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)

        killed = Rounds(server, data, start, delivery, delivery, data).go(rounds)
        print("%d rounds, %d stopped by SIGKILL before they finished" % (rounds, killed))
        assert killed > rounds // 10, "too few kills landed inside a keep"
    finally:
        server.close()
        shutil.rmtree(data, ignore_errors=True)

    data = tempfile.mkdtemp(prefix="torva-kill-data-")
    work = tempfile.mkdtemp(prefix="torva-kill-service-")
    service = ServiceRounds(probe, data, work)
    try:
        thread_rounds = max(1, rounds // 2)
        killed = service.go(thread_rounds)
        print("%d refresh rounds, %d stopped by SIGKILL while checking or keeping" % (thread_rounds, killed))
        assert killed > thread_rounds // 10, "too few kills landed inside a refresh"
    finally:
        service.close()
        shutil.rmtree(data, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
