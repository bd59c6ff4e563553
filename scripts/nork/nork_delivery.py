"""Nork's behaviour graph as a delivery document.

States: "idle" (breathing, with two idle variants and the reactions that
idle actions, the intro and the first-carry flower play), "hover" (the
pointer is over Nork), "held" (dangling while carried) and "sleepy"
(reached after a while of idling, by node time).

Inputs the desktop sets: "behavior::pointerHover" and
"behavior::heldContact" (the latter with the interrupt flag, so a grab cuts
whatever plays). "energy" scales the breathing and the hover wiggle;
"boop" is a trigger for a poke while hovered.
"""

from nork_clips import CLIPS, DROP_LANDS, FPS

HOVER = "behavior::pointerHover"
HELD = "behavior::heldContact"

# Idle actions the desktop picks from every so often. The intro and the
# first-carry flower are actions too, but fired once each, so they are
# not listed here.
IDLE_ACTIONS = {
    "wave": {"input": "action::wave", "label": "Wave hello"},
    "stretch": {"input": "action::stretch", "label": "Stretch"},
}

SLEEP_AFTER_MS = 120000


def clip_files(name):
    """The file names of a clip: the 256 picture and the 512 one."""
    return f"{name}.mp4", f"{name}-512.mp4"


def videos(name):
    small, large = clip_files(name)
    return {"av1": small, "variants": {"256": {"av1": small}, "512": {"av1": large}}}


def seconds(name):
    return round(CLIPS[name][0] / FPS, 6)


def on(key, value=True, op=None):
    c = {"input": key, "value": value}
    if op:
        c["op"] = op
    return c


def edge(id_, source, target, clip=None, **extra):
    e = {"id": id_, "source": source, "target": target, "isLoop": source == target and source != "*",
         "duration": seconds(clip) if clip else 0}
    if clip:
        e["videos"] = videos(clip)
    e.update(extra)
    return e


def delivery(release_id, with_audio):
    """The document. `with_audio` names the clips that have a sound track."""
    edges = [
        # Idle: the default loop, then two variants the engine mixes in.
        edge("idle_breathe", "idle", "idle", "idle", speedInput="energy"),
        edge("idle_look", "idle", "idle", "idle-look"),
        edge("idle_hop", "idle", "idle", "idle-hop"),
        # Reactions in place: the first whose action is pending plays.
        edge("flower", "idle", "idle", "flower", conditions=[on("action::flower")],
             sound={"url": "chime.m4a", "volume": 0.8}),
        edge("intro", "idle", "idle", "intro", conditions=[on("action::intro")]),
        edge("wave", "idle", "idle", "intro", conditions=[on("action::wave")]),
        edge("stretch", "idle", "idle", "stretch", conditions=[on("action::stretch")]),
        # Leaving idle: a grab beats everything, the pointer comes next,
        # and after two quiet minutes Nork dozes off.
        edge("pick_up", "idle", "held", "pick-up", priority=10, conditions=[on(HELD)],
             sound={"url": "whoop.mp3", "volume": 0.7}),
        edge("hover_start", "idle", "hover", "hover-in", priority=2, conditions=[on(HOVER)]),
        edge("doze", "idle", "sleepy", "doze",
             conditions=[on("node::nodeTime", SLEEP_AFTER_MS, ">="), on(HOVER, False)]),
        # Hover.
        edge("hover_loop", "hover", "hover", "hover", speedInput="energy"),
        edge("boop", "hover", "hover", "boop", conditions=[on("boop")], sound={"url": "boop.wav"}),
        edge("pick_up_hovered", "hover", "held", "pick-up", priority=10, conditions=[on(HELD)],
             sound={"url": "whoop.mp3", "volume": 0.7}),
        edge("hover_end", "hover", "idle", "hover-out", conditions=[on(HOVER, False)]),
        # Carried: dangle until let go, then land.
        edge("held_dangle", "held", "held", "held"),
        edge("drop", "held", "idle", "drop", conditions=[on(HELD, True, "!=")],
             sound={"url": "thud.wav"},
             movement={"type": "land", "landsAtSeconds": DROP_LANDS, "squash": 0.2}),
        # Asleep: breathing with a quiet looping snore; the pointer or an
        # action wakes Nork up.
        edge("sleepy_loop", "sleepy", "sleepy", "sleepy",
             sound={"url": "snore.wav", "loop": True, "volume": 0.5}),
        edge("wake", "sleepy", "idle", "wake", priority=1,
             conditionGroups=[[on(HOVER)], [on("action::wave")], [on("action::stretch")], [on("boop")]]),
        # From any state: a grab where no transition leads to "held" jumps
        # straight there; the flower and the intro are routed to "idle"
        # through the transitions, so they play after a proper landing or
        # waking.
        edge("grab", "*", "held", priority=5, conditions=[on(HELD)]),
        edge("gift", "*", "idle", priority=4,
             conditionGroups=[[on("action::flower")], [on("action::intro")]]),
    ]
    for e in edges:
        name = e.get("videos", {}).get("av1", "")[:-len(".mp4")]
        if name in with_audio:
            e["hasAudio"] = True

    return {
        "deliverySchemaVersion": 1,
        "playerContract": 1,
        "requires": ["any-state", "condition-groups"],
        "release": {"id": release_id},
        "actions": IDLE_ACTIONS,
        "runtimeGraph": {
            "runtimeGraphSchemaVersion": 1,
            "initialNode": "idle",
            "autoPlay": True,
            "nodes": [{"id": n, "transparentThumbnailUrl": f"{n}.png"} for n in ("idle", "hover", "held", "sleepy")],
            "inputs": [
                {"name": "energy", "type": "number", "default": 1},
                {"name": "boop", "type": "trigger", "default": False},
                {"name": HOVER, "type": "boolean", "default": False},
                {"name": HELD, "type": "boolean", "default": False},
            ],
            "edges": edges,
        },
    }
