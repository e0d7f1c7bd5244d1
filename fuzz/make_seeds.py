#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

The seeds are small inputs in each target's own layout (see the comment at
the top of each <target>_fuzz.cpp), made up here: a few good files, the
lengths next to the valid ones, each planned failure once, and the byte
sequences a terminal sends.  Run it again after changing a layout.
"""

import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))


def level_record(name, gravity, infotrons, tile):
    tiles = bytearray([tile] * (60 * 24))
    for x in range(60):
        tiles[x] = tiles[23 * 60 + x] = 6
    for y in range(24):
        tiles[y * 60] = tiles[y * 60 + 59] = 6
    record = tiles + bytes(4) + bytes([gravity, 0])
    record += name.encode("latin-1").ljust(23, b"\0")[:23] + bytes([0, infotrons]) + bytes(65)
    assert len(record) == 1536
    return bytes(record)


def levels_seeds():
    one_level = level_record("SEED LEVEL", 1, 12, 2)
    hostile = level_record("\x1b[2J\x07\x0a\x0d\x9b\xff\x80 name", 0, 255, 45)
    seeds = {
        "raw-empty": bytes([0, 0, 0, 0, 0, 0]),
        "raw-short": bytes([0, 0, 0, 0, 0, 0]) + b"LEVELS",
        "full-one-level": bytes([1, 0, 0, 0, 0, 0]) + one_level,
        "full-hostile-name": bytes([1, 0, 0, 0, 0, 0]) + hostile,
        "full-no-answer": bytes([1, 0, 0, 0, 1, 0]) + one_level[:64],
        "full-new-name": bytes([1, 0, 0, 0, 2, 0]) + one_level[:64],
        "one-byte-short": bytes([2, 0, 0, 0, 0, 0xFF]) + b"\x06",
        "one-byte-long": bytes([2, 0, 0, 0, 0, 0x01]) + b"\x06",
        "no-file": bytes([3, 0, 0, 0, 0, 0]),
        "only-level-5": bytes([1, 0, 0, 128 + 5, 0, 0]) + one_level[:100],
    }
    for fault, n in [(1, 1), (2, 1), (2, 30), (3, 1), (3, 111), (4, 7), (5, 1), (5, 112), (6, 50),
                     (7, 170), (7, 171), (8, 1), (9, 1), (10, 1), (11, 1)]:
        seeds["fault-%d-at-%d" % (fault, n)] = bytes([1, fault, n, 0, 0, 0]) + one_level[:32]
    return seeds


def attributes_seeds():
    table = bytes(range(72))
    seeds = {
        "exact": bytes([0, 0, 0, 0]) + table,
        "repeated": bytes([1, 0, 0, 0]) + b"\x2e\x07",
        "70-bytes": bytes([2, 0, 0, 0xFE]) + b"\x41\x1e",
        "74-bytes": bytes([2, 0, 0, 0x02]) + b"\x41\x1e",
        "empty": bytes([0, 0, 0, 0]),
        "missing": bytes([3, 0, 0, 0]),
    }
    for fault, n in [(1, 1), (2, 1), (2, 2), (3, 5), (4, 36), (5, 1), (6, 1), (7, 1), (8, 37), (9, 3),
                     (10, 71), (11, 1)]:
        seeds["fault-%d-at-%d" % (fault, n)] = bytes([1, fault, n, 0]) + b"\xdb\x4f"
    return seeds


def font_seeds():
    glyph = bytes([0x00, 0x3C, 0x42, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x42, 0x3C, 0, 0, 0, 0, 0])
    return {
        "own-full": bytes([4, 0, 0, 0]) + glyph,
        "standard-full": bytes([5, 0, 0, 0]) + glyph,
        "own-short": bytes([0, 0, 0, 0]) + glyph * 3 + b"\xff",
        "own-missing-yes": bytes([2, 0, 0, 0]),
        "own-missing-no": bytes([2, 0, 0, 1]),
        "standard-missing": bytes([3, 0, 0, 0]),
        "read-fails": bytes([4, 1, 9, 0]) + glyph,
        "short-read": bytes([4, 2, 200, 0]) + glyph,
        "open-fails": bytes([4, 3, 1, 1]) + glyph,
    }


def help_seeds():
    page = bytearray()
    for cell in range(2000):
        page += bytes([cell % 256, 0x1E if cell % 80 else 0x4F])
    script = bytes([2, 2, 3, 4, 7, 5, 6])
    return {
        "one-page": bytes([1, 0, 0, len(script)]) + script + bytes(page[:200]),
        "three-pages": bytes([3, 0, 0, len(script)]) + script + bytes(page[:333]),
        "eight-pages": bytes([8, 0, 0, 2, 2, 4]) + b"\xb0\x1f",
        "nine-pages": bytes([9, 0, 0, 1, 4]) + b"x",
        "4001-bytes": bytes([0x21, 0, 0, 1, 4]) + b"\x20\x07",
        "empty": bytes([0, 0, 0, 1, 4]),
        "missing-no": bytes([0x10, 0, 0, 1, 2]),
        "missing-yes": bytes([0x10, 0, 0, 2, 11, 4]),
        "seek-fails": bytes([2, 1, 2, 3, 2, 2, 4]) + b"ab",
        "short-read": bytes([2, 3, 1, 2, 2, 4]) + b"cd",
        "open-fails": bytes([2, 4, 1, 1, 4]) + b"ef",
        "mouse": bytes([2, 0, 0, 5, 9, 10, 8, 7, 6]) + b"gh",
    }


def file_name_seeds():
    names = [b"LEVELS.DAT", b"levels", b"A.", b"ABCDEFGH.ABC", b"B:\\X.DAT", b"ABCDEFGHI", b"A.ABCD",
             b"A.B.C", b".DAT", b"MY FILE", b"A\x80.DAT", b"..\\..\\X", b"\\", b"*.*", b"SUB\\*.DAT",
             b"C:\\TMP\\..\\.", b""]
    return {"name-%02d" % i: bytes([0x10 if i % 2 else 0x12]) + n for i, n in enumerate(names)}


def number_seeds():
    texts = [b"0", b"12", b"-5", b"+7", b"  42", b"\t\n 9x", b"0x1F", b"0XfF", b"0x", b"-0x",
             b"017", b"08", b"65535", b"65536", b"-32769", b"99999999999999999999", b"", b"abc", b"- 1"]
    return {"number-%02d" % i: t for i, t in enumerate(texts)}


def input_decoder_seeds():
    streams = [b"levels.dat\r", b"\x1b", b"\x1b\x1b", b"\x1b[A\x1b[1;5B\x1bOP\x1b[15;2~",
               b"\x1b[<0;10;5M\x1b[<32;11;5M\x1b[<0;11;5m", b"\x1b[M !!\x1b[M#!!", b"\x1bx\x1b\x1b[D",
               b"\x1b[27;5;13~\x1b[97;3u", b"\xc3\xa9\xe2\x96\x91\xf0\x9f\x98\x80\xff", b"\x7f\x08\x09\x0a\x00",
               b"\x1b[[A\x1b[[E\x1bOj\x1bOM", b"\x1b[" + b"1;" * 40 + b"~", b"\x1b[5$\x1b[6^\x1b[2@\x1b[Z"]
    return {"stream-%02d" % i: bytes([i * 37 % 256]) + s for i, s in enumerate(streams)}


def tools_output_seeds():
    good = level_record("GOOD LEVEL", 0, 2, 2)
    hostile = level_record('\x1b[2J"\\\x7f\x80\xff\x01', 1, 200, 45)
    return {"same": good + good + b"\x01", "hostile-after-good": good + hostile + b"\xff",
            "hostile-alone": hostile, "short": b"\x03\x07"}


def main():
    targets = {
        "tools_output": tools_output_seeds(),
        "levels": levels_seeds(),
        "attributes": attributes_seeds(),
        "font": font_seeds(),
        "help": help_seeds(),
        "file_name": file_name_seeds(),
        "number": number_seeds(),
        "input_decoder": input_decoder_seeds(),
    }
    for target, seeds in targets.items():
        directory = os.path.join(HERE, "corpus", target)
        shutil.rmtree(directory, ignore_errors=True)
        os.makedirs(directory)
        for name, data in seeds.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
