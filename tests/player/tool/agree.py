"""torva-play against torva-engine simulate on one delivery and its inputs:
where the clips last exactly their delivery durations, the real player must
show the same clips in the same order as the perfect one, each at about the
same time (the real one falls behind by at most two turns per clip: one to
see the end, one for the next clip's first frame)."""
import json
import re
import subprocess
import sys

play, engine, delivery, inputs, seconds = sys.argv[1:6]
played = subprocess.run([play, delivery, "--size", "48", "--seconds", seconds, "--inputs", inputs],
                        capture_output=True, text=True, check=True).stdout
simulated = subprocess.run([engine, "simulate", delivery, "--seconds", seconds, "--inputs", inputs],
                           capture_output=True, text=True, check=True).stdout

real = [(n["ms"], n["clip"]) for n in map(json.loads, played.splitlines()) if n["notice"] == "Clip"]
perfect = [(round(float(m.group(1)) * 1000), m.group(2))
           for m in re.finditer(r"^t=([0-9.]+) node=\S+ clip=(\S+)", simulated, re.M)]
if len(perfect) < 4:
    sys.exit(f"the simulation shows too little to compare: {perfect}")
# The last clip of the perfect run may fall just outside the real one.
count = min(len(real), len(perfect))
if count < len(perfect) - 1:
    sys.exit(f"the player showed {len(real)} clips, the simulation {len(perfect)}")
turn_ms = 1000 / 60
for i in range(count):
    (real_ms, real_clip), (perfect_ms, perfect_clip) = real[i], perfect[i]
    if real_clip != perfect_clip:
        sys.exit(f"clip {i}: the player showed {real_clip}, the simulation {perfect_clip}")
    if not 0 <= real_ms - perfect_ms <= (i + 1) * 2 * turn_ms:
        sys.exit(f"clip {i} ({real_clip}): the player showed it at {real_ms} ms, the simulation at {perfect_ms} ms")
print(f"{count} clips agree")
