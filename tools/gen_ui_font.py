#!/usr/bin/python3
"""Builds the window's own text font "Vextrel Sans" (assets/fonts/VextrelSans-*.ttf).

The window draws every label, button and field in this font, whatever fonts the machine has,
so it looks the same on a fresh Debian machine, a desktop full of fonts and Windows, and the
end-to-end tests see the same pixels everywhere.

The outlines, hinting, kerning and metrics come unchanged from Noto Sans 2.004 Regular and Bold
(Debian package fonts-noto-core), which is under the SIL Open Font License 1.1. The result is a
Modified Version of that font: only the characters of Latin, Greek and Cyrillic text and the
common punctuation and symbols are kept (the rest of a file name falls back to the system's
fonts), and it carries its own family name, so that a different Noto Sans installed on the
machine can never be picked in its place. The licence text is assets/fonts/OFL.txt.

The output is byte-for-byte reproducible: the source's own timestamps are kept.

Usage: /usr/bin/python3 tools/gen_ui_font.py [source-folder] [output-folder]
"""
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

SOURCE_DIR = "/usr/share/fonts/truetype/noto"
OUTPUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "fonts")
FAMILY = "Vextrel Sans"
POSTSCRIPT_FAMILY = "VextrelSans"
WEIGHTS = ("Regular", "Bold")
SOURCE_VERSION = "Version 2.004"

# What a label, a message or a file name in a Latin, Greek or Cyrillic script needs.
UNICODE_RANGES = [
    (0x0020, 0x007E),  # Basic Latin
    (0x00A0, 0x024F),  # Latin-1 Supplement, Latin Extended-A and -B
    (0x0250, 0x02FF),  # IPA extensions, spacing modifier letters
    (0x0300, 0x036F),  # combining diacritical marks
    (0x0370, 0x03FF),  # Greek
    (0x0400, 0x052F),  # Cyrillic and its supplement
    (0x1E00, 0x1EFF),  # Latin Extended Additional (Vietnamese among others)
    (0x2000, 0x206F),  # General Punctuation: dashes, quotes, ellipsis, bullets
    (0x20A0, 0x20CF),  # currency signs
    (0x2100, 0x214F),  # letterlike symbols
    (0x2150, 0x218F),  # number forms
    (0x2190, 0x21FF),  # arrows
    (0x2212, 0x2212),  # minus sign
    (0x25CC, 0x25CC),  # dotted circle (shown under a lone combining mark)
    (0xFFFD, 0xFFFD),  # replacement character
]


def unicodes():
    return [cp for first, last in UNICODE_RANGES for cp in range(first, last + 1)]


def renamed(font, weight):
    """Gives the subset its own name in every name field that names the font."""
    full = f"{FAMILY} {weight}" if weight != "Regular" else FAMILY
    postscript = f"{POSTSCRIPT_FAMILY}-{weight}"
    names = font["name"]
    version = names.getDebugName(5) or SOURCE_VERSION
    if not version.startswith(SOURCE_VERSION):
        sys.exit(f"expected Noto Sans {SOURCE_VERSION}, found '{version}'")
    fields = {
        1: FAMILY,
        2: weight,
        3: f"2.004;VEXTREL;{postscript}",
        4: full,
        5: "Version 2.004; subset of Noto Sans 2.004",
        6: postscript,
        10: ("Vextrel Sans is a Modified Version of Noto Sans 2.004: a subset for Latin, "
             "Greek and Cyrillic text, renamed. Designed by Monotype design team."),
    }
    # Names that only repeat the source's family would bring the old name back.
    for record in list(names.names):
        if record.nameID in (16, 17, 18, 21, 22):
            names.removeNames(nameID=record.nameID)
    for name_id, text in fields.items():
        names.setName(text, name_id, 3, 1, 0x409)
        names.setName(text, name_id, 1, 0, 0)
    return font


def build(source_path, weight):
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.name_legacy = True
    options.notdef_outline = True
    options.recalc_timestamp = False
    options.drop_tables = ["DSIG"]
    font = TTFont(source_path, recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=unicodes())
    subsetter.subset(font)
    return renamed(font, weight)


def main():
    source_dir = sys.argv[1] if len(sys.argv) > 1 else SOURCE_DIR
    output_dir = sys.argv[2] if len(sys.argv) > 2 else OUTPUT_DIR
    os.makedirs(output_dir, exist_ok=True)
    for weight in WEIGHTS:
        font = build(os.path.join(source_dir, f"NotoSans-{weight}.ttf"), weight)
        font.recalcTimestamp = False
        output = os.path.join(output_dir, f"{POSTSCRIPT_FAMILY}-{weight}.ttf")
        font.save(output)
        print(f"{output}: {os.path.getsize(output)} bytes")


if __name__ == "__main__":
    main()
