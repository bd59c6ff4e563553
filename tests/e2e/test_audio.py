"""Sound that really comes out of the Windows build under Wine.

winplay.exe plays a fixture through the WASAPI stream and the mixer. Wine's
ALSA driver is selected and ALSA is given a configuration of the test's own
(only that file: the stock one pulls in the user's and the system's hooks)
whose default device is the `file` plugin over `null`, so every sample that
reaches the device lands in a file the test reads back.
"""

import math
import os
import shutil
import struct
import subprocess
import sys
import json
import time
import unittest
import wave

sys.path.insert(0, os.path.dirname(__file__))
import wine  # noqa: E402

FIXTURES = os.environ.get("TORVA_E2E_FIXTURES", "")


def stats(samples, rate):
    peak = max(abs(v) for v in samples)
    rms = math.sqrt(sum(v * v for v in samples) / len(samples))
    crossings = sum(1 for a, b in zip(samples, samples[1:]) if (a < 0) != (b < 0))
    return {"peak": peak, "rms": rms, "hz": crossings / 2 / (len(samples) / rate), "seconds": len(samples) / rate}


class Audio(unittest.TestCase):
    def setUp(self):
        exe = os.environ["TORVA_E2E_EXE"]
        self.s = wine.Session(os.environ["TORVA_E2E_TEMPLATE"], exe, os.environ["TORVA_E2E_PROBE"])
        self.addCleanup(self.s.close)
        shutil.copy2(os.path.join(os.path.dirname(exe), "winplay.exe"), self.s.app_dir)
        shutil.copy2(os.path.join(FIXTURES, "tone-s16-stereo-16k.wav"), self.s.app_dir)

    def play(self, env=None):
        p = self.s.start(["C:\\torva\\tone-s16-stereo-16k.wav"], env=env, program="winplay.exe")
        p.wait(timeout=60)
        self.assertEqual(p.returncode, 0, self.s.output_of(p))
        line = [l for l in self.s.output_of(p).splitlines() if l.startswith("{")][0]
        return json.loads(line)

    def use_alsa(self):
        subprocess.run([wine.WINE, "reg", "add", "HKCU\\Software\\Wine\\Drivers", "/v", "Audio", "/d", "alsa", "/f"],
                       env=self.s.env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60, check=True)

    def test_without_a_device_the_program_runs_silent(self):
        result = self.play({"ALSA_CONFIG_PATH": os.path.join(self.s.root, "none.conf")})
        self.assertFalse(result["usable"])
        self.assertIn("0x80070490", result["error"])  # E_NOTFOUND: no default output device

    def test_the_sound_reaches_the_device(self):
        capture = os.path.join(self.s.root, "capture.raw")
        config = os.path.join(self.s.root, "asound.conf")
        with open(config, "w") as f:
            f.write('pcm.!default { type file slave.pcm "nullsink" file "%s" format "raw" }\n'
                    "pcm.nullsink { type null }\n" % capture)
        self.use_alsa()
        result = self.play({"ALSA_CONFIG_PATH": config})
        self.assertTrue(result["usable"], result)
        self.assertTrue(result["finished"])
        self.assertEqual(result["format"], "f32", "the test reads the capture as 32-bit float")

        with wave.open(os.path.join(FIXTURES, "tone-s16-stereo-16k.wav")) as w:
            raw = w.readframes(w.getnframes())
            rate, channels = w.getframerate(), w.getnchannels()
        source = [s / 32768 for s in struct.unpack("<%dh" % (len(raw) // 2), raw)][0::channels]

        with open(capture, "rb") as f:
            data = f.read()
        out_channels, out_rate = result["channels"], result["sample_rate"]
        heard = struct.unpack("<%df" % (len(data) // 4), data)[0::out_channels]
        sounding = [i for i, v in enumerate(heard) if abs(v) > 1e-6]
        self.assertTrue(sounding, "nothing but silence reached the device")
        a = stats(source, rate)
        b = stats(heard[sounding[0]:sounding[-1] + 1], out_rate)
        self.assertAlmostEqual(b["seconds"], a["seconds"], delta=0.002)
        self.assertAlmostEqual(b["peak"], a["peak"], delta=0.01 * a["peak"])
        self.assertAlmostEqual(b["rms"], a["rms"], delta=0.02 * a["rms"])
        self.assertAlmostEqual(b["hz"], a["hz"], delta=0.01 * a["hz"])

    def test_the_sound_follows_a_new_default_device(self):
        # Wine tells of a new default device when its driver's DefaultOutput
        # setting changes; the ALSA configuration, switched just before, is
        # what the stream opened again then writes to.
        first, second = (os.path.join(self.s.root, name) for name in ("first.raw", "second.raw"))
        config = os.path.join(self.s.root, "asound.conf")

        def point_default_at(capture):
            with open(config, "w") as f:
                f.write('pcm.!default { type file slave.pcm "nullsink" file "%s" format "raw" }\n'
                        "pcm.nullsink { type null }\n" % capture)
            # ALSA reads its configuration again only when the file's time
            # changed, in whole seconds: make sure it did.
            later = time.time() + 2 * (1 + point_default_at.calls)
            point_default_at.calls += 1
            os.utime(config, (later, later))
        point_default_at.calls = 0

        def size(path):
            return os.path.getsize(path) if os.path.exists(path) else 0

        point_default_at(first)
        self.use_alsa()
        p = self.s.start(["C:\\torva\\tone-s16-stereo-16k.wav", "--follow", "40"], env={"ALSA_CONFIG_PATH": config},
                         program="winplay.exe")
        self.s.wait_for(lambda: size(first) > 100000, what="the sound on the first device")
        point_default_at(second)
        subprocess.run([wine.WINE, "reg", "add", "HKCU\\Software\\Wine\\Drivers\\winealsa.drv", "/v", "DefaultOutput",
                        "/d", "default", "/f"], env=self.s.env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60, check=True)
        # Starting Wine's reg.exe and the notice can take a while on a busy machine.
        self.s.wait_for(lambda: size(second) > 100000, timeout=90, what="the sound on the new default device")
        left_behind = size(first)
        p.wait(timeout=60)
        self.assertEqual(p.returncode, 0, self.s.output_of(p))
        self.assertEqual(size(first), left_behind, "the first device was still written to")
        output = self.s.output_of(p)
        self.assertIn("[app] the default sound output device changed", output)
        self.assertIn("[app] sound output opened on the default device", output)
        self.assertIn('{"usable": true, "played": true}', output)
        with open(second, "rb") as f:
            data = f.read()
        heard = struct.unpack("<%df" % (len(data) // 4), data)
        self.assertGreater(max(abs(v) for v in heard), 0.1, "only silence reached the new device")

    def test_clip_sound_starts_with_its_first_frame(self):
        # A paced device: JACK's dummy driver runs in real time, 10 ms a cycle,
        # and a JACK client of the test's own notes when the sound reaches it.
        server = "torva-%d" % os.getpid()
        jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "480"],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (jackd.terminate(), jackd.wait(timeout=30)))
        config = os.path.join(self.s.root, "asound-jack.conf")
        with open(config, "w") as f:
            f.write('pcm.!default { type jack playback_ports { 0 "probe:in_1" 1 "probe:in_2" } }\n')
        self.use_alsa()
        shutil.copy2(os.path.join(os.path.dirname(os.environ["TORVA_E2E_EXE"]), "winclip.exe"), self.s.app_dir)
        shutil.copy2(os.environ["TORVA_E2E_CLIP"], os.path.join(self.s.app_dir, "clip.mp4"))
        gaps = []
        for attempt in range(3):
            listener = self.listen(server)
            p = self.s.start(["C:\\torva\\clip.mp4"], program="winclip.exe",
                             env={"ALSA_CONFIG_PATH": config, "JACK_DEFAULT_SERVER": server})
            p.wait(timeout=60)
            shown = json.loads([l for l in self.s.output_of(p).splitlines() if l.startswith("{")][-1])
            self.assertTrue(shown["usable"], shown)
            heard = listener.communicate(timeout=60)[0].split()[-1]
            self.assertNotEqual(heard, "none", "no sound reached the device")
            gaps.append(float(heard) - shown["first_frame_wall_s"])
        # The median of three: one measurement can fall a JACK cycle late.
        gap = sorted(gaps)[1]
        self.assertLess(abs(gap), 0.030, "sound and first frame %.1f ms apart (%s)" % (
            gap * 1000, ", ".join("%.1f" % (g * 1000) for g in gaps)))

    def listen(self, server):
        for _ in range(50):
            listener = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "jack_probe.py"),
                                         server, "6"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
            if listener.stdout.readline().strip() == "ready":
                return listener
            listener.wait(timeout=30)  # the server is not up yet
            time.sleep(0.2)
        self.fail("the JACK server did not start")


if __name__ == "__main__":
    unittest.main()
