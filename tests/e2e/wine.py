"""Runs the real character-app.exe under Wine on a private X display.

Each test gets its own Wine prefix (a hard-linked copy of a template made
once per build) and its own Xvfb, so tests run side by side and never meet
another instance's mutex, windows or files. Only the Wine and Xvfb processes
that a session started are ended.
"""

import glob
import os
import shutil
import signal
import subprocess
import tempfile
import time

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"


def make_template(prefix):
    """Creates a booted Wine prefix at `prefix` (once; later calls reuse it)."""
    if os.path.exists(os.path.join(prefix, ".ready")):
        return
    shutil.rmtree(prefix, ignore_errors=True)
    os.makedirs(prefix)
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    subprocess.run([WINE, "wineboot", "-i"], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    subprocess.run([WINESERVER, "-w"], env=env, timeout=120)
    open(os.path.join(prefix, ".ready"), "w").close()


class Session:
    """One private prefix and display; the program is copied into C:\\torva."""

    def __init__(self, template, exe, probe):
        self.root = tempfile.mkdtemp(prefix="torva-e2e-")
        self.prefix = os.path.join(self.root, "prefix")
        # Hard links keep the copy cheap; the registry files are copied because
        # wineserver rewrites them.
        subprocess.run(["cp", "-al", template, self.prefix], check=True)
        for reg in glob.glob(os.path.join(template, "*.reg")):
            target = os.path.join(self.prefix, os.path.basename(reg))
            os.unlink(target)
            shutil.copy2(reg, target)
        self.app_dir = os.path.join(self.prefix, "drive_c", "torva")
        os.makedirs(self.app_dir, exist_ok=True)
        shutil.copy2(exe, os.path.join(self.app_dir, "character-app.exe"))
        shutil.copy2(probe, os.path.join(self.app_dir, "winprobe.exe"))
        self.processes = []
        self.outputs = 0
        self._start_display()
        # Two programs starting at once in a fresh prefix can hang Wine's
        # start of its server and services: start them alone first.
        self.probe("desktop", timeout=120)

    def _start_display(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            self.display = ":" + f.readline().strip()

    def env(self, extra=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("APP_", "TORVA_"))}
        env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all", DISPLAY=self.display,
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        env.update(extra or {})
        return env

    def _output_file(self):
        # Files, never pipes: Wine's server and desktop processes, started by
        # whichever program needs them first, inherit its output handles and
        # would hold a pipe open long after that program ended.
        self.outputs += 1
        return open(os.path.join(self.root, "output-%d.txt" % self.outputs), "w+b")

    def start(self, args=(), env=None, program="character-app.exe"):
        """Starts a program of C:\\torva; `output_of` reads what it printed."""
        out = self._output_file()
        p = subprocess.Popen([WINE, "C:\\torva\\" + program, *args], env=self.env(env),
                             stdin=subprocess.DEVNULL, stdout=out, stderr=out, cwd=self.app_dir)
        p.output = out
        self.processes.append(p)
        return p

    @staticmethod
    def output_of(process):
        process.output.flush()
        with open(process.output.name, "rb") as f:
            return f.read().decode("utf-8", "replace").replace("\r\n", "\n")

    def run(self, args=(), env=None, timeout=60):
        p = self.start(args, env)
        p.wait(timeout=timeout)
        return p.returncode

    def probe(self, *args, timeout=30):
        with self._output_file() as out:
            r = subprocess.run([WINE, "C:\\torva\\winprobe.exe", *args], env=self.env(), stdin=subprocess.DEVNULL,
                               stdout=out, stderr=subprocess.DEVNULL, timeout=timeout, cwd=self.app_dir)
            out.seek(0)
            return r.returncode, out.read().decode("utf-8", "replace").replace("\r\n", "\n")

    def data_folder(self):
        users = glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", "AppData", "Local"))
        users = [u for u in users if not u.split(os.sep)[-3] == "Public"]
        return os.path.join(users[0], "ai.torva.nork")

    def data_file(self, name):
        return os.path.join(self.data_folder(), name)

    def read_data(self, name):
        try:
            with open(self.data_file(name), encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def wait_for(self, predicate, timeout=30.0, what="a condition"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = predicate()
            if value:
                return value
            time.sleep(0.1)
        raise AssertionError("timed out waiting for " + what)

    def wait_for_log(self, text, count=1, timeout=30.0):
        return self.wait_for(lambda: (self.read_data("debug.log") or "").count(text) >= count,
                             timeout, "'%s' in debug.log" % text)

    def program_pids(self):
        """Unix pids of this prefix's character-app.exe processes."""
        pids = []
        for stat in glob.glob("/proc/[0-9]*/environ"):
            pid = stat.split("/")[2]
            try:
                with open(stat, "rb") as f:
                    environ = f.read().split(b"\0")
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    cmdline = f.read()
            except OSError:
                continue
            if ("WINEPREFIX=" + self.prefix).encode() in environ and b"character-app.exe" in cmdline:
                pids.append(int(pid))
        return pids

    def cpu_seconds(self, pid):
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = os.sysconf("SC_CLK_TCK")
        return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display, "-window", "root", path],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)

    def close(self):
        for p in self.processes:
            if p.poll() is None:
                p.kill()
            p.wait()
            p.output.close()
        subprocess.run([WINESERVER, "-k"], env=self.env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        subprocess.run([WINESERVER, "-w"], env=self.env(), timeout=60)
        self.xvfb.send_signal(signal.SIGTERM)
        self.xvfb.wait(timeout=30)
        shutil.rmtree(self.root, ignore_errors=True)
