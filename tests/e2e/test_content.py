"""The kept-files store, the loader and the delivery refresh of the Windows
build, under Wine.

torva-content.exe and torva-keep-probe.exe (built beside character-app.exe)
run in a private prefix against the content tests' local HTTP server, with
Windows paths: drive letters, backslashes, and MoveFileExW replacing files.
TORVA_E2E_NATIVE_CONTENT names the native torva-content, to compare names.
"""

import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content"))
import kill_while_keeping  # noqa: E402
import wine  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "content", "test_server.py")
SERVICE = os.path.join(HERE, "..", "..", "tools", "content-service", "content_service.py")
CHARACTERS = os.path.join(HERE, "..", "fixtures")
FIXTURES = os.path.join(HERE, "..", "fixtures", "media")
CANVAS = "https://api.example.com/v1/canvases/c1/delivery"
DATA = "C:\\torva\\data"


def kept_name(url):
    """The store's naming rule, written out again to check the program."""
    after = url.split("://", 1)[1] if "://" in url else ""
    path = after.split("/", 1)[1] if "/" in after else ""
    for cut in "?#":
        path = path.split(cut, 1)[0]
    decoded = urllib.parse.unquote_to_bytes(path).decode("utf-8", "replace")
    segment = decoded.rsplit("/", 1)[-1]
    ext = "bin"
    dot = segment.rfind(".")
    if dot > 0:
        tail = segment[dot + 1:]
        if 1 <= len(tail) <= 16 and all(c.isascii() and c.isalnum() for c in tail):
            ext = tail
    return hashlib.sha256(decoded.encode("utf-8")).hexdigest() + "." + ext


class LocalServer:
    def __init__(self, tls_folder=None):
        self.root = tempfile.mkdtemp(prefix="torva-e2e-served-")
        tls = ["--tls", tls_folder] if tls_folder else []
        self.process = subprocess.Popen([sys.executable, SERVER, self.root, *tls], stdout=subprocess.PIPE,
                                        stdin=subprocess.DEVNULL)
        self.port = int(self.process.stdout.readline().split()[1])
        self.tls = bool(tls_folder)

    def url(self, path):
        if self.tls:
            return "https://localhost:%d%s" % (self.port, path)
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def count(self, path):
        with urllib.request.urlopen(self.url("/_count" + path), timeout=30) as r:
            return int(r.read())

    def open_gate(self, name):
        urllib.request.urlopen(self.url("/_open/" + name), timeout=30).read()

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.process.stdout.close()
        shutil.rmtree(self.root, ignore_errors=True)


class Content(unittest.TestCase):
    def setUp(self):
        exe = os.environ["TORVA_E2E_EXE"]
        self.s = wine.Session(os.environ["TORVA_E2E_TEMPLATE"], exe, os.environ["TORVA_E2E_PROBE"])
        self.addCleanup(self.s.close)
        for program in ("torva-content.exe", "torva-keep-probe.exe"):
            shutil.copy2(os.path.join(os.path.dirname(exe), program), self.s.app_dir)
        self.server = LocalServer()
        self.addCleanup(self.server.close)
        self.data = os.path.join(self.s.app_dir, "data")
        key = hashlib.sha256(CANVAS.encode()).hexdigest()[:16]
        self.canvas = os.path.join(self.data, "TorvaPlayer", key)
        self.files = os.path.join(self.canvas, "files")
        self.windows_files = DATA + "\\TorvaPlayer\\" + key + "\\files"

    def windows(self, program, *args):
        p = self.s.start(list(args), program=program)
        p.wait(timeout=120)
        # What the program printed, without the log lines it also writes.
        lines = [l for l in self.s.output_of(p).split("\n") if not re.match(r"\[(app|rescue|analytics)\] ", l)]
        return p.returncode, "\n".join(lines).rstrip("\n")

    def content(self, *args):
        return self.windows("torva-content.exe", *args)

    def store(self):
        return ["--data", DATA, "--canvas-url", CANVAS]

    def listing(self):
        return sorted(os.listdir(self.files)) if os.path.isdir(self.files) else []

    def test_kept_names_match_native(self):
        urls = ["https://h/media/clip.mp4?sig=1", "http://x:1/A/B.MP4#f", "https://h/a%2Fb.png",
                "https://h/%FF%E2%82.wav", "https://h/noext", "https://h/.hidden", "https://h/x.abcdefghijklmnopq",
                "https://h/..%5C..%5Cwin.ini", "https://h/%2e%2e/%2e%2e/x.mp4", "https://h", "https://h/100%.mp4"]
        native = os.environ["TORVA_E2E_NATIVE_CONTENT"]
        for url in urls:
            with self.subTest(url=url):
                code, out = self.content("kept-name", url)
                self.assertEqual(code, 0)
                self.assertEqual(out, kept_name(url))
                r = subprocess.run([native, "kept-name", url], capture_output=True, text=True, timeout=60)
                self.assertEqual(out, r.stdout.strip())

    def test_keep_file_with_windows_paths(self):
        url = self.server.url("/any/media/clip.mp4?sig=1")
        code, out = self.content("keep", url, *self.store())
        self.assertEqual(code, 0, out)
        self.assertEqual(out, self.windows_files + "\\" + kept_name(url))
        with open(os.path.join(self.files, kept_name(url)), "rb") as f:
            self.assertEqual(f.read(), b"content of /any/media/clip.mp4")
        # Another query (and host) names the same file, which is not fetched again.
        again = "http://localhost:%d/any/media/clip.mp4?sig=2" % self.server.port
        self.assertEqual(self.content("keep", again, *self.store()), (0, out))
        self.assertEqual(self.server.count("/any/media/clip.mp4"), 1)

        for path, message in [("/status/404/a.mp4", "a.mp4 arrived incomplete (404)"),
                              ("/short/b.mp4", "b.mp4 arrived incomplete (200)"),
                              ("/empty/c.mp4", "c.mp4 arrived incomplete (200)")]:
            with self.subTest(path=path):
                self.assertEqual(self.content("keep", self.server.url(path), *self.store()), (1, message))
        code, out = self.content("keep", "http://127.0.0.1:1/x.png", *self.store())
        self.assertEqual(code, 1)
        self.assertTrue(out.startswith("x.png cannot be downloaded: "), out)
        # Hostile names land in the files folder like any other.
        for path in ["/any/..%5C..%5C..%5Cescape.mp4", "/any/%2e%2e/%2e%2e/escape.mp4", "/any/a%00b.mp4"]:
            code, out = self.content("keep", self.server.url(path), *self.store())
            self.assertEqual(code, 0, out)
            self.assertTrue(out.startswith(self.windows_files + "\\"), out)
        self.assertEqual(len(self.listing()), 4)
        self.assertEqual(sorted(os.listdir(self.data)), ["TorvaPlayer"])
        self.assertEqual(sorted(os.listdir(os.path.dirname(self.canvas))), [os.path.basename(self.canvas)])

    def delivery(self, names):
        edges = [{"id": "e%d" % i, "videos": {"av1": self.server.url("/any/m/%s.mp4?s=1" % n)}}
                 for i, n in enumerate(names)]
        return {"runtimeGraph": {"nodes": [{"id": "n"}], "edges": edges}}

    def keep_release(self, delivery, release_id, number):
        with open(os.path.join(self.s.app_dir, "delivery.json"), "w") as f:
            json.dump(delivery, f, separators=(",", ":"))
        return self.windows("torva-keep-probe.exe", "keep", DATA, CANVAS, "C:\\torva\\delivery.json",
                            release_id, str(number))

    def test_release_is_replaced_and_checked(self):
        self.assertEqual(self.content("release", *self.store()), (0, "null"))
        first = self.delivery(["a", "b", "c"])
        code, out = self.keep_release(first, "r1", 1)
        self.assertEqual(code, 0, out)
        self.assertIn(json.dumps(self.windows_files + "\\" + kept_name(self.server.url("/any/m/a.mp4")))[1:-1], out)
        code, out = self.content("release", *self.store())
        self.assertEqual(json.loads(out), {"release_id": "r1", "number": 1, "files": 3, "missing": []})

        # The second release replaces release.json over the first (MoveFileExW).
        second = self.delivery(["a", "d"])
        self.assertEqual(self.keep_release(second, "r2", 2)[0], 0)
        with open(os.path.join(self.canvas, "release.json"), encoding="utf-8") as f:
            self.assertEqual(json.loads(f.read()), {"delivery": second, "number": 2, "release_id": "r2"})
        self.assertEqual(len(self.listing()), 4)
        self.assertEqual(self.server.count("/any/m/a.mp4"), 1)

        # The start prunes the first release's own files and loads the second.
        with open(os.path.join(self.files, "0123456789abcdef.part"), "wb") as f:
            f.write(b"left over")
        self.assertEqual(self.windows("torva-keep-probe.exe", "start", DATA, CANVAS), (0, "r2"))
        self.assertEqual(self.listing(), sorted(kept_name(self.server.url("/any/m/%s.mp4" % n)) for n in "ad"))

        # A file the user deleted: listed as missing, and the start loads nothing.
        os.remove(os.path.join(self.files, kept_name(self.server.url("/any/m/d.mp4"))))
        code, out = self.content("release", *self.store())
        self.assertEqual(json.loads(out)["missing"], [self.server.url("/any/m/d.mp4?s=1")])
        self.assertEqual(self.windows("torva-keep-probe.exe", "start", DATA, CANVAS), (0, "none"))

        with open(os.path.join(self.canvas, "release.json"), "w") as f:
            f.write('{"delivery":{},"number":-1,"release_id":"r3"}')
        self.assertEqual(self.content("release", *self.store()), (0, "null"))

    def test_loader_jobs(self):
        shutil.copy2(os.path.join(FIXTURES, "tone-s16-stereo-16k.wav"), os.path.join(self.server.root, "tone.mp3"))
        shutil.copy2(os.path.join(FIXTURES, "tone-u8-8k.wav"), os.path.join(self.s.app_dir, "local.wav"))
        same = self.server.url("/drip/m/shared.mp4")
        code, out = self.windows("torva-keep-probe.exe", "load", DATA, CANVAS,
                                 same + "?sig=1", same + "?sig=2",
                                 "sound:" + self.server.url("/files/tone.mp3?x=1"),
                                 "C:\\torva\\local.wav", "file://C:\\torva\\local.wav", "sound:C:/torva/local.wav",
                                 "missing\\relative.wav", "\\\\?\\C:\\torva\\local.wav",
                                 "\\\\127.0.0.1\\share\\x.wav", "sound:file:////127.0.0.1/share/x.wav")
        self.assertEqual(code, 0, out)
        lines = out.split("\n")
        shared = "path " + self.windows_files + "\\" + kept_name(same)
        self.assertEqual(lines, [shared, shared, "sound 16000 2 %s" % lines[2].split()[-1],
                                 "path C:\\torva\\local.wav", "path C:\\torva\\local.wav",
                                 "sound 8000 1 800", "message missing\\relative.wav is not there",
                                 "path \\\\?\\C:\\torva\\local.wav",
                                 # A server's share is never opened: Windows would sign in to it.
                                 "message \\\\127.0.0.1\\share\\x.wav is not there",
                                 "message file:////127.0.0.1/share/x.wav is not there"])
        self.assertGreater(int(lines[2].split()[-1]), 0)
        self.assertEqual(self.server.count("/drip/m/shared.mp4"), 1)

        code, out = self.windows("torva-keep-probe.exe", "load", "-", CANVAS, same, "C:\\torva\\local.wav")
        self.assertEqual(out.split("\n"), ["message no local file for " + same, "path C:\\torva\\local.wav"])

    def test_tls_with_a_test_ca(self):
        # Schannel under Wine takes any certificate unless a CA file is given,
        # so only the checks with a CA file mean something here.
        servers = []
        for name in ("one", "two"):
            folder = os.path.join(self.s.app_dir, name)
            os.makedirs(folder)
            servers.append(LocalServer(folder))
            self.addCleanup(servers[-1].close)
        url = servers[0].url("/any/secure.mp4")
        self.assertEqual(self.windows("torva-keep-probe.exe", "fetch", url, "C:\\torva\\one\\ca.pem"),
                         (0, "200 content of /any/secure.mp4"))
        code, out = self.windows("torva-keep-probe.exe", "fetch", url, "C:\\torva\\two\\ca.pem")
        self.assertEqual(code, 1, out)
        self.assertTrue(out.startswith("failed "), out)

    def test_kill_while_keeping(self):
        rounds = int(os.environ.get("TORVA_E2E_KILL_ROUNDS", "200"))
        server = kill_while_keeping.Server()
        self.addCleanup(server.close)

        def start(args):
            return self.s.start(args, program="torva-keep-probe.exe")

        checks = kill_while_keeping.Rounds(server, self.data, start, os.path.join(self.s.app_dir, "delivery.json"),
                                           "C:\\torva\\delivery.json", DATA)
        killed = checks.go(rounds)
        print("%d rounds under Wine, %d stopped before they finished" % (rounds, killed), file=sys.stderr)
        self.assertGreater(killed, rounds // 10)

    def test_refresh_from_the_content_service(self):
        service = subprocess.Popen([sys.executable, SERVICE, os.path.join(CHARACTERS, "character"), "--key", "k1"],
                                   stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        port = int(service.stdout.readline().split()[1])

        def stop():
            if service.poll() is None:
                service.terminate()
                service.wait(timeout=30)
            service.stdout.close()
        self.addCleanup(stop)
        url = "http://127.0.0.1:%d/v1/canvases/c1/delivery" % port

        code, out = self.content("fetch", url, "--key", "k1", "--install-id", "id-1")
        self.assertEqual(code, 0, out)
        answer = json.loads(out)
        self.assertEqual((answer["ok"], answer["release_id"], answer["number"]), (True, "fixture-1", 1))
        self.assertEqual(self.content("fetch", url),
                         (1, '{"ok": false, "message": "the canvas URL answered 401: the key is not valid for this canvas"}'))

        # The refresh with its threads: first run, a new release, offline.
        urllib.request.urlopen("http://127.0.0.1:%d/_control/key" % port, timeout=30).read()
        canvas = os.path.join(self.data, "TorvaPlayer", hashlib.sha256(url.encode()).hexdigest()[:16])

        def kept_release():
            with open(os.path.join(canvas, "release.json"), encoding="utf-8") as f:
                return json.load(f)
        self.assertEqual(self.windows("torva-keep-probe.exe", "refresh", DATA, url), (0, "load"))
        self.assertEqual(kept_release()["release_id"], "fixture-1")
        self.assertEqual(self.windows("torva-keep-probe.exe", "start", DATA, url), (0, "fixture-1"))

        folder = os.path.join(CHARACTERS, "character-next")
        urllib.request.urlopen("http://127.0.0.1:%d/_control/publish?folder=%s" % (port, urllib.parse.quote(folder)),
                               timeout=30).read()
        self.assertEqual(self.windows("torva-keep-probe.exe", "refresh", DATA, url), (0, "switch"))
        self.assertEqual(kept_release()["release_id"], "fixture-2")

        stop()
        before = kept_release()
        code, out = self.windows("torva-keep-probe.exe", "refresh", DATA, url)
        self.assertEqual(code, 0)
        self.assertTrue(out.startswith("refresh_failed: the canvas URL cannot be reached: "), out)
        self.assertEqual(kept_release(), before)
        self.assertEqual(self.windows("torva-keep-probe.exe", "start", DATA, url), (0, "fixture-2"))


if __name__ == "__main__":
    unittest.main()
