"""A JACK client that reports, on the wall clock, when sound first reaches
it: the end-to-end tests connect the program's ALSA output to it.

    /usr/bin/python3 jack_probe.py SERVER SECONDS
Prints "ready" once connected, then the wall time of the first sample above
the threshold (or "none") when SECONDS have passed.
"""

import sys
import time

import jack

client = jack.Client("probe", servername=sys.argv[1])
ports = [client.inports.register("in_%d" % i) for i in (1, 2)]
first = []


@client.set_process_callback
def process(frames):
    if first:
        return
    # The samples of this cycle are the ones being heard now.
    now = time.time()
    for i, value in enumerate(memoryview(ports[0].get_buffer()).cast("f")):
        if abs(value) > 1e-3:
            first.append(now + i / client.samplerate)
            return


client.activate()
print("ready", flush=True)
time.sleep(float(sys.argv[2]))
print("%.6f" % first[0] if first else "none", flush=True)
