#!/usr/bin/env python3
"""Check that the committed data files are what the generators make.

Runs make_tile_font.py, make_help.py and make_sample_levels.py twice into a
temporary directory, compares their output with data/KRONTVIX.FNT,
data/KRONTVIX.HLP and data/SAMPLE.DAT byte for byte, and checks the files on
their own: sizes, the glyphs that must stay standard, the frame and text of
every help page, and the border ring and names of the levels.

Usage: check_data.py [--root DIR]     (exit status 0 when all is well)
"""

import argparse
import glob
import os
import subprocess
import sys
import tempfile

TOOLS = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, TOOLS)
from tile_looks import CP437_CODE, TILE_GLYPHS  # noqa: E402

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def read(path):
    with open(path, "rb") as f:
        return f.read()


def generate(root, out_dir):
    """The three generated files, made from the sources under root."""
    made = {}
    for script, option, source, name in [
            ("make_tile_font.py", "--tiles", "tools/font/tiles.txt", "KRONTVIX.FNT"),
            ("make_help.py", "--pages", "tools/help", "KRONTVIX.HLP"),
            ("make_sample_levels.py", "--levels", "tools/levels", "SAMPLE.DAT")]:
        output = os.path.join(out_dir, name)
        command = [sys.executable, os.path.join(TOOLS, script),
                   option, os.path.join(root, source), "--output", output]
        if script == "make_tile_font.py":
            command += ["--standard", os.path.join(root, "data", "FONT.FNT")]
        result = subprocess.run(command, capture_output=True, text=True)
        if check(result.returncode == 0, f"{script} failed: {result.stderr.strip()}"):
            made[name] = read(output)
    return made


def first_difference(a, b):
    return next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))


def check_font(font, standard):
    check(len(standard) == 4096, f"FONT.FNT has {len(standard)} bytes, not 4096")
    if not check(len(font) == 4096, f"KRONTVIX.FNT has {len(font)} bytes, not 4096"):
        return
    for code in range(256):
        mine, plain = font[code * 16:code * 16 + 16], standard[code * 16:code * 16 + 16]
        if code in TILE_GLYPHS:
            check(mine != plain and any(mine), f"tile glyph 0x{code:02X} is not drawn")
        else:
            check(mine == plain, f"glyph 0x{code:02X} differs from FONT.FNT")
    check(not any(font[0x20 * 16:0x21 * 16]), "the blank of the empty tile is not blank")


def cell(page, col, row):
    i = ((row - 1) * 80 + col - 1) * 2
    return page[i], page[i + 1]


def check_help(data, root):
    sources = sorted(glob.glob(os.path.join(root, "tools", "help", "[0-9]*.txt")))
    if not check(len(data) % 4000 == 0 and 4000 <= len(data) <= 32000,
                 f"KRONTVIX.HLP has {len(data)} bytes: not 1 to 8 pages of 4000"):
        return
    check(len(data) // 4000 == len(sources), "not one help page per source")
    for number, source in enumerate(sources, 1):
        page = data[(number - 1) * 4000:number * 4000]
        corners = [cell(page, 1, 1)[0], cell(page, 80, 1)[0]]
        sides = {cell(page, col, row)[0] for row in range(2, 24) for col in (1, 80)}
        check(corners == [0xC9, 0xBB] and sides == {0xBA},
              f"help page {number}: the double frame is not on rows 1 to 23")
        shown = bytes(cell(page, col, 23)[0] for col in range(3, 51))
        check(f"Page {number} of {len(sources)}".encode() in shown,
              f"help page {number}: no page line on row 23")
        with open(source, encoding="utf-8") as f:
            lines = f.read().splitlines()
        check(lines[0][len("title: "):].encode("cp437") in
              bytes(cell(page, col, 1)[0] for col in range(1, 81)),
              f"help page {number}: the title is not on row 1")
        # Lines without markup show exactly as written, from column 3.
        for row, line in enumerate(lines[1:22], 2):
            if "{" in line or "}" in line:
                continue
            codes = [CP437_CODE[ch] for ch in line.rstrip()]
            codes += [0x20] * (76 - len(codes))
            cells = [cell(page, 3 + k, row) for k in range(76)]
            check([c for c, _ in cells] == codes and {a for _, a in cells} == {0x70},
                  f"help page {number}, row {row}: the text is not where the source puts it")


def check_levels(data, root):
    if not check(len(data) == 111 * 1536, f"SAMPLE.DAT has {len(data)} bytes, not 170496"):
        return
    numbers = {int(os.path.basename(p).split("-")[0])
               for p in glob.glob(os.path.join(root, "tools", "levels", "[0-9]*.txt"))}
    check(5 <= len(numbers) <= 8, f"{len(numbers)} sample levels, not 5 to 8")
    for level in range(111):
        record = data[level * 1536:(level + 1) * 1536]
        ring = [record[y * 60 + x] for y in range(24) for x in range(60)
                if x in (0, 59) or y in (0, 23)]
        check(set(ring) == {6}, f"level {level + 1}: the border ring is not all wall")
        named = record[1446] != 0
        check(named == (level + 1 in numbers), f"level {level + 1}: name and source disagree")
        if level + 1 not in numbers:
            inside = [record[y * 60 + x] for y in range(1, 23) for x in range(1, 59)]
            check(not any(inside) and not any(record[1440:]),
                  f"level {level + 1} is not an empty level")


def main():
    parser = argparse.ArgumentParser(description="Check the generated data files.")
    parser.add_argument("--root", default=os.path.dirname(TOOLS))
    root = parser.parse_args().root
    data_dir = os.path.join(root, "data")

    with tempfile.TemporaryDirectory() as first, tempfile.TemporaryDirectory() as second:
        made, again = generate(root, first), generate(root, second)
    for name, content in made.items():
        check(again.get(name) == content, f"{name}: two runs of its generator differ")
        committed = read(os.path.join(data_dir, name))
        check(committed == content,
              f"data/{name} is not what its generator makes (first difference at byte "
              f"{first_difference(committed, content)}); run tools/make_*.py and commit")

    check_font(read(os.path.join(data_dir, "KRONTVIX.FNT")), read(os.path.join(data_dir, "FONT.FNT")))
    check_help(read(os.path.join(data_dir, "KRONTVIX.HLP")), root)
    check_levels(read(os.path.join(data_dir, "SAMPLE.DAT")), root)

    for message in failures:
        print(message, file=sys.stderr)
    print("data files: " + ("FAILED" if failures else "ok"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
