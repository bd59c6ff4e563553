"""The per-user installer, open at login and signed updates under Wine.

Run one case:  python3 test_install.py Install.test_install_and_uninstall
Besides the variables of wine.py's tests, the build passes
TORVA_E2E_TEST_EXE (the program built with loopback hosts and the test
update key), TORVA_E2E_LOGIN (winlogin.exe), TORVA_E2E_MAKE_INSTALLER,
TORVA_E2E_UPDATE_KEY (the test key's secret file), TORVA_E2E_MINISIGN and
TORVA_E2E_CHARACTER (the built-in character.json).
"""

import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import wine  # noqa: E402

RUNNING = "[app] running"
RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
APPROVAL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run"
UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ai.torva.nork"


class FeedServer:
    """A loopback HTTP server of one folder, for feeds and packages."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, name):
        return "http://127.0.0.1:%d/%s" % (self.httpd.server_address[1], name)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Install(unittest.TestCase):
    def setUp(self):
        self.s = wine.Session(os.environ["TORVA_E2E_TEMPLATE"], os.environ["TORVA_E2E_EXE"],
                              os.environ["TORVA_E2E_PROBE"])
        self.addCleanup(self.s.close)
        shutil.copy2(os.environ["TORVA_E2E_LOGIN"], os.path.join(self.s.app_dir, "winlogin.exe"))
        self.work = os.path.join(self.s.root, "work")
        os.makedirs(self.work)
        local = os.path.dirname(self.s.data_folder())
        self.user = local.split(os.sep)[-3]
        self.local_win = "C:\\users\\%s\\AppData\\Local" % self.user
        self.install_dir = os.path.join(local, "Programs", "Nork")
        self.installed_exe = self.local_win + "\\Programs\\Nork\\character-app.exe"
        self.shortcut = os.path.join(local, "..", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                                     "Nork.lnk")
        self.temp = os.path.join(local, "Temp")

    # --- helpers -----------------------------------------------------------

    def make_installer(self, name, exe, character=None):
        out = os.path.join(self.work, name)
        args = [os.environ["TORVA_E2E_MAKE_INSTALLER"], "--exe", exe, "--out", out]
        if character:
            args += ["--character", character]
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL, timeout=120)
        shutil.copy2(out, os.path.join(self.s.app_dir, name))
        return out

    def wine(self, *args, env=None):
        """Starts a Windows program by its Windows path (or a builtin such as reg)."""
        out = self.s._output_file()
        p = subprocess.Popen([wine.WINE, *args], env=self.s.env(env), stdin=subprocess.DEVNULL,
                             stdout=out, stderr=out, cwd=self.s.app_dir)
        p.output = out
        self.s.processes.append(p)
        return p

    def wine_output(self, *args, env=None, timeout=60):
        p = self.wine(*args, env=env)
        p.wait(timeout=timeout)
        return p.returncode, self.s.output_of(p)

    def reg_value(self, key, name):
        code, out = self.wine_output("reg", "query", key, "/v", name)
        if code != 0:
            return None
        for line in out.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[0] == name:
                return parts[2]
        return None

    def log(self):
        return self.s.read_data("debug.log") or ""

    def runs(self):
        return self.log().count(RUNNING)

    def install(self, installer, env):
        before = self.runs()
        code, _ = self.wine_output("C:\\torva\\" + installer, "/S", env=env, timeout=120)
        self.assertEqual(code, 0)
        self.s.wait_for_log(RUNNING, count=before + 1, timeout=60)

    def start_installed(self, env):
        before = self.runs()
        self.wine(self.installed_exe, env=env)
        self.s.wait_for_log(RUNNING, count=before + 1, timeout=60)

    def quit_installed(self):
        ended = self.log().count("[app] stopped")
        code, _ = self.wine_output(self.installed_exe, "--quit-running")
        self.assertEqual(code, 0)
        self.s.wait_for_log("[app] stopped", count=ended + 1)
        self.s.wait_for(lambda: not self.s.program_pids(), what="the program to end")

    def installed_cmdlines(self):
        lines = []
        for pid in self.s.program_pids():
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                lines.append(f.read().replace(b"\0", b" ").decode("utf-8", "replace"))
        return lines

    def quoted_installed(self):
        return '"%s"' % self.installed_exe

    # --- install, open at login, uninstall -----------------------------------

    def test_install_and_uninstall(self):
        self.make_installer("nork-a.exe", os.environ["TORVA_E2E_EXE"])
        self.install("nork-a.exe", {"APP_DEBUG": "1"})

        log = self.log()
        self.assertIn("[app] arguments read (started by the installer)", log)
        self.assertIn("[app] installed", log)
        self.assertIn("[app] open at login turned on", log)
        self.assertIn("[app] updates are off: this build has no updater public key", log)
        self.assertTrue(any("Programs\\Nork\\character-app.exe --installed" in c for c in self.installed_cmdlines()),
                        self.installed_cmdlines())
        self.assertEqual(self.reg_value(RUN_KEY, "Nork"), self.quoted_installed())
        self.assertEqual(self.reg_value(UNINSTALL_KEY, "DisplayName"), "Nork")
        self.assertEqual(self.reg_value(UNINSTALL_KEY, "DisplayVersion"), "0.1.3+4")
        self.assertTrue(os.path.isfile(os.path.join(self.install_dir, "uninstall.exe")))
        self.assertTrue(os.path.isfile(self.shortcut), self.shortcut)
        self.assertIn('"openAtLoginDefaulted": true', self.s.read_data("settings.json"))

        code, _ = self.wine_output(self.local_win + "\\Programs\\Nork\\uninstall.exe", "/S", env={"APP_DEBUG": "1"})
        self.assertEqual(code, 0)
        self.s.wait_for_log("[app] the main loop ended (uninstall)")
        self.s.wait_for(lambda: not os.path.exists(self.install_dir), timeout=60, what="the program folder to go")
        self.assertFalse(os.path.exists(self.shortcut))
        self.assertIsNone(self.reg_value(RUN_KEY, "Nork"))
        self.assertIsNone(self.reg_value(UNINSTALL_KEY, "DisplayName"))
        self.assertEqual(self.s.program_pids(), [])
        self.assertIsNotNone(self.s.read_data("settings.json"), "the data folder stays")

    def test_open_at_login_repair_deleted_and_approval(self):
        self.make_installer("nork-a.exe", os.environ["TORVA_E2E_EXE"])
        env = {"APP_DEBUG": "1"}
        self.install("nork-a.exe", env)
        self.quit_installed()

        # A value pointing to an old place is rewritten.
        self.assertEqual(self.wine_output("reg", "add", RUN_KEY, "/v", "Nork", "/t", "REG_SZ", "/d",
                                          '"C:\\old\\character-app.exe"', "/f")[0], 0)
        self.start_installed(env)
        self.assertIn("[app] open at login repaired", self.log())
        self.assertEqual(self.reg_value(RUN_KEY, "Nork"), self.quoted_installed())
        self.quit_installed()

        # A value the user deleted stays deleted.
        self.assertEqual(self.wine_output("reg", "delete", RUN_KEY, "/v", "Nork", "/f")[0], 0)
        self.start_installed(env)
        self.assertIsNone(self.reg_value(RUN_KEY, "Nork"))
        self.assertEqual(self.log().count("[app] open at login turned on"), 1)
        self.assertEqual(self.log().count("[app] open at login repaired"), 1)

        # Disabled in the start-up manager: the item shows unchecked, and
        # choosing it writes the value again and removes the approval value.
        login = "C:\\torva\\winlogin.exe"
        self.assertEqual(self.wine_output(login, "choose", self.installed_exe)[1].strip(), "checked")
        self.assertEqual(self.wine_output("reg", "add", APPROVAL_KEY, "/v", "Nork", "/t", "REG_BINARY", "/d",
                                          "030000000000000000000000", "/f")[0], 0)
        self.assertEqual(self.wine_output(login, "checked")[1].strip(), "unchecked")
        self.assertEqual(self.wine_output("reg", "delete", RUN_KEY, "/v", "Nork", "/f")[0], 0)
        self.assertEqual(self.wine_output(login, "choose", self.installed_exe)[1].strip(), "checked")
        self.assertEqual(self.reg_value(RUN_KEY, "Nork"), self.quoted_installed())
        self.assertIsNone(self.reg_value(APPROVAL_KEY, "Nork"))
        self.assertEqual(self.wine_output(login, "choose", self.installed_exe)[1].strip(), "unchecked")
        self.assertIsNone(self.reg_value(RUN_KEY, "Nork"))

    # --- updates ---------------------------------------------------------------

    def sign(self, package, key=None):
        sig = package + ".minisig"
        subprocess.run([os.environ["TORVA_E2E_MINISIGN"], "-S", "-s", key or os.environ["TORVA_E2E_UPDATE_KEY"],
                        "-m", package, "-x", sig], check=True, stdout=subprocess.DEVNULL, timeout=60)
        with open(sig, "rb") as f:
            return base64.b64encode(f.read()).decode()

    def version_b(self):
        """Installer B: the test build with a character.json of version 0.2.0 beside it."""
        with open(os.environ["TORVA_E2E_CHARACTER"], encoding="utf-8") as f:
            character = json.load(f)
        character["version"] = "0.2.0"
        path = os.path.join(self.work, "character.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(character, f)
        return self.make_installer("nork-0.2.0.exe", os.environ["TORVA_E2E_TEST_EXE"], path)

    def publish(self, feed_name, version, package_name, signature):
        feed = {"version": version, "notes": "", "pub_date": "2026-01-01T00:00:00Z",
                "platforms": {"windows-x86_64": {"url": self.server.url(package_name), "signature": signature,
                                                 "format": "nsis"}}}
        with open(os.path.join(self.work, feed_name), "w", encoding="utf-8") as f:
            json.dump(feed, f)
        return {"APP_DEBUG": "1", "APP_UPDATES": "1", "APP_UPDATE_IDLE_SECONDS": "1",
                "APP_FEED_URL": self.server.url(feed_name)}

    def serve(self):
        self.server = FeedServer(self.work)
        self.addCleanup(self.server.close)

    def test_update_to_a_newer_signed_version(self):
        self.serve()
        b = self.version_b()
        env = self.publish("latest.json", "0.2.0", "nork-0.2.0.exe", self.sign(b))
        self.make_installer("nork-a.exe", os.environ["TORVA_E2E_TEST_EXE"])
        self.install("nork-a.exe", env)
        self.assertIn("[app] updates on: version 0.1.3+4, feed " + env["APP_FEED_URL"], self.log())

        self.s.wait_for_log("[app] version 0.2.0 downloaded", timeout=60)
        self.s.wait_for_log("[app] the main loop ended (update)", timeout=60)
        self.s.wait_for_log("[app] installing version 0.2.0 now")
        self.s.wait_for_log("[app] updates on: version 0.2.0+4", timeout=120)
        self.s.wait_for_log(RUNNING, count=2, timeout=60)
        log = self.log()
        self.assertNotIn("[app] update install:", log)
        self.assertIn("[app] character Nork from character.json", log)
        self.assertTrue(os.path.isfile(os.path.join(self.install_dir, "character.json")))
        self.assertTrue(any("Programs\\Nork\\character-app.exe --installed" in c for c in self.installed_cmdlines()),
                        self.installed_cmdlines())
        # B finds nothing newer than itself.
        self.s.wait_for_log("[app] no newer version: the feed offers 0.2.0, this is 0.2.0+4", timeout=60)
        self.assertEqual(self.reg_value(UNINSTALL_KEY, "DisplayVersion"), "0.2.0+4")

    def test_update_installed_at_quit(self):
        self.serve()
        b = self.version_b()
        env = self.publish("latest.json", "0.2.0", "nork-0.2.0.exe", self.sign(b))
        env["APP_UPDATE_IDLE_SECONDS"] = "1000000"  # never idle long enough
        self.make_installer("nork-a.exe", os.environ["TORVA_E2E_TEST_EXE"])
        self.install("nork-a.exe", env)
        self.s.wait_for_log("[app] version 0.2.0 downloaded", timeout=60)
        time.sleep(6)  # an idle check passes without an exit
        self.assertNotIn("main loop ended", self.log())

        # A plain quit (the loop's WM_QUIT) installs the downloaded version.
        self.assertEqual(self.s.probe("post", "Torva.ai.torva.nork", "0x12", "0")[0], 0)
        self.s.wait_for_log("[app] the main loop ended (quit)")
        self.s.wait_for_log("[app] installing version 0.2.0 now")
        self.s.wait_for_log("[app] updates on: version 0.2.0+4", timeout=120)
        self.s.wait_for_log(RUNNING, count=2, timeout=60)
        self.assertNotIn("[app] update install:", self.log())
        self.assertEqual(self.reg_value(UNINSTALL_KEY, "DisplayVersion"), "0.2.0+4")

    def test_refused_updates_start_no_installer(self):
        self.serve()
        b = self.version_b()
        good = self.sign(b)
        with open(b, "rb") as f:
            tampered = bytearray(f.read())
        tampered[len(tampered) // 2] ^= 0x01
        with open(os.path.join(self.work, "tampered.exe"), "wb") as f:
            f.write(tampered)
        stranger = os.path.join(self.work, "stranger")
        subprocess.run([os.environ["TORVA_E2E_MINISIGN"], "-G", "-W", "-p", stranger + ".pub", "-s", stranger + ".key"],
                       check=True, stdout=subprocess.DEVNULL, timeout=60)
        cases = [
            ("tampered", self.publish("tampered.json", "0.2.0", "tampered.exe", good),
             "[app] update check: the package is refused: the signature does not match the file"),
            ("another key", self.publish("stranger.json", "0.2.0", "nork-0.2.0.exe", self.sign(b, stranger + ".key")),
             "[app] update check: the package is refused: the signature was made with another key"),
            ("not newer", self.publish("same.json", "0.1.3", "nork-0.2.0.exe", good),
             "[app] no newer version: the feed offers 0.1.3, this is 0.1.3+4"),
        ]
        self.make_installer("nork-a.exe", os.environ["TORVA_E2E_TEST_EXE"])
        first = True
        for name, env, line in cases:
            with self.subTest(name):
                if first:
                    self.install("nork-a.exe", env)
                    first = False
                else:
                    self.start_installed(env)
                self.s.wait_for_log(line, timeout=60)
                # Several idle periods pass: nothing is installed.
                time.sleep(12)
                log = self.log()
                self.assertNotIn("[app] installing version", log)
                self.assertNotIn("downloaded", log)
                self.assertNotIn("main loop ended (update)", log)
                pids = self.s.program_pids()
                self.assertEqual(len(pids), 1, "A keeps running, no installer starts")
                self.assertFalse(os.path.exists(os.path.join(self.temp, "ai.torva.nork-update.exe")))
                self.assertFalse(os.path.exists(os.path.join(self.install_dir, "character.json")))
                self.quit_installed()


if __name__ == "__main__":
    unittest.main()
