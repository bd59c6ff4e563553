"""The Windows build decodes the media fixtures as the native build does.

torva-media.exe runs under Wine over every fixture; its `probe` output must
equal the native tool's, and so must its `sound` output, except that AAC may
differ by a few ulp between the builds (compared with a tolerance).
TORVA_E2E_NATIVE_MEDIA names the native tool, TORVA_E2E_FIXTURES the folder.
"""

import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import wine  # noqa: E402


class Media(unittest.TestCase):
    def setUp(self):
        exe = os.environ["TORVA_E2E_EXE"]
        self.s = wine.Session(os.environ["TORVA_E2E_TEMPLATE"], exe, os.environ["TORVA_E2E_PROBE"])
        self.addCleanup(self.s.close)
        shutil.copy2(os.path.join(os.path.dirname(exe), "torva-media.exe"), self.s.app_dir)
        self.fixtures = os.environ["TORVA_E2E_FIXTURES"]
        shutil.copytree(self.fixtures, os.path.join(self.s.app_dir, "media"))

    def native(self, command, name):
        r = subprocess.run([os.environ["TORVA_E2E_NATIVE_MEDIA"], command, os.path.join(self.fixtures, name)],
                           capture_output=True, text=True, timeout=60)
        return r.returncode, r.stdout.strip()

    def windows(self, command, name):
        p = self.s.start([command, "C:\\torva\\media\\" + name], program="torva-media.exe")
        p.wait(timeout=60)
        return p.returncode, self.s.output_of(p).strip()

    def test_same_results_as_native(self):
        names = sorted(os.listdir(self.fixtures))
        self.assertGreater(len(names), 5)
        for name in names:
            for command in ("probe", "sound"):
                with self.subTest(file=name, command=command):
                    native, windows = self.native(command, name), self.windows(command, name)
                    self.assertEqual(windows[0], native[0], windows[1])
                    if command == "probe" or native[0] != 0:
                        self.assertEqual(windows[1], native[1])
                        continue
                    a, b = json.loads(native[1]), json.loads(windows[1])
                    for key in ("sample_rate", "channels", "frames"):
                        self.assertEqual(b[key], a[key])
                    if self.is_aac(name):
                        self.assertAlmostEqual(b["peak"], a["peak"], delta=1e-4)
                    else:
                        self.assertEqual(b["peak"], a["peak"])

    def test_composed_frames_and_stills_same_as_native(self):
        # Composition is SSE2 in both builds: the bytes must be the same.
        video = os.environ["TORVA_E2E_VIDEO_FIXTURES"]
        still = os.environ["TORVA_E2E_STILL_FIXTURES"]
        shutil.copytree(video, os.path.join(self.s.app_dir, "video"))
        shutil.copytree(still, os.path.join(self.s.app_dir, "still"))
        cases = [("frames", "video", name, "60x45") for name in ("stacked-709-tv.mp4", "stacked-444.mp4",
                                                                   "stacked-odd-101.mp4", "stacked-10bit.mp4")]
        cases += [("still", "still", name, "37x50") for name in sorted(os.listdir(still))]
        for command, folder, name, size in cases:
            with self.subTest(file=name):
                native_out = os.path.join(self.s.root, "native-" + name)
                windows_out = os.path.join(self.s.app_dir, "out-" + name)
                if command == "still":
                    native_out += ".png"
                    windows_out += ".png"
                r = subprocess.run([os.environ["TORVA_E2E_NATIVE_MEDIA"], command, os.path.join(
                    video if folder == "video" else still, name), "--size", size, "--out", native_out],
                    capture_output=True, text=True, timeout=120)
                p = self.s.start([command, "C:\\torva\\%s\\%s" % (folder, name), "--size", size, "--out",
                                  "C:\\torva\\" + os.path.basename(windows_out)], program="torva-media.exe")
                p.wait(timeout=120)
                self.assertEqual(p.returncode, r.returncode, self.s.output_of(p))
                if r.returncode != 0:
                    self.assertEqual(self.s.output_of(p).strip(), r.stdout.strip())
                    continue
                self.assertEqual(self.tree(windows_out), self.tree(native_out))

    @staticmethod
    def tree(path):
        if os.path.isfile(path):
            with open(path, "rb") as f:
                return {"": f.read()}
        out = {}
        for name in sorted(os.listdir(path)):
            with open(os.path.join(path, name), "rb") as f:
                out[name] = f.read()
        return out

    def is_aac(self, name):
        code, out = self.native("probe", name)
        return code == 0 and any(t["codec"]["type"] == "Aac" for t in json.loads(out)["tracks"])


if __name__ == "__main__":
    unittest.main()
