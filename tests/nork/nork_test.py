"""Checks of the sample character Nork as scripts/make-nork.sh makes it.

    nork_test.py generate CACHE FOLDER_FILE    runs the generator (killed once,
                                               then twice at once, then again)
    nork_test.py delivery FOLDER_FILE ENGINE   the document and its files
    nork_test.py clips FOLDER_FILE MEDIA WORK  every clip probed and decoded
    nork_test.py behaviour FOLDER_FILE ENGINE  what the graph does with the
                                               desktop's inputs

FOLDER_FILE holds the character folder's path, written by `generate`.
Runs with Debian's /usr/bin/python3 (python3-cairo reads the PNG frames).
"""

import concurrent.futures
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE = os.path.join(HERE, "..", "..", "scripts", "make-nork.sh")
FPS = 30


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def run_make(cache):
    env = dict(os.environ, TORVA_CACHE=cache)
    return subprocess.Popen(["bash", MAKE], env=env, stdout=subprocess.PIPE, text=True,
                            start_new_session=True)


def last_line(proc):
    out, _ = proc.communicate()
    check(proc.returncode == 0, f"make-nork.sh exited with {proc.returncode}")
    return out.strip().splitlines()[-1]


def generate(cache, folder_file):
    shutil.rmtree(cache, ignore_errors=True)

    # A run killed while it works leaves nothing that looks complete.
    killed = run_make(cache)
    deadline = time.monotonic() + 120
    while not glob.glob(f"{cache}/nork-*.tmp.*/*.mp4"):
        check(killed.poll() is None, "the generator ended before it was killed")
        check(time.monotonic() < deadline, "no clip appeared in the work folder")
        time.sleep(0.1)
    os.killpg(killed.pid, signal.SIGKILL)
    killed.wait()
    done = [d for d in glob.glob(f"{cache}/nork-*") if re.fullmatch(r"nork-[0-9a-f]{64}", os.path.basename(d))]
    check(done == [], f"a killed run left a folder that looks complete: {done}")

    # Two runs at once: one makes the folder, the other waits and finds it.
    first, second = run_make(cache), run_make(cache)
    a, b = last_line(first), last_line(second)
    check(a == b, f"two runs named different folders: {a} {b}")
    check(re.fullmatch(r"nork-[0-9a-f]{64}", os.path.basename(a)) is not None, f"folder name {a}")
    check(os.path.isfile(os.path.join(a, "delivery.json")), "no delivery.json")
    check(glob.glob(f"{cache}/nork-*.tmp.*") == [], "a work folder was left behind")

    # Once made, a run with the same generator does not make it again.
    before = os.stat(os.path.join(a, "delivery.json"))
    again = last_line(run_make(cache))
    after = os.stat(os.path.join(again, "delivery.json"))
    check(again == a, "a repeat run named another folder")
    check((before.st_ino, before.st_mtime_ns) == (after.st_ino, after.st_mtime_ns), "a repeat run made the folder again")

    with open(folder_file, "w") as f:
        f.write(a)


def load(folder_file):
    folder = open(folder_file).read().strip()
    with open(os.path.join(folder, "delivery.json")) as f:
        return folder, json.load(f)


def media_references(doc):
    """(where, file name) of every media reference of the graph."""
    graph = doc["runtimeGraph"]
    for node in graph["nodes"]:
        if "transparentThumbnailUrl" in node:
            yield f"node {node['id']}", node["transparentThumbnailUrl"]
    for e in graph["edges"]:
        videos = e.get("videos") or {}
        if "av1" in videos:
            yield f"edge {e['id']} av1", videos["av1"]
        for size, files in (videos.get("variants") or {}).items():
            yield f"edge {e['id']} size {size}", files["av1"]
        if e.get("sound"):
            yield f"edge {e['id']} sound", e["sound"]["url"]


def absolute(doc, folder):
    text = json.dumps(doc)
    for _, name in media_references(doc):
        text = text.replace(json.dumps(name), json.dumps(os.path.join(folder, name)))
    return text


def delivery(folder_file, engine):
    folder, doc = load(folder_file)
    names = set()
    for where, name in media_references(doc):
        check(os.path.basename(name) == name, f"{where}: {name} is not a plain file name")
        check(os.path.isfile(os.path.join(folder, name)), f"{where}: {name} is not in the folder")
        names.add(name)
    unused = set(os.listdir(folder)) - names - {"delivery.json"}
    check(not unused, f"files nothing refers to: {sorted(unused)}")
    check({os.path.splitext(n)[1] for n in names} == {".mp4", ".png", ".wav", ".mp3", ".m4a"},
          "the media kinds are not MP4, PNG, WAV, MP3 and M4A")

    # The engine accepts the document once its names are absolute paths.
    path = os.path.join(os.path.dirname(folder_file), "nork-delivery-absolute.json")
    with open(path, "w") as f:
        f.write(absolute(doc, folder))
    out = subprocess.run([engine, "check", path], capture_output=True, text=True)
    check(out.returncode == 0 and out.stdout == "ok\n", f"torva-engine check: {out.stdout}{out.stderr}")

    # Every engine feature, and what the desktop relies on.
    graph = doc["runtimeGraph"]
    edges = graph["edges"]
    inputs = {i["name"]: i["type"] for i in graph["inputs"]}
    keys = lambda e: {c["input"] for g in e.get("conditionGroups", [e.get("conditions", [])]) for c in g}
    features = {
        "any-state edge with conditions": any(e["source"] == "*" and keys(e) for e in edges),
        "condition groups": any(len(e.get("conditionGroups", [])) > 1 for e in edges),
        "priorities": len({e.get("priority", 0) for e in edges}) > 2,
        "trigger": any(t == "trigger" and any(n in keys(e) for e in edges) for n, t in inputs.items()),
        "speedInput": any(inputs.get(e.get("speedInput")) == "number" for e in edges),
        "looping sound": any((e.get("sound") or {}).get("loop") is True for e in edges),
        "sizes 256 and 512": all(set((e["videos"].get("variants") or {})) == {"256", "512"}
                                 for e in edges if e.get("videos")),
        "node time": any("node::nodeTime" in keys(e) for e in edges),
        "movement": any(e.get("movement") is not None and e["source"] != e["target"] for e in edges),
        "own sound track": any(e.get("hasAudio") is True for e in edges),
        "first-carry flower": any("action::flower" in keys(e) for e in edges),
        "hover input": any("behavior::pointerHover" in keys(e) for e in edges),
        "held input": any("behavior::heldContact" in keys(e) for e in edges),
        "idle actions": bool(doc.get("actions")) and all(
            a["input"].startswith("action::") and any(a["input"] in keys(e) for e in edges)
            for a in doc["actions"].values()),
        "intro edge": any(e["id"] == "intro" for e in edges),
    }
    missing = [name for name, present in features.items() if not present]
    check(not missing, f"features the document lacks: {missing}")


def read_png_alpha(path):
    import cairo  # Debian's python3-cairo
    surface = cairo.ImageSurface.create_from_png(path)
    w, h, stride = surface.get_width(), surface.get_height(), surface.get_stride()
    data = surface.get_data()
    return w, h, lambda x, y: data[y * stride + x * 4 + 3]


def check_clip(folder, name, frames, media, work):
    """Problems with one clip file, as a list of texts."""
    problems = []
    large = name.endswith("-512.mp4")
    side = 512 if large else 256
    probe = subprocess.run([media, "probe", os.path.join(folder, name)], capture_output=True, text=True)
    if probe.returncode != 0:
        return [f"{name}: probe: {probe.stdout.strip()}"]
    movie = json.loads(probe.stdout)
    video = [t for t in movie["tracks"] if t["kind"] == "Video"]
    codec = video[0]["codec"] if video else {}
    if [codec.get("type"), codec.get("width"), codec.get("height")] != ["Av1", side, 2 * side]:
        problems.append(f"{name}: not AV1 {side}x{2 * side}: {codec}")
    elif video[0]["samples"] != frames:
        problems.append(f"{name}: {video[0]['samples']} frames, expected {frames}")

    out = os.path.join(work, name)
    shutil.rmtree(out, ignore_errors=True)
    decoded = subprocess.run([media, "frames", os.path.join(folder, name), "--size", f"{side}x{side}", "--out", out],
                             capture_output=True, text=True)
    if decoded.returncode != 0:
        return problems + [f"{name}: frames: {decoded.stdout.strip()}"]
    facts = json.load(open(os.path.join(out, "frames.json")))
    if facts["frame_count"] != frames or len(facts["frames"]) != frames:
        problems.append(f"{name}: decoded {len(facts['frames'])} of {facts['frame_count']} frames, expected {frames}")
    if abs(facts["duration_ms"] - frames * 1000 / FPS) > 1:
        problems.append(f"{name}: lasts {facts['duration_ms']} ms, the document says {frames * 1000 / FPS:.0f}")
    w, h, alpha = read_png_alpha(os.path.join(out, facts["frames"][0]["file"]))
    # The codec may leave a level or two of noise in flat areas; the
    # surroundings must still read as transparent and the body as opaque.
    corners = [alpha(x, y) for x in (0, 3, w - 4, w - 1) for y in (0, 3, h - 4, h - 1)]
    if max(corners) > 2:
        problems.append(f"{name}: corners not transparent: {corners}")
    if alpha(w // 2, h // 2) < 253:
        problems.append(f"{name}: centre not opaque: {alpha(w // 2, h // 2)}")
    # Nothing at the seam: the rows next to it in either half stay clear.
    edge_rows = [alpha(x, y) for y in (0, 1, h - 2, h - 1) for x in range(0, w, 4)]
    if max(edge_rows) > 2:
        problems.append(f"{name}: artwork at the seam rows (opacity {max(edge_rows)})")
    shutil.rmtree(out, ignore_errors=True)
    return problems


def clips(folder_file, media, work):
    folder, doc = load(folder_file)
    os.makedirs(work, exist_ok=True)
    jobs = {}
    for e in doc["runtimeGraph"]["edges"]:
        if not e.get("videos"):
            continue
        frames = round(e["duration"] * FPS)
        for files in e["videos"]["variants"].values():
            jobs[files["av1"]] = frames
    with_sound = {e["videos"]["av1"] for e in doc["runtimeGraph"]["edges"] if e.get("hasAudio")}
    check(len(jobs) >= 2 * 16, f"only {len(jobs)} clip files")
    problems = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for result in pool.map(lambda item: check_clip(folder, item[0], item[1], media, work), sorted(jobs.items())):
            problems += result
    for name in sorted(with_sound):
        movie = json.loads(subprocess.run([media, "probe", os.path.join(folder, name)],
                                          capture_output=True, text=True).stdout)
        codecs = [t["codec"]["type"] for t in movie["tracks"] if t["kind"] == "Sound"]
        if codecs != ["Aac"]:
            problems.append(f"{name}: marked as having audio, sound tracks {codecs}")
    check(with_sound, "no clip has its own sound track")
    for n in sorted(name for name in os.listdir(folder) if name.endswith((".wav", ".mp3", ".m4a"))):
        sound = subprocess.run([media, "sound", os.path.join(folder, n)], capture_output=True, text=True)
        if sound.returncode != 0 or json.loads(sound.stdout)["peak"] <= 0.05:
            problems.append(f"{n}: {sound.stdout.strip()}")
    check(not problems, "\n  ".join(problems))


# The desktop's inputs over a session, and the timeline they must give:
# carried and dropped the first time (the flower follows the landing),
# hovered and poked, an idle action, two quiet minutes to sleep, and a grab
# that lifts Nork straight out of sleep.
SESSION = [
    {"at": 3000, "cmd": "SetInput", "name": "behavior::heldContact", "value": True, "interrupt": True},
    {"at": 6000, "cmd": "SetInput", "name": "behavior::heldContact", "value": False},
    {"at": 6000, "cmd": "Act", "name": "action::flower"},
    {"at": 15000, "cmd": "SetInput", "name": "behavior::pointerHover", "value": True},
    {"at": 17000, "cmd": "SetInput", "name": "boop", "value": True},
    {"at": 20000, "cmd": "SetInput", "name": "behavior::pointerHover", "value": False},
    {"at": 30000, "cmd": "Act", "name": "action::wave"},
    {"at": 200000, "cmd": "SetInput", "name": "behavior::heldContact", "value": True, "interrupt": True},
    {"at": 202000, "cmd": "SetInput", "name": "behavior::heldContact", "value": False},
]
TIMELINE = [
    "t=3.000 node=idle clip=pick_up transition",
    "t=3.500 node=held clip=held_dangle",
    "t=6.500 node=held clip=drop transition",
    "t=7.300 node=idle clip=flower",
    "t=15.800 node=idle clip=hover_start transition",
    "t=16.300 node=hover clip=hover_loop",
    "t=17.800 node=hover clip=boop",
    "t=21.400 node=hover clip=hover_end transition",
    "t=31.800 node=idle clip=wave",
    "t=142.300 node=idle clip=doze transition",
    "t=143.300 node=sleepy clip=sleepy_loop",
    "t=200.000 node=held clip=held_dangle",
    "t=203.000 node=held clip=drop transition",
]


def behaviour(folder_file, engine):
    folder, doc = load(folder_file)
    work = os.path.dirname(folder_file)
    path = os.path.join(work, "nork-behaviour.json")
    with open(path, "w") as f:
        f.write(absolute(doc, folder))
    script = os.path.join(work, "nork-session.jsonl")
    with open(script, "w") as f:
        f.writelines(json.dumps(line) + "\n" for line in SESSION)
    out = subprocess.run([engine, "simulate", path, "--seconds", "210", "--inputs", script],
                         capture_output=True, text=True)
    check(out.returncode == 0, f"torva-engine simulate: {out.stdout}{out.stderr}")
    lines = out.stdout.splitlines()
    # In this order; the loops between them may vary.
    at = 0
    for want in TIMELINE:
        check(want in lines[at:], f"the timeline lacks {want!r} after line {at}:\n" + "\n".join(lines))
        at = lines.index(want, at) + 1
    check(not [l for l in lines if not l.startswith("t=")], f"problems: {out.stdout}")
    check(out.stderr == "", f"problems: {out.stderr}")


# A session for the real player that reaches every clip of the document:
# carry and the flower, hover with a boop and a pick-up, hover in and out,
# the three actions, sleep after two idle minutes and a hover that wakes.
PLAY_SESSION = [
    {"at": 3000, "cmd": "SetInput", "name": "behavior::heldContact", "value": True, "interrupt": True},
    {"at": 6000, "cmd": "SetInput", "name": "behavior::heldContact", "value": False},
    {"at": 6000, "cmd": "Act", "name": "action::flower"},
    {"at": 15000, "cmd": "SetInput", "name": "behavior::pointerHover", "value": True},
    {"at": 17000, "cmd": "SetInput", "name": "boop", "value": True},
    {"at": 19000, "cmd": "SetInput", "name": "behavior::heldContact", "value": True, "interrupt": True},
    {"at": 21000, "cmd": "SetInput", "name": "behavior::heldContact", "value": False},
    {"at": 21000, "cmd": "SetInput", "name": "behavior::pointerHover", "value": False},
    {"at": 25000, "cmd": "SetInput", "name": "behavior::pointerHover", "value": True},
    {"at": 27000, "cmd": "SetInput", "name": "behavior::pointerHover", "value": False},
    {"at": 32000, "cmd": "Act", "name": "action::wave"},
    {"at": 40000, "cmd": "Act", "name": "action::intro"},
    {"at": 50000, "cmd": "Act", "name": "action::stretch"},
    {"at": 200000, "cmd": "SetInput", "name": "behavior::pointerHover", "value": True},
    {"at": 207000, "cmd": "SetInput", "name": "behavior::pointerHover", "value": False},
]


def play(folder_file, player):
    """The real player (decoding threads, loader, mixer) shows every clip of
    the document, with no problem on the way."""
    folder, doc = load(folder_file)
    work = os.path.dirname(folder_file)
    script = os.path.join(work, "nork-play.jsonl")
    with open(script, "w") as f:
        f.writelines(json.dumps(line) + "\n" for line in PLAY_SESSION)
    out = subprocess.run([player, os.path.join(folder, "delivery.json"), "--size", "64", "--seconds", "212",
                          "--inputs", script], capture_output=True, text=True)
    check(out.returncode == 0, f"torva-play: {out.stdout}{out.stderr}")
    notices = [json.loads(line) for line in out.stdout.splitlines()]
    shown = {n["clip"] for n in notices if n["notice"] == "Clip"}
    clips = {e["id"] for e in doc["runtimeGraph"]["edges"] if e.get("videos")}
    check(clips <= shown, f"never shown: {sorted(clips - shown)}")
    errors = [n for n in notices if n["notice"] == "Error"]
    check(not errors, f"problems: {errors}")
    summary = json.loads(out.stderr.strip().splitlines()[-1])
    check(summary["frames_shown"] > 0, f"no frames: {summary}")


def main():
    command, *args = sys.argv[1:]
    {"generate": generate, "delivery": delivery, "clips": clips, "behaviour": behaviour, "play": play}[command](*args)
    print("ok")


if __name__ == "__main__":
    main()
