"""Nork drawn with cairo from a pose.

The shapes are those of scripts/draw-icon.py (the tray icon), in the same
unit space: a soft apricot mochi body, two rounded ears, big eyes, rosy
cheeks, a belly and two feet. Clips add what the icon has no room for:
little paws, a flower, sleep letters and sparkles.

A pose is a plain dict of numbers (see REST); clips blend and animate
poses, this module only draws one.
"""

import math

import cairo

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
TONGUE = (236, 104, 110)
STEM = (86, 160, 70)
PETAL = (255, 120, 170)
PETAL_LIGHT = (255, 190, 215)
FLOWER_HEART = (255, 206, 64)
SPARKLE = (255, 224, 110)
ZZZ = (150, 170, 235)
HEART = (240, 84, 120)

# Nork's unit space is the icon's: the body's centre at (0.5, 0.57), the
# soles at y 0.96. PLACE maps it into a clip frame whose side is 1, with the
# soles at GROUND, leaving room above for hops and stretches and below for
# the landing squash and the shadow.
SCALE = 0.72
GROUND = 0.845
SOLE = 0.955

REST = {
    "x": 0.0, "lift": 0.0,          # frame offset of the soles; lift raises
    "sx": 1.0, "sy": 1.0,           # squash and stretch about the pivot
    "tilt": 0.0,                    # degrees, clockwise, about the pivot
    "hang": 0.0,                    # 0: pivot at the soles, 1: at the ears
    "ear_l": 0.0, "ear_r": 0.0,     # extra ear turn in degrees (+: outwards)
    "eye_open": 1.0,                # 0 closed, 1 open, above 1 wide
    "happy": 0.0,                   # 1: eyes become ^ ^ arcs
    "look_x": 0.0, "look_y": 0.0,   # pupil offset, unit space
    "smile": 1.0,                   # -1 frown .. 1 smile
    "mouth_open": 0.0,              # 0 closed .. 1 wide open
    "blush": 0.6,
    "arm_l": -1.0, "arm_r": -1.0,   # paw raise: -1 tucked away, 0 out, 1 up
    "wave": 0.0,                    # degrees added to the right paw
    "foot_l": 0.0, "foot_r": 0.0,   # foot drop (dangling), unit space
    "flower": 0.0,                  # 0 none .. 1 full size, in the right paw
    "shadow": 1.0,                  # ground shadow strength
    "zzz": 0.0, "zzz_phase": 0.0,   # sleep letters: strength, where they rise
    "sparkle": 0.0, "sparkle_phase": 0.0,
    "heart": 0.0, "heart_phase": 0.0,     # a little heart floating up
}


def blend(a, b, t):
    """The pose a part of the way t from a to b."""
    return {k: a[k] + (b[k] - a[k]) * t for k in a}


def pose(**changes):
    p = dict(REST)
    for k, v in changes.items():
        if k not in p:
            raise KeyError(k)
        p[k] = v
    return p


def rgb(c, alpha=1.0):
    return (c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, alpha)


def ellipse_path(cr, cx, cy, rx, ry, angle=0.0):
    cr.save()
    cr.translate(cx, cy)
    cr.rotate(math.radians(angle))
    cr.scale(rx, ry)
    cr.arc(0.0, 0.0, 1.0, 0.0, 2.0 * math.pi)
    cr.restore()
    cr.close_path()


def body_path(cr):
    """The icon's body: a superellipse a little wider and flatter below."""
    steps = 120
    cx, cy = 0.5, 0.57
    for i in range(steps):
        t = 2.0 * math.pi * i / steps
        c, s = math.cos(t), math.sin(t)
        rx = 0.405 + 0.025 * s
        ry = 0.335 if s > 0 else 0.355
        e = 2.0 / (2.35 if s > 0 else 2.0)
        x = cx + rx * math.copysign(abs(c) ** e, c)
        y = cy + ry * math.copysign(abs(s) ** e, s)
        if i == 0:
            cr.move_to(x, y)
        else:
            cr.line_to(x, y)
    cr.close_path()


def soft_spot(cr, cx, cy, rx, ry, colour, alpha):
    """An elliptical spot fading out to its rim."""
    cr.save()
    cr.translate(cx, cy)
    cr.scale(rx, ry)
    g = cairo.RadialGradient(0, 0, 0, 0, 0, 1)
    g.add_color_stop_rgba(0.0, *rgb(colour, alpha))
    g.add_color_stop_rgba(0.55, *rgb(colour, alpha * 0.75))
    g.add_color_stop_rgba(1.0, *rgb(colour, 0.0))
    cr.set_source(g)
    cr.arc(0, 0, 1, 0, 2 * math.pi)
    cr.fill()
    cr.restore()


class Nork:
    """Draws Nork into a cairo context whose user space is the unit frame."""

    LINE = 0.024  # outline width in Nork's unit space

    def __init__(self, p):
        self.p = p

    # --- geometry -----------------------------------------------------

    def ears(self):
        p = self.p
        return [(0.27, 0.25, -25.0 - p["ear_l"], (0.34, 0.34)),
                (0.73, 0.25, 25.0 + p["ear_r"], (0.66, 0.34))]

    def ear_path(self, cr, ear, inner=False):
        cx, cy, angle, (bx, by) = ear
        cr.save()
        # Turn the ear about its root on the head.
        cr.translate(bx, by)
        turn = angle - (-25.0 if cx < 0.5 else 25.0)
        cr.rotate(math.radians(turn))
        cr.translate(-bx, -by)
        if inner:
            sign = -1 if cx < 0.5 else 1
            ellipse_path(cr, 0.5 + sign * 0.225, 0.255, 0.05, 0.075, sign * 25)
        else:
            ellipse_path(cr, cx, cy, 0.10, 0.13, -25 if cx < 0.5 else 25)
        cr.restore()

    def feet(self):
        p = self.p
        return [(0.34 - 0.02 * p["foot_l"], 0.90 + p["foot_l"], 10 * p["foot_l"]),
                (0.66 + 0.02 * p["foot_r"], 0.90 + p["foot_r"], -10 * p["foot_r"])]

    def arms(self):
        """Each raised paw as (shoulder x, y, angle degrees, side)."""
        p = self.p
        out = []
        for side, raise_ in ((-1, p["arm_l"]), (1, p["arm_r"])):
            if raise_ <= -0.999:
                continue
            # -1 hangs down along the body, 0 points out, 1 points up.
            angle = -65.0 * raise_
            if side > 0:
                angle += p["wave"]
            out.append((0.5 + side * 0.35, 0.66, angle, side, min(1.0, raise_ + 1.0)))
        return out

    def arm_path(self, cr, arm):
        sx, sy, angle, side, reach = arm
        length = 0.05 + 0.10 * reach
        cr.save()
        cr.translate(sx, sy)
        # A paw coming out grows from the body instead of popping up.
        grow = min(1.0, reach / 0.35)
        cr.scale(grow, grow)
        # angle 90: down; 0: straight out to its side; -90: up.
        cr.rotate(math.radians(angle if side > 0 else 180.0 - angle))
        # A short arm that widens into a round paw.
        cr.move_to(-0.02, -0.045)
        cr.curve_to(length * 0.5, -0.05, length * 0.7, -0.06, length, -0.06)
        cr.arc(length, 0.0, 0.06, -math.pi / 2, math.pi / 2)
        cr.curve_to(length * 0.7, 0.06, length * 0.5, 0.05, -0.02, 0.045)
        cr.close_path()
        cr.restore()

    def paw_centre(self, arm):
        sx, sy, angle, side, reach = arm
        length = 0.05 + 0.10 * reach
        a = math.radians(angle if side > 0 else 180.0 - angle)
        return sx + length * math.cos(a), sy + length * math.sin(a)

    # --- drawing ------------------------------------------------------

    def draw(self, cr):
        p = self.p
        self.draw_shadow(cr)
        cr.save()
        self.place(cr)
        line = self.LINE
        arms = self.arms()
        # Paws go in front of the body: behind it they would vanish into
        # the round silhouette.
        behind = []
        front = arms

        # The silhouette's outline: every part stroked wide, then filled.
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        cr.set_source_rgba(*rgb(OUTLINE))
        cr.set_line_width(2 * line)
        for ear in self.ears():
            self.ear_path(cr, ear)
            cr.stroke()
        for fx, fy, fa in self.feet():
            ellipse_path(cr, fx, fy, 0.11, 0.06, fa)
            cr.stroke()
        for arm in behind:
            self.arm_path(cr, arm)
            cr.stroke()
        body_path(cr)
        cr.stroke()

        for fx, fy, fa in self.feet():
            ellipse_path(cr, fx, fy, 0.11, 0.06, fa)
            cr.set_source_rgba(*rgb(FEET))
            cr.fill()
        for arm in behind:
            self.arm_path(cr, arm)
            cr.set_source_rgba(*rgb(BODY))
            cr.fill()
        for ear in self.ears():
            self.ear_path(cr, ear)
            cr.set_source_rgba(*rgb(BODY))
            cr.fill()
            self.ear_path(cr, ear, inner=True)
            cr.set_source_rgba(*rgb(EAR_INNER))
            cr.fill()
        self.draw_body(cr)
        self.draw_face(cr)
        if p["flower"] > 0.0:
            for arm in front:
                self.draw_flower(cr, self.paw_centre(arm), p["flower"])
        for arm in front:
            self.arm_path(cr, arm)
            cr.set_source_rgba(*rgb(OUTLINE))
            cr.set_line_width(2 * line)
            cr.stroke_preserve()
            cr.set_source_rgba(*rgb(BODY))
            cr.fill()
        cr.restore()
        if p["zzz"] > 0.01:
            self.draw_zzz(cr, p["zzz_phase"], p["zzz"])
        if p["sparkle"] > 0.01:
            self.draw_sparkles(cr, p["sparkle_phase"], p["sparkle"])
        if p["heart"] > 0.01:
            self.draw_heart(cr, p["heart_phase"], p["heart"])

    def pivot(self):
        """The point in Nork's unit space that stays put when squashed."""
        h = self.p["hang"]
        return 0.5, SOLE + (0.2 - SOLE) * h

    def place(self, cr):
        p = self.p
        px, py = self.pivot()
        # Where the pivot lands in the frame.
        fx = 0.5 + p["x"]
        fy = GROUND - p["lift"] - (SOLE - py) * SCALE
        cr.translate(fx, fy)
        cr.rotate(math.radians(p["tilt"]))
        cr.scale(SCALE * p["sx"], SCALE * p["sy"])
        cr.translate(-px, -py)

    def draw_shadow(self, cr):
        p = self.p
        strength = p["shadow"] * max(0.0, 1.0 - p["lift"] * 5.0)
        if strength <= 0.01:
            return
        w = 0.30 * (1.0 - min(0.5, p["lift"] * 2.0)) * p["sx"]
        soft_spot(cr, 0.5 + p["x"], GROUND + 0.012, w, 0.045, OUTLINE, 0.35 * strength)

    def draw_body(self, cr):
        p = self.p
        body_path(cr)
        cr.set_source_rgba(*rgb(BODY))
        cr.fill_preserve()
        cr.save()
        cr.clip()
        # Light from the upper left, warmth pooling below.
        soft_spot(cr, 0.40, 0.36, 0.36, 0.24, BODY_LIGHT, 0.8)
        soft_spot(cr, 0.5, 1.02, 0.62, 0.30, BODY_SHADE, 0.8)
        soft_spot(cr, 0.93, 0.62, 0.12, 0.36, BODY_SHADE, 0.45)
        ellipse_path(cr, 0.5, 0.75, 0.22, 0.15)
        cr.set_source_rgba(*rgb(BELLY))
        cr.fill()
        soft_spot(cr, 0.5, 0.86, 0.24, 0.07, BODY_SHADE, 0.25)
        for cx in (0.21, 0.79):
            soft_spot(cr, cx, 0.665, 0.075, 0.048, CHEEK, p["blush"])
        # A glossy highlight keeps the top round.
        soft_spot(cr, 0.33, 0.30, 0.07, 0.04, EYE_WHITE, 0.55)
        cr.restore()

    def draw_face(self, cr):
        p = self.p
        ew, eh = 0.11, 0.135
        for i, ex in enumerate((0.355, 0.645)):
            ey = 0.52
            openness = p["eye_open"]
            if p["happy"] > 0.5 or openness < 0.15:
                self.eye_arc(cr, ex, ey, ew, up=p["happy"] > 0.5)
                continue
            h = eh * min(1.25, max(1.0, openness))
            # Rim, white, pupil that looks around, catch-lights.
            ellipse_path(cr, ex, ey, ew * 1.0, h)
            cr.set_source_rgba(*rgb(OUTLINE))
            cr.set_line_width(self.LINE * 1.4)
            cr.stroke_preserve()
            cr.set_source_rgba(*rgb(EYE_WHITE))
            cr.fill_preserve()
            cr.save()
            cr.clip()
            lx = ex + 0.01 + p["look_x"]
            ly = ey + 0.01 + p["look_y"]
            ellipse_path(cr, lx, ly, ew * 0.7, eh * 0.76)
            cr.set_source_rgba(*rgb(PUPIL))
            cr.fill()
            ellipse_path(cr, lx + 0.025, ly - 0.05, ew * 0.26, ew * 0.26)
            cr.set_source_rgba(*rgb(EYE_WHITE))
            cr.fill()
            ellipse_path(cr, lx - 0.035, ly + 0.04, ew * 0.12, ew * 0.12)
            cr.set_source_rgba(*rgb(EYE_WHITE, 0.85))
            cr.fill()
            cr.restore()
            if openness < 0.97:
                self.eyelid(cr, ex, ey, ew, h, openness)
        self.draw_mouth(cr)

    def eyelid(self, cr, ex, ey, ew, h, openness):
        """A half-shut eye: the lid comes down over the eye and its rim."""
        rim = self.LINE * 0.7
        lid = ey - h + 2.0 * h * (1.0 - openness)
        half = ew * math.sqrt(max(0.0, 1.0 - ((lid - ey) / h) ** 2)) + rim * 0.5
        # The lid's edge sags as it closes; barely lowered it follows the
        # rim, or it would read as a frowning brow.
        sag = 0.03 * min(1.0, (1.0 - openness) * 2.5)

        def edge():
            cr.curve_to(ex - half * 0.5, lid + sag, ex + half * 0.5, lid + sag, ex + half, lid)

        cr.save()
        ellipse_path(cr, ex, ey, ew + rim * 1.2, h + rim * 1.2)
        cr.clip()
        cr.move_to(ex - 2 * ew, ey - 2 * h)
        cr.line_to(ex - 2 * ew, lid)
        cr.line_to(ex - half, lid)
        edge()
        cr.line_to(ex + 2 * ew, lid)
        cr.line_to(ex + 2 * ew, ey - 2 * h)
        cr.close_path()
        lid_colour = tuple((3 * a + b) // 4 for a, b in zip(BODY, BODY_SHADE))
        cr.set_source_rgba(*rgb(lid_colour))
        cr.fill()
        cr.restore()
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        cr.move_to(ex - half, lid)
        edge()
        cr.set_source_rgba(*rgb(OUTLINE))
        cr.set_line_width(self.LINE * (0.5 + 0.8 * min(1.0, (1.0 - openness) * 2.5)))
        cr.stroke()

    def eye_arc(self, cr, ex, ey, ew, up):
        """A closed eye: ^ when happy, a sleepy curve otherwise."""
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        cr.set_line_width(self.LINE * 1.3)
        cr.set_source_rgba(*rgb(OUTLINE))
        if up:
            cr.move_to(ex - ew * 0.8, ey + 0.03)
            cr.curve_to(ex - ew * 0.4, ey - 0.06, ex + ew * 0.4, ey - 0.06, ex + ew * 0.8, ey + 0.03)
        else:
            cr.move_to(ex - ew * 0.8, ey + 0.01)
            cr.curve_to(ex - ew * 0.4, ey + 0.06, ex + ew * 0.4, ey + 0.06, ex + ew * 0.8, ey + 0.01)
        cr.stroke()

    def draw_mouth(self, cr):
        p = self.p
        cx, cy = 0.5, 0.655
        half = 0.06
        bend = 0.035 * p["smile"]
        opened = p["mouth_open"]
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        if opened > 0.05:
            # An open mouth: a rounded shape whose top follows the smile.
            depth = 0.02 + 0.07 * opened
            w = half * (0.7 + 0.3 * max(0.0, p["smile"]))
            cr.move_to(cx - w, cy)
            cr.curve_to(cx - w * 0.5, cy + bend * 0.3, cx + w * 0.5, cy + bend * 0.3, cx + w, cy)
            cr.curve_to(cx + w, cy + depth * 1.2, cx - w, cy + depth * 1.2, cx - w, cy)
            cr.close_path()
            cr.set_source_rgba(*rgb(MOUTH))
            cr.fill_preserve()
            cr.save()
            cr.clip()
            ellipse_path(cr, cx, cy + depth * 0.95, w * 0.7, depth * 0.45)
            cr.set_source_rgba(*rgb(TONGUE))
            cr.fill()
            cr.restore()
            cr.set_line_width(self.LINE * 0.7)
            cr.set_source_rgba(*rgb(MOUTH))
            cr.move_to(cx - w, cy)
            cr.curve_to(cx + -w * 0.5, cy + bend * 0.3, cx + w * 0.5, cy + bend * 0.3, cx + w, cy)
            cr.curve_to(cx + w, cy + depth * 1.2, cx - w, cy + depth * 1.2, cx - w, cy)
            cr.close_path()
            cr.stroke()
            return
        cr.move_to(cx - half, cy - bend * 0.4)
        cr.curve_to(cx - half * 0.4, cy + bend, cx + half * 0.4, cy + bend, cx + half, cy - bend * 0.4)
        cr.set_line_width(self.LINE * 0.85)
        cr.set_source_rgba(*rgb(MOUTH))
        cr.stroke()

    def draw_flower(self, cr, centre, size):
        x, y = centre
        s = 1.1 * size
        cr.save()
        cr.translate(x, y)
        cr.scale(s, s)
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        # Stem and a leaf, then the bloom above the paw.
        stem = lambda: (cr.move_to(0, 0.02), cr.curve_to(0.02, -0.08, -0.04, -0.14, -0.05, -0.22))
        cr.set_source_rgba(*rgb(OUTLINE))
        cr.set_line_width(0.05)
        stem()
        cr.stroke()
        ellipse_path(cr, 0.05, -0.10, 0.05, 0.025, -30)
        cr.set_line_width(0.03)
        cr.stroke_preserve()
        cr.set_source_rgba(*rgb(STEM))
        cr.fill()
        cr.set_source_rgba(*rgb(STEM))
        cr.set_line_width(0.022)
        stem()
        cr.stroke()
        bx, by = -0.05, -0.27
        petals = [(bx + 0.065 * math.cos(a), by + 0.065 * math.sin(a))
                  for a in (math.radians(-90 + 72 * k) for k in range(5))]
        cr.set_source_rgba(*rgb(OUTLINE))
        for px, py in petals:
            cr.arc(px, py, 0.058, 0, 2 * math.pi)
            cr.fill()
        for px, py in petals:
            cr.arc(px, py, 0.045, 0, 2 * math.pi)
            cr.set_source_rgba(*rgb(PETAL))
            cr.fill()
            cr.arc(px - 0.012, py - 0.012, 0.018, 0, 2 * math.pi)
            cr.set_source_rgba(*rgb(PETAL_LIGHT))
            cr.fill()
        cr.arc(bx, by, 0.042, 0, 2 * math.pi)
        cr.set_source_rgba(*rgb(OUTLINE))
        cr.fill()
        cr.arc(bx, by, 0.03, 0, 2 * math.pi)
        cr.set_source_rgba(*rgb(FLOWER_HEART))
        cr.fill()
        cr.restore()

    def draw_zzz(self, cr, phase, strength):
        """Three letters rising up and to the right, one after the other."""
        for k in range(3):
            t = (phase + k / 3.0) % 1.0
            alpha = min(1.0, t * 4.0) * min(1.0, (1.0 - t) * 3.0)
            size = 0.026 + 0.03 * t
            x = 0.66 + 0.17 * t + 0.02 * math.sin(t * 6.0)
            y = 0.49 - 0.31 * t
            self.letter_z(cr, x, y, size, alpha * strength)

    def letter_z(self, cr, x, y, s, alpha):
        cr.save()
        # Drawn whole and then faded, so the outline never shows through.
        cr.push_group()
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        cr.move_to(x - s, y - s)
        cr.line_to(x + s, y - s)
        cr.line_to(x - s, y + s)
        cr.line_to(x + s, y + s)
        cr.set_source_rgba(*rgb(OUTLINE))
        cr.set_line_width(s * 0.9)
        cr.stroke_preserve()
        cr.set_source_rgba(*rgb(ZZZ))
        cr.set_line_width(s * 0.45)
        cr.stroke()
        cr.pop_group_to_source()
        cr.paint_with_alpha(alpha)
        cr.restore()

    def draw_sparkles(self, cr, phase, strength):
        spots = [(0.20, 0.30, 0.0), (0.80, 0.24, 0.33), (0.84, 0.52, 0.66), (0.16, 0.58, 0.5)]
        for x, y, offset in spots:
            t = (phase + offset) % 1.0
            s = 0.035 * math.sin(math.pi * t) * strength
            if s <= 0.004:
                continue
            self.star(cr, x, y, s)

    def draw_heart(self, cr, phase, strength):
        t = phase % 1.0
        alpha = strength * math.sin(math.pi * t) ** 2
        if alpha <= 0.01:
            return
        x = 0.83 + 0.02 * math.sin(2.0 * math.pi * t)
        y = 0.42 - 0.18 * t
        s = 0.035 + 0.015 * t
        cr.save()
        cr.push_group()
        cr.translate(x, y)
        cr.scale(s, s)
        cr.move_to(0.0, 0.9)
        cr.curve_to(-1.4, -0.1, -0.9, -1.3, 0.0, -0.5)
        cr.curve_to(0.9, -1.3, 1.4, -0.1, 0.0, 0.9)
        cr.close_path()
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        cr.set_source_rgba(*rgb(OUTLINE))
        cr.set_line_width(0.35)
        cr.stroke_preserve()
        cr.set_source_rgba(*rgb(HEART))
        cr.fill()
        ellipse_path(cr, -0.45, -0.45, 0.22, 0.14, -35)
        cr.set_source_rgba(*rgb(EYE_WHITE, 0.7))
        cr.fill()
        cr.pop_group_to_source()
        cr.paint_with_alpha(alpha)
        cr.restore()

    def star(self, cr, x, y, s):
        cr.save()
        cr.translate(x, y)
        cr.move_to(0, -s * 1.6)
        for k in range(4):
            a = math.radians(90 * k)
            b = math.radians(90 * k + 45)
            cr.line_to(0.35 * s * math.sin(b), -0.35 * s * math.cos(b))
            a2 = math.radians(90 * (k + 1))
            cr.line_to(1.6 * s * math.sin(a2), -1.6 * s * math.cos(a2))
        cr.close_path()
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        cr.set_source_rgba(*rgb(OUTLINE))
        cr.set_line_width(s * 0.5)
        cr.stroke_preserve()
        cr.set_source_rgba(*rgb(SPARKLE))
        cr.fill()
        cr.restore()


def render(p, side):
    """The pose as a premultiplied ARGB32 cairo surface side x side."""
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, side, side)
    cr = cairo.Context(surface)
    cr.scale(side, side)
    Nork(p).draw(cr)
    surface.flush()
    return surface
