#!/usr/bin/env python3
"""Times the level tools of the command line as whole processes.

Each command runs a few times after one warm-up run; the wall time of every
run is taken and the minimum, median and maximum printed beside the budget.
`--version` shows what the start of the executable costs by itself; `cmp -l`
of the same two files stands beside `--diff --json` for scale.

Usage: level_tools_bench.py [--runs N] [BUILD_DIR]   (default build-tests-normal)
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def time_runs(command, runs, cwd):
    # Output into a pipe that is read, as a script reads it (cmp, for one,
    # writes nothing at all to /dev/null).
    subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        times.append((time.perf_counter() - start) * 1000)
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build-tests-normal"))
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    program = os.path.join(os.path.abspath(args.build), "krontvix")
    if not os.access(program, os.X_OK):
        sys.exit(f"no program at {program}: build it first")
    levels = os.path.join(ROOT, "data", "SAMPLE.DAT")
    work = tempfile.mkdtemp(prefix="krontvix-bench-")
    # Two levels files that differ in every byte.
    sample = open(levels, "rb").read()
    first = os.path.join(work, "FIRST.DAT")
    second = os.path.join(work, "SECOND.DAT")
    open(first, "wb").write(sample)
    open(second, "wb").write(bytes((b + 1) & 0xFF for b in sample))
    try:
        rows = [
            ("--version (start alone)", [program, "--version"], args.runs, None),
            ("--check", [program, "--check", levels], args.runs, 20),
            ("--list", [program, "--list", levels], args.runs, 20),
            ("--list --json", [program, "--list", "--json", levels], args.runs, 20),
            ("--render all", [program, "--render", "all", levels, "--output", "pictures"],
             max(3, args.runs // 4), 1000),
            ("--render all --cell 16x16", [program, "--render", "all", levels, "--output", "square", "--cell", "16x16"],
             max(3, args.runs // 4), 1000),
            ("--render all --sheet", [program, "--render", "all", levels, "--sheet", "sheet.png"],
             max(3, args.runs // 4), 1000),
            ("--diff --json, all differ", [program, "--diff", "--json", first, second], args.runs, None),
            ("cmp -l, the same files", ["cmp", "-l", first, second], args.runs, None),
        ]
        print(f"{'command':26} {'min ms':>8} {'median':>8} {'max':>8}  budget")
        for name, command, runs, budget in rows:
            t = time_runs(command, runs, work)
            shown = f"{budget} ms" if budget else ""
            print(f"{name:26} {min(t):8.1f} {statistics.median(t):8.1f} {max(t):8.1f}  {shown}")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
