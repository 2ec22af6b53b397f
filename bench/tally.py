#!/usr/bin/env python3
"""Helpers of bench/run.sh.

    tally.py count REPORT SYM_LEN combined|separate
        Counts the line references and the distinct keys (tree nodes) of a
        vok report and prints "REFS KEYS".

    tally.py table SAMPLES
        Prints the benchmark table (Markdown) from the samples run.sh wrote.

How a report is counted. Page headings start with a form feed and are
followed by one empty line; every other non-empty line is a cross-reference
line: columns 1 to SYM_LEN + 2 hold the name or blanks, then ":", then in
combined mode the 8-column file tag and a blank, then the line numbers, each
with at least one blank before it (five columns up to 9999, its digits and
one blank from 10000 on).
  - References: the line numbers on all lines, split at blanks.
  - Keys, separate mode: lines whose name columns are not blank (a
    continuation line has blank name columns; two nodes of one file never
    share a name).
  - Keys, combined mode: lines whose name columns are not blank, plus lines
    with blank name columns whose file tag differs from the line before (a
    further file's node of the same name); a continuation line repeats the
    tag of the line before it.
"""

import statistics
import sys



def count(path, sym_len, combined):
    name_w = sym_len + 2
    refs = 0
    keys = 0
    prev_tag = None
    with open(path, "rb") as f:
        data = f.read()
    for line in data.split(b"\n"):
        if line.endswith(b"\r"):
            line = line[:-1]
        if not line or line[0] == 12:
            continue
        if len(line) <= name_w or line[name_w] != 58:  # ':'
            raise SystemExit("tally.py: %s: not a cross-reference line: %r" % (path, line[:80]))
        named = line[:name_w].strip(b" ") != b""
        rest = name_w + 1
        if combined:
            tag = line[rest:rest + 8]
            rest += 9
            if named or tag != prev_tag:
                keys += 1
            prev_tag = tag
        elif named:
            keys += 1
        refs += fields(line[rest:], path)
    return refs, keys


def fields(nums, path):
    """Number of line numbers in `nums`."""
    words = nums.split()
    if not all(w.isdigit() for w in words):
        raise SystemExit("tally.py: %s: cannot read the line numbers %r" % (path, nums[:80]))
    return len(words)


def fmt_s(x):
    return "%.3f" % x if x < 100 else "%.1f" % x


def table(path):
    meta = {}
    samples = {}
    order = []
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            if line.startswith("#"):
                k, _, v = line[1:].partition(" ")
                if k == "refs":
                    label, refs, keys = v.rsplit(" ", 2)
                    k, v = "refs " + label, refs + " " + keys
                meta[k] = v
                continue
            label, _rnd, wall, rss, user, sys_, status = line.split("\t")
            if label not in samples:
                samples[label] = []
                order.append(label)
            samples[label].append((float(wall), int(rss), float(user), float(sys_), int(status)))

    med = {}
    low = {}
    cpu = {}
    peak = {}
    out = []
    out.append("Tree: %s — %s files in %s directories (input words), %s bytes; "
               "largest file %s bytes" % (meta.get("tree", "?"), meta.get("files", "?"), meta.get("dirs", "?"),
                                          meta.get("bytes", "?"), meta.get("largest", "?")))
    out.append("")
    out.append("Machine: %s cores%s, %s; %s; locale %s; %s runs, interleaved; date %s" % (
        meta.get("cores", "?"),
        " (every command limited to %s by taskset)" % meta["cpus"] if "cpus" in meta else "", meta.get("cpu", "?"), meta.get("os", "?"), meta.get("locale", "?"),
        meta.get("runs", "?"), meta.get("date", "?")))
    if "commit" in meta:
        out.append("")
        out.append("vok: Release build of commit %s" % meta["commit"])
    if "beside" in meta:
        out.append("")
        out.append("Beside it, in the same rounds: Release build of commit %s" % meta["beside"].split()[0])
    out.append("")
    out.append("| command | median wall s | min s | max s | median user s | median sys s | median CPU s | peak RSS MiB | failed runs |")
    out.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for label in order:
        s = samples[label]
        walls = [x[0] for x in s]
        med[label] = statistics.median(walls)
        cpu[label] = statistics.median(x[2] + x[3] for x in s)
        low[label] = min(walls)
        peak[label] = max(x[1] for x in s)
        failed = sum(1 for x in s if x[4] != 0)
        out.append("| %s | %s | %s | %s | %s | %s | %s | %.1f | %d |" % (
            label, fmt_s(med[label]), fmt_s(min(walls)), fmt_s(max(walls)),
            fmt_s(statistics.median(x[2] for x in s)), fmt_s(statistics.median(x[3] for x in s)),
            fmt_s(cpu[label]), peak[label] / 1024.0, failed))
    out.append("")

    def ratio(a, b, m=med):
        if a in m and b in m and m[b] > 0:
            return m[a] / m[b]
        return None

    rows = []

    def add(name, a, b, target=None, invert=False):
        r = ratio(a, b)
        if r is None:
            return
        if target is None:
            verdict = ""
        elif invert:
            verdict = "yes" if r >= target else "NO"
        else:
            verdict = "yes" if r <= target else "NO"
        tgt = "" if target is None else ("≥ %g" % target if invert else "≤ %g" % target)
        c = ratio(a, b, cpu)
        lo = ratio(a, b, low)
        rows.append("| %s | %.2f | %s | %s | %s | %s |" % (name, r, "" if lo is None else "%.2f" % lo,
                                                          "" if c is None else "%.2f" % c, tgt, verdict))

    for v in ("vok -c", "vok -c -i"):
        add("%s / wc -w" % v, v, "wc -w", 1.5)
    for v in ("vok", "vok -i"):
        add("%s / wc -w" % v, v, "wc -w", 1.2)
    for v in ("vok -c", "vok -c -i", "vok", "vok -i"):
        add("%s / cat" % v, v, "cat")
    for v in ("vok -c", "vok -c -i"):
        add("ctags -x / %s" % v, "ctags -x", v, 5, invert=True)
    add("vok -m -c / vok -c", "vok -m -c", "vok -c", 1.1)
    add("vok -m / vok", "vok -m", "vok", 1.1)
    add("sorted / shuffled, vok -c", "sorted: vok -c", "shuffled: vok -c", 1.5)
    add("sorted / shuffled, vok -c -i", "sorted: vok -c -i", "shuffled: vok -c -i", 1.5)
    add("sorted / shuffled, vok", "sorted: vok", "shuffled: vok", 1.5)
    add("long line: vok -c / wc -w", "longline: vok -c", "longline: wc -w")
    add("long line: vok -c -i / wc -w", "longline: vok -c -i", "longline: wc -w")
    if "beside" in meta:
        rev = meta["beside"].split()[0]
        for v in ("vok -c", "vok -m -c", "vok -c -i", "vok", "vok -m", "vok -i"):
            add("%s / %s: %s" % (v, rev, v), v, "%s: %s" % (rev, v))
    if rows:
        out.append("| ratio | wall, medians | wall, minimums | CPU (user + sys), medians | target (wall, medians) | met |")
        out.append("|---|---:|---:|---:|---|---|")
        out.extend(rows)
        out.append("")

    mem = []
    base = int(meta.get("base_rss_kb", "0")) * 1024
    largest = int(meta.get("largest", "0") or 0)
    for v in ("vok -c", "vok -c -i", "vok", "vok -i"):
        key = "refs " + v
        if key not in meta or v not in peak:
            continue
        refs, keys = (int(x) for x in meta[key].split())
        rss = peak[v] * 1024
        per = rss / refs if refs else float("nan")
        net = (rss - base - largest) / refs if refs else float("nan")
        verdict = ""
        if v == "vok -c":
            verdict = "yes" if net <= 32 else "NO"
        mem.append("| %s | %d | %d | %.1f | %.1f | %.1f | %s |" % (v, refs, keys, rss / 1048576.0, per, net, verdict))
    if mem:
        out.append("Memory: peak RSS over all runs of the command. \"net\" takes off the peak RSS of vok "
                   "on an empty file (%.1f MiB) and the size of the largest input file; "
                   "target for vok -c: net ≤ 32 bytes per reference." % (base / 1048576.0))
        out.append("")
        out.append("| command | references | distinct keys | peak RSS MiB | bytes/ref | net bytes/ref | ≤ 32 met |")
        out.append("|---|---:|---:|---:|---:|---:|---|")
        out.extend(mem)
        out.append("")
    print("\n".join(out))


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "count":
        refs, keys = count(sys.argv[2], int(sys.argv[3]), sys.argv[4] == "combined")
        print(refs, keys)
    elif len(sys.argv) == 3 and sys.argv[1] == "table":
        table(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
