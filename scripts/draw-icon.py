#!/usr/bin/python3
"""Draw Nork and write character/nork.ico.

Nork is a round, soft, apricot-coloured creature with two rounded ears,
big eyes, rosy cheeks and two little feet. Every size is drawn from the
same shapes on a large canvas and shrunk, so edges are smooth; 16 px is
laid out on its own pixel grid with a simpler face and a relatively
thicker outline so it still reads in the tray or a title bar.

The ICO holds 16, 32 and 48 px as 32-bit BGRA bitmaps (with the AND mask
older readers expect) and 256 px as an embedded PNG. The output depends
only on this script and the Pillow version, so it can be regenerated at
any time:

    /usr/bin/python3 scripts/draw-icon.py [--preview /tmp/nork-256.png]
                                          [--sheet /tmp/nork-sheet.png]

Needs Debian's python3-pil.
"""

import argparse
import io
import math
import os
import struct
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

SIZES = (16, 32, 48, 256)

# Palette (RGB).
OUTLINE = (92, 44, 24)
BODY = (247, 151, 72)
BODY_LIGHT = (255, 196, 128)
BODY_SHADE = (222, 110, 52)
BELLY = (255, 226, 178)
EAR_INNER = (244, 128, 120)
FEET = (214, 102, 50)
EYE_WHITE = (255, 255, 255)
PUPIL = (44, 26, 22)
CHEEK = (240, 96, 96)
MOUTH = (92, 40, 28)


def ellipse_points(cx, cy, rx, ry, angle=0.0, power=2.0, steps=180):
    """Points of a (super)ellipse, rotated by angle degrees, in unit space."""
    pts = []
    a = math.radians(angle)
    ca, sa = math.cos(a), math.sin(a)
    e = 2.0 / power
    for i in range(steps):
        t = 2.0 * math.pi * i / steps
        c, s = math.cos(t), math.sin(t)
        x = rx * math.copysign(abs(c) ** e, c)
        y = ry * math.copysign(abs(s) ** e, s)
        pts.append((cx + x * ca - y * sa, cy + x * sa + y * ca))
    return pts


def body_points(steps=240):
    """Nork's body: a soft mochi shape, a little wider near the bottom."""
    pts = []
    cx, cy = 0.5, 0.57
    for i in range(steps):
        t = 2.0 * math.pi * i / steps
        c, s = math.cos(t), math.sin(t)
        # s > 0 is the lower half (image y grows downwards).
        rx = 0.405 + 0.025 * s
        ry = 0.335 if s > 0 else 0.355
        e = 2.0 / (2.35 if s > 0 else 2.0)
        x = rx * math.copysign(abs(c) ** e, c)
        y = ry * math.copysign(abs(s) ** e, s)
        pts.append((cx + x, cy + y))
    return pts


class Canvas:
    """A supersampled drawing surface working in unit coordinates (0..1)."""

    def __init__(self, px):
        self.px = px
        self.image = Image.new("RGBA", (px, px), (0, 0, 0, 0))

    def mask(self):
        return Image.new("L", (self.px, self.px), 0)

    def scale(self, pts):
        return [(x * self.px, y * self.px) for x, y in pts]

    def poly_mask(self, pts):
        m = self.mask()
        ImageDraw.Draw(m).polygon(self.scale(pts), fill=255)
        return m

    def fill(self, mask, colour, clip=None, opacity=1.0):
        if clip is not None:
            mask = ImageChops.multiply(mask, clip)
        if opacity < 1.0:
            mask = mask.point(lambda v: int(round(v * opacity)))
        layer = Image.new("RGBA", self.image.size, colour + (255,))
        layer.putalpha(mask)
        self.image = Image.alpha_composite(self.image, layer)


def dilate(mask, radius_px):
    """Grow a mask by about radius_px pixels.

    A Gaussian with sigma r/2 falls to about 2 % at 2 sigma, so keeping
    everything above that level grows a smooth edge by r pixels.
    """
    r = max(1.0, radius_px)
    blurred = mask.filter(ImageFilter.GaussianBlur(r / 2.0))
    return ImageChops.lighter(mask, blurred.point(lambda v: 255 if v > 6 else 0))


def blur(mask, radius_px):
    return mask.filter(ImageFilter.GaussianBlur(radius_px))


def draw_nork(size):
    """Draw Nork for a target size and return an RGBA image of that size."""
    if size <= 16:
        return draw_tiny_nork(size)
    factor = 16 if size <= 48 else 4
    c = Canvas(size * factor)
    px = c.px
    large = size >= 128

    # Outline thickness in unit space: a pixel and a half at 32, relatively
    # thinner as the icon grows.
    line = {32: 1.5 / 32, 48: 2.0 / 48}.get(size, 6.0 / 256)

    body = body_points()
    ears = [
        ellipse_points(0.27, 0.25, 0.10, 0.13, angle=-25),
        ellipse_points(0.73, 0.25, 0.10, 0.13, angle=25),
    ]
    feet = [
        ellipse_points(0.34, 0.90, 0.11, 0.06),
        ellipse_points(0.66, 0.90, 0.11, 0.06),
    ]

    # Silhouette outline: the union of every part, grown by the line width.
    union = c.mask()
    for shape in [body] + ears + feet:
        union = ImageChops.lighter(union, c.poly_mask(shape))
    c.fill(dilate(union, line * px), OUTLINE)

    # Feet sit behind the body.
    for f in feet:
        c.fill(c.poly_mask(f), FEET)

    # Ears with a pink inside.
    for sign, e in zip((-1, 1), ears):
        c.fill(c.poly_mask(e), BODY)
        inner = ellipse_points(0.5 + sign * 0.225, 0.255, 0.05, 0.075,
                               angle=sign * 25)
        c.fill(c.poly_mask(inner), EAR_INNER)

    body_mask = c.poly_mask(body)
    # Where an ear meets the body, a faint line keeps the ear apart.
    if large:
        for e in ears:
            seam = ImageChops.multiply(dilate(body_mask, line * 0.5 * px),
                                       c.poly_mask(e))
            c.fill(seam, OUTLINE, opacity=0.4)
    c.fill(body_mask, BODY)

    # Soft shading: a lighter dome on top, a warmer shade along the bottom.
    light = c.poly_mask(ellipse_points(0.42, 0.40, 0.30, 0.18))
    c.fill(blur(light, px * 0.06), BODY_LIGHT, clip=body_mask, opacity=0.75)
    shade = c.poly_mask(ellipse_points(0.5, 0.98, 0.55, 0.22))
    c.fill(blur(shade, px * 0.05), BODY_SHADE, clip=body_mask, opacity=0.7)

    # Belly.
    belly = c.poly_mask(ellipse_points(0.5, 0.75, 0.22, 0.15, power=2.2))
    c.fill(blur(belly, px * 0.004), BELLY, clip=body_mask)

    # Eyes: big, close to the middle, with a bright catch-light. Only the
    # large picture has room for a rim around them.
    ew, eh = 0.11, 0.135
    for ex in (0.355, 0.645):
        ey = 0.52
        white = c.poly_mask(ellipse_points(ex, ey, ew, eh))
        if large:
            c.fill(dilate(white, line * 0.7 * px), OUTLINE)
        c.fill(white, EYE_WHITE)
        pr = 0.64 if size <= 32 else 0.7
        pupil = c.poly_mask(ellipse_points(ex + 0.01, ey + 0.01, ew * pr, eh * (pr + 0.06)))
        c.fill(pupil, PUPIL, clip=white)
        glint = 0.3 if size <= 32 else 0.26
        c.fill(c.poly_mask(ellipse_points(ex + 0.035, ey - 0.04, ew * glint, ew * glint)),
               EYE_WHITE)
        if large:
            c.fill(c.poly_mask(ellipse_points(ex - 0.025, ey + 0.05, ew * 0.12, ew * 0.12)),
                   EYE_WHITE, opacity=0.85)

    # Cheeks.
    for cx in (0.21, 0.79):
        cheek = c.poly_mask(ellipse_points(cx, 0.665, 0.065, 0.04))
        c.fill(blur(cheek, px * 0.01), CHEEK, clip=body_mask, opacity=0.6)

    # Mouth: a small smile below the eyes.
    m = c.mask()
    w = max(2, int(round(px * (0.03 if size <= 32 else 0.022 if size <= 48 else 0.016))))
    half = 0.075 if size <= 32 else 0.06
    box = [px * (0.5 - half), px * 0.58, px * (0.5 + half), px * 0.68]
    ImageDraw.Draw(m).arc(box, start=25, end=155, fill=255, width=w)
    c.fill(m, MOUTH)

    return c.image.resize((size, size), Image.LANCZOS if size > 48 else Image.BOX)


def draw_tiny_nork(size):
    """Nork for 16 px: the same silhouette laid out on the pixel grid.

    Coordinates here are in target pixels, so the eyes land on whole
    pixels and stay crisp; the ears sit wider apart so the dip between
    them survives, and the face is two eyes with a glint each, a belly
    and a hint of cheeks.
    """
    factor = 16
    c = Canvas(size * factor)
    u = 1.0 / size  # one target pixel in unit space

    def pts(cx, cy, rx, ry, angle=0.0, power=2.0):
        return ellipse_points(cx * u, cy * u, rx * u, ry * u, angle, power)

    body = pts(8.0, 9.5, 6.2, 5.2, power=2.3)
    ears = [pts(3.9, 4.2, 1.9, 2.3, angle=-25), pts(12.1, 4.2, 1.9, 2.3, angle=25)]
    feet = [pts(5.2, 14.2, 2.0, 1.1), pts(10.8, 14.2, 2.0, 1.1)]

    union = c.mask()
    for shape in [body] + ears + feet:
        union = ImageChops.lighter(union, c.poly_mask(shape))
    c.fill(dilate(union, 0.9 * factor), OUTLINE)
    for f in feet:
        c.fill(c.poly_mask(f), FEET)
    for e in ears:
        c.fill(c.poly_mask(e), BODY)
    body_mask = c.poly_mask(body)
    c.fill(body_mask, BODY)
    shade = c.poly_mask(pts(8.0, 15.5, 9.0, 3.0))
    c.fill(shade, BODY_SHADE, clip=body_mask, opacity=0.6)
    belly = c.poly_mask(pts(8.0, 12.6, 2.6, 1.6))
    c.fill(belly, BELLY, clip=body_mask, opacity=0.9)

    # Eyes: two by three pixels of dark, each with a one-pixel glint at the
    # upper right, where the larger sizes have theirs.
    for x0 in (4, 10):
        eye = c.mask()
        ImageDraw.Draw(eye).rectangle([x0 * factor, 7 * factor,
                                       (x0 + 2) * factor - 1, 10 * factor - 1], fill=255)
        c.fill(eye, PUPIL)
        glint = c.mask()
        gx = x0 + 1
        ImageDraw.Draw(glint).rectangle([gx * factor, 7 * factor,
                                         (gx + 1) * factor - 1, 8 * factor - 1], fill=255)
        c.fill(glint, EYE_WHITE)

    # Cheeks: one soft pixel each, under and outside the eyes.
    for x0 in (3, 12):
        cheek = c.mask()
        ImageDraw.Draw(cheek).rectangle([x0 * factor, 10 * factor,
                                         (x0 + 1) * factor - 1, 11 * factor - 1], fill=255)
        c.fill(cheek, CHEEK, clip=body_mask, opacity=0.5)

    return c.image.resize((size, size), Image.BOX)


def bmp_entry(img):
    """Encode an RGBA image as an ICO bitmap entry (BGRA rows + AND mask)."""
    w, h = img.size
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b, a = img.getpixel((x, y))
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    mask_stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in range(h - 1, -1, -1):
        bits = bytearray(mask_stride)
        for x in range(w):
            if img.getpixel((x, y))[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + b"".join(rows) + bytes(mask)


def png_entry(img):
    out = io.BytesIO()
    img.save(out, format="PNG", optimize=True)
    return out.getvalue()


def write_ico(path, images):
    entries = []
    for img in images:
        data = png_entry(img) if img.size[0] >= 256 else bmp_entry(img)
        entries.append((img.size[0], data))
    head = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    directory = b""
    blobs = b""
    for side, data in entries:
        dim = 0 if side >= 256 else side
        directory += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(head + directory + blobs)
    os.replace(tmp, path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.join(here, "..", "character", "nork.ico")
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.normpath(default_out))
    ap.add_argument("--preview", help="also write the 256 px picture as PNG here")
    ap.add_argument("--sheet", help="also write a sheet of every size (enlarged) here")
    args = ap.parse_args()

    images = [draw_nork(s) for s in SIZES]
    write_ico(args.out, images)
    if args.preview:
        images[-1].save(args.preview)
    if args.sheet:
        write_sheet(args.sheet, images)
    print(f"wrote {args.out}: " + ", ".join(f"{s}px" for s in SIZES))
    return 0


def write_sheet(path, images):
    """Each size at 1x and enlarged with nearest pixels, on light and dark."""
    cell = 256
    sheet = Image.new("RGBA", (cell * len(images), cell * 2 + 64), (0, 0, 0, 255))
    for row, bg in enumerate([(236, 236, 236, 255), (40, 44, 52, 255)]):
        for i, img in enumerate(images):
            tile = Image.new("RGBA", (cell, cell), bg)
            big = img.resize((cell, cell), Image.NEAREST)
            tile = Image.alpha_composite(tile, big)
            sheet.paste(tile, (i * cell, row * cell))
    strip = Image.new("RGBA", (cell * len(images), 64), (236, 236, 236, 255))
    x = 8
    for img in images[:3]:
        for bg in [(236, 236, 236, 255), (40, 44, 52, 255)]:
            t = Image.new("RGBA", img.size, bg)
            strip.paste(Image.alpha_composite(t, img), (x, 8))
            x += img.size[0] + 8
    sheet.paste(strip, (0, cell * 2))
    sheet.save(path)


if __name__ == "__main__":
    sys.exit(main())
