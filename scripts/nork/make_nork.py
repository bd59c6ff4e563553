"""Draws and encodes the sample character Nork into a character folder.

    /usr/bin/python3 scripts/nork/make_nork.py FOLDER RELEASE_ID

The character folder is what the local content service serves, and this
is its contract:
- "delivery.json" is a delivery document whose media references (each
  clip's `videos` files, each `sound` `url`, each node's
  `transparentThumbnailUrl`) are plain file names of files in this folder,
  nothing else: the service turns every string of `runtimeGraph` that
  names a file of the folder into an absolute URL of its own, so a name
  with a folder part or a file that is missing would be passed on as it is.
- Beside it, the media: each clip as "<clip>.mp4" (256x512) and
  "<clip>-512.mp4" (512x1024), AV1 in MP4 at 30 fps with the colour picture
  on top and its opacity as grey below (BT.709, limited range, tagged so);
  the sounds as WAV, MP3 and M4A; one PNG still per node.
- Nothing in the folder depends on the program's built-in character.json;
  the document's `actions` lists the idle actions for the desktop's picks.

Needs Debian's python3-cairo, python3-numpy and ffmpeg (with libaom).
"""

import json
import os
import subprocess
import sys
import threading

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import nork_clips  # noqa: E402
import nork_delivery  # noqa: E402
import nork_draw  # noqa: E402
import nork_sounds  # noqa: E402

LARGE = 512
SMALL = 256
# The codec's blocks and filters reach across the seam between the colour
# and the opacity halves; artwork that keeps this far from it (and from the
# frame's edges) cannot bleed into the other half.
MARGIN = 16

FFMPEG = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-nostdin"]
# Fast realtime-mode libaom: the whole character is encoded in seconds.
AV1 = ["-c:v", "libaom-av1", "-usage", "realtime", "-cpu-used", "8", "-crf", "24", "-b:v", "0",
       "-threads", "2", "-pix_fmt", "yuv420p",
       "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-color_range", "tv",
       "-map_metadata", "-1", "-movflags", "+faststart"]
TO_YUV = "scale=out_color_matrix=bt709:out_range=tv:flags=bicubic+accurate_rnd+full_chroma_int,format=yuv420p"

BACKGROUND = np.array(nork_draw.OUTLINE[::-1], dtype=np.float32)  # B, G, R


def premultiplied(surface):
    """A cairo ARGB32 surface as a float array of B, G, R, A rows."""
    side = surface.get_width()
    data = np.frombuffer(surface.get_data(), dtype=np.uint8)
    return data.reshape(side, surface.get_stride() // 4, 4)[:, :side, :].astype(np.float32)


def shrink(bgra):
    """Half the size, each pixel the mean of four (premultiplied stays exact)."""
    return (bgra[0::2, 0::2] + bgra[1::2, 0::2] + bgra[0::2, 1::2] + bgra[1::2, 1::2]) * 0.25


def stacked(bgra, margin, where):
    """The stacked RGB picture of one premultiplied frame.

    Transparent surroundings get the outline's colour, so a soft edge blends
    towards the colour it has in the picture wherever the decoder's chroma
    reaches a little past the opacity.
    """
    alpha = bgra[:, :, 3]
    side = alpha.shape[0]
    inner = np.zeros_like(alpha, dtype=bool)
    inner[margin:side - margin, margin:side - margin] = True
    if np.any(alpha[~inner] > 0.0):
        raise SystemExit(f"{where}: artwork within {margin} px of the frame's edge")
    colour = bgra[:, :, :3] + BACKGROUND * (1.0 - alpha[:, :, None] / 255.0)
    rgb = np.clip(np.rint(colour[:, :, ::-1]), 0, 255).astype(np.uint8)
    grey = np.repeat(np.clip(np.rint(alpha), 0, 255).astype(np.uint8)[:, :, None], 3, axis=2)
    return np.concatenate([rgb, grey], axis=0)


def encoder(path, side, audio=None):
    cmd = FFMPEG + ["-f", "rawvideo", "-pix_fmt", "rgb24", "-s", f"{side}x{2 * side}",
                    "-r", str(nork_clips.FPS), "-i", "-"]
    if audio:
        cmd += ["-f", "lavfi", "-i", audio, "-map", "0:v", "-map", "1:a",
                "-c:a", "aac", "-b:a", "96k", "-ac", "1", "-shortest"]
    frames = nork_clips.CLIPS[os.path.basename(path).replace("-512", "")[:-4]][0]
    cmd += ["-vf", TO_YUV] + AV1 + ["-g", str(frames), path]
    return subprocess.Popen(cmd, stdin=subprocess.PIPE)


def encode_clip(folder, name, audio=None):
    frames = nork_clips.CLIPS[name][0]
    small_file, large_file = nork_delivery.clip_files(name)
    encoders = [encoder(f"{folder}/{large_file}", LARGE, audio), encoder(f"{folder}/{small_file}", SMALL, audio)]
    for i in range(frames):
        big = premultiplied(nork_draw.render(nork_clips.frame_pose(name, i), LARGE))
        where = f"{name} frame {i}"
        encoders[0].stdin.write(stacked(big, MARGIN * LARGE // SMALL, where).tobytes())
        encoders[1].stdin.write(stacked(shrink(big), MARGIN, where).tobytes())
    for e in encoders:
        e.stdin.close()
    for e in encoders:
        if e.wait() != 0:
            raise SystemExit(f"ffmpeg failed on {name}")


def write_stills(folder):
    for node, p in nork_clips.STILLS.items():
        nork_draw.render(p, LARGE).write_to_png(f"{folder}/{node}.png")


def main():
    folder, release_id = sys.argv[1], sys.argv[2]
    jumps = nork_clips.jumps()
    if jumps:
        raise SystemExit("clips that do not meet: " + "; ".join(jumps))
    audio = {"intro": nork_sounds.intro_source()}
    names = list(nork_clips.CLIPS)
    failures = []

    # Two workers: drawing is Python, encoding is ffmpeg, and the two
    # overlap well on two cores.
    def work(part):
        try:
            for name in part:
                encode_clip(folder, name, audio.get(name))
        except BaseException as e:  # reported by the main thread
            failures.append(e)

    halves = [names[0::2], names[1::2]]
    threads = [threading.Thread(target=work, args=(h,)) for h in halves]
    for t in threads:
        t.start()
    nork_sounds.make(folder, FFMPEG)
    write_stills(folder)
    for t in threads:
        t.join()
    if failures:
        raise failures[0]

    doc = nork_delivery.delivery(release_id, with_audio=set(audio))
    with open(f"{folder}/delivery.json", "w") as f:
        json.dump(doc, f, indent=2)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
