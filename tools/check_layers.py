#!/usr/bin/env python3
"""Checks the #include lines of src/ against the layers of the program.

The logic's layers, lowest first:

    screen < dialogs < menus < model < files < commands < program < launcher

A file includes headers of its own layer and of the layers below it only.
Of the platform the logic sees platform/platform.h and the keyboard's names
(platform/pc_keyboard.h) alone; the platform
(src/platform) includes nothing of the logic; the launcher, which puts the
program on a backend, may include all of it.  The command-line tools
(src/tools) stand beside the editor, above the files layer: they include
the model and the files and any of the platform, but no command, the
program or the launcher; of them, only the launcher includes the tools.

The platform's rooms: its shared part (the files directly in src/platform),
the host's files (host), the renderer (render) and the backends (terminal,
window, headless, browser).  The shared part and the host use each other;
the renderer uses the shared part; a backend may use the shared part, the
host, the renderer and itself, and the browser the window's key decoder,
which it shares.  Every include of our own is
written relative to src ("platform/platform.h"), and no header reaches
itself again through the headers it includes.

Prints each fault with its file and line, and exits with 1 if there is any.
Usage: check_layers.py [SRC_DIRECTORY]
       check_layers.py --self-test   (the check finds each kind of fault)
"""

import os
import re
import sys
import tempfile

LAYERS = ["screen", "dialogs", "menus", "model", "files", "commands", "program", "launcher"]
PLATFORM = "platform"
TOOLS = "tools"
TOOLS_ABOVE = "files"  # the highest layer of the logic the tools include
LOGIC_SEES = {"platform/platform.h", "platform/pc_keyboard.h"}
SHARED = "platform"
ROOM_SEES = {
    SHARED: {"platform/host"},
    "platform/host": {SHARED},
    "platform/render": {SHARED},
    "platform/terminal": {SHARED, "platform/host", "platform/render"},
    "platform/window": {SHARED, "platform/host", "platform/render"},
    "platform/headless": {SHARED, "platform/host", "platform/render"},
    "platform/browser": {SHARED, "platform/host", "platform/render"},
}
ROOM_ALSO_SEES = {"platform/browser": {"platform/window/keymap.h"}}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def room_of(path):
    """The platform's room of a path under platform/."""
    parts = path.split("/")
    return SHARED if len(parts) == 2 else "/".join(parts[:2])


def layer_of(path):
    top = path.split("/", 1)[0]
    return top if top in LAYERS or top in (PLATFORM, TOOLS) else None


def check(src):
    faults = []
    sources = []
    for directory, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".cpp")):
                sources.append(os.path.relpath(os.path.join(directory, name), src).replace(os.sep, "/"))
    sources.sort()
    headers = {}  # header -> the headers it includes, with where
    for path in sources:
        own = layer_of(path)
        if own is None:
            faults.append(f"{path}: in no layer")
            continue
        edges = headers.setdefault(path, {})
        with open(os.path.join(src, path), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(1)
                where = f"{path}:{number}"
                if not os.path.isfile(os.path.join(src, name)):
                    faults.append(f'{where}: "{name}" is not a path relative to src')
                    continue
                target = layer_of(name)
                if own == PLATFORM:
                    if target != PLATFORM:
                        faults.append(f'{where}: the platform includes "{name}" of the logic')
                    else:
                        room, other = room_of(path), room_of(name)
                        sees = ROOM_SEES.get(room)
                        if sees is None:
                            faults.append(f"{path}: in no room of the platform")
                        elif other != room and other not in sees and name not in ROOM_ALSO_SEES.get(room, set()):
                            faults.append(f'{where}: {room} includes "{name}" of {other}')
                elif own == TOOLS:
                    if target in LAYERS and LAYERS.index(target) > LAYERS.index(TOOLS_ABOVE):
                        faults.append(f'{where}: the tools include "{name}" of {target}, above the files')
                elif target == TOOLS:
                    if own != "launcher":
                        faults.append(f'{where}: {own} includes "{name}" of the tools; only the launcher does')
                elif target == PLATFORM:
                    if own != "launcher" and name not in LOGIC_SEES:
                        faults.append(f'{where}: the logic reaches "{name}"; it sees only {" and ".join(sorted(LOGIC_SEES))}')
                elif LAYERS.index(target) > LAYERS.index(own):
                    faults.append(f'{where}: {own} includes "{name}" of {target}, a higher layer')
                edges.setdefault(name, where)
    faults.extend(circles(headers))
    return faults


def circles(headers):
    """Each circle among the headers, once."""
    found = []
    state = {}  # header -> 1 on the path, 2 done
    path = []

    def visit(header):
        state[header] = 1
        path.append(header)
        for included, where in sorted(headers.get(header, {}).items()):
            if state.get(included) == 1:
                ring = path[path.index(included):] + [included]
                found.append(f"{where}: a circle: {' -> '.join(ring)}")
            elif included not in state:
                visit(included)
        path.pop()
        state[header] = 2

    for header in sorted(headers):
        if header not in state:
            visit(header)
    return found


def self_test():
    """A small tree with one fault of each kind, and one without."""
    good = {
        "screen/screen.h": "#pragma once\n",
        "screen/screen.cpp": '#include "screen/screen.h"\n#include "platform/platform.h"\n',
        "files/files.h": '#include "screen/screen.h"\n',
        "program/program.cpp": '#include "files/files.h"\n#include "screen/screen.h"\n',
        "launcher/main.cpp": '#include "program/program.h"\n#include "platform/backend.h"\n#include "tools/tools.h"\n',
        "tools/tools.h": '#include "files/files.h"\n#include "platform/backend.h"\n',
        "program/program.h": "#pragma once\n",
        "platform/platform.h": "#pragma once\n",
        "platform/backend.h": '#include "platform/platform.h"\n',
        "platform/render/render.h": '#include "platform/platform.h"\n',
        "platform/window/keymap.h": '#include "platform/backend.h"\n',
        "platform/browser/browser.cpp": '#include "platform/render/render.h"\n#include "platform/window/keymap.h"\n',
    }
    bad = {
        "files/files.cpp": '#include "program/program.h"\n',        # upward
        "dialogs/dialog.cpp": '#include "platform/backend.h"\n',    # past platform.h
        "platform/host.cpp": '#include "screen/screen.h"\n',        # platform on the logic
        "screen/input.cpp": '#include "screen.h"\n',                # not relative to src
        "menus/a.h": '#include "menus/b.h"\n',                      # a circle
        "menus/b.h": '#include "menus/a.h"\n',
        "platform/terminal/t.cpp": '#include "platform/window/keymap.h"\n',  # a backend in another
        "platform/render/r.cpp": '#include "platform/terminal/t.h"\n',       # the renderer on a backend
        "platform/terminal/t.h": "#pragma once\n",
        "platform/wake.cpp": '#include "platform/render/render.h"\n',       # the shared part on a room
        "platform/sound/s.cpp": '#include "platform/platform.h"\n',         # a room without rules
        "tools/list.cpp": '#include "program/program.h"\n',     # tools above the files
        "model/tool_use.cpp": '#include "tools/tools.h"\n',     # the logic on the tools
    }
    expected = ["files/files.cpp:1: files includes", "dialogs/dialog.cpp:1: the logic reaches",
                "platform/host.cpp:1: the platform includes", 'screen/input.cpp:1: "screen.h" is not',
                "menus/b.h:1: a circle: menus/a.h -> menus/b.h -> menus/a.h",
                "platform/terminal/t.cpp:1: platform/terminal includes", "platform/render/r.cpp:1: platform/render includes",
                "platform/wake.cpp:1: platform includes", "platform/sound/s.cpp: in no room",
                "tools/list.cpp:1: the tools include", "model/tool_use.cpp:1: model includes"]
    ok = True
    for files, want in ((good, []), ({**good, **bad}, expected)):
        with tempfile.TemporaryDirectory() as src:
            for name, text in files.items():
                os.makedirs(os.path.join(src, os.path.dirname(name)), exist_ok=True)
                with open(os.path.join(src, name), "w", encoding="utf-8") as f:
                    f.write(text)
            faults = check(src)
        missed = [w for w in want if not any(f.startswith(w) for f in faults)]
        extra = [f for f in faults if not any(f.startswith(w) for w in want)]
        for line in missed:
            print(f"self-test: not found: {line}")
        for line in extra:
            print(f"self-test: found wrongly: {line}")
        ok = ok and not missed and not extra
    return 0 if ok else 1


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    faults = check(os.path.normpath(src))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
