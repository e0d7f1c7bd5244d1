#!/usr/bin/env python3
"""Build data/KRONTVIX.FNT, the editor's screen font with the tile pictures.

The font is the standard font (data/FONT.FNT) with the glyphs of the
characters that the built-in tile look table uses replaced by the pictures
drawn in tools/font/tiles.txt.  Every other glyph is copied unchanged, so
dialogs, frames and text read as usual.  The output is 256 glyphs of 16
bytes, one byte per pixel row from the top, most significant bit leftmost.

Usage: make_tile_font.py [--standard FILE] [--tiles FILE] [--output FILE]
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tile_looks import TILE_GLYPHS  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GLYPH_ROWS, GLYPH_COLS = 16, 8


def parse_tiles(text, source="tiles.txt"):
    """The glyph pictures of the text: a dict from character code to 16 bytes."""
    glyphs, code, rows = {}, None, []

    def finish(line_number):
        if code is None:
            return
        if len(rows) != GLYPH_ROWS:
            raise SystemExit(f"{source}:{line_number}: glyph 0x{code:02X} has "
                             f"{len(rows)} rows, not {GLYPH_ROWS}")
        glyphs[code] = bytes(rows)

    for number, line in enumerate(text.splitlines(), 1):
        line = line.rstrip()
        if not line or line.startswith("# ") or line == "#":
            continue
        if line.startswith("glyph "):
            finish(number)
            word = line.split()[1]
            code, rows = int(word, 16), []
            if code in glyphs:
                raise SystemExit(f"{source}:{number}: glyph 0x{code:02X} drawn twice")
            continue
        if code is None:
            raise SystemExit(f"{source}:{number}: pixels before the first glyph line")
        if len(line) != GLYPH_COLS or set(line) - set("#."):
            raise SystemExit(f"{source}:{number}: a row is 8 of '#' and '.': {line!r}")
        rows.append(int(line.replace("#", "1").replace(".", "0"), 2))
    finish(len(text.splitlines()))

    missing = sorted(set(TILE_GLYPHS) - set(glyphs))
    extra = sorted(set(glyphs) - set(TILE_GLYPHS))
    if missing or extra:
        raise SystemExit(f"{source}: the glyphs drawn must be exactly the tile characters; "
                         f"missing {[hex(c) for c in missing]}, not tiles {[hex(c) for c in extra]}")
    return glyphs


def build_font(standard, tiles_text):
    """The tile font: the standard font with the tile glyphs put in."""
    if len(standard) != 256 * GLYPH_ROWS:
        raise SystemExit(f"the standard font has {len(standard)} bytes, not 4096")
    font = bytearray(standard)
    for code, rows in parse_tiles(tiles_text).items():
        font[code * GLYPH_ROWS:(code + 1) * GLYPH_ROWS] = rows
    return bytes(font)


def main():
    parser = argparse.ArgumentParser(description="Build the tile screen font.")
    parser.add_argument("--standard", default=os.path.join(ROOT, "data", "FONT.FNT"))
    parser.add_argument("--tiles", default=os.path.join(ROOT, "tools", "font", "tiles.txt"))
    parser.add_argument("--output", default=os.path.join(ROOT, "data", "KRONTVIX.FNT"))
    opts = parser.parse_args()
    with open(opts.standard, "rb") as f:
        standard = f.read()
    with open(opts.tiles, encoding="utf-8") as f:
        font = build_font(standard, f.read())
    with open(opts.output, "wb") as f:
        f.write(font)


if __name__ == "__main__":
    main()
