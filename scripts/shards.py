#!/usr/bin/env python3
"""The test command's shards: which tests each runs, and what each run gave.

plan:   reads `ctest --show-only=json-v1` of the selected tests (--selected),
        the tests' durations (--times, later files win), and prints one line
        per shard:
        shard <TAB> needs the standard user (0/1) <TAB> estimated seconds
        <TAB> test numbers (comma-separated) <TAB> test names (space-separated)
        The numbers are for ctest -I given with the same selection: CTest
        counts them among the selected tests. The tests go longest first to
        the shard with the least work; of up to --max shards it uses as few
        as finish within 5 % of the most.
check:  compares a shard's `ctest --show-only=json-v1 ... -I` (--json) with
        its line of the plan; says what differs and fails when it does.
report: reads the plan and each shard's JUnit file (ctest --output-junit)
        and prints one line per planned test: status <TAB> shard <TAB> name
        <TAB> seconds, status being passed, skipped, failed or missing (the
        shard never ran it: its ctest was killed or lost it).
times:  merges the durations of the passed tests of the JUnit files into a
        times file (name <TAB> seconds)."""

import argparse
import json
import os
import sys
import xml.etree.ElementTree as ET

# Before any run has timed them: an end-to-end test drives the real program
# through many windows, a unit test folder runs in under a minute.
DEFAULT_E2E = 120.0
DEFAULT_UNIT = 30.0
STANDARD_USER_LABEL = "standard_user"


def read_times(paths):
    times = {}
    for path in paths:
        try:
            with open(path, encoding="utf-8") as f:
                for line in f:
                    parts = line.split()
                    if len(parts) >= 2 and not line.startswith("#"):
                        try:
                            times[parts[0]] = float(parts[1])
                        except ValueError:
                            pass
        except FileNotFoundError:
            pass
    return times


def read_tests(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f).get("tests", [])


def labels(test):
    for p in test.get("properties", []):
        if p.get("name") == "LABELS":
            return p.get("value", [])
    return []


def assign(durations, count):
    """Longest first, each to the shard with the least work so far."""
    shards = [[0.0, []] for _ in range(count)]
    for name, seconds in sorted(durations.items(), key=lambda kv: (-kv[1], kv[0])):
        least = min(shards, key=lambda s: s[0])
        least[0] += seconds
        least[1].append(name)
    return [s for s in shards if s[1]]


def plan(args):
    selected = read_tests(args.selected)
    number = {t["name"]: i + 1 for i, t in enumerate(selected)}
    times = read_times(args.times)
    durations, user = {}, set()
    for t in selected:
        name = t["name"]
        durations[name] = times.get(name, DEFAULT_E2E if name.startswith("e2e_") else DEFAULT_UNIT)
        if STANDARD_USER_LABEL in labels(t):
            user.add(name)
    if not durations:
        return 0
    most = max(1, min(args.max, len(durations)))
    best = max(s[0] for s in assign(durations, most))
    for count in range(1, most + 1):
        shards = assign(durations, count)
        if max(s[0] for s in shards) <= best * 1.05:
            break
    for k, (seconds, names) in enumerate(shards, 1):
        names.sort(key=lambda n: number[n])
        print("%d\t%d\t%.0f\t%s\t%s" % (k, int(any(n in user for n in names)), seconds,
                                        ",".join(str(number[n]) for n in names), " ".join(names)))
    return 0


def check(args):
    with open(args.plan, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    planned = next(set(r[4].split()) for r in rows if r[0] == args.shard)
    chosen = {t["name"] for t in read_tests(args.json)}
    if planned == chosen:
        return 0
    print("shard %s: ctest would run %s instead of %s" % (args.shard, " ".join(sorted(chosen)) or "nothing",
                                                           " ".join(sorted(planned))))
    return 1


def junit_cases(path):
    """{name: (status, seconds)} of one JUnit file; {} when it is missing or cut short."""
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError):
        return {}
    cases = {}
    for case in root.iter("testcase"):
        status = case.get("status", "")
        if status == "run":
            status = "passed"
        elif status == "notrun":
            status = "skipped"
        else:
            status = "failed"
        cases[case.get("name", "")] = (status, float(case.get("time", "0") or 0))
    return cases


def report(args):
    with open(args.plan, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    for row in rows:
        shard, names = row[0], row[4].split()
        cases = junit_cases(os.path.join(args.run_dir, "shard-%s" % shard, args.junit))
        for name in names:
            status, seconds = cases.get(name, ("missing", 0.0))
            print("%s\t%s\t%s\t%.1f" % (status, shard, name, seconds))
    return 0


def times(args):
    merged = read_times([args.file])
    for path in args.junit:
        for name, (status, seconds) in junit_cases(path).items():
            if status == "passed":
                merged[name] = seconds
    tmp = args.file + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        for name in sorted(merged):
            f.write("%s\t%.1f\n" % (name, merged[name]))
    os.replace(tmp, args.file)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("plan")
    p.add_argument("--selected", required=True)
    p.add_argument("--max", type=int, required=True)
    p.add_argument("--times", nargs="*", default=[])
    p = sub.add_parser("check")
    p.add_argument("--plan", required=True)
    p.add_argument("--shard", required=True)
    p.add_argument("--json", required=True)
    p = sub.add_parser("report")
    p.add_argument("--plan", required=True)
    p.add_argument("--run-dir", required=True)
    p.add_argument("--junit", default="junit.xml")
    p = sub.add_parser("times")
    p.add_argument("--file", required=True)
    p.add_argument("junit", nargs="*")
    args = parser.parse_args()
    return {"plan": plan, "check": check, "report": report, "times": times}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
