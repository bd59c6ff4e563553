#!/usr/bin/env bash
# Regenerates the small stacked clips in tests/fixtures/video (Debian's ffmpeg
# with libaom-av1 and libvpx-vp9) and the PNG stills in tests/fixtures/still
# (Debian's python3-pil, through /usr/bin/python3).
# Needs: apt-get install ffmpeg python3-pil
#
# Every clip is stacked: the colour picture on top, its opacity as grey
# below. The opacity is a left-to-right ramp that starts fully transparent,
# so each frame has transparent, partly and fully opaque pixels. The tests
# compare decoded frames against ffmpeg's own libdav1d decode rather than
# against fixed numbers, so a regenerated file need not be byte-identical;
# sizes, layouts, tags and frame counts must stay as written here.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/tests/fixtures/video"
mkdir -p "$out" "$root/tests/fixtures/still"

ff=(ffmpeg -hide_banner -loglevel error -y -fflags +bitexact)
aom=(-c:v libaom-av1 -cpu-used 8 -crf 40 -g 6 -flags:v +bitexact -map_metadata -1)
bt709=(-color_primaries bt709 -color_trc bt709 -colorspace bt709)

# stacked W H FRAMES PIXFMT RANGE MATRIX: a filter graph for one stacked clip
stacked() {
    local w=$1 h=$2 frames=$3 fmt=$4 range=$5 matrix=$6
    local colour="testsrc2=size=${w}x${h}:rate=12,trim=end_frame=${frames}"
    local alpha="color=black:size=${w}x${h}:rate=12,trim=end_frame=${frames},format=gray,geq=lum='clip((X-2)*255/($w-6)\\,0\\,255)'"
    echo "${colour}[c];${alpha},format=rgb24[a];[c][a]vstack,scale=out_color_matrix=${matrix}:out_range=${range},format=${fmt}"
}

clip() {  # clip NAME W H FRAMES PIXFMT RANGE MATRIX [ffmpeg output options...]
    local name=$1 w=$2 h=$3 frames=$4 fmt=$5 range=$6 matrix=$7
    shift 7
    "${ff[@]}" -filter_complex "$(stacked "$w" "$h" "$frames" "$fmt" "$range" "$matrix")" "$@" "$out/$name"
}

clip stacked-709-tv.mp4 32 32 8 yuv420p tv bt709 "${aom[@]}" "${bt709[@]}" -color_range tv
clip stacked-709-pc.mp4 32 32 4 yuv420p pc bt709 "${aom[@]}" "${bt709[@]}" -color_range pc
clip stacked-601-tv.mp4 32 32 4 yuv420p tv bt601 "${aom[@]}" \
    -color_primaries smpte170m -color_trc smpte170m -colorspace smpte170m -color_range tv
clip stacked-444.mp4 24 20 4 yuv444p tv bt709 "${aom[@]}" "${bt709[@]}" -color_range tv
clip stacked-422.mp4 24 20 4 yuv422p tv bt709 "${aom[@]}" "${bt709[@]}" -color_range tv
clip stacked-mono.mp4 32 32 4 gray tv bt709 "${aom[@]}" "${bt709[@]}" -color_range tv
clip stacked-10bit.mp4 32 32 2 yuv420p10le tv bt709 "${aom[@]}" "${bt709[@]}" -color_range tv

# The benchmarks' clip: a 256x256 character, 24 frames.
clip bench-256.mp4 256 256 24 yuv420p tv bt709 "${aom[@]}" "${bt709[@]}" -color_range tv

# The benchmarks' half-transparent clip: the same character drawn as a disc,
# the picture around it (half of it) fully transparent, 12 frames.
disc="testsrc2=size=256x256:rate=12,trim=end_frame=12[c];"
disc+="color=black:size=256x256:rate=12,trim=end_frame=12,format=gray,geq=lum='clip((102-hypot(X-128\\,Y-128))*16\\,0\\,255)',format=rgb24[a];"
disc+="[c][a]vstack,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"
"${ff[@]}" -filter_complex "$disc" "${aom[@]}" "${bt709[@]}" -color_range tv "$out/bench-256-disc.mp4"

# A coded height of 101: 50 rows of colour, one unused row, 50 of opacity.
odd="testsrc2=size=34x50:rate=12,trim=end_frame=4,format=rgb24,pad=34:101:0:0:color=gray[c];"
odd+="color=black:size=34x50:rate=12,trim=end_frame=4,format=gray,geq=lum='clip((X-2)*255/28\\,0\\,255)',format=rgb24[a];"
odd+="[c][a]overlay=0:51:format=rgb,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"
"${ff[@]}" -filter_complex "$odd" "${aom[@]}" "${bt709[@]}" -color_range tv "$out/stacked-odd-101.mp4"

# 12 frames and 0.5 s of AAC, 48 kHz mono: the sound track has its priming
# described by the edit list.
"${ff[@]}" -filter_complex "$(stacked 32 32 12 yuv420p tv bt709)[v]" \
    -f lavfi -i "sine=frequency=500:sample_rate=48000:duration=0.5,aformat=channel_layouts=mono" \
    "${aom[@]}" "${bt709[@]}" -color_range tv -c:a aac -b:a 32k -flags:a +bitexact -map '[v]' -map 0:a \
    "$out/stacked-aac.mp4"

# VP9 as the first video track and AV1 after it.
"${ff[@]}" -filter_complex "$(stacked 32 32 2 yuv420p tv bt709),split[x][y]" \
    -map '[x]' -c:v:0 libvpx-vp9 -b:v:0 50k -map '[y]' -c:v:1 libaom-av1 -cpu-used 8 -crf 40 -map_metadata -1 \
    "$out/vp9-then-av1.mp4"

/usr/bin/python3 "$root/scripts/make-video-fixtures.py" "$out" "$root/tests/fixtures/still"
ls -l "$out" "$root/tests/fixtures/still"

# An independent decode for comparison: Debian's ffmpeg with libdav1d gives
# the first two frames' colour half as RGB (converted with the clip's own
# matrix and range) and the opacity half as its raw luma.
reference() {  # reference NAME W H MATRIX RANGE
    local name=$1 w=$2 h=$3 matrix=$4 range=$5 base="$out/${1%.mp4}"
    "${ff[@]}" -c:v libdav1d -i "$out/$name" -frames:v 2 \
        -vf "crop=$w:$h:0:0,scale=in_color_matrix=$matrix:in_range=$range:out_range=pc:flags=bilinear+accurate_rnd+full_chroma_int,format=rgb24" \
        -f rawvideo "$base.colour.rgb"
    "${ff[@]}" -c:v libdav1d -i "$out/$name" -frames:v 2 -vf "crop=$w:$h:0:$h,extractplanes=y" -f rawvideo "$base.alpha.y"
}
reference stacked-709-tv.mp4 32 32 bt709 tv
reference stacked-709-pc.mp4 32 32 bt709 pc
reference stacked-601-tv.mp4 32 32 bt601 tv
reference stacked-444.mp4 24 20 bt709 tv
reference stacked-422.mp4 24 20 bt709 tv
ls -l "$out"/*.rgb "$out"/*.y
