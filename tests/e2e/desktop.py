"""Helpers for the end-to-end tests of the character on the desktop: the
local content service, the pointer through xdotool, window rectangles and
screenshot pixels."""

import json
import os
import subprocess
import sys
import time

CHARACTER_CLASS = "Torva.ai.torva.nork.character"


class ContentService:
    """The local content service on loopback, serving a character folder."""

    def __init__(self, folder, root):
        script = os.environ["TORVA_E2E_CONTENT_SERVICE"]
        self.out = open(os.path.join(root, "content-service.txt"), "w+")
        self.process = subprocess.Popen([sys.executable, script, folder], stdout=self.out, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while True:
            self.out.seek(0)
            lines = self.out.read().splitlines()
            if len(lines) >= 2:
                break
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise AssertionError("the content service did not start: %r" % lines)
            time.sleep(0.05)
        self.port = int(lines[0].split()[1])
        self.api_base = lines[1].strip()

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.out.close()


def serve_nork(test, session):
    """Gives a test case Nork served by the local content service on the
    session's display: `folder`, `service`, `d` (the desktop) and `env` (the
    program's environment)."""
    with open(os.environ["TORVA_E2E_CHARACTER_FOLDER_FILE"], encoding="utf-8") as f:
        test.folder = f.read().strip()
    test.service = ContentService(test.folder, session.root)
    test.addCleanup(test.service.close)
    test.d = Desktop(session)
    test.env = {"APP_DEBUG": "1", "APP_API_BASE": test.service.api_base}


class Desktop:
    """The pointer and the pictures of one session's display."""

    def __init__(self, session):
        self.s = session

    def patterned_background(self):
        """A checkerboard behind everything, so that what the character's
        window leaves transparent can be told from what it draws."""
        path = os.path.join(self.s.root, "background.png")
        subprocess.run(["convert", "-size", "1280x800", "pattern:checkerboard", "-fill", "#3a6ea5", "-colorize", "50",
                        path], check=True, timeout=30)
        # display exits with 1 even when the background is set; the caller
        # looks at the screen instead.
        subprocess.run(["display", "-window", "root", path], env=dict(os.environ, DISPLAY=self.s.display),
                       timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=dict(os.environ, DISPLAY=self.s.display), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)

    def move(self, x, y):
        self.xdotool("mousemove", int(x), int(y))

    def press(self):
        self.xdotool("mousedown", 1)

    def release(self):
        self.xdotool("mouseup", 1)

    def right_click(self):
        self.xdotool("click", 3)

    def drag(self, start, end, steps=8):
        self.move(*start)
        time.sleep(0.3)
        self.press()
        time.sleep(0.3)
        for i in range(1, steps + 1):
            self.move(start[0] + (end[0] - start[0]) * i / steps, start[1] + (end[1] - start[1]) * i / steps)
            time.sleep(0.08)
        time.sleep(0.3)
        self.release()

    def rect(self, window_class=CHARACTER_CLASS):
        code, out = self.s.probe("rect", window_class)
        if code != 0:
            return None
        return tuple(int(v) for v in out.split())

    def work_area(self):
        code, out = self.s.probe("work-area")
        assert code == 0, out
        return tuple(int(v) for v in out.split())

    def pixels(self, path, rect):
        """The RGB bytes of a rectangle of a screenshot, rows top to bottom."""
        left, top, right, bottom = rect
        geometry = "%dx%d+%d+%d" % (right - left, bottom - top, left, top)
        return subprocess.run(["convert", path, "-crop", geometry, "+repage", "rgb:-"], check=True,
                              stdout=subprocess.PIPE, timeout=30).stdout

    def shot(self, name):
        path = os.path.join(self.s.root, name + ".png")
        self.s.screenshot(path)
        return path


def differing(a, b):
    """How many pixels of two RGB byte strings differ."""
    return sum(1 for i in range(0, min(len(a), len(b)), 3) if a[i:i + 3] != b[i:i + 3])


def notices(log, kind):
    """The debug log's notices of one kind, as their text after the kind."""
    prefix = "[app] " + kind + " { "
    return [line.split(prefix, 1)[1] for line in log.splitlines() if prefix in line]


def clips(log):
    return [n.split('"')[1] for n in notices(log, "Clip")]


def edges_on(delivery_path, input_name):
    """The edges of a delivery whose conditions name the input."""
    with open(delivery_path, encoding="utf-8") as f:
        graph = json.load(f)["runtimeGraph"]
    found = []
    for edge in graph["edges"]:
        groups = [edge.get("conditions") or []] + (edge.get("conditionGroups") or [])
        if any(c.get("input") == input_name for group in groups for c in group):
            found.append(edge["id"])
    return found
