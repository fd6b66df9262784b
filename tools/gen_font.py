#!/usr/bin/python3
"""Builds the hieroglyph display font "vextrel_h" (assets/fonts/vextrel_h.ttf).

The text screen can draw an encrypted text (base64: A-Z, a-z, 0-9, "+", "/" and "=") in this
font, so that every character of the ciphertext shows as one hieroglyph. Only the drawing
changes; the characters stay the ordinary ones.

The outlines come from Noto Sans Egyptian Hieroglyphs (Debian package fonts-noto-core), which
is under the SIL Open Font License 1.1. The result is a Modified Version of that font: only the
65 chosen signs are kept, each is mapped to its ASCII character, scaled and centred into a
common box and its strokes thickened so that the signs stay dark and legible at text sizes,
and the font is renamed, because a Modified Version must not be presented under the
original's name. The licence text is
assets/fonts/OFL.txt.

The output is byte-for-byte reproducible: fixed timestamps and version, no random data.

Usage: /usr/bin/python3 tools/gen_font.py [source.ttf] [output.ttf]
"""
import math
import os
import sys
import unicodedata

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import ttProgram
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphCoordinates, flagOnCurve

SOURCE = "/usr/share/fonts/truetype/noto/NotoSansEgyptianHieroglyphs-Regular.ttf"
OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "fonts",
                      "vextrel_h.ttf")

FAMILY = "vextrel_h"
VERSION = "1.000"
# 2024-01-01 00:00:00 UTC, in seconds since 1904-01-01 (the epoch of the head table).
TIMESTAMP = 3786912000

# Each ciphertext character and the sign drawn for it: Unicode code point, its Gardiner number
# as in the Unicode name (checked below) and what it shows. Picked so that no two look alike
# at about 14 pixels: animals and the body for the capitals, things and nature for the small
# letters, plants and tools for the digits; "+" gets a cross and "=" the ring of eternity.
GLYPH_TABLE = [
    ("A", 0x13153, "G017", "owl"),
    ("B", 0x13171, "G043", "quail chick"),
    ("C", 0x1316C, "G038", "goose"),
    ("D", 0x1316E, "G040", "pintail duck in flight"),
    ("E", 0x1315E, "G026A", "ibis"),
    ("F", 0x13193, "I010", "cobra"),
    ("G", 0x13191, "I009", "horned viper"),
    ("H", 0x13199, "I014", "wavy snake"),
    ("I", 0x131A3, "L001", "scarab beetle"),
    ("J", 0x1318F, "I007", "frog"),
    ("K", 0x1319E, "K004", "fish"),
    ("L", 0x13188, "I001", "lizard"),
    ("M", 0x13189, "I002", "turtle"),
    ("N", 0x130ED, "E023", "lying lion"),
    ("O", 0x130E0, "E013", "seated cat"),
    ("P", 0x130D2, "E001", "bull"),
    ("Q", 0x131AB, "L007", "scorpion"),
    ("R", 0x13107, "F009", "leopard head"),
    ("S", 0x130F1, "E027", "giraffe"),
    ("T", 0x130FE, "F001", "ox head"),
    ("U", 0x13079, "D004", "eye"),
    ("V", 0x13088, "D018", "ear"),
    ("W", 0x130C0, "D058", "foot and leg"),
    ("X", 0x130BB, "D054", "walking legs"),
    ("Y", 0x13000, "A001", "seated man"),
    ("Z", 0x13020, "A028", "man with raised arms"),
    ("a", 0x132F9, "S034", "ankh"),
    ("b", 0x132BD, "R011", "djed pillar"),
    ("c", 0x131F3, "N005", "sun"),
    ("d", 0x131FC, "N014", "star"),
    ("e", 0x131F9, "N011", "crescent moon"),
    ("f", 0x13216, "N035", "water ripple"),
    ("g", 0x13209, "N025", "hill country"),
    ("h", 0x13250, "O001", "house"),
    ("i", 0x13274, "O024", "pyramid"),
    ("j", 0x13276, "O025", "obelisk"),
    ("k", 0x133CF, "X001", "bread loaf"),
    ("l", 0x133A1, "V031", "basket with handle"),
    ("m", 0x133B8, "W009", "jug with handle"),
    ("n", 0x13333, "U001", "sickle"),
    ("o", 0x13296, "O049", "town (crossroads in a circle)"),
    ("p", 0x13298, "O050A", "threshing floor (disc with a knob)"),
    ("q", 0x132AB, "Q004", "headrest"),
    ("r", 0x132DD, "S011", "broad collar"),
    ("s", 0x132E8, "S019", "seal on a necklace (arch)"),
    ("t", 0x132FA, "S035", "sunshade"),
    ("u", 0x1330A, "T003A", "mace"),
    ("v", 0x13316, "T011A", "crossed arrows"),
    ("w", 0x1335D, "U038", "balance"),
    ("x", 0x13370, "V005", "loop of cord"),
    ("y", 0x133E0, "Y005", "game board"),
    ("z", 0x13411, "AA005", "double chevron"),
    ("0", 0x131CB, "M017", "reed leaf"),
    ("1", 0x131B8, "M009", "lotus flower"),
    ("2", 0x131E3, "M034", "ear of emmer"),
    ("3", 0x13211, "N032", "lump of clay (drop)"),
    ("4", 0x1328D, "O040", "stairway"),
    ("5", 0x132B9, "R008", "cloth on a pole"),
    ("6", 0x132FF, "S039", "crook"),
    ("7", 0x1329E, "P003", "sacred barque"),
    ("8", 0x13385, "V019", "hobble (arch with a crossbar)"),
    ("9", 0x1327D, "O030", "forked support"),
    ("+", 0x133F6, "Z011", "crossed planks"),
    ("/", 0x13322, "T022", "arrowhead"),
    ("=", 0x13376, "V009", "shen ring"),
]

# Every sign is scaled to fit this box (font units, 1000 per em), at most by MAX_GROWTH, and
# centred on BOX_CENTRE_Y, so that a run of signs reads as an even line.
UNITS_PER_EM = 1000
BOX_WIDTH = 1000
BOX_HEIGHT = 1000
BOX_CENTRE_Y = 380
MAX_GROWTH = 1.8
SIDE_BEARING = 90
STROKE_GROWTH = 20
ASCENDER = 950
DESCENDER = -250


def check_table():
    characters = [row[0] for row in GLYPH_TABLE]
    expected = [chr(c) for c in range(ord("A"), ord("Z") + 1)]
    expected += [chr(c) for c in range(ord("a"), ord("z") + 1)]
    expected += [chr(c) for c in range(ord("0"), ord("9") + 1)] + ["+", "/", "="]
    if characters != expected:
        sys.exit("glyph table must list A-Z, a-z, 0-9, +, /, = in that order")
    code_points = [row[1] for row in GLYPH_TABLE]
    if len(set(code_points)) != len(code_points):
        sys.exit("glyph table uses a sign twice")
    for character, code_point, gardiner, _ in GLYPH_TABLE:
        if unicodedata.name(chr(code_point)) != "EGYPTIAN HIEROGLYPH " + gardiner:
            sys.exit(f"glyph table: {character} is not Gardiner {gardiner}")


def signed_area(points, ends):
    area = 0
    start = 0
    for end in ends:
        contour = points[start:end + 1]
        for (x0, y0), (x1, y1) in zip(contour, contour[1:] + contour[:1]):
            area += x0 * y1 - x1 * y0
        start = end + 1
    return area / 2


def emboldened(points, ends, strength):
    """Moves every point outwards so that each stroke grows by strength font units.

    The thin line-art of the signs turns grey at text sizes; thicker strokes keep them dark
    and distinct. Each point moves along the bisector of its two edges, the move shortened
    at sharp corners and on short edges so that thin parts do not fold over.
    """
    half = strength / 2
    # Outer contours of TrueType outlines run clockwise, with the outside on their left; the
    # sign flips the normals for a glyph drawn the other way round.
    outside = 1 if signed_area(points, ends) < 0 else -1
    result = list(points)
    start = 0
    for end in ends:
        contour = points[start:end + 1]
        count = len(contour)
        for i, (x, y) in enumerate(contour):
            prev = next_ = None
            for step in range(1, count):
                px, py = contour[(i - step) % count]
                if (px, py) != (x, y):
                    prev = (x - px, y - py)
                    break
            for step in range(1, count):
                nx, ny = contour[(i + step) % count]
                if (nx, ny) != (x, y):
                    next_ = (nx - x, ny - y)
                    break
            if prev is None or next_ is None:
                continue
            len_in = math.hypot(*prev)
            len_out = math.hypot(*next_)
            in_x, in_y = prev[0] / len_in, prev[1] / len_in
            out_x, out_y = next_[0] / len_out, next_[1] / len_out
            cosine = in_x * out_x + in_y * out_y
            if cosine <= -0.9375:
                # The tip of a spike: push it forward, the way the stroke grows.
                result[start + i] = (x + in_x * half, y + in_y * half)
                continue
            denominator = 1 + cosine
            shift_x = -(in_y + out_y) * outside
            shift_y = (in_x + out_x) * outside
            turn = (in_x * out_y - in_y * out_x) * outside
            limit = min(len_in, len_out)
            factor = half / denominator if half * turn <= limit * denominator else limit / turn
            # A miter limit: a sharp corner moves no further than twice the growth.
            length = math.hypot(shift_x, shift_y) * factor
            if length > 2 * half:
                factor *= 2 * half / length
            result[start + i] = (x + shift_x * factor, y + shift_y * factor)
        start = end + 1
    return result


def fitted_glyph(source, glyph_name):
    """The sign scaled into the common box and emboldened, and its advance width."""
    glyf = source["glyf"]
    outline = glyf[glyph_name]
    coordinates, ends, flags = outline.getCoordinates(glyf)
    outline.recalcBounds(glyf)
    width = outline.xMax - outline.xMin
    height = outline.yMax - outline.yMin
    scale = min(BOX_WIDTH / width, BOX_HEIGHT / height, MAX_GROWTH)
    points = emboldened([(x * scale, y * scale) for x, y in coordinates], ends, STROKE_GROWTH)
    x_min = min(x for x, _ in points)
    x_max = max(x for x, _ in points)
    y_middle = (min(y for _, y in points) + max(y for _, y in points)) / 2
    dx = SIDE_BEARING - x_min
    dy = BOX_CENTRE_Y - y_middle
    glyph = Glyph()
    glyph.numberOfContours = len(ends)
    glyph.coordinates = GlyphCoordinates([(round(x + dx), round(y + dy)) for x, y in points])
    glyph.endPtsOfContours = list(ends)
    glyph.flags = bytearray(flag & flagOnCurve for flag in flags)
    glyph.program = ttProgram.Program()
    glyph.program.fromBytecode(b"")
    advance = round(x_max - x_min) + 2 * SIDE_BEARING
    return glyph, advance


def empty_glyph():
    return TTGlyphPen(None).glyph()


def notdef_glyph():
    """A plain box, so a character outside the table is visibly not a sign."""
    pen = TTGlyphPen(None)
    for x0, y0, x1, y1, clockwise in ((80, -100, 520, 800, True), (140, -40, 460, 740, False)):
        corners = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
        if not clockwise:
            corners.reverse()
        pen.moveTo(corners[0])
        for point in corners[1:]:
            pen.lineTo(point)
        pen.closePath()
    return pen.glyph()


def build(source_path, table):
    source = TTFont(source_path)
    source_cmap = source.getBestCmap()
    copyright_line = source["name"].getDebugName(0)

    glyph_order = [".notdef", "space"]
    glyphs = {".notdef": notdef_glyph(), "space": empty_glyph()}
    advances = {".notdef": 600, "space": 500}
    cmap = {0x20: "space"}
    for character, code_point, _, _ in table:
        name = source_cmap[code_point]
        glyph, advance = fitted_glyph(source, name)
        glyph_order.append(name)
        glyphs[name] = glyph
        advances[name] = advance
        cmap[ord(character)] = name

    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.setupGlyphOrder(glyph_order)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(glyphs)
    glyf = builder.font["glyf"]
    metrics = {}
    for name in glyph_order:
        glyf[name].recalcBounds(glyf)
        metrics[name] = (advances[name], getattr(glyf[name], "xMin", 0))
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=ASCENDER, descent=DESCENDER)
    builder.setupNameTable({
        "copyright": copyright_line,
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": f"{VERSION};{FAMILY}",
        "fullName": FAMILY,
        "version": f"Version {VERSION}",
        "psName": FAMILY,
        "description": ("Hieroglyph display font of the Vextrel Encryption App. A Modified "
                        "Version of Noto Sans Egyptian Hieroglyphs: 65 signs mapped to the "
                        "characters of base64 text, scaled, thickened and renamed."),
        "licenseDescription": ("This Font Software is licensed under the SIL Open Font "
                               "License, Version 1.1."),
        "licenseInfoURL": "https://openfontlicense.org",
    })
    builder.setupOS2(
        version=4,
        achVendID="NONE",
        fsType=0,
        usWeightClass=400,
        sTypoAscender=ASCENDER,
        sTypoDescender=DESCENDER,
        sTypoLineGap=0,
        usWinAscent=max(ASCENDER, max(getattr(glyf[n], "yMax", 0) for n in glyph_order)),
        usWinDescent=max(-DESCENDER, -min(getattr(glyf[n], "yMin", 0) for n in glyph_order)),
        fsSelection=0x40 | 0x80,  # REGULAR, USE_TYPO_METRICS
    )
    builder.setupPost(keepGlyphNames=True)
    font = builder.font
    font["OS/2"].recalcUnicodeRanges(font)
    font["OS/2"].ulCodePageRange1 = 1  # Latin 1: the characters the font maps
    font["OS/2"].ulCodePageRange2 = 0
    head = font["head"]
    head.fontRevision = float(VERSION)
    head.created = TIMESTAMP
    head.modified = TIMESTAMP
    return font


def main():
    source_path = sys.argv[1] if len(sys.argv) > 1 else SOURCE
    output_path = sys.argv[2] if len(sys.argv) > 2 else OUTPUT
    check_table()
    font = build(source_path, GLYPH_TABLE)
    # recalcTimestamp would overwrite the fixed modification time with the clock.
    font.recalcTimestamp = False
    os.makedirs(os.path.dirname(os.path.abspath(output_path)), exist_ok=True)
    font.save(output_path)


if __name__ == "__main__":
    main()
