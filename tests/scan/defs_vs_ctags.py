#!/usr/bin/env python3
"""vok -m's definition marks against Universal Ctags on generated C.

    defs_vs_ctags.py VOK WORKDIR [SEED]

Writes C files of the declarations both read alike (macros, functions with
their parameters, objects at file scope and in blocks, typedefs, tags with
bodies, members, enumerators, labels), runs vok -m -i and ctags --if0=yes
over them, and compares the (file, line, name) multisets of vok's marks
and ctags' definitions: any difference fails the test.  Without ctags it
is skipped (exit status 77).
"""
import collections
import os
import random
import re
import shutil
import subprocess
import sys

KINDS = "defglmstuvzL"


def generate(rnd, n):
    """One file: a list of lines."""
    out = []
    names = iter(f"n{i}_{rnd.randrange(1000)}" for i in range(100000))
    types = ["int", "char", "unsigned long", "const char *", "struct point", "double"]
    out.append("struct point { int x; int y; };")
    out.append("typedef unsigned int count_t;")
    for _ in range(n):
        shape = rnd.randrange(12)
        a, b, c = next(names), next(names), next(names)
        t = rnd.choice(types)
        if shape == 0:
            out.append(f"#define {a.upper()} {rnd.randrange(100)}")
        elif shape == 1:
            out.append(f"#define {a.upper()}(x, y) ((x) + (y))")
        elif shape == 2:
            out.append(f"static {t} {a}, *{c};")
            out.append(f"static {t} {b}[4];")
        elif shape == 3:
            out += [f"static int", f"{a}({t} {b}, count_t {c})", "{",
                    f"    {t} {next(names)};", f"    int {next(names)} = {b} != 0;",
                    f"    for (int {next(names)} = 0; {c} > 0; {c}--)", "        ;",
                    "    return 0;", "}"]
        elif shape == 4:
            out += [f"typedef struct {a} {{", f"    {t} {b};", f"    unsigned {c} : 3;",
                    f"    int (*{next(names)})(int);", f"}} {next(names)}_t;"]
        elif shape == 5:
            out += [f"enum {a} {{", f"    {b.upper()},", f"    {c.upper()} = 2,",
                    f"    {next(names).upper()}", "};"]
        elif shape == 6:
            out.append(f"typedef {rnd.choice(['int', 'char *', 'void'])} (*{a}_fn)(int {b});")
        elif shape == 7:
            out += [f"void {a}(void)", "{", f"    goto {b};", f"{b}:", "    return;", "}"]
        elif shape == 8:
            out.append(f"extern int {a};")
            out.append(f"int {b}(int {c});")
        elif shape == 9:
            out += [f"union {a} {{ int {b}; float {c}; }};"]
        elif shape == 10:
            out += [f"static struct point {a} = {{ 1, 2 }};", f"count_t {b};"]
        else:
            out += [f"int {a}(int {b}, char **{c})", "{", "    struct point p;",
                    f"    switch ({b}) {{", f"    case 1: {next(names)}: break;", "    }",
                    "    return p.x;", "}"]
    return out


def ctags_found(files):
    cmd = ["ctags", "--if0=yes", "--languages=C", "--language-force=C", f"--kinds-C={KINDS}",
           "--fields=+n", "--excmd=number", "-o", "-"] + files
    found = collections.Counter()
    for line in subprocess.run(cmd, capture_output=True, text=True).stdout.splitlines():
        fields = line.split("\t")
        if line.startswith("!_") or fields[0].startswith("__anon"):
            continue
        num = [f[5:] for f in fields[3:] if f.startswith("line:")]
        found[(fields[1], int(num[0]), fields[0][:31])] += 1
    return found


def vok_found(vok, files, work):
    subprocess.run([vok, "-m", "-i", "-o", "r"] + files, cwd=work, capture_output=True)
    found = collections.Counter()
    index, name = -1, ""
    with open(os.path.join(work, "r.ref"), "rb") as f:
        for raw in f.read().decode("latin-1").split("\r\n"):
            m = re.match(r"^\fCross Reference list of: .*\tPage (\d+)$", raw)
            if m:
                index += m.group(1) == "1"
                continue
            if len(raw) < 34 or raw[33] != ":":
                continue
            field = raw[:33].rstrip()
            if field:
                name = field[:-2] if field.endswith("()") else field
            for num in raw[34:].split():
                if num.startswith("*"):
                    found[(files[index], int(num[1:]), name)] += 1
    return found


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: defs_vs_ctags.py VOK WORKDIR [SEED]")
    vok, work = os.path.abspath(sys.argv[1]), sys.argv[2]
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 19
    version = ""
    if shutil.which("ctags"):
        version = subprocess.run(["ctags", "--version"], capture_output=True, text=True).stdout
    if "Universal Ctags" not in version:
        print("SKIP: Universal Ctags is not installed (Debian package universal-ctags)")
        sys.exit(77)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    rnd = random.Random(seed)
    files = []
    for i in range(20):
        path = os.path.join(work, f"g{i}.c")
        with open(path, "w") as f:
            f.write("\n".join(generate(rnd, 40)) + "\n")
        files.append(path)
    c, v = ctags_found(files), vok_found(vok, files, work)
    shared = sum((c & v).values())
    print(f"ctags {sum(c.values())}, vok {sum(v.values())}, shared {shared}")
    for side, diff in (("vok only", v - c), ("ctags only", c - v)):
        for (path, line, name), n in sorted(diff.items())[:20]:
            print(f"{side}: {os.path.basename(path)}:{line} {name} x{n}")
    sys.exit(0 if c == v and shared > 0 else 1)


if __name__ == "__main__":
    main()
