"""Nork's clips: for each, its length and its pose at every moment.

Loops are periodic in their own length, so the last frame runs into the
first; each starts on its node's pose. Transitions run from the pose of the
node they leave to the pose of the node they enter, so clips meet without
a jump whichever way the graph goes.
"""

import math

from nork_draw import REST, blend, pose

FPS = 30

HOVER = pose(eye_open=1.12, look_y=-0.03, mouth_open=0.5, blush=0.9,
             ear_l=12.0, ear_r=12.0, sy=1.02, sx=0.99, heart=1.0)
HELD = pose(hang=1.0, lift=0.06, sy=1.08, sx=0.95, arm_l=1.0, arm_r=1.0,
            foot_l=0.035, foot_r=0.035, mouth_open=0.3, smile=0.3, shadow=0.4,
            look_y=0.03, ear_l=-8.0, ear_r=-8.0, eye_open=1.05)
SLEEP = pose(eye_open=0.0, smile=0.4, ear_l=-14.0, ear_r=-14.0, sy=0.96,
             sx=1.02, blush=0.45, zzz=1.0)


def smooth(t, a, b):
    """0 before a, 1 after b, an ease in and out between."""
    if t <= a:
        return 0.0
    if t >= b:
        return 1.0
    u = (t - a) / (b - a)
    return u * u * (3.0 - 2.0 * u)


def bump(t, a, b):
    """0 outside a..b, rising smoothly to 1 in the middle."""
    if t <= a or t >= b:
        return 0.0
    return math.sin(math.pi * (t - a) / (b - a)) ** 2


def blink(t, at):
    """Eye openness for a blink that closes at `at` seconds."""
    return 1.0 - bump(t, at - 0.09, at + 0.09) * 1.0


def wave(t, period, phase=0.0):
    return math.sin(2.0 * math.pi * t / period + phase)


def with_(p, **changes):
    q = dict(p)
    for k, v in changes.items():
        if k not in q:
            raise KeyError(k)
        q[k] = v
    return q


def breathing(p, t, period, depth=0.018):
    b = wave(t, period)
    return with_(p, sy=p["sy"] * (1.0 + depth * b), sx=p["sx"] * (1.0 - depth * 0.7 * b),
                 ear_l=p["ear_l"] + 3.0 * wave(t, period),
                 ear_r=p["ear_r"] + 3.0 * wave(t, period))


# --- idle ------------------------------------------------------------

def idle(t):
    p = breathing(REST, t, 2.0)
    return with_(p, eye_open=blink(t, 1.3))


def idle_look(t):
    look = 0.035 * (smooth(t, 0.15, 0.4) - 2.0 * smooth(t, 0.75, 1.05) + smooth(t, 1.45, 1.75))
    p = breathing(REST, t, 2.0)
    return with_(p, look_x=look, tilt=look / 0.035 * 3.0, eye_open=blink(t, 0.9),
                 ear_l=p["ear_l"] - look * 150.0, ear_r=p["ear_r"] + look * 150.0)


def idle_hop(t):
    crouch = bump(t, 0.15, 0.55)
    air = max(0.0, 1.0 - ((t - 0.75) / 0.25) ** 2) if 0.5 < t < 1.0 else 0.0
    land = bump(t, 0.95, 1.35)
    sy = 1.0 - 0.09 * crouch + 0.07 * air - 0.08 * land
    p = with_(REST, sy=sy, sx=1.0 / math.sqrt(sy), lift=0.07 * air,
              happy=smooth(t, 0.45, 0.55) - smooth(t, 1.05, 1.2),
              mouth_open=0.4 * (smooth(t, 0.45, 0.55) - smooth(t, 1.05, 1.25)),
              ear_l=-10.0 * air + 8.0 * land, ear_r=-10.0 * air + 8.0 * land,
              eye_open=blink(t, 1.7))
    return p


# --- hover -----------------------------------------------------------

def hover_in(t):
    u = smooth(t, 0.0, 0.5)
    p = blend(REST, HOVER, u)
    pop = bump(t, 0.1, 0.45)
    return with_(p, sy=p["sy"] + 0.05 * pop, sx=p["sx"] - 0.03 * pop,
                 eye_open=p["eye_open"] + 0.1 * pop)


def hover(t):
    p = with_(HOVER, tilt=4.0 * wave(t, 1.5), heart_phase=t / 1.5,
              sy=HOVER["sy"] + 0.015 * math.sin(2.0 * math.pi * t / 0.75),
              ear_l=HOVER["ear_l"] + 6.0 * wave(t, 1.5),
              ear_r=HOVER["ear_r"] - 6.0 * wave(t, 1.5))
    p["eye_open"] = p["eye_open"] * blink(t, 1.0)
    return p


def hover_out(t):
    return blend(HOVER, REST, smooth(t, 0.0, 0.4))


def boop(t):
    squish = bump(t, 0.0, 0.3)
    spring = bump(t, 0.25, 0.55)
    sy = HOVER["sy"] * (1.0 - 0.15 * squish + 0.05 * spring)
    return with_(HOVER, sy=sy, sx=HOVER["sx"] / math.sqrt(sy / HOVER["sy"]),
                 happy=smooth(t, 0.02, 0.06) - smooth(t, 0.42, 0.5),
                 mouth_open=HOVER["mouth_open"] + 0.4 * squish,
                 blush=HOVER["blush"] + 0.15 * bump(t, 0.0, 0.6),
                 ear_l=HOVER["ear_l"] + 14.0 * spring, ear_r=HOVER["ear_r"] + 14.0 * spring)


# --- carried ---------------------------------------------------------

def pick_up(t):
    u = smooth(t, 0.0, 0.5)
    p = blend(REST, HELD, u)
    surprise = bump(t, 0.0, 0.5)
    return with_(p, eye_open=p["eye_open"] + 0.2 * surprise,
                 mouth_open=p["mouth_open"] + 0.45 * surprise, smile=p["smile"] - 0.5 * surprise,
                 ear_l=p["ear_l"] + 20.0 * surprise, ear_r=p["ear_r"] + 20.0 * surprise)


def held(t):
    swing = wave(t, 1.0)
    return with_(HELD, tilt=7.0 * swing,
                 foot_l=HELD["foot_l"] + 0.02 * wave(t, 0.5),
                 foot_r=HELD["foot_r"] + 0.02 * wave(t, 0.5, math.pi),
                 sy=HELD["sy"] + 0.012 * wave(t, 0.5),
                 ear_l=HELD["ear_l"] - 6.0 * swing, ear_r=HELD["ear_r"] + 6.0 * swing,
                 look_x=-0.015 * swing)


# The moment the feet touch down in the drop, in seconds.
DROP_LANDS = 0.27


def drop(t):
    fall = smooth(t, 0.0, DROP_LANDS)
    air = with_(HELD, hang=0.0, lift=0.0, sy=1.1, sx=0.93, foot_l=0.03, foot_r=0.03,
                mouth_open=0.5, smile=0.0, shadow=1.0, eye_open=1.2, look_y=0.02)
    if t < DROP_LANDS:
        return blend(HELD, air, fall)
    squash = bump(t, DROP_LANDS - 0.02, DROP_LANDS + 0.2)
    settle = smooth(t, DROP_LANDS + 0.05, 0.78)
    p = blend(air, REST, settle)
    sy = p["sy"] * (1.0 - 0.2 * squash) + 0.04 * bump(t, 0.42, 0.7)
    return with_(p, sy=sy, sx=p["sx"] / math.sqrt(sy / max(0.5, p["sy"])),
                 happy=1.0 if DROP_LANDS < t < DROP_LANDS + 0.18 else 0.0,
                 arm_l=max(-1.0, p["arm_l"] - 1.2 * squash) if squash > 0.05 else p["arm_l"],
                 arm_r=max(-1.0, p["arm_r"] - 1.2 * squash) if squash > 0.05 else p["arm_r"])


# --- actions ---------------------------------------------------------

def intro(t):
    up = smooth(t, 0.05, 0.35) - smooth(t, 2.0, 2.4)
    hi = smooth(t, 0.05, 0.3) - smooth(t, 2.05, 2.35)
    waving = 28.0 * math.sin(2.0 * math.pi * 2.2 * (t - 0.3)) * (smooth(t, 0.3, 0.45) - smooth(t, 1.85, 2.05))
    p = breathing(REST, t, 2.5, depth=0.01)
    arm = -1.0 + 2.0 * up
    return with_(p, arm_r=arm, wave=waving, happy=hi, mouth_open=0.55 * hi, blush=0.6 + 0.3 * hi,
                 tilt=-3.0 * up + 2.0 * math.sin(2.0 * math.pi * t / 1.25) * up,
                 sparkle=hi, sparkle_phase=t / 2.5, ear_r=p["ear_r"] + 10.0 * up)


def flower(t):
    out = smooth(t, 0.1, 0.45) - smooth(t, 2.05, 2.4)
    grow = smooth(t, 0.2, 0.5) - smooth(t, 2.0, 2.3)
    pop = bump(t, 0.35, 0.65)
    joy = smooth(t, 0.4, 0.55) - smooth(t, 2.0, 2.2)
    p = breathing(REST, t, 2.5, depth=0.012)
    return with_(p, arm_r=-1.0 + 1.5 * out, flower=grow * (1.0 + 0.15 * pop), happy=joy,
                 blush=0.6 + 0.35 * joy, mouth_open=0.3 * joy, tilt=-4.0 * joy + 2.0 * joy * wave(t, 1.25),
                 sparkle=joy, sparkle_phase=t / 1.25)


def stretch(t):
    reach = smooth(t, 0.1, 0.55) - smooth(t, 0.95, 1.3)
    yawn = bump(t, 0.35, 1.05)
    sy = 1.0 + 0.12 * reach
    shake = 3.0 * math.sin(2.0 * math.pi * 4.0 * t) * bump(t, 1.05, 1.45)
    return with_(REST, arm_l=-1.0 + 2.0 * reach, arm_r=-1.0 + 2.0 * reach, sy=sy, sx=1.0 / math.sqrt(sy),
                 eye_open=1.0 - reach, mouth_open=0.8 * yawn, smile=1.0 - 0.6 * yawn, tilt=shake,
                 ear_l=15.0 * reach, ear_r=15.0 * reach)


# --- sleep -----------------------------------------------------------

def doze(t):
    u = smooth(t, 0.0, 1.0)
    p = blend(REST, SLEEP, u)
    yawn = bump(t, 0.05, 0.6)
    return with_(p, mouth_open=0.75 * yawn, eye_open=min(p["eye_open"], 1.0 - smooth(t, 0.1, 0.7)),
                 zzz=smooth(t, 0.6, 1.0), zzz_phase=(t - 1.0) / 3.0 % 1.0)


def sleepy(t):
    p = breathing(SLEEP, t, 3.0, depth=0.025)
    return with_(p, zzz_phase=t / 3.0, ear_l=SLEEP["ear_l"] + 4.0 * wave(t, 3.0),
                 ear_r=SLEEP["ear_r"] + 4.0 * wave(t, 3.0))


def wake(t):
    u = smooth(t, 0.0, 0.6)
    p = blend(SLEEP, REST, u)
    pop = bump(t, 0.0, 0.35)
    shake = 5.0 * math.sin(2.0 * math.pi * 5.0 * t) * bump(t, 0.1, 0.55)
    return with_(p, eye_open=1.0 + 0.25 * pop if t > 0.04 else 0.0, tilt=shake,
                 ear_l=p["ear_l"] + 18.0 * pop, ear_r=p["ear_r"] + 18.0 * pop,
                 zzz=max(0.0, 1.0 - t / 0.15), zzz_phase=t / 3.0, mouth_open=0.4 * pop)


# name: (frames, pose at t seconds, is a loop). A loop's frame i shows
# t = i / FPS; a transition's frame i shows t = (i + 1) / FPS scaled to its
# length, so its last frame is the pose it hands over to.
CLIPS = {
    "idle": (60, idle, True),
    "idle-look": (60, idle_look, True),
    "idle-hop": (60, idle_hop, True),
    "hover-in": (15, hover_in, False),
    "hover": (45, hover, True),
    "hover-out": (12, hover_out, False),
    "boop": (18, boop, True),
    "pick-up": (15, pick_up, False),
    "held": (30, held, True),
    "drop": (24, drop, False),
    "intro": (75, intro, True),
    "flower": (75, flower, True),
    "stretch": (45, stretch, True),
    "doze": (30, doze, False),
    "sleepy": (90, sleepy, True),
    "wake": (18, wake, False),
}

# Node stills: the pose each node's loops start from.
STILLS = {"idle": REST, "hover": HOVER, "held": HELD, "sleepy": SLEEP}

# Where each clip plays: a loop's node, or a transition's two nodes.
PLACES = {
    "idle": "idle", "idle-look": "idle", "idle-hop": "idle", "intro": "idle", "flower": "idle",
    "stretch": "idle", "hover": "hover", "boop": "hover", "held": "held", "sleepy": "sleepy",
    "hover-in": ("idle", "hover"), "hover-out": ("hover", "idle"), "pick-up": ("idle", "held"),
    "drop": ("held", "idle"), "doze": ("idle", "sleepy"), "wake": ("sleepy", "idle"),
}


def jumps():
    """Where clips do not meet: a loop that does not start on its node's
    pose or does not run back into its start, a transition that does not
    start or end on its nodes' poses. A list of texts; empty when all meet."""
    def differ(a, b):
        out = []
        for k in a:
            d = a[k] - b[k]
            if k.endswith("_phase"):
                # A phase matters only where its effect shows, and wraps.
                if a[k[:-6]] == 0.0 and b[k[:-6]] == 0.0:
                    continue
                d = (d + 0.5) % 1.0 - 0.5
            if abs(d) > 1e-6:
                out.append(k)
        return out

    found = []
    for name, (frames, at, loop) in CLIPS.items():
        length = frames / FPS
        place = PLACES[name]
        first, last = (place, place) if loop else place
        for where, got, want in (("start", at(0.0), STILLS[first]),
                                 ("end", at(length), at(0.0) if loop else STILLS[last])):
            keys = differ(got, want)
            if keys:
                found.append(f"{name} {where}: {', '.join(keys)}")
    return found


def frame_time(name, i):
    frames, _, loop = CLIPS[name]
    length = frames / FPS
    return i / FPS if loop else (i + 1) / frames * length


def frame_pose(name, i):
    return CLIPS[name][1](frame_time(name, i))
