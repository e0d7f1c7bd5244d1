#!/usr/bin/env python3
"""Build data/SAMPLE.DAT, the sample levels file, from tools/levels/*.txt.

A levels file is 111 records of 1536 bytes.  Each record holds 24 rows of 60
tile codes (row-major), the gravity switch at byte 1444, the name (23 bytes,
NUL-padded) at byte 1446 and the number of infotrons needed at byte 1470;
every other byte is 0.  Every level, drawn or not, gets the border ring of
hardware wall (tile 6) that a save from the editor gives it.

A level picture is a file NN-words.txt (NN = the level number, 1 to 111):

    name: FIRST STEPS
    gravity: off
    infotrons: 10
    ############################################################
    #@.........  (24 rows of 60 symbols, border included)

The symbols are listed in tools/levels/legend.txt.  Lines starting with ';'
are notes.

Usage: make_sample_levels.py [--levels DIR] [--output FILE]
"""

import argparse
import glob
import os
import re
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tile_looks import TILE_GLYPHS  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVEL_COUNT, RECORD_SIZE = 111, 1536
WIDTH, HEIGHT = 60, 24
GRAVITY_OFFSET, NAME_OFFSET, NAME_SIZE, INFOTRONS_OFFSET = 1444, 1446, 23, 1470
WALL, PLAYER, INFOTRON, EXIT = 6, 3, 4, 7


def read_legend(path):
    legend = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith(";"):
                continue
            symbol, code = line[0], int(line[1:].split()[0])
            if symbol in legend or code in legend.values() or not 0 <= code < 40:
                raise SystemExit(f"{path}:{number}: symbol or code given twice, or no tile code")
            legend[symbol] = code
    return legend


def parse_level(text, legend, source):
    """(name bytes, gravity, infotrons needed, 1440 tile codes) of one picture."""
    lines = [line.rstrip("\n") for line in text.splitlines() if not line.startswith(";")]
    header, grid = {}, []
    for line in lines:
        match = re.fullmatch(r"(name|gravity|infotrons):\s?(.*)", line)
        if match and not grid:
            header[match.group(1)] = match.group(2).rstrip()
        elif line.strip() or grid:
            grid.append(line)
    if set(header) != {"name", "gravity", "infotrons"}:
        raise SystemExit(f"{source}: needs the lines name:, gravity: and infotrons:")

    name = header["name"]
    if len(name) > NAME_SIZE or any(not 0x20 <= ord(ch) < 0x7F or ord(ch) in TILE_GLYPHS
                                    for ch in name):
        raise SystemExit(f"{source}: a name is at most 23 plain characters, "
                         f"without the tile characters # & +: {name!r}")
    gravity = {"on": 1, "off": 0}.get(header["gravity"])
    if gravity is None:
        raise SystemExit(f"{source}: gravity is on or off")
    infotrons = int(header["infotrons"])

    if len(grid) != HEIGHT or any(len(row) != WIDTH for row in grid):
        raise SystemExit(f"{source}: the picture is {HEIGHT} rows of {WIDTH} symbols")
    tiles = []
    for y, row in enumerate(grid):
        for x, symbol in enumerate(row):
            if symbol not in legend:
                raise SystemExit(f"{source}: row {y}, column {x}: unknown symbol {symbol!r}")
            code = legend[symbol]
            if (x in (0, WIDTH - 1) or y in (0, HEIGHT - 1)) and code != WALL:
                raise SystemExit(f"{source}: row {y}, column {x}: the border is all wall")
            tiles.append(code)

    if tiles.count(PLAYER) != 1 or EXIT not in tiles:
        raise SystemExit(f"{source}: a level has one player and an exit")
    if not 0 <= infotrons <= min(255, tiles.count(INFOTRON)):
        raise SystemExit(f"{source}: {infotrons} infotrons needed, "
                         f"{tiles.count(INFOTRON)} on the map")
    return name.encode("ascii"), gravity, infotrons, tiles


def empty_record():
    record = bytearray(RECORD_SIZE)
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if x in (0, WIDTH - 1) or y in (0, HEIGHT - 1):
                record[y * WIDTH + x] = WALL
    return record


def build_levels(levels_dir):
    legend = read_legend(os.path.join(levels_dir, "legend.txt"))
    records = [empty_record() for _ in range(LEVEL_COUNT)]
    seen = set()
    for path in sorted(glob.glob(os.path.join(levels_dir, "[0-9]*.txt"))):
        number = int(os.path.basename(path).split("-")[0])
        if not 1 <= number <= LEVEL_COUNT or number in seen:
            raise SystemExit(f"{path}: level numbers are 1 to 111, each once")
        seen.add(number)
        with open(path, encoding="utf-8") as f:
            name, gravity, infotrons, tiles = parse_level(f.read(), legend, path)
        record = records[number - 1]
        record[0:WIDTH * HEIGHT] = bytes(tiles)
        record[GRAVITY_OFFSET] = gravity
        record[NAME_OFFSET:NAME_OFFSET + len(name)] = name
        record[INFOTRONS_OFFSET] = infotrons
    return b"".join(records)


def main():
    parser = argparse.ArgumentParser(description="Build the sample levels file.")
    parser.add_argument("--levels", default=os.path.join(ROOT, "tools", "levels"))
    parser.add_argument("--output", default=os.path.join(ROOT, "data", "SAMPLE.DAT"))
    opts = parser.parse_args()
    data = build_levels(opts.levels)
    with open(opts.output, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
