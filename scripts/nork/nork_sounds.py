"""Nork's sound effects, synthesised with ffmpeg's aevalsrc.

Each sound is an ffmpeg expression of t (seconds) plus an optional filter;
the file's extension picks the container and the codec.
"""

import subprocess

RATE = 44100

# name: (seconds, expression, extra filter, codec options)
SOUNDS = {
    # A soft falling "boop" for a poke.
    "boop.wav": (0.3, "0.6*sin(2*PI*(720*t-520*t*t))*exp(-9*t)*(1-exp(-300*t))", None,
                 ["-c:a", "pcm_s16le"]),
    # A rising whistle as Nork leaves the ground.
    "whoop.mp3": (0.4, "0.5*sin(2*PI*(320*t+1000*t*t))*pow(sin(PI*t/0.4),2)", None,
                  ["-c:a", "libmp3lame", "-b:a", "96k"]),
    # The landing: silent until the feet touch down in the drop clip, then a
    # short low bump.
    "thud.wav": (0.6, "if(lt(t,0.26),0,0.9*sin(2*PI*(120*(t-0.26)-70*(t-0.26)^2))*exp(-13*(t-0.26)))",
                 None, ["-c:a", "pcm_s16le"]),
    # Three bell notes, C E G, for the flower.
    "chime.m4a": (1.6, "0.3*(gte(t,0.2)*sin(2*PI*1046.5*t)*exp(-4*(t-0.2))"
                       "+gte(t,0.45)*sin(2*PI*1318.5*t)*exp(-4*(t-0.45))"
                       "+gte(t,0.7)*sin(2*PI*1568*t)*exp(-3.5*(t-0.7)))",
                  None, ["-c:a", "aac", "-b:a", "96k"]),
    # Slow breathing for the sleep loop: it loops, so it starts and ends in
    # silence and lasts exactly one loop.
    "snore.wav": (3.0, "(0.35*sin(2*PI*80*t)+0.6*(random(0)*2-1))*pow(sin(PI*t/3),2)",
                  "lowpass=f=450,volume=1.6", ["-c:a", "pcm_s16le"]),
}

# The intro's own sound track: two rising "hi" chirps while Nork waves.
INTRO_TRACK = (2.5, "0.45*(between(t,0.3,0.5)*sin(2*PI*(520*(t-0.3)+900*(t-0.3)^2))*sin(PI*(t-0.3)/0.2)"
                    "+between(t,0.6,0.82)*sin(2*PI*(600*(t-0.6)+1100*(t-0.6)^2))*sin(PI*(t-0.6)/0.22))",
               "lowpass=f=3000")


def source(seconds, expression, extra):
    graph = f"aevalsrc=exprs='{expression}':s={RATE}:d={seconds}"
    if extra:
        graph += "," + extra
    return graph


def make(folder, ffmpeg):
    for name, (seconds, expression, extra, codec) in SOUNDS.items():
        subprocess.run(ffmpeg + ["-f", "lavfi", "-i", source(seconds, expression, extra),
                                 "-ac", "1", *codec, f"{folder}/{name}"], check=True)


def intro_source():
    """The lavfi input of the intro's sound track."""
    return source(*INTRO_TRACK)
