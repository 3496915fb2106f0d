#!/usr/bin/env python3
"""Compiles each unit of a build alone, compiler cache off, and prints the
CPU seconds (user+sys) per target and in total: what a cold build of those
units costs, without the build's own parallelism or cache in the figure.

usage: unit_costs.py <build-dir> [--jobs N] [--match REGEX] [--json FILE]

REGEX picks units by their object path (default: the test programs,
"^tests/"); FILE receives the seconds of each unit. Generated headers must
exist (build the targets that make them first); objects go to a scratch
file, so the build folder is left as it was.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile


def unit_command(entry, scratch):
    args = shlex.split(entry["command"])
    if os.path.basename(args[0]) == "ccache":
        args = args[1:]
    out = args.index("-o")
    target = args[out + 1]
    args[out + 1] = scratch
    return target, args


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--match", default=r"^tests/")
    parser.add_argument("--json")
    options = parser.parse_args()
    with open(os.path.join(options.build, "compile_commands.json")) as f:
        entries = json.load(f)
    env = dict(os.environ, CCACHE_DISABLE="1")
    scratch_dir = tempfile.mkdtemp(prefix="unit-costs-")

    def run(numbered):
        index, entry = numbered
        target, args = unit_command(entry, os.path.join(scratch_dir, f"{index}.o"))
        result = subprocess.run(["/usr/bin/time", "-f", "%U %S", *args], cwd=entry["directory"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        user, system = map(float, result.stderr.strip().splitlines()[-1].split())
        return target, user + system, result.returncode

    chosen = [e for e in entries if re.search(options.match, unit_command(e, "")[0])]
    seconds = {}
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        for target, cost, code in pool.map(run, enumerate(chosen)):
            seconds[target] = cost
            if code:
                failed += 1
                print(f"failed: {target}", file=sys.stderr)
    per_target = collections.Counter()
    for target, cost in seconds.items():
        m = re.search(r"CMakeFiles/([^/]+)\.dir", target)
        per_target[m.group(1) if m else target] += cost
    for name, cost in per_target.most_common():
        print(f"{cost:8.1f} {name}")
    print(f"{sum(seconds.values()):8.1f} total, {len(seconds)} units")
    if options.json:
        with open(options.json, "w") as f:
            json.dump(seconds, f, indent=1, sort_keys=True)
    for name in os.listdir(scratch_dir):
        os.remove(os.path.join(scratch_dir, name))
    os.rmdir(scratch_dir)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
