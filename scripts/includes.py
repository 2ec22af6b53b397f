#!/usr/bin/env python3
"""Checks how the modules of src/ include each other.

A module is a header and its source file (foo.h and foo.cpp of one folder);
a file without such a partner (main.cpp, file_pass.cpp, xref.cpp, the
table's private lookup.h) belongs to the folder's main module (run, report,
symtab).
The run folder holds two layers: its settings and thread helpers
(run/settings, run/parallel), which every module may read, and the driver
(run/run), which reads every module; the two count as folders of their own
below.  The check fails when
  - a header declares an `extern thread_local` (such state stays private to
    the file that owns it);
  - scan/ includes anything of report/, input/ or run/ but run/settings.h;
  - symtab/ includes anything of scan/ or input/;
  - the modules, or the folders, include each other in a cycle.
With -v it prints the folders' include graph.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+/[a-z_]+\.h)"', re.M)
BASE = {"run/settings", "run/parallel"}


def module_of(path, files):
    folder, name = path.split("/")
    stem = name.rsplit(".", 1)[0]
    if f"{folder}/{stem}.h" in files and f"{folder}/{stem}.cpp" in files:
        return f"{folder}/{stem}"
    return f"{folder}/{folder}"


def folder_of(module):
    if module in BASE:
        return "run(base)"
    folder = module.split("/")[0]
    return "run(driver)" if folder == "run" else folder


def find_cycle(graph):
    """A cycle of the graph as a list of its nodes, or None."""
    state, stack = {}, []

    def visit(n):
        state[n] = 1
        stack.append(n)
        for m in sorted(graph.get(n, ())):
            if state.get(m) == 1:
                return stack[stack.index(m):] + [m]
            if m not in state:
                found = visit(m)
                if found:
                    return found
        stack.pop()
        state[n] = 2
        return None

    for n in sorted(graph):
        if n not in state:
            found = visit(n)
            if found:
                return found
    return None


def main(argv):
    verbose = "-v" in argv
    args = [a for a in argv if a != "-v"]
    src = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "src")
    files = {}
    for folder in sorted(os.listdir(src)):
        d = os.path.join(src, folder)
        if not os.path.isdir(d):
            continue
        for name in sorted(os.listdir(d)):
            if name.endswith((".h", ".cpp")):
                with open(os.path.join(d, name), encoding="utf-8") as f:
                    files[f"{folder}/{name}"] = f.read()
    headers = {p for p in files if p.endswith(".h")}
    faults = []
    modules, folders = {}, {}
    for path, text in files.items():
        if path.endswith(".h") and re.search(r"\bextern\s+thread_local\b", text):
            faults.append(f"{path}: declares an extern thread_local")
        mod = module_of(path, files)
        for inc in INCLUDE.findall(text):
            if inc not in headers:
                faults.append(f"{path}: includes {inc}, which is not in src/")
                continue
            target = module_of(inc, files)
            where, what = path.split("/")[0], inc.split("/")[0]
            if where == "scan" and what in ("report", "input", "run") and inc != "run/settings.h":
                faults.append(f"{path}: the scanner includes {inc}")
            if where == "symtab" and what in ("scan", "input"):
                faults.append(f"{path}: the symbol table includes {inc}")
            if target != mod:
                modules.setdefault(mod, set()).add(target)
            a, b = folder_of(mod), folder_of(target)
            if a != b:
                folders.setdefault(a, set()).add(b)
    for kind, graph in (("modules", modules), ("folders", folders)):
        cycle = find_cycle(graph)
        if cycle:
            faults.append(f"the {kind} include each other: " + " -> ".join(cycle))
    if verbose:
        for a in sorted(folders):
            print(f"{a} -> {', '.join(sorted(folders[a]))}")
    for f in faults:
        print(f"includes: {f}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
