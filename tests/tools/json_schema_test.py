#!/usr/bin/env python3
"""The level tools' JSON against the schema in the manual page.

Runs --list, --check and --diff with --json on fixtures that hold every
kind of problem, a name of control bytes and JSON's own characters, more
unknown cells than are listed and files that differ in every field;
validates each output against the schema between the json-schema markers
of doc/krontvix.1 (with the jsonschema module when it is installed, and
always with the small validator here), then checks that the figures say
what the fixtures hold.

Usage: json_schema_test.py PROGRAM MANUAL_PAGE
"""

import json
import os
import re
import subprocess
import sys
import tempfile

WIDTH, HEIGHT, RECORD = 60, 24, 1536
NAME_AT, GRAVITY_AT, NEEDED_AT = 1446, 1444, 1470
HOSTILE_NAME = b'\x1b[2J\x07"\\\x7f\x80\xff\x01'


def schema_of(manual):
    text = open(manual, encoding="utf-8").read()
    match = re.search(r"\.\\\" json-schema-begin\n\.nf\n\.ft CR\n(.*?)\.ft\n\.fi\n", text, re.S)
    if not match:
        sys.exit("no schema between the markers of the manual page")
    return json.loads(match.group(1))


# ---- a validator for the keywords the schema uses ----------------------

TYPES = {"object": dict, "array": list, "string": str, "boolean": bool}


def faults(value, schema, root, where="$"):
    if "$ref" in schema:
        target = root
        for part in schema["$ref"].lstrip("#/").split("/"):
            target = target[part]
        yield from faults(value, target, root, where)
    for sub in schema.get("allOf", []):
        yield from faults(value, sub, root, where)
    if "oneOf" in schema:
        passing = [s for s in schema["oneOf"] if not list(faults(value, s, root, where))]
        if len(passing) != 1:
            yield f"{where}: matches {len(passing)} of oneOf"
    kind = schema.get("type")
    if kind == "integer":
        if not isinstance(value, int) or isinstance(value, bool):
            yield f"{where}: not an integer"
            return
    elif kind is not None and (not isinstance(value, TYPES[kind]) or (kind != "boolean" and isinstance(value, bool))):
        yield f"{where}: not of type {kind}"
        return
    if "const" in schema and value != schema["const"]:
        yield f"{where}: not {schema['const']!r}"
    if "enum" in schema and value not in schema["enum"]:
        yield f"{where}: {value!r} not in the enum"
    if "minimum" in schema and value < schema["minimum"]:
        yield f"{where}: below {schema['minimum']}"
    if "maximum" in schema and value > schema["maximum"]:
        yield f"{where}: above {schema['maximum']}"
    if "pattern" in schema and not re.search(schema["pattern"], value):
        yield f"{where}: does not match {schema['pattern']}"
    if "maxLength" in schema and len(value) > schema["maxLength"]:
        yield f"{where}: longer than {schema['maxLength']}"
    if isinstance(value, list):
        if len(value) < schema.get("minItems", 0) or len(value) > schema.get("maxItems", len(value)):
            yield f"{where}: {len(value)} items"
        if "items" in schema:
            for i, item in enumerate(value):
                yield from faults(item, schema["items"], root, f"{where}[{i}]")
    if isinstance(value, dict):
        for key in schema.get("required", []):
            if key not in value:
                yield f"{where}: no {key}"
        properties = schema.get("properties", {})
        others = schema.get("additionalProperties", True)
        for key, item in value.items():
            if "propertyNames" in schema:
                yield from faults(key, schema["propertyNames"], root, f"{where} key {key!r}")
            if key in properties:
                yield from faults(item, properties[key], root, f"{where}.{key}")
            elif others is False:
                yield f"{where}: {key} is not in the schema"
            elif isinstance(others, dict):
                yield from faults(item, others, root, f"{where}.{key}")


def validate(document, schema, what):
    found = list(faults(document, schema, schema))
    try:
        import jsonschema
    except ImportError:
        jsonschema = None
    if jsonschema is not None:
        validator = jsonschema.validators.validator_for(schema)
        validator.check_schema(schema)
        found += [f"jsonschema: {e.message[:200]}" for e in validator(schema).iter_errors(document)]
    if found:
        raise AssertionError(f"{what}: " + "; ".join(found[:5]))


# ---- fixtures -------------------------------------------------------------

def level(name=b"", needed=0, gravity=0):
    tiles = bytearray(WIDTH * HEIGHT)
    for y in range(HEIGHT):
        for x in range(WIDTH):
            border = x in (0, WIDTH - 1) or y in (0, HEIGHT - 1)
            tiles[y * WIDTH + x] = 6 if border else 2
    record = bytearray(RECORD)
    record[:len(tiles)] = tiles
    record[NAME_AT:NAME_AT + len(name)] = name
    record[GRAVITY_AT] = gravity
    record[NEEDED_AT] = needed
    return record


def put(record, x, y, code):
    record[y * WIDTH + x] = code


def fixtures():
    levels = [bytearray(RECORD) for _ in range(111)]
    good = level(b"GOOD ONE", needed=2)
    put(good, 1, 1, 3)
    put(good, 58, 22, 7)
    put(good, 10, 5, 4)
    put(good, 11, 5, 4)
    levels[0] = good
    # Every kind of problem: two players, no exit, too few infotrons, 15
    # unknown cells (10 listed), a border cell, a hostile name.
    bad = level(HOSTILE_NAME, needed=9, gravity=1)
    put(bad, 1, 1, 3)
    put(bad, 20, 1, 3)
    put(bad, 0, 7, 0)
    for i in range(15):
        put(bad, 1 + i, 10, 40 + i)
    levels[1] = bad
    first = b"".join(levels)
    other = [bytearray(r) for r in levels]
    other[0][NAME_AT:NAME_AT + 23] = b'A"B\\C'.ljust(23, b"\0")
    other[0][GRAVITY_AT] = 1
    other[0][NEEDED_AT] = 3
    other[0][1440] = 9
    for i in range(WIDTH * HEIGHT):
        other[2][i] = 1
    return first, b"".join(other)


def run(program, *args):
    done = subprocess.run([program, *args], capture_output=True)
    if done.returncode not in (0, 1):
        raise AssertionError(f"{args}: exit {done.returncode}: {done.stderr.decode(errors='replace')}")
    return json.loads(done.stdout.decode("utf-8"))


def main():
    program, manual = sys.argv[1], sys.argv[2]
    schema = schema_of(manual)
    first, second = fixtures()
    with tempfile.TemporaryDirectory() as work:
        a = os.path.join(work, "A.DAT")
        b = os.path.join(work, "B.DAT")
        open(a, "wb").write(first)
        open(b, "wb").write(second)
        # Level 2's unknown codes back to base: codes 40 and above have no name.
        c = os.path.join(work, "C.DAT")
        third = bytearray(first)
        third[RECORD + 10 * WIDTH + 1:RECORD + 10 * WIDTH + 16] = b"\x02" * 15
        open(c, "wb").write(bytes(third))
        outputs = {
            "list": run(program, "--list", a, "--json"),
            "check": run(program, "--check", a, "--json"),
            "check of two": run(program, "--check", a, "2", "1", "2", "--json"),
            "diff": run(program, "--diff", a, b, "--json"),
            "diff cut": run(program, "--diff", a, b, "--json", "--max", "3"),
            "diff of the same": run(program, "--diff", a, a, "--json"),
            "diff of unknown codes": run(program, "--diff", a, c, "--json"),
        }
    for what, document in outputs.items():
        validate(document, schema, what)
        # And against the tool's own part of it.
        own = {"$schema": schema["$schema"], "$defs": schema["$defs"], "$ref": "#/$defs/" + what.split()[0]}
        validate(document, own, what)

    # The figures are what the fixtures hold.
    listed = outputs["list"]["levels"]
    assert [l["level"] for l in listed] == list(range(1, 112))
    assert listed[0]["name"] == "GOOD ONE" and listed[0]["players"] == [[1, 1]] and listed[0]["exits"] == [[58, 22]]
    assert listed[0]["infotrons_on_map"] == 2 and listed[0]["problem_count"] == 0
    assert all(sum(t["count"] for t in l["tiles"]) == 1440 for l in listed)
    hostile = listed[1]
    assert bytes.fromhex(hostile["name_bytes"]) == HOSTILE_NAME.ljust(23, b"\0")
    assert len(hostile["name"]) == len(HOSTILE_NAME) and not re.search("[\x00-\x1f\x7f]", hostile["name"])
    assert hostile["gravity"] is True and hostile["gravity_byte"] == 1 and hostile["exits"] == []
    assert hostile["players"] == [[1, 1], [20, 1]]
    assert {"tile": 40, "count": 1} in hostile["tiles"]
    assert listed[110]["empty"] is True

    checked = outputs["check"]["levels"][1]
    kinds = [p["kind"] for p in checked["problems"]]
    assert kinds == ["more_players", "no_exit", "too_few_infotrons"] + ["unknown_tile"] * 10 + ["border", "name"], kinds
    assert checked["problem_count"] == len(checked["problems"]) == 15
    assert checked["unlisted_unknown_tiles"] == 5
    problems = {p["kind"]: p for p in checked["problems"]}
    assert problems["more_players"]["cell"] == [20, 1] and problems["more_players"]["count"] == 2
    assert problems["too_few_infotrons"]["needed"] == 9 and problems["too_few_infotrons"]["on_map"] == 0
    assert checked["problems"][3]["cell"] == [1, 10] and checked["problems"][3]["tile"] == 40
    assert problems["border"]["cell"] == [0, 7] and problems["border"]["count"] == 1
    assert problems["name"] == {"kind": "name", "position": 1, "byte": 27, "count": 6,
                                "message": "name character 1 is byte 27, outside 32-126, and 5 more"}
    check = outputs["check"]
    assert check["problem_total"] == sum(l["problem_count"] + l["unlisted_unknown_tiles"] for l in check["levels"])
    assert check["levels_checked"] == 111 and check["levels_with_problems"] == 1
    two = outputs["check of two"]
    assert [l["level"] for l in two["levels"]] == [2, 1] and two["levels_checked"] == 2

    diff = outputs["diff"]
    assert diff["levels_differing"] == 2 and [l["level"] for l in diff["levels"]] == [1, 3]
    one, three = diff["levels"]
    assert one["name"]["from"] == "GOOD ONE" and one["name"]["to"] == 'A"B\\C'
    assert bytes.fromhex(one["name"]["to_bytes"]) == b'A"B\\C'.ljust(23, b"\0")
    assert one["gravity_byte"] == {"from": 0, "to": 1} and one["infotrons_needed"] == {"from": 2, "to": 3}
    assert one["carried_bytes"] == [[1440, 0, 9]] and one["cells"] == [] and one["cells_changed"] == 0
    assert three["cells_changed"] == 1440 and len(three["cells"]) == 1440 and three["cells_unlisted"] == 0
    assert three["cells"][0] == [0, 0, 0, 1] and three["cells"][-1] == [59, 23, 0, 1]
    assert one["tile_names"] == {} and three["tile_names"] == {"0": "empty", "1": "boulder"}
    unknown = outputs["diff of unknown codes"]["levels"][0]
    assert unknown["cells"][0] == [1, 10, 40, 2] and unknown["tile_names"] == {"2": "base"}
    cut = outputs["diff cut"]["levels"][1]
    assert len(cut["cells"]) == 3 and cut["cells_unlisted"] == 1437
    assert outputs["diff of the same"] == {"tool": "diff", "levels": [], "levels_differing": 0}
    print("every output valid against the manual page's schema")


if __name__ == "__main__":
    main()
