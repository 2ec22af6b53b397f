#!/usr/bin/env python3
"""How closely vok -m marks definitions: its marks against Universal Ctags.

    bench/defs_vs_ctags.py [--vok PATH] [--jobs N] [--show N] [--out DIR] [LABEL=]TREE...

Every regular file named *.c under each TREE (hidden directories left out)
is read by both: vok -m -i in separate mode, whose marked line numbers ("*")
are its definitions, and ctags with --if0=yes and the C kinds of a
definition (macro, function, variable, local, parameter, typedef, struct,
union, enum, enumerator, member, label).  Both sides become multisets of
(file, line, name cut to 31 characters); anonymous names of ctags
("__anon...") are left out.  The table gives, per tree and in all, each
side's count, the shared part, precision (shared / vok's) and recall
(shared / ctags').  Each tree's differences are written to DIR/LABEL.diff
(default bench/.cache/defs/), one per line: "vok" or "ctags" (the side that
has it), file, line, name, ctags' kind or the class of a ctags fault, and
the source line; the first --show of them follow the table.

Some classes of difference are recognised from the source as ctags'
faults: an attribute macro after a declarator's name taken for the name
("void *data UNUSED", "int x __initdata"; the word after in capitals or
reserved), the values of an array of an enum type taken for
enumerators, a macro's use without its ";" taken for a function
("weak_alias (a, b)" before a definition), "#pragma weak" taken for a
macro, a declarator with an asm label passed over, and the #else and #elif
branches passed over.
The adjusted figures count those as agreement.  Not part of the test
suite.
"""
import argparse
import collections
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
KINDS = "defglmstuvzL"
CHUNK = 200
HEADING = re.compile(rb"^\x0cCross Reference list of: .*\tPage (\d+)$")


def c_files(tree):
    out = []
    for root, dirs, files in os.walk(tree):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for f in sorted(files):
            p = os.path.join(root, f)
            if f.endswith(".c") and not f.startswith(".") and os.path.isfile(p):
                out.append(p)
    return out


def ctags_side(files):
    """(file, line, name) -> count, and each one's kind."""
    cmd = ["ctags", "--if0=yes", "--languages=C", "--language-force=C",
           f"--kinds-C={KINDS}", "--fields=+nK", "--excmd=number", "--sort=no", "-o", "-"] + files
    run = subprocess.run(cmd, capture_output=True)
    found = collections.Counter()
    kinds = {}
    for raw in run.stdout.split(b"\n"):
        if not raw or raw.startswith(b"!_"):
            continue
        fields = raw.decode("latin-1").split("\t")
        name, path = fields[0], fields[1]
        if name.startswith("__anon"):
            continue
        line = None
        kind = fields[3] if len(fields) > 3 else ""
        for f in fields[4:]:
            if f.startswith("line:"):
                line = int(f[5:])
        if line is None:
            continue
        key = (path, line, name[:31])
        found[key] += 1
        kinds[key] = kind
    return found, kinds


def vok_side(vok, files):
    """(file, line, name) -> count of vok's marks."""
    found = collections.Counter()
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([vok, "-m", "-i", "-o", os.path.join(work, "r")] + files,
                       capture_output=True, cwd=work)
        with open(os.path.join(work, "r.ref"), "rb") as f:
            report = f.read()
    index = -1
    name = ""
    for raw in report.split(b"\r\n"):
        m = HEADING.match(raw)
        if m:
            if m.group(1) == b"1":
                index += 1
            continue
        if len(raw) < 34 or raw[33:34] != b":" or index < 0:
            continue
        field = raw[:33].rstrip().decode("latin-1")
        if field:
            name = field[:-2] if field.endswith("()") else field
        for num in raw[34:].split():
            if num.startswith(b"*"):
                found[(files[index], int(num[1:]), name)] += 1
    return found


def compare_chunk(vok, files):
    c, kinds = ctags_side(files)
    v = vok_side(vok, files)
    return c, kinds, v


IF_OPEN = re.compile(rb"^\s*#\s*if")
IF_ELSE = re.compile(rb"^\s*#\s*el(se|if)")
IF_END = re.compile(rb"^\s*#\s*endif")


def later_branches(lines):
    """The numbers of the lines that stand in an #else or #elif branch."""
    out, stack = set(), []
    for n, text in enumerate(lines, 1):
        if IF_OPEN.match(text):
            stack.append(False)
        elif IF_ELSE.match(text) and stack:
            stack[-1] = True
        elif IF_END.match(text) and stack:
            stack.pop()
        elif any(stack):
            out.add(n)
    return out


# Differences where ctags is wrong, recognised from the source: each is
# counted as agreement in the adjusted figures.
ENUM_ARRAY = re.compile(rb"\benum\s+\w+\s+[\w\s*]*\[[^]]*\]\s*=")


def in_enum_array(lines, line):
    """The line is inside the initializer of an array of an enum type."""
    for n in range(line - 1, max(line - 200, 0), -1):
        text = lines[n - 1]
        if ENUM_ARRAY.search(text) or (b"{" in text and n > 1 and ENUM_ARRAY.search(lines[n - 2])):
            return True
        if b";" in text or b"}" in text:
            return False
    return False


def after(first, second, text):
    """`second` follows the name `first` (cut to 31 characters) on the line."""
    return re.search(r"\b%s\w*\s+%s\b" % (re.escape(first), re.escape(second)), text)


def attribute_like(name):
    """The name looks like an attribute macro's: in capitals, or reserved
    ("__read_mostly")."""
    return name.startswith("__") or bool(re.fullmatch(r"[A-Z0-9_]*[A-Z][A-Z0-9_]*", name))


MACRO_USE = re.compile(rb"^\s*\w+\s*\(.*\)\s*$")


def macro_use(lines, line):
    """The line is a macro's use without its ";" ("weak_alias (a, b)"), no
    body after it: ctags takes it for the head of the function after it."""
    if not MACRO_USE.match(lines[line - 1]):
        return False
    for text in lines[line:line + 20]:
        text = text.strip()
        if text and not text.startswith((b"/*", b"*", b"//")):
            return not text.startswith(b"{")
    return True


def ctags_fault(side, name, text, others, in_later_branch, lines, line, kind):
    """The class of a difference that ctags gets wrong, or None."""
    if side == "ctags" and kind in ("function", "parameter") and macro_use(lines, line):
        return "a macro's use without its \";\" taken for a function"
    if side == "vok" and "(" in text and any(macro_use(lines, n) for n in range(max(line - 6, 1), line)):
        return "a macro's use without its \";\" taken for a function"
    # "int x UNUSED", "int x __initdata": the attribute macro after the name
    # taken for it.  Only where the word after looks like a macro: in "int
    # __initdata x" the one taken second is the name.
    if side == "ctags" and attribute_like(name) and any(after(o, name, text) for o in others):
        return "attribute macro after the name taken for it"
    if side == "vok" and any(after(name, o, text) and attribute_like(o) for o in others):
        return "attribute macro after the name taken for it"
    if side == "ctags" and kind == "enumerator" and in_enum_array(lines, line):
        return "values of an array of an enum type taken for enumerators"
    if side == "ctags" and re.match(r"\s*#\s*pragma\b", text):
        return "#pragma weak taken for a macro"
    if side == "vok" and re.search(r"\b(asm|__asm__|__asm)\s*(volatile\s*)?\(", text):
        return "a declarator with an asm label passed over"
    if side == "vok" and in_later_branch:
        return "an #else or #elif branch passed over"
    return None


def source_line(path, line, cache):
    if path not in cache:
        with open(path, "rb") as f:
            cache[path] = f.read().split(b"\n")
    lines = cache[path]
    return lines[line - 1].decode("latin-1").strip() if 0 < line <= len(lines) else ""


def compare_tree(vok, label, tree, jobs, out_dir):
    files = c_files(tree)
    chunks = [files[i:i + CHUNK] for i in range(0, len(files), CHUNK)]
    ctags, vok_found, kinds = collections.Counter(), collections.Counter(), {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for c, k, v in pool.map(lambda ch: compare_chunk(vok, ch), chunks):
            ctags.update(c)
            kinds.update(k)
            vok_found.update(v)
    shared = sum((ctags & vok_found).values())
    only = {"vok": vok_found - ctags, "ctags": ctags - vok_found}
    names_at = collections.defaultdict(lambda: collections.defaultdict(set))
    for side, found in only.items():
        for path, line, name in found:
            names_at[(path, line)][side].add(name)
    cache, branches = {}, {}
    diffs = []
    faults = collections.Counter()
    for side, found in only.items():
        other = "ctags" if side == "vok" else "vok"
        for key, n in found.items():
            path, line, name = key
            text = source_line(path, line, cache)
            if path not in branches:
                branches[path] = later_branches(cache[path])
            fault = ctags_fault(side, name, text, names_at[(path, line)][other],
                                line in branches[path], cache[path], line, kinds.get(key, ""))
            if fault:
                faults[(side, fault)] += n
            note = f"ctags wrong: {fault}" if fault else (kinds.get(key, "") if side == "ctags" else "")
            diffs += [(side, key, note + "\t" + text)] * n
    diffs.sort(key=lambda d: (d[1][0], d[1][1], d[1][2], d[0]))
    with open(os.path.join(out_dir, label + ".diff"), "w") as f:
        for side, (path, line, name), text in diffs:
            f.write(f"{side}\t{os.path.relpath(path, tree)}\t{line}\t{name}\t{text}\n")
    # Adjusted: a difference ctags gets wrong counts as shared.
    fixed_vok = sum(n for (side, _), n in faults.items() if side == "vok")
    fixed_ctags = sum(n for (side, _), n in faults.items() if side == "ctags")
    counts = (len(files), sum(ctags.values()), sum(vok_found.values()), shared,
              fixed_vok, fixed_ctags)
    return counts, diffs, faults


def row(label, files, c, v, m, fv, fc):
    p = 100.0 * m / v if v else 100.0
    r = 100.0 * m / c if c else 100.0
    # Adjusted: ctags' wrong entries leave its side, vok's right ones count as shared.
    pa = 100.0 * (m + fv) / v if v else 100.0
    ra = 100.0 * (m + fv) / (c - fc + fv) if c - fc + fv else 100.0
    return (f"{label:<14} {files:>7} {c:>9} {v:>9} {m:>9} {p:>9.3f}% {r:>8.3f}%"
            f" {pa:>9.3f}% {ra:>8.3f}%")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--vok", default=os.path.join(os.path.dirname(HERE), "build", "vok"))
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--show", type=int, default=10)
    ap.add_argument("--out", default=os.path.join(HERE, ".cache", "defs"))
    ap.add_argument("trees", nargs="+")
    args = ap.parse_args()
    try:
        version = subprocess.run(["ctags", "--version"], capture_output=True, text=True).stdout
    except FileNotFoundError:
        version = ""
    if "Universal Ctags" not in version:
        sys.exit("defs_vs_ctags: Universal Ctags is needed (apt-get install universal-ctags)")
    if not os.access(args.vok, os.X_OK):
        sys.exit(f"defs_vs_ctags: no vok at {args.vok} (give one with --vok)")
    os.makedirs(args.out, exist_ok=True)
    print(f"{'tree':<14} {'files':>7} {'ctags':>9} {'vok':>9} {'shared':>9} {'precision':>10}"
          f" {'recall':>9} {'adj. prec.':>10} {'adj. rec.':>9}")
    total = [0] * 6
    shown = []
    all_faults = collections.Counter()
    for word in args.trees:
        label, _, tree = word.rpartition("=")
        tree = os.path.abspath(tree)
        label = label or os.path.basename(tree)
        counts, diffs, faults = compare_tree(os.path.abspath(args.vok), label, tree, args.jobs,
                                             args.out)
        print(row(label, *counts), flush=True)
        total = [a + b for a, b in zip(total, counts)]
        shown.append((label, diffs[:args.show]))
        all_faults.update(faults)
    print(row("all", *total))
    print("\ndifferences where ctags is wrong (side that has the entry, class, count):")
    for (side, fault), n in sorted(all_faults.items(), key=lambda x: -x[1]):
        print(f"  {side:<5} {fault}: {n}")
    for label, diffs in shown:
        if diffs:
            print(f"\nfirst differences in {label} (all in {os.path.join(args.out, label + '.diff')}):")
            for side, (path, line, name), text in diffs:
                print(f"  {side:<5} {os.path.basename(path)}:{line} {name}  {text}")


if __name__ == "__main__":
    main()
