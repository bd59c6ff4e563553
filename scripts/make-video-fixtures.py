"""Fixtures that ffmpeg cannot be asked for directly: clips whose MP4 tables
are edited after encoding, and PNG stills. Run by make-video-fixtures.sh with
Debian's /usr/bin/python3 (python3-pil)."""
import io
import struct
import sys
import zlib

from PIL import Image

CONTAINERS = {b"moov", b"trak", b"mdia", b"minf", b"stbl", b"edts"}


def parse(data):
    """The boxes of `data` as [type, payload or children] lists."""
    boxes, pos = [], 0
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        payload = data[pos + 8:pos + size]
        boxes.append([kind, parse(payload) if kind in CONTAINERS else bytearray(payload)])
        pos += size
    return boxes


def write(boxes):
    out = bytearray()
    for kind, body in boxes:
        payload = write(body) if isinstance(body, list) else body
        out += struct.pack(">I4s", len(payload) + 8, kind) + payload
    return bytes(out)


def child(boxes, kind):
    return next(body for k, body in boxes if k == kind)


def first_video_track(moov):
    for kind, trak in moov:
        if kind == b"trak":
            hdlr = child(child(trak, b"mdia"), b"hdlr")
            if hdlr[8:12] == b"vide":
                return trak
    raise SystemExit("no video track")


def shift_chunks(moov, by):
    """Moves every chunk offset: the moov in front of the mdat grew."""
    for kind, trak in moov:
        if kind != b"trak":
            continue
        stbl = child(child(child(trak, b"mdia"), b"minf"), b"stbl")
        stco = child(stbl, b"stco")
        count = struct.unpack(">I", stco[4:8])[0]
        for i in range(count):
            at = 8 + 4 * i
            stco[at:at + 4] = struct.pack(">I", struct.unpack(">I", stco[at:at + 4])[0] + by)


def edit(source, target, change):
    boxes = parse(open(source, "rb").read())
    moov = child(boxes, b"moov")
    before = len(write([[b"moov", moov]]))
    change(first_video_track(moov))
    grown = len(write([[b"moov", moov]])) - before
    kinds = [k for k, _ in boxes]
    if grown and kinds.index(b"moov") < kinds.index(b"mdat"):
        shift_chunks(moov, grown)
    open(target, "wb").write(write(boxes))


def only_empty_edits(trak):
    # Every edit empty and no track duration: the clip's length must come
    # from its last frame.
    entries = struct.pack(">II", 0, 2) + struct.pack(">IiI", 500, -1, 0x10000) + struct.pack(">IiI", 700, -1, 0x10000)
    edits = [[b"elst", bytearray(entries)]]
    trak[:] = [b for b in trak if b[0] != b"edts"]
    trak.insert(1, [b"edts", edits])
    mdhd = child(child(trak, b"mdia"), b"mdhd")
    if mdhd[0] == 1:
        mdhd[24:32] = bytes(8)
    else:
        mdhd[16:20] = bytes(4)


def first_pts_largest(trak):
    # The first sample is presented after all the others.
    stbl = child(child(child(trak, b"mdia"), b"minf"), b"stbl")
    stsz = child(stbl, b"stsz")
    count = struct.unpack(">I", stsz[8:12])[0]
    stts = child(stbl, b"stts")
    delta = struct.unpack(">I", stts[12:16])[0]
    ctts = struct.pack(">I", 0) + struct.pack(">I", 2) + struct.pack(">II", 1, delta * (count + 1)) + struct.pack(">II", count - 1, 0)
    stbl[:] = [b for b in stbl if b[0] != b"ctts"]
    stbl.insert([k for k, _ in stbl].index(b"stts") + 1, [b"ctts", bytearray(ctts)])
    trak[:] = [b for b in trak if b[0] != b"edts"]


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def empty_png():
    # A 0x0 image: the header is well formed, the picture has no pixels.
    ihdr = struct.pack(">IIBBBBB", 0, 0, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", zlib.compress(b"")) + png_chunk(b"IEND", b"")


def stills(folder):
    # 1-bit palette, colour 0 transparent red, colour 1 opaque blue, in a
    # checkerboard of 5x3.
    im = Image.new("P", (5, 3))
    im.putpalette([255, 0, 0, 0, 0, 255])
    im.putdata([(x + y) % 2 for y in range(3) for x in range(5)])
    im.save(f"{folder}/palette-1bit-trns.png", bits=1, transparency=bytes([0, 255]))

    # 16-bit RGBA, 2x2: each 16-bit sample's high byte is the 8-bit level.
    levels = [(0x1234, 0x8000, 0xFFFF, 0xFFFF), (0xFF00, 0x00FF, 0x0000, 0x8080),
              (0x0000, 0x0000, 0x0000, 0x0000), (0xFFFF, 0xFFFF, 0xFFFF, 0x4000)]
    raw = b"".join(b"\x00" + b"".join(struct.pack(">4H", *levels[2 * y + x]) for x in range(2)) for y in range(2))
    ihdr = struct.pack(">IIBBBBB", 2, 2, 16, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b"")
    open(f"{folder}/rgba-16bit.png", "wb").write(png)

    open(f"{folder}/empty-0x0.png", "wb").write(empty_png())

    # RGBA 4x4 with bright colours under alpha 0 in one column, partial
    # alpha elsewhere.
    im = Image.new("RGBA", (4, 4))
    im.putdata([(200, 100, 50, 0) if x == 0 else (10 * x, 60 * y, 255 - 40 * x, 85 * y) for y in range(4) for x in range(4)])
    im.save(f"{folder}/rgba-hidden-colour.png")


def main():
    video, still = sys.argv[1], sys.argv[2]
    edit(f"{video}/stacked-709-tv.mp4", f"{video}/empty-edits-only.mp4", only_empty_edits)
    edit(f"{video}/stacked-709-tv.mp4", f"{video}/first-pts-largest.mp4", first_pts_largest)
    stills(still)


if __name__ == "__main__":
    main()
