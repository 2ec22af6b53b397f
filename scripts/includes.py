#!/usr/bin/env python3
"""Checks how the modules of src/ include each other.

A folder is a file's directory below src/: run/base is a folder of its own,
beside run.  A module is a header and its source file (foo.h and foo.cpp
of one folder); a file without such a partner (main.cpp, file_pass.cpp,
xref.cpp, the table's private lookup.h) belongs to the folder's main module
(run/run, report/report, symtab/symtab).  run/base holds what every module
may read (the run settings, fatal, concat_str, the thread helpers); run
holds the driver, which reads every module.  The check fails when
  - a header declares an `extern thread_local` (such state stays private to
    the file that owns it);
  - scan/ includes anything of report/, input/ or run/ but
    run/base/settings.h;
  - symtab/ includes anything of scan/ or input/;
  - report/ includes anything of symtab/ but symtab/walk.h (the writers
    read the walk, not the table);
  - a file outside run/ includes the driver (a header of run/ itself);
  - run/file_pass.cpp includes anything of scan/ (the reading of one file
    is run/read_file's);
  - the modules, or the folders, include each other in a cycle.
With -v it prints the folders' include graph.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:[a-z_0-9]+/)+[a-z_0-9]+\.h)"', re.M)


def folder_of(path):
    return path.rsplit("/", 1)[0]


def module_of(path, files):
    folder, name = path.rsplit("/", 1)
    stem = name.rsplit(".", 1)[0]
    if f"{folder}/{stem}.h" in files and f"{folder}/{stem}.cpp" in files:
        return f"{folder}/{stem}"
    return f"{folder}/{folder.rsplit('/', 1)[-1]}"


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


def read_sources(src):
    """Every .h and .cpp below src, by its path from src."""
    files = {}
    for d, subdirs, names in os.walk(src):
        subdirs.sort()
        folder = os.path.relpath(d, src).replace(os.sep, "/")
        if folder == ".":
            continue
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                with open(os.path.join(d, name), encoding="utf-8") as f:
                    files[f"{folder}/{name}"] = f.read()
    return files


def rule_faults(path, inc):
    """What the include of inc by path breaks of the rules between folders."""
    where, what = path.split("/")[0], inc.split("/")[0]
    faults = []
    if where == "scan" and what in ("report", "input", "run") and inc != "run/base/settings.h":
        faults.append(f"{path}: the scanner includes {inc}")
    if where == "symtab" and what in ("scan", "input"):
        faults.append(f"{path}: the symbol table includes {inc}")
    if where == "report" and what == "symtab" and inc != "symtab/walk.h":
        faults.append(f"{path}: the report writer includes {inc}")
    if where != "run" and folder_of(inc) == "run":
        faults.append(f"{path}: includes the driver's {inc}")
    if path == "run/file_pass.cpp" and what == "scan":
        faults.append(f"{path}: the file pass includes {inc}")
    return faults


def main(argv):
    verbose = "-v" in argv
    args = [a for a in argv if a != "-v"]
    src = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "src")
    files = read_sources(src)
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
            faults += rule_faults(path, inc)
            target = module_of(inc, files)
            if target != mod:
                modules.setdefault(mod, set()).add(target)
            a, b = folder_of(path), folder_of(inc)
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
