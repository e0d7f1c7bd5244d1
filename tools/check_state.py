#!/usr/bin/env python3
"""Checks that the logic keeps its mutable state in its layers' records.

Reads the symbol tables of the logic's objects (objdump -t on the static
library) and lists every writable object (in .bss or .data, not in the
read-only-after-relocation .data.rel.ro) that is not one of the known ones
below: the layers' records, which the program's reset puts back as at start,
the undo history's tables, which clear_undo_history empties, the fixed
field and button tables that the dialog records point into, and the scratch
buffers of single routines, which hold nothing from one call to the next.
A new global of the logic belongs in its layer's record.

Prints each unknown object and exits with 1 if there is any.
Usage: check_state.py LIBRARY
       check_state.py --self-test   (the check finds an unknown object)
"""

import re
import subprocess
import sys

RECORDS = {"screen_state", "dialog_state", "menu_state", "model_state", "file_state", "command_state",
           "program_state"}
UNDO_HISTORY = {f"(anonymous namespace)::{name}" for name in
                ("history", "open_step", "gathered_bytes", "gathered_records", "byte_slot", "record_slot",
                 "saved_levels")}
FIXED_TABLES = {f"(anonymous namespace)::{name}" for name in
                ("chdir_field", "file_field", "level_field", "link_field", "name_field_record", "infotrons_field",
                 "chdir_buttons", "save_buttons", "open_buttons", "help_buttons", "info_buttons",
                 "error_buttons", "question_buttons", "disk_question_buttons", "level_buttons", "name_buttons",
                 "infotrons_buttons")}
SCRATCH = {"exit_program()::line", "exit_program()::report", "exit_program()::working", "flood_fill()::pending",
           "load_font(short)::glyphs",
           "show_level_check()::check", "turn_clipboard()::turned", "(anonymous namespace)::kept_record",
           "(anonymous namespace)::other_levels"}
KNOWN = RECORDS | UNDO_HISTORY | FIXED_TABLES | SCRATCH

# An object's line: address, flags, section, size, name.
SYMBOL = re.compile(r"^[0-9a-f]+ .{6}O (\S+)\s+[0-9a-f]+ (.+)$")


def writable_objects(listing):
    """The writable objects of an objdump -t listing, demangled names."""
    found = []
    for line in listing.splitlines():
        match = SYMBOL.match(line)
        if match is None:
            continue
        section, name = match.groups()
        if re.match(r"\.(bss|data)", section) and not section.startswith(".data.rel.ro"):
            found.append(name.strip())
    if not found:
        return []
    names = subprocess.run(["c++filt"], input="\n".join(found), capture_output=True, text=True, check=True)
    return names.stdout.splitlines()


def unknown(listing):
    """The unknown writable objects; a listing without the records is read wrongly."""
    names = set(writable_objects(listing))
    if not names & RECORDS:
        return ["(no layer record found: the symbol table was not read)"]
    # Reserved names (__odr_asan.*, __asan_*) are the compiler's and the sanitizers' own.
    return sorted(name for name in names if name not in KNOWN and not name.startswith("__"))


def self_test():
    listing = "\n".join([
        "0000000000000000 l     O .bss\t0000000000000010 _ZN12_GLOBAL__N_17historyE",
        "0000000000000000 g     O .data\t0000000000000010 screen_state",
        "0000000000000000 g     O .bss\t0000000000000002 loose_counter",
        "0000000000000000 g     O .data.rel.ro\t0000000000000008 input_state",
        "0000000000000000 g     O .rodata\t0000000000000008 error_table",
        "0000000000000000 g     O .bss\t0000000000000001 __odr_asan.screen_state",
    ])
    got = unknown(listing)
    if got != ["loose_counter"]:
        print(f"self-test: found {got}, not ['loose_counter']")
        return 1
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-2].strip(), file=sys.stderr)
        return 2
    listing = subprocess.run(["objdump", "-t", sys.argv[1]], capture_output=True, text=True, check=True).stdout
    faults = unknown(listing)
    for name in faults:
        print(f"{name}: mutable state of the logic outside its layer's record")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
