#!/usr/bin/env python3
"""Compares two tables of scripts/bench.sh (build/bench-table.md of two runs)
and names the figures that moved by more than their spread: a row whose
median in one run lies outside the other run's range (least-most), for the
figure or for what it is compared with. Rows without a range are compared
by their ratio and named when it moved by more than a tenth.

    python3 scripts/bench_compare.py first.md second.md
"""
import re
import sys

NUMBER = r"(-?[0-9][0-9,]*(?:\.[0-9]+)?)"


def number(text):
    m = re.search(NUMBER, text)
    return float(m.group(1).replace(",", "")) if m else None


def span(text):
    # "230.1–260.2 ms, N 21" (the first range of a cell that holds two)
    m = re.search(NUMBER + "–" + NUMBER, text)
    return (float(m.group(1).replace(",", "")), float(m.group(2).replace(",", ""))) if m else None


def spans(text):
    # Every range of a cell: "check 501–576 ms, N 3; floor 182–242 ms, N 3"
    return [(float(a.replace(",", "")), float(b.replace(",", ""))) for a, b in re.findall(NUMBER + "–" + NUMBER, text)]


def baselines(text, count):
    # The last `count` figures of "one check 533 ms + fill floor 182 ms", in
    # the order of the ranges beside them.
    found = [float(n.replace(",", "")) for n in re.findall(NUMBER, text)]
    return found[-count:] if count and len(found) >= count else []


def rows(path):
    table, seen = {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) != 8 or cells[0] in ("figure", "---"):
                continue
            name = cells[0]
            seen[name] = seen.get(name, 0) + 1
            if seen[name] > 1:
                name += " #%d" % seen[name]
            table[name] = {
                "figure": number(cells[1]), "range": span(cells[2]),
                "bases": baselines(cells[3], len(spans(cells[4]))), "base_ranges": spans(cells[4]),
                "ratio": number(cells[5]), "text": cells[1], "base_text": cells[3],
            }
    return table


def moved(a, b, value, bounds):
    if a[value] is None or b[value] is None or not a[bounds] or not b[bounds]:
        return False
    outside = lambda v, r: v < r[0] or v > r[1]
    return outside(b[value], a[bounds]) and outside(a[value], b[bounds])


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    first, second = rows(sys.argv[1]), rows(sys.argv[2])
    named = 0
    for name, a in first.items():
        b = second.get(name)
        if not b:
            print("only in the first run: " + name)
            continue
        why = []
        if moved(a, b, "figure", "range"):
            why.append("figure %s -> %s (ranges %s, %s)" % (a["text"], b["text"], a["range"], b["range"]))
        if len(a["bases"]) == len(b["bases"]) and any(
                moved({"v": va, "r": ra}, {"v": vb, "r": rb}, "v", "r")
                for va, ra, vb, rb in zip(a["bases"], a["base_ranges"], b["bases"], b["base_ranges"])):
            why.append("baseline %s -> %s (ranges %s, %s)" % (a["base_text"], b["base_text"], a["base_ranges"],
                                                              b["base_ranges"]))
        if not a["range"] and a["ratio"] and b["ratio"] and abs(b["ratio"] - a["ratio"]) > 0.1 * a["ratio"]:
            why.append("ratio %.2f -> %.2f (no range: one figure each)" % (a["ratio"], b["ratio"]))
        if why:
            if a["range"] and a["ratio"] is not None and b["ratio"] is not None:
                why.append("its ratio %.2f -> %.2f" % (a["ratio"], b["ratio"]))
            named += 1
            print("moved: %s: %s" % (name, "; ".join(why)))
    for name in second:
        if name not in first:
            print("only in the second run: " + name)
    print("%d of %d rows moved by more than their spread" % (named, len(first)))


if __name__ == "__main__":
    main()
