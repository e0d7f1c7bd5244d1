#!/usr/bin/env python3
"""Render the data files to PNG pictures, to look at them without the editor.

  preview_data.py font  FONT.FNT OUT.png        all 256 glyphs, 16 x 16
  preview_data.py tiles FONT.FNT OUT.png        the 40 tile looks, alone and in 3 x 2 blocks
  preview_data.py help  KRONTVIX.HLP FONT.FNT OUTDIR   one picture per help page
  preview_data.py level LEVELS.DAT N FONT.FNT OUT.png  the map of level N (1..111)

Options: --scale K (whole factor, default 2).  Pixels are drawn square, as the
editor's window draws them.
"""

import argparse
import os
import struct
import sys
import zlib

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tile_looks import PALETTE_ORDER, TILE_LOOKS, VGA_RGB  # noqa: E402

CELL_W, CELL_H = 8, 16


class Canvas:
    def __init__(self, cols, rows):
        self.width, self.height = cols * CELL_W, rows * CELL_H
        self.pixels = bytearray(self.width * self.height * 3)

    def cell(self, font, col, row, char, attr):
        """Draw one text cell (0-based col, row) as a VGA text screen does."""
        fg, bg = VGA_RGB[attr & 0x0F], VGA_RGB[(attr >> 4) & 0x07]
        glyph = font[char * 16: char * 16 + 16]
        for y in range(CELL_H):
            bits = glyph[y]
            base = ((row * CELL_H + y) * self.width + col * CELL_W) * 3
            for x in range(CELL_W):
                rgb = fg if bits & (0x80 >> x) else bg
                self.pixels[base + x * 3: base + x * 3 + 3] = bytes(rgb)

    def save_png(self, path, scale):
        w, h = self.width * scale, self.height * scale
        rows = bytearray()
        for y in range(self.height):
            line = bytearray()
            src = self.pixels[y * self.width * 3:(y + 1) * self.width * 3]
            for x in range(self.width):
                line += src[x * 3:x * 3 + 3] * scale
            rows += (b"\x00" + line) * scale

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
        png = (b"\x89PNG\r\n\x1a\n"
               + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
               + chunk(b"IEND", b""))
        with open(path, "wb") as out:
            out.write(png)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def font_sheet(font):
    canvas = Canvas(16 * 2 + 1, 16 * 2 + 1)
    for code in range(256):
        canvas.cell(font, 1 + (code % 16) * 2, 1 + (code // 16) * 2, code, 0x0F)
    return canvas


def tile_sheet(font):
    """Row per tile code: the look alone, then a 3 x 2 block, then 6 in a row."""
    canvas = Canvas(4 * 14 + 1, 40 // 4 * 3 + 1)
    for code, (char, attr) in enumerate(TILE_LOOKS):
        col0, row0 = 1 + (code % 4) * 14, 1 + (code // 4) * 3
        canvas.cell(font, col0, row0, char, attr)
        for dy in range(2):
            for dx in range(3):
                canvas.cell(font, col0 + 2 + dx, row0 + dy, char, attr)
        for dx in range(6):
            canvas.cell(font, col0 + 6 + dx, row0, char, attr)
        label = f"{code:2d}"
        for i, ch in enumerate(label):
            canvas.cell(font, col0 + 6 + i, row0 + 1, ord(ch), 0x07)
    return canvas


def screen_canvas(font, cells):
    canvas = Canvas(80, 25)
    for i in range(2000):
        canvas.cell(font, i % 80, i // 80, cells[2 * i], cells[2 * i + 1])
    return canvas


def level_canvas(font, record):
    canvas = Canvas(60, 24)
    for y in range(24):
        for x in range(60):
            if x in (0, 59) or y in (0, 23):
                # The editor draws its double map frame over the border ring.
                frame = {(0, 0): 0xC9, (59, 0): 0xBB, (0, 23): 0xC8, (59, 23): 0xBC}
                char = frame.get((x, y), 0xCD if y in (0, 23) else 0xBA)
                canvas.cell(font, x, y, char, 0x0E)
                continue
            code = record[y * 60 + x]
            char, attr = TILE_LOOKS[code] if code < 40 else (ord("?"), 0x4F)
            canvas.cell(font, x, y, char, attr)
    return canvas


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("what", choices=["font", "tiles", "help", "level"])
    parser.add_argument("args", nargs="+")
    parser.add_argument("--scale", type=int, default=2)
    opts = parser.parse_args()
    a = opts.args
    if opts.what == "font":
        font_sheet(read(a[0])).save_png(a[1], opts.scale)
    elif opts.what == "tiles":
        tile_sheet(read(a[0])).save_png(a[1], opts.scale)
    elif opts.what == "help":
        data, font = read(a[0]), read(a[1])
        os.makedirs(a[2], exist_ok=True)
        for page in range(len(data) // 4000):
            cells = data[page * 4000:(page + 1) * 4000]
            screen_canvas(font, cells).save_png(
                os.path.join(a[2], f"help-{page + 1}.png"), opts.scale)
    elif opts.what == "level":
        data, number, font = read(a[0]), int(a[1]), read(a[2])
        record = data[(number - 1) * 1536:number * 1536]
        level_canvas(font, record).save_png(a[3], opts.scale)


if __name__ == "__main__":
    main()
