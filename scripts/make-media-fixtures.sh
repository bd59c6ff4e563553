#!/usr/bin/env bash
# Regenerates the small media files in tests/fixtures/media with Debian's
# ffmpeg (libaom-av1, the native AAC encoder, libmp3lame) and sox.
# Needs: apt-get install ffmpeg sox
#
# The tests hard-code what these files hold (rates, channels, frame counts,
# the 500 Hz tone), so a regenerated file must keep those; byte-identical
# output is not needed.
set -euo pipefail

out="$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures/media"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

ff=(ffmpeg -hide_banner -loglevel error -y -fflags +bitexact)
tone() {  # tone RATE CHANNELS SECONDS: a 500 Hz sine at the source's 1/8 scale
    echo "sine=frequency=500:sample_rate=$1:duration=$3,aformat=channel_layouts=$( [ "$2" = 2 ] && echo stereo || echo mono)"
}

# A clip: 4 frames of AV1 at 32x32 and 0.2 s of AAC, 48 kHz mono. The AAC
# encoder's 1024 frames of priming are described by the edit list
# (media_time 1024) and must be trimmed away exactly.
"${ff[@]}" -f lavfi -i "testsrc2=size=32x32:rate=10:duration=0.4" -f lavfi -i "$(tone 48000 1 0.2)" \
    -map 0:v -map 1:a -c:v libaom-av1 -cpu-used 8 -crf 55 -g 4 -pix_fmt yuv420p \
    -c:a aac -b:a 32k -flags:a +bitexact -flags:v +bitexact -map_metadata -1 \
    -movflags +faststart "$out/clip-av1-aac.mp4"

# An M4A: 0.25 s of AAC, 44.1 kHz stereo.
"${ff[@]}" -f lavfi -i "$(tone 44100 2 0.25)" -c:a aac -b:a 48k -flags:a +bitexact -map_metadata -1 \
    "$out/tone-44k-stereo.m4a"

# An MP3 with an ID3v2 tag in front: 0.25 s, 44.1 kHz mono.
"${ff[@]}" -f lavfi -i "$(tone 44100 1 0.25)" -c:a libmp3lame -b:a 32k -write_xing 1 \
    -id3v2_version 3 -metadata title="Nork test tone" "$out/tone-id3.mp3"

# MP3 inside MP4: the reader refuses it by its object type (0x6b).
"${ff[@]}" -f lavfi -i "$(tone 44100 1 0.1)" -c:a libmp3lame -b:a 32k -map_metadata -1 \
    -f mp4 "$out/mp3-in-mp4.mp4"

# WAVs of several sample formats, made by sox.
sox -D -n -r 16000 -c 2 -b 16 -e signed-integer "$out/tone-s16-stereo-16k.wav" synth 0.1 sine 500 vol 0.25
sox -D -n -r 8000 -c 1 -b 8 -e unsigned-integer "$out/tone-u8-8k.wav" synth 0.1 sine 500 vol 0.25
sox -D -n -r 24000 -c 1 -b 24 -e signed-integer "$out/tone-s24-24k.wav" synth 0.05 sine 500 vol 0.25
sox -D -n -r 8000 -c 1 -b 32 -e floating-point "$out/tone-f32-8k.wav" synth 0.1 sine 500 vol 0.25
sox -D -n -r 8000 -c 1 -b 64 -e floating-point "$out/tone-f64-8k.wav" synth 0.05 sine 500 vol 0.25
sox -D -n -r 8000 -c 1 -b 8 -e a-law "$out/tone-alaw-8k.wav" synth 0.1 sine 500 vol 0.25

# A WAV whose name says MP3: the bytes decide, not the name.
cp "$out/tone-u8-8k.wav" "$out/wav-named.mp3"

ls -l "$out"
