#!/usr/bin/env python3
"""Build data/FONT.FNT, the standard 8 x 16 code page 437 screen font.

The glyphs come from the VGA-style console fonts of Debian's
console-setup-linux package (see data/FONT.LICENSE).  Each code page 437
character is looked up by its Unicode value in the fonts' Unicode tables,
so the glyph order follows code page 437 whatever order the console font
has.  The output is 256 glyphs of 16 bytes, one byte per pixel row from the
top, most significant bit leftmost.

Usage: make_standard_font.py [--fonts-dir DIR] [--output FILE]
"""

import argparse
import gzip
import os
import struct
import sys

# The main font has the real box-drawing, arrow and Greek glyphs; the Latin
# font adds the few Latin-1 letters that the main one lacks.  Only the Full*
# fonts are taken for anything outside their own character set: the smaller
# console fonts stand in approximations (a single line for a double one)
# for characters they do not have.
FONT_FILES = ["FullGreek-VGA16.psf.gz", "Lat15-VGA16.psf.gz"]
SECONDARY_ALLOWED = set("åìÅò")

# Code page 437 with the graphic characters of codes 0x01-0x1F and 0x7F.
CONTROL_GLYPHS = "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
# Other Unicode values under which a console font may keep the same glyph.
ALTERNATIVES = {
    "►": "▶", "◄": "◀", "ß": "β", "µ": "μ", "ε": "∈", "φ": "ϕ",
    "∙": "·", "\u00a0": " ",
}


def cp437_characters():
    upper = bytes(range(0x80, 0x100)).decode("cp437")
    ascii_part = "".join(chr(c) for c in range(0x20, 0x7F))
    return list(CONTROL_GLYPHS) + list(ascii_part) + ["⌂"] + list(upper)


def load_psf(path):
    """Glyph bitmaps and a map from character to glyph index of a PSF font."""
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    unicode_map = {}
    if data[:2] == b"\x36\x04":  # PSF 1
        mode, height = data[2], data[3]
        count = 512 if mode & 0x01 else 256
        glyphs = [data[4 + i * height: 4 + (i + 1) * height] for i in range(count)]
        if not mode & 0x06:
            raise SystemExit(f"{path}: no Unicode table")
        pos, index = 4 + count * height, 0
        while index < count and pos + 1 < len(data):
            value = struct.unpack_from("<H", data, pos)[0]
            pos += 2
            if value == 0xFFFF:
                index += 1
            elif value != 0xFFFE:
                unicode_map.setdefault(chr(value), index)
        return glyphs, unicode_map, 8, height
    magic, _, header, flags, count, size, height, width = struct.unpack_from("<8I", data)
    if magic != 0x864AB572:
        raise SystemExit(f"{path}: not a PSF font")
    glyphs = [data[header + i * size: header + (i + 1) * size] for i in range(count)]
    if not flags & 0x01:
        raise SystemExit(f"{path}: no Unicode table")
    table = data[header + count * size:]
    for index, entry in enumerate(table.split(b"\xff")[:count]):
        for char in entry.split(b"\xfe")[0].decode("utf-8"):
            unicode_map.setdefault(char, index)
    return glyphs, unicode_map, width, height


def build_font(fonts_dir):
    fonts = []
    for name in FONT_FILES:
        glyphs, unicode_map, width, height = load_psf(os.path.join(fonts_dir, name))
        if width != 8 or height != 16:
            raise SystemExit(f"{name}: {width} x {height}, not 8 x 16")
        fonts.append((name, glyphs, unicode_map))

    out = bytearray()
    for code, char in enumerate(cp437_characters()):
        if code == 0:
            out += bytes(16)  # NUL shows as a blank cell
            continue
        glyph = None
        for rank, (name, glyphs, unicode_map) in enumerate(fonts):
            if rank > 0 and char not in SECONDARY_ALLOWED:
                continue
            for candidate in (char, ALTERNATIVES.get(char)):
                if candidate is not None and candidate in unicode_map:
                    glyph = glyphs[unicode_map[candidate]]
                    break
            if glyph is not None:
                break
        if glyph is None:
            raise SystemExit(f"no glyph for code 0x{code:02X} ({char!r})")
        out += glyph
    assert len(out) == 4096
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fonts-dir", default="/usr/share/consolefonts")
    parser.add_argument("--output", default=os.path.join(here, "..", "data", "FONT.FNT"))
    args = parser.parse_args()
    font = build_font(args.fonts_dir)
    with open(args.output, "wb") as f:
        f.write(font)
    print(f"wrote {os.path.normpath(args.output)} ({len(font)} bytes)")


if __name__ == "__main__":
    sys.exit(main())
