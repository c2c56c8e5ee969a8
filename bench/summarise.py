#!/usr/bin/python3
"""Turns the start-up benchmark's results.jsonl into the table startup.sh prints.

  summarise.py RESULTS.jsonl           the table, over the timed runs
  summarise.py --last RESULTS.jsonl    one line about the last run recorded

Each line of RESULTS.jsonl is one run of one contender, as startup.sh writes it: contender,
round, kind (timed or warmup), status, map_ms, request_ms, loaded_ms (milliseconds from the
process start), pss_kib and own_kib (the whole tree; own_kib is the anonymous and shared-memory
part of the PSS), processes (pid, label, pss_kib, own_kib and started_ms each) and steps (the
start-up steps the contender stamped itself with --trace: step and ms each).
"""

import json
import statistics
import sys
from collections import defaultdict

NAMES = {"velmoria": "velmoria", "bare": "bare_window", "chromium": "chromium --app"}
ORDER = ["velmoria", "bare", "chromium"]
FIGURES = [  # key, heading, scale
    ("map_ms", "window mapped (ms)", 1.0),
    ("request_ms", "page requested (ms)", 1.0),
    ("loaded_ms", "page loaded (ms)", 1.0),
    ("pss_kib", "tree PSS (MiB)", 1.0 / 1024.0),
    ("own_kib", "PSS w/o files (MiB)", 1.0 / 1024.0),
]


def load(path):
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def fmt(v):
    if v is None:
        return "-"
    return f"{v:.0f}" if abs(v) >= 100 else f"{v:.1f}"


def spread(values, scale):
    vals = [v * scale for v in values if v is not None]
    if not vals:
        return None, "-"
    med = statistics.median(vals)
    return med, f"{fmt(med)} [{fmt(min(vals))}..{fmt(max(vals))}]"


def last_line(runs):
    r = runs[-1]
    mib = "-" if r["pss_kib"] is None else f"{r['pss_kib'] / 1024:.1f}"
    return (f"{r['status']}; mapped {fmt(r['map_ms'])} ms, requested {fmt(r['request_ms'])} ms, "
            f"loaded {fmt(r['loaded_ms'])} ms, {mib} MiB in {len(r['processes'])} processes")


def table(runs):
    timed = [r for r in runs if r["kind"] == "timed"]
    by = defaultdict(list)
    for r in timed:
        by[r["contender"]].append(r)
    present = [c for c in ORDER if c in by]
    out = []
    rounds = max((len(v) for v in by.values()), default=0)
    out.append(f"Start-up to the login page: {rounds} timed round(s) per contender, "
               "each in a fresh session.")
    out.append("Times from process start; median [min..max] over the rounds that completed.")
    out.append("PSS w/o files: the tree's PSS less the pages of mapped files (libraries), which "
               "other programs on the machine can share.")
    out.append("")

    medians = {}
    header = ["contender", "ok"] + [h for _, h, _ in FIGURES] + ["processes"]
    rows = [header]
    for c in present:
        ok = [r for r in by[c] if r["status"] == "ok"]
        row = [NAMES[c], f"{len(ok)}/{len(by[c])}"]
        for key, _, scale in FIGURES:
            med, text = spread([r.get(key) for r in ok], scale)
            medians[(c, key)] = med
            row.append(text)
        row.append(str(round(statistics.median([len(r["processes"]) for r in ok]))) if ok else "-")
        rows.append(row)
    widths = [max(len(r[i]) for r in rows) for i in range(len(header))]
    for i, row in enumerate(rows):
        out.append("  ".join(cell.ljust(widths[j]) if j < 2 else cell.rjust(widths[j])
                             for j, cell in enumerate(row)).rstrip())
        if i == 0:
            out.append("  ".join("-" * w for w in widths))

    def ratio(a, b, key):
        x, y = medians.get((a, key)), medians.get((b, key))
        return "-" if x is None or not y else f"{x / y:.2f}x"

    if "velmoria" in by and "bare" in by:
        out.append("")
        out.append("velmoria / bare_window (ratio of medians; 1.00x = as fast / as small as the floor):")
        out.append("  " + ", ".join(f"{h.split(' (')[0]} {ratio('velmoria', 'bare', k)}"
                                    for k, h, _ in FIGURES))

    if "velmoria" in by and "chromium" in by:
        ours, theirs = medians.get(("velmoria", "loaded_ms")), medians.get(("chromium", "loaded_ms"))
        out.append("")
        if ours is None or theirs is None:
            out.append("velmoria vs chromium --app: no comparison (a contender never loaded the page)")
        else:
            wins = total = 0
            ours_by_round = {r["round"]: r["loaded_ms"] for r in by["velmoria"] if r["status"] == "ok"}
            for r in by["chromium"]:
                a = ours_by_round.get(r["round"])
                if a is not None and r["status"] == "ok" and r["loaded_ms"] is not None:
                    total += 1
                    wins += a < r["loaded_ms"]
            verdict = "FASTER" if ours < theirs else "NOT faster"
            out.append(f"velmoria vs chromium --app, page loaded: {fmt(ours)} ms vs {fmt(theirs)} ms "
                       f"(median) -> velmoria is {verdict} ({ours / theirs:.2f}x; "
                       f"{abs(theirs - ours):.0f} ms {'sooner' if ours < theirs else 'later'}), "
                       f"ahead in {wins} of {total} paired rounds")

    out.append("")
    out.append("Memory by process (median PSS in MiB over the rounds; xN = processes with that label):")
    for c in present:
        per = defaultdict(list)
        counts = defaultdict(list)
        ok = [r for r in by[c] if r["status"] == "ok"]
        for r in ok:
            sums, n = defaultdict(int), defaultdict(int)
            for p in r["processes"]:
                sums[p["label"]] += p["pss_kib"]
                n[p["label"]] += 1
            for label in sums:
                per[label].append(sums[label] / 1024.0)
                counts[label].append(n[label])
        parts = []
        for label in sorted(per, key=lambda k: -statistics.median(per[k])):
            k = max(counts[label])
            parts.append(f"{label}{f' x{k}' if k > 1 else ''} {statistics.median(per[label]):.1f}")
        out.append(f"  {NAMES[c]}: " + (", ".join(parts) if parts else "-"))

    out.append("")
    out.append("Helper processes started, ms after the contender (median; kernel start times, "
               "10 ms steps):")
    for c in present:
        when = defaultdict(list)
        for r in by[c]:
            if r["status"] != "ok":
                continue
            first = {}
            for p in r["processes"]:
                if p.get("started_ms") is not None and p["started_ms"] >= 0:
                    first[p["label"]] = min(first.get(p["label"], p["started_ms"]), p["started_ms"])
            for label, t in first.items():
                when[label].append(t)
        parts = [f"{label} {statistics.median(v):.0f}" for label, v in
                 sorted(when.items(), key=lambda kv: statistics.median(kv[1]))]
        out.append(f"  {NAMES[c]}: " + (", ".join(parts) if parts else "-"))

    out.extend(step_lines(by))

    odd = [r for r in timed if r["status"] == "ok" and not r.get("window_pid_matches")]
    if odd:
        out.append("")
        out.append("note: in %d run(s) the first window mapped did not carry the started pid "
                   "(_NET_WM_PID): %s" % (len(odd), ", ".join(
                       f"{NAMES[r['contender']]} round {r['round']} ({r['window']})" for r in odd)))
    failed = [r for r in timed if r["status"] != "ok"]
    if failed:
        out.append("")
        out.append("failed runs: " + "; ".join(
            f"{NAMES[r['contender']]} round {r['round']}: {r['status']}" for r in failed))
    return "\n".join(out)


def first_steps(runs):
    """When each start-up step was first reached in each completed run, with the outside
    figures beside them: {step: [ms, ...]}."""
    firsts = defaultdict(list)
    for r in runs:
        if r["status"] != "ok" or not r.get("steps"):
            continue
        seen = {}
        for s in r["steps"]:
            if s["ms"] is not None:
                seen.setdefault(s["step"], s["ms"])
        seen["(outside) window mapped"] = r["map_ms"]
        seen["(outside) page loaded"] = r["loaded_ms"]
        for step, t in seen.items():
            if t is not None:
                firsts[step].append(t)
    return firsts


def step_lines(by):
    """The start-up steps the client and the bare window stamped (startup.sh --trace), in the
    order the client reached them: the median time from process start of each, and the step
    since the one before."""
    traced = {c: first_steps(by.get(c, [])) for c in ("velmoria", "bare")}
    if not traced["velmoria"]:
        return []
    out = ["", "Start-up steps, ms from process start (median over the rounds; +ms = since the "
           "step before; startup.sh --trace):",
           f"  {'step':<26}  {'velmoria':>15}  {'bare_window':>15}"]
    steps = list(traced["velmoria"]) + [s for s in traced["bare"] if s not in traced["velmoria"]]
    order = sorted(steps, key=lambda step: statistics.median(traced["velmoria"].get(step)
                                                             or traced["bare"][step]))
    previous = {"velmoria": 0.0, "bare": 0.0}
    for step in order:
        cells = []
        for c in ("velmoria", "bare"):
            times = traced[c].get(step)
            if not times:
                cells.append("-")
                continue
            med = statistics.median(times)
            cells.append(f"{fmt(med)} (+{fmt(med - previous[c])})")
            previous[c] = med
        out.append(f"  {step:<26}  {cells[0]:>15}  {cells[1]:>15}")
    return out


def main(argv):
    if len(argv) == 3 and argv[1] == "--last":
        print(last_line(load(argv[2])))
    elif len(argv) == 2:
        print(table(load(argv[1])))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
