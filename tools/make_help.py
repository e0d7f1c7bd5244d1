#!/usr/bin/env python3
"""Build data/KRONTVIX.HLP, the help pages, from tools/help/*.txt.

The help file is a row of pages of 4000 bytes, each the image of an 80 x 25
colour text screen: for every cell, row after row, the character and then
its attribute.  The help viewer copies the first 3620 bytes of a page to the
screen (rows 1 to 22 and columns 1 to 50 of row 23) and keeps its own
" Done " and " Next " buttons, row 24 and the bottom frame; so each page
draws its own double frame, close box and title on row 1, its text on rows
2 to 22 and a page line on row 23.  The rest of the page is drawn as the
viewer draws it, so that a page is a complete picture of the screen.

A page source, NN-words.txt (pages in the order of NN):

    title: The editing screen
    text lines, at most 21 of at most 76 characters, shown from column 3

Markup in the text lines:
    {h:text}       a heading
    {k:text}       a key or a mouse button
    {t:N}          the look of tile code N (its character and colour)
    {g:XX}         character XX (hex) of the screen font, in the text colour
    {g:XX:AA}      character XX in attribute AA (hex)
    {c:XX:text}    text in attribute XX (hex)
    {{ and }}      a brace
The same letters in upper case ({H:...}, {K:...}, {T:...}, {G:...},
{C:...}) keep the width of the markup in the line: the shown text is
followed by blanks up to the markup's end, so that what follows lines up
with the lines above and below as it does in the source.

Plain text is written in code page 437.  The characters that the tile font
draws as tile pictures (among them # & +) are refused in plain text: write
them with {g:XX} when the tile picture is meant.

Usage: make_help.py [--pages DIR] [--output FILE]
"""

import argparse
import glob
import os
import re
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tile_looks import CP437_CODE, TILE_GLYPHS, TILE_LOOKS  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COLS, ROWS = 80, 25
PAGE_SIZE, SHOWN_BYTES, MAX_PAGES = 4000, 3620, 8
TEXT_COL, TEXT_WIDTH, TEXT_ROWS = 3, 76, 21       # text: columns 3-78, rows 2-22
PAGE_LINE_ROW, PAGE_LINE_WIDTH = 23, 48           # row 23, columns 3-50

# Colours: a dialog's light grey with black text and a white double frame.
TEXT = 0x70
FRAME = 0x7F
TITLE = 0x1F
HEADING = 0x71
KEY = 0x74
CLOSE_MARK = 0x7A
BUTTON, BUTTON_HOT, BUTTON_LIT, BUTTON_SHADOW = 0x20, 0x2E, 0x2F, 0x70


class Screen:
    def __init__(self):
        self.cells = bytearray(b"\x20\x70" * (COLS * ROWS))

    def put(self, col, row, char, attr):
        """Write a cell; col and row are 1-based."""
        i = ((row - 1) * COLS + (col - 1)) * 2
        self.cells[i], self.cells[i + 1] = char, attr

    def text(self, col, row, codes, attr):
        for k, char in enumerate(codes):
            self.put(col + k, row, char, attr)


def encode_plain(text, where):
    codes = []
    for ch in text:
        code = CP437_CODE.get(ch)
        if code is None or code == 0:
            raise SystemExit(f"{where}: {ch!r} is not a code page 437 text character")
        if code in TILE_GLYPHS:
            raise SystemExit(f"{where}: {ch!r} shows as a tile picture; write {{g:{code:02X}}}")
        codes.append(code)
    return codes


MARKUP = re.compile(r"\{\{|\}\}|\{([hktgcHKTGC]):([^{}]*)\}|[{}]")


def parse_line(line, where):
    """The (character, attribute) cells of one marked-up text line."""
    cells, pos = [], 0
    for match in MARKUP.finditer(line):
        cells += [(c, TEXT) for c in encode_plain(line[pos:match.start()], where)]
        pos = match.end()
        token, kind, arg = match.group(0), match.group(1), match.group(2)
        start = len(cells)
        if token in ("{{", "}}"):
            cells.append((ord(token[0]), TEXT))
            continue
        if kind is None:
            raise SystemExit(f"{where}: a lone brace; write {{{{ or }}}}")
        padded, kind = kind.isupper(), kind.lower()
        if kind == "h":
            cells += [(c, HEADING) for c in encode_plain(arg, where)]
        elif kind == "k":
            cells += [(c, KEY) for c in encode_plain(arg, where)]
        elif kind == "t":
            cells.append(TILE_LOOKS[int(arg)])
        elif kind == "g":
            char, _, attr = arg.partition(":")
            cells.append((int(char, 16), int(attr, 16) if attr else TEXT))
        elif kind == "c":
            attr, _, text = arg.partition(":")
            cells += [(c, int(attr, 16)) for c in encode_plain(text, where)]
        if padded:
            cells += [(0x20, TEXT)] * (len(token) - (len(cells) - start))
    cells += [(c, TEXT) for c in encode_plain(line[pos:], where)]
    return cells


def read_page(text, source):
    lines = text.splitlines()
    if not lines or not lines[0].startswith("title: "):
        raise SystemExit(f"{source}: the first line is 'title: ...'")
    title = lines[0][len("title: "):].strip()
    body = lines[1:]
    while body and not body[-1].strip():
        body.pop()
    if len(body) > TEXT_ROWS:
        raise SystemExit(f"{source}: {len(body)} text lines, at most {TEXT_ROWS}")
    rows = []
    for number, line in enumerate(body, 2):
        cells = parse_line(line.rstrip(), f"{source}:{number}")
        if len(cells) > TEXT_WIDTH:
            raise SystemExit(f"{source}:{number}: {len(cells)} characters, at most {TEXT_WIDTH}")
        rows.append(cells)
    return title, rows


def draw_button(screen, col, row, caption, lit):
    """A dialog button with its shadow, as the viewer draws it."""
    composed = " " + caption + " "
    for k, ch in enumerate(composed):
        hot = "A" <= ch <= "Z"
        attr = BUTTON_HOT if hot else (BUTTON_LIT if lit and 0 < k < len(composed) - 1 else BUTTON)
        screen.put(col + k, row, ord(ch), attr)
        screen.put(col + k + 1, row + 1, 0xDF, BUTTON_SHADOW)
    screen.put(col + len(composed), row, 0xDC, BUTTON_SHADOW)


def render_page(title, rows, number, count, source):
    screen = Screen()
    # The double frame of the full-screen dialog, its close box and title.
    for col in range(2, COLS):
        screen.put(col, 1, 0xCD, FRAME)
        screen.put(col, ROWS, 0xCD, FRAME)
    for row in range(2, ROWS):
        screen.put(1, row, 0xBA, FRAME)
        screen.put(COLS, row, 0xBA, FRAME)
    screen.put(1, 1, 0xC9, FRAME)
    screen.put(COLS, 1, 0xBB, FRAME)
    screen.put(1, ROWS, 0xC8, FRAME)
    screen.put(COLS, ROWS, 0xBC, FRAME)
    screen.put(3, 1, ord("["), FRAME)
    screen.put(4, 1, 0xFE, CLOSE_MARK)
    screen.put(5, 1, ord("]"), FRAME)
    if len(title) > COLS - 14:
        raise SystemExit(f"{source}: the title is too long")
    # Centred over the top edge with a blank on each side, as a box title is.
    screen.text(1 + (COLS - 2 - len(title)) // 2, 1,
                encode_plain(" " + title + " ", source), TITLE)

    for i, cells in enumerate(rows):
        for k, (char, attr) in enumerate(cells):
            screen.put(TEXT_COL + k, 2 + i, char, attr)

    # The page line on the part of row 23 that the viewer shows.
    line = parse_line(f"Page {number} of {count}    {{k:N}} next page    "
                      f"{{k:D}} or {{k:Esc}} done", source)
    assert len(line) <= PAGE_LINE_WIDTH
    assert ((PAGE_LINE_ROW - 1) * COLS + TEXT_COL - 1 + PAGE_LINE_WIDTH) * 2 <= SHOWN_BYTES
    for k, (char, attr) in enumerate(line):
        screen.put(TEXT_COL + k, PAGE_LINE_ROW, char, attr)

    # The viewer's own buttons, never copied from the page.
    draw_button(screen, 54, 23, " Done ", True)
    if count > 1:
        draw_button(screen, 67, 23, " Next ", False)
    assert len(screen.cells) == PAGE_SIZE
    return bytes(screen.cells)


def build_help(pages_dir):
    sources = sorted(glob.glob(os.path.join(pages_dir, "[0-9]*.txt")))
    if not 1 <= len(sources) <= MAX_PAGES:
        raise SystemExit(f"{pages_dir}: 1 to {MAX_PAGES} pages, found {len(sources)}")
    pages = []
    for number, path in enumerate(sources, 1):
        with open(path, encoding="utf-8") as f:
            title, rows = read_page(f.read(), path)
        pages.append(render_page(title, rows, number, len(sources), path))
    return b"".join(pages)


def main():
    parser = argparse.ArgumentParser(description="Build the help pages.")
    parser.add_argument("--pages", default=os.path.join(ROOT, "tools", "help"))
    parser.add_argument("--output", default=os.path.join(ROOT, "data", "KRONTVIX.HLP"))
    opts = parser.parse_args()
    data = build_help(opts.pages)
    with open(opts.output, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
