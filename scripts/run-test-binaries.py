#!/usr/bin/env python3
"""Runs each test program of a build folder whole, JOBS at a time.

The programs come from ctest (with their environment and labels): each
GoogleTest program runs all its cases in one process, so that a case that
leaves state behind for the next shows; ctest runs the other tests, or with
--all they run here too, each as ctest would. Programs start longest first,
by the seconds in --costs (a program the file does not name counts as the
longest: it may be new and slow), and each one's time is written back with
--write-costs. With --shard-seconds, a program that took longer than that
runs as GoogleTest shards side by side ("auto": the known total over the
jobs, so that no one program holds the run up). A program still running at
--deadline (seconds since the epoch) is stopped and the run fails: a step
that cannot fit its budget says so instead of running past it.
"""
import math
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time


def load_tests(build_dir, label, everything):
    cmd = ["ctest", "--test-dir", build_dir, "--show-only=json-v1"]
    if label:
        cmd += ["-L", label]
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    programs = {}
    for test in json.loads(out).get("tests", []):
        command = test.get("command") or []
        if not command:
            continue
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        env = props.get("ENVIRONMENT", [])
        if any(arg.startswith("--gtest_filter=") for arg in command[1:]):
            key = os.path.basename(command[0])
            programs.setdefault(key, {"name": key, "command": [command[0]], "env": env,
                                      "cwd": props.get("WORKING_DIRECTORY"), "gtest": True})
        elif everything:
            # ctest itself runs it: it knows the test's pass and fail rules.
            programs[test["name"]] = {"name": test["name"], "env": [], "cwd": None, "gtest": False,
                                      "command": ["ctest", "--test-dir", build_dir, "--output-on-failure",
                                                  "-R", "^" + re.escape(test["name"]) + "$"]}
    return list(programs.values())


def shard(programs, costs, seconds):
    """Splits each GoogleTest program that took longer than seconds."""
    units = []
    for program in programs:
        cost = costs.get(program["name"])
        count = 1
        if program["gtest"] and seconds > 0 and cost is not None and cost > seconds:
            count = math.ceil(cost / seconds)
        for index in range(count):
            unit = dict(program, cost=cost / count if cost is not None else None, unit=program["name"])
            if count > 1:
                unit["unit"] = f"{program['name']}[{index + 1}/{count}]"
                unit["env"] = program["env"] + [f"GTEST_TOTAL_SHARDS={count}", f"GTEST_SHARD_INDEX={index}"]
            units.append(unit)
    return units


def read_costs(path):
    costs = {}
    if path and os.path.exists(path):
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2 and not line.startswith("#"):
                    costs[parts[0]] = float(parts[1])
    return costs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--label", default="")
    ap.add_argument("--costs")
    ap.add_argument("--write-costs")
    ap.add_argument("--deadline", type=float, default=0)
    ap.add_argument("--all", action="store_true")
    ap.add_argument("--shard-seconds", default="0")
    args = ap.parse_args()

    programs = load_tests(args.build_dir, args.label, args.all)
    if not programs:
        print(f"no tests found in {args.build_dir}", file=sys.stderr)
        return 1
    costs = read_costs(args.costs)
    jobs = max(1, args.jobs)
    if args.shard_seconds == "auto":
        known = sum(costs.get(p["name"], 0.0) for p in programs)
        shard_seconds = max(10.0, known / jobs)
    else:
        shard_seconds = float(args.shard_seconds)
    programs = shard(programs, costs, shard_seconds)
    programs.sort(key=lambda p: (-(p["cost"] if p["cost"] is not None else float("inf")), p["unit"]))

    lock = threading.Lock()
    queue = list(programs)
    results = {}
    running = {}

    def worker():
        while True:
            with lock:
                if not queue:
                    return
                program = queue.pop(0)
            env = dict(os.environ)
            for item in program["env"]:
                name, _, value = item.partition("=")
                env[name] = value
            with tempfile.TemporaryFile(mode="w+") as log:
                started = time.time()
                brief = ["--gtest_brief=1"] if program["gtest"] else []
                proc = subprocess.Popen(program["command"] + brief,
                                        env=env, cwd=program["cwd"] or None, stdout=log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, start_new_session=True)
                with lock:
                    running[program["unit"]] = proc
                timeout = None
                if args.deadline:
                    timeout = max(1.0, args.deadline - time.time())
                try:
                    status = proc.wait(timeout=timeout)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, 9)
                    proc.wait()
                    status = "out of budget"
                seconds = time.time() - started
                log.seek(0)
                output = log.read()
            with lock:
                running.pop(program["unit"], None)
                results[program["unit"]] = (program["name"], status, seconds)
                print(f"--- {program['unit']}: {'passed' if status == 0 else f'FAILED ({status})'} in {seconds:.1f}s",
                      flush=True)
                if status != 0:
                    print("\n".join(output.splitlines()[-80:]), flush=True)

    threads = [threading.Thread(target=worker) for _ in range(jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()

    if args.write_costs:
        # A sharded program's cost is its shards' sum: what it takes whole.
        totals = {}
        for name, _, seconds in results.values():
            totals[name] = totals.get(name, 0.0) + seconds
        with open(args.write_costs, "w") as f:
            f.write("# seconds each test program ran whole; the longest start first\n")
            for name, seconds in sorted(totals.items(), key=lambda r: -r[1]):
                f.write(f"{name} {seconds:.1f}\n")
    failed = [unit for unit, (_, status, _) in results.items() if status != 0]
    passed = len(results) - len(failed)
    if failed:
        print("failed: " + " ".join(sorted(failed)))
    print(f"programs: {passed} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
