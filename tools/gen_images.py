#!/usr/bin/python3
"""Draws the application icons and the wait-screen pictures (assets/images/).

* appicon.png, appicon_green.png: 256 x 256, a white padlock on a shield; deep purple for the
  application and for encryption, green for the report of a decryption run.
* vextrel1..5_pink.png, vextrel1..5_green.png: 240 x 80 (a 120 x 40 box at twice the pixel
  density), five frames of a small animation. A key travels to a padlock and turns in it: the
  pink set (encryption) ends with the padlock closed, the green set (decryption) with it open.

Everything is drawn at four times the final size and scaled down, which gives smooth edges.
Backgrounds are transparent. The output depends only on this script and Pillow.

Usage: /usr/bin/python3 tools/gen_images.py [output directory]
"""
import math
import os
import sys

from PIL import Image, ImageDraw

OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "images")
SUPERSAMPLE = 4

# Each colour family: main fill, a darker shade for holes and depth, a lighter rim, and a pale
# tone for the metal parts (shackle and key) that must stand out on the black dialogs.
PALETTES = {
    "purple": {"main": "#673AB7", "top": "#8C64D0", "dark": "#311B92", "rim": "#B39DDB",
               "pale": "#EDE7F6"},
    "pink": {"main": "#E91E63", "top": "#F0508A", "dark": "#880E4F", "rim": "#F48FB1",
             "pale": "#FCE4EC"},
    "green": {"main": "#2E7D32", "top": "#43A047", "dark": "#1B5E20", "rim": "#81C784",
              "pale": "#E8F5E9"},
}


def rgba(colour, alpha=255):
    colour = colour.lstrip("#")
    return tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4)) + (alpha,)


class Canvas:
    """An RGBA picture drawn in final-size coordinates at SUPERSAMPLE times the resolution."""

    def __init__(self, width, height):
        self.size = (width, height)
        self.image = Image.new("RGBA", (width * SUPERSAMPLE, height * SUPERSAMPLE), (0, 0, 0, 0))
        self.draw = ImageDraw.Draw(self.image)

    @staticmethod
    def scaled(*values):
        return [v * SUPERSAMPLE for v in values]

    def rounded_rect(self, x0, y0, x1, y1, radius, fill):
        self.draw.rounded_rectangle(self.scaled(x0, y0, x1, y1), radius * SUPERSAMPLE, fill=fill)

    def rect(self, x0, y0, x1, y1, fill):
        self.draw.rectangle(self.scaled(x0, y0, x1, y1), fill=fill)

    def disc(self, cx, cy, r, fill):
        self.draw.ellipse(self.scaled(cx - r, cy - r, cx + r, cy + r), fill=fill)

    def ring(self, cx, cy, r_outer, r_inner, fill):
        box = self.scaled(cx - r_outer, cy - r_outer, cx + r_outer, cy + r_outer)
        self.draw.ellipse(box, outline=fill, width=round((r_outer - r_inner) * SUPERSAMPLE))

    def polygon(self, points, fill):
        self.draw.polygon([(x * SUPERSAMPLE, y * SUPERSAMPLE) for x, y in points], fill=fill)

    def upper_arc(self, cx, cy, radius, thickness, fill):
        """The upper half of a circle of the given centre-line radius, as a band."""
        outer = radius + thickness / 2
        box = self.scaled(cx - outer, cy - outer, cx + outer, cy + outer)
        self.draw.arc(box, 180, 360, fill=fill, width=round(thickness * SUPERSAMPLE))

    def line(self, x0, y0, x1, y1, width, fill):
        """A straight stroke with round ends."""
        self.draw.line(self.scaled(x0, y0, x1, y1), fill=fill, width=round(width * SUPERSAMPLE))
        self.disc(x0, y0, width / 2, fill)
        self.disc(x1, y1, width / 2, fill)

    def layer(self):
        """A blank canvas of the same size, to be composited over this one."""
        return Canvas(*self.size)

    def composite(self, other):
        self.image = Image.alpha_composite(self.image, other.image)
        self.draw = ImageDraw.Draw(self.image)

    def finished(self):
        return self.image.resize(self.size, Image.Resampling.BOX)


def cubic(p0, p1, p2, p3, steps=48):
    """Points along a cubic Bezier curve, both ends included."""
    points = []
    for i in range(steps + 1):
        t = i / steps
        weights = ((1 - t) ** 3, 3 * (1 - t) ** 2 * t, 3 * (1 - t) * t * t, t ** 3)
        points.append(tuple(sum(w * p[axis] for w, p in zip(weights, (p0, p1, p2, p3)))
                            for axis in (0, 1)))
    return points


# ---------------------------------------------------------------------------------------------
# Padlock and key, shared by the icons and the wait pictures.


def padlock(canvas, cx, body_top, body_width, body_height, shackle_radius, shackle_thickness,
            lift, colours, body_fill, keyhole_fill, shackle_fill):
    """A padlock centred on cx; lift raises the shackle (0: closed), freeing its left leg."""
    leg_left = cx - shackle_radius
    leg_right = cx + shackle_radius
    arc_y = body_top - shackle_radius * 0.55 - lift
    # The right leg always reaches into the body, which is drawn over its end.
    canvas.rect(leg_right - shackle_thickness / 2, arc_y, leg_right + shackle_thickness / 2,
                body_top + shackle_thickness, shackle_fill)
    if lift > 0:
        free_end = arc_y + shackle_radius * 0.45
        canvas.line(leg_left, arc_y, leg_left, free_end, shackle_thickness, shackle_fill)
    else:
        canvas.rect(leg_left - shackle_thickness / 2, arc_y, leg_left + shackle_thickness / 2,
                    body_top + shackle_thickness, shackle_fill)
    canvas.upper_arc(cx, arc_y, shackle_radius, shackle_thickness, shackle_fill)

    x0 = cx - body_width / 2
    x1 = cx + body_width / 2
    radius = body_width * 0.14
    rim = body_width * 0.045
    canvas.rounded_rect(x0, body_top, x1, body_top + body_height, radius, colours["rim"])
    canvas.rounded_rect(x0 + rim, body_top + rim, x1 - rim, body_top + body_height - rim,
                        radius - rim, body_fill)
    # A lighter upper band gives the body some depth.
    band = canvas.layer()
    band.rounded_rect(x0 + rim, body_top + rim, x1 - rim, body_top + body_height * 0.45,
                      radius - rim, rgba(colours["top"], 160))
    canvas.composite(band)

    hole_y = body_top + body_height * 0.40
    hole_r = body_width * 0.095
    canvas.disc(cx, hole_y, hole_r, keyhole_fill)
    canvas.polygon([(cx - hole_r * 0.55, hole_y), (cx + hole_r * 0.55, hole_y),
                    (cx + hole_r * 0.85, body_top + body_height * 0.76),
                    (cx - hole_r * 0.85, body_top + body_height * 0.76)], keyhole_fill)


def key(canvas, tip_x, axis_y, colour):
    """A key lying on its side, bit pointing right, its tip at tip_x."""
    bow_x = tip_x - 50
    canvas.ring(bow_x, axis_y, 10, 4.5, colour)
    canvas.rect(bow_x + 8, axis_y - 2.5, tip_x, axis_y + 2.5, colour)
    canvas.rect(tip_x - 15, axis_y, tip_x - 9, axis_y + 9, colour)
    canvas.rect(tip_x - 6, axis_y, tip_x, axis_y + 6.5, colour)


def turn_arrow(canvas, cx, cy, radius, colour):
    """A curved arrow over the key's bow: the key is turning."""
    start, end = 200, 330
    box = canvas.scaled(cx - radius, cy - radius, cx + radius, cy + radius)
    canvas.draw.arc(box, start, end, fill=colour, width=round(2.5 * SUPERSAMPLE))
    angle = math.radians(end)
    tip = (cx + radius * math.cos(angle), cy + radius * math.sin(angle))
    # The head points along the direction of travel (clockwise on screen).
    along = (-math.sin(angle), math.cos(angle))
    across = (math.cos(angle), math.sin(angle))
    canvas.polygon([(tip[0] + along[0] * 5, tip[1] + along[1] * 5),
                    (tip[0] - along[0] * 1 + across[0] * 4, tip[1] - along[1] * 1 + across[1] * 4),
                    (tip[0] - along[0] * 1 - across[0] * 4, tip[1] - along[1] * 1 - across[1] * 4)],
                   colour)


def sparkle(canvas, cx, cy, size, colour):
    """A four-pointed star."""
    thin = size * 0.22
    canvas.polygon([(cx, cy - size), (cx + thin, cy - thin), (cx + size, cy),
                    (cx + thin, cy + thin), (cx, cy + size), (cx - thin, cy + thin),
                    (cx - size, cy), (cx - thin, cy - thin)], colour)


# ---------------------------------------------------------------------------------------------
# The application icon.

ICON_SIZE = 256


def shield_outline():
    """The shield, clockwise from the top centre; the left half mirrors the right."""
    top, bottom, side, shoulder = 16, 244, 226, 112
    right_half = (cubic((128, top), (170, top), (200, top + 14), (side, top + 16))
                  + cubic((side, shoulder), (side, 178), (178, 222), (128, bottom)))
    left_half = [(ICON_SIZE - x, y) for x, y in reversed(right_half[1:-1])]
    return right_half + left_half


def app_icon(colours):
    canvas = Canvas(ICON_SIZE, ICON_SIZE)
    outline = shield_outline()
    canvas.polygon(outline, colours["rim"])

    # The face inside the rim: the same outline pulled in towards a point above the centre,
    # filled with a gradient from the lighter top to the main colour.
    inset = 9
    cx, cy = 128, 120
    face = []
    for x, y in outline:
        dx, dy = x - cx, y - cy
        distance = math.hypot(dx, dy)
        face.append((x - dx / distance * inset, y - dy / distance * inset))
    mask = Image.new("L", canvas.image.size, 0)
    ImageDraw.Draw(mask).polygon([(x * SUPERSAMPLE, y * SUPERSAMPLE) for x, y in face], fill=255)
    top = rgba(colours["top"])
    bottom = rgba(colours["main"])
    height = canvas.image.size[1]
    gradient = Image.new("RGBA", (1, height))
    for y in range(height):
        t = min(1.0, max(0.0, (y / height - 0.1) / 0.8))
        gradient.putpixel((0, y), tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)))
    gradient = gradient.resize(canvas.image.size)
    canvas.image.paste(gradient, (0, 0), mask)
    canvas.draw = ImageDraw.Draw(canvas.image)

    white = rgba("#FFFFFF")
    all_white = {"rim": "#FFFFFF", "top": "#FFFFFF"}
    padlock(canvas, 128, 118, 96, 80, 28, 15, 0, all_white, white, rgba(colours["dark"]), white)
    return canvas.finished()


# ---------------------------------------------------------------------------------------------
# The wait-screen frames.

FRAME_SIZE = (240, 80)
LOCK_X = 186
BODY_TOP = 40
KEY_AXIS = 59
INSERTED = 181  # tip of a key that sits in the lock; the body hides the inserted part
OPEN_LIFT = 13


def frame(colours, index, locking):
    """Frame index (0..4): the key comes in over three frames, then turns the lock."""
    canvas = Canvas(*FRAME_SIZE)
    tip = [68, 104, 140, INSERTED, INSERTED][index]
    if locking:
        lift = [OPEN_LIFT, OPEN_LIFT, OPEN_LIFT, OPEN_LIFT / 2, 0][index]
    else:
        lift = [0, 0, 0, OPEN_LIFT / 2, OPEN_LIFT][index]

    if index in (1, 2):
        trail = canvas.layer()
        start = tip - 50 - 10 - 6
        for offset, y in ((0, KEY_AXIS - 7), (-6, KEY_AXIS), (0, KEY_AXIS + 7)):
            trail.line(start - 16 + offset, y, start - 4 + offset, y, 2.5,
                       rgba(colours["rim"], 170))
        canvas.composite(trail)

    metal = rgba(colours["rim"])
    key(canvas, tip, KEY_AXIS, metal)
    if index == 3:
        turn_arrow(canvas, tip - 50, KEY_AXIS, 16, metal)
    padlock(canvas, LOCK_X, BODY_TOP, 52, 37, 12, 6, lift, colours, rgba(colours["main"]),
            rgba(colours["dark"]), metal)

    if index == 4:
        pale = rgba(colours["pale"])
        sparkle(canvas, 150, 20, 6, pale)
        sparkle(canvas, 224, 14, 5, pale)
        sparkle(canvas, 228, 40, 3.5, pale)
    return canvas.finished()


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else OUTPUT
    os.makedirs(output, exist_ok=True)
    app_icon(PALETTES["purple"]).save(os.path.join(output, "appicon.png"), optimize=True)
    app_icon(PALETTES["green"]).save(os.path.join(output, "appicon_green.png"), optimize=True)
    for name, locking in (("pink", True), ("green", False)):
        for index in range(5):
            image = frame(PALETTES[name], index, locking)
            image.save(os.path.join(output, f"vextrel{index + 1}_{name}.png"), optimize=True)


if __name__ == "__main__":
    main()
