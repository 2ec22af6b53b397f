#!/usr/bin/env python3
"""Differential fuzzing of the vok binary against the reference model.

    difffuzz.py VOK [--runs N] [--seed S] [--keep DIR]

Each run makes a small random tree of C-like files and a random command
line, runs VOK on it (in a temporary directory, stdin from /dev/null, a PATH
without `lp`) and the model on the same tree, and compares stdout, stderr,
exit status and the reports, with the headings' date and time masked.  The
first disagreement is written to DIR (default ./fuzz-failure) as a case
directory that run_case.sh can replay after `vokmodel.py gen`.
"""

from __future__ import annotations

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vokmodel  # noqa: E402

PIECES = [
    "a", "b", "x1", "Foo", "foo", "FOO", "_t", "$d", "count", "counter_a",
    "counter_b", "registered", "an_identifier_longer_than_thirty_one_chars",
    "int", "while", "entry", "If", "void", "main", "#include", "#define",
    "#", "# include", "<x.h>", "\"", "'", "\\", "/*", "*/", "/", "*", "(",
    ")", " ", " ", " ", "\t", ";", "=", "+", "0x1F", "9z", "10", "3.5",
    "\n", "\n", "\n", "\r\n", "\r", "\f", "\xe9", "{", "}", ",",
]
RARE = ["\x1a", "\0"]


def random_source(rng: random.Random) -> bytes:
    out = []
    for _ in range(rng.randint(0, 600)):
        if rng.random() < 0.01:
            out.append(rng.choice(RARE))
        elif rng.random() < 0.01:
            out.append("z" * rng.randint(100, 300))
        else:
            out.append(rng.choice(PIECES))
    if rng.random() < 0.1:
        out.append("\n" * rng.randint(50, 130))
    return "".join(out).encode("latin-1")


NAMES = ["a.c", "b.c", "ab.c", "X.C", "x.b.c", "sub/c.c", "sub/d.c",
         ".h.c", "long_file_name.c", "a.h"]
WORDS = ["a", "b", "ab", "x", "X", "?", "??", "*", "a?", "?b", "x*",
         "sub/*", "sub/c", "long*", "x.b"] * 4 + ["missing", "a.c", "", ".h"]
OPTS = ["-c", "-i", "-n", "-p", "-v", "-s", "-C", "-pv", "-ci", "-nic",
        "-", "-o", "-x"]


def random_case(rng: random.Random) -> tuple[dict[str, bytes], list[str]]:
    files = {n: random_source(rng)
             for n in rng.sample(NAMES, rng.randint(1, len(NAMES)))}
    argv: list[str] = []
    if rng.random() < 0.9:
        argv.append("*")
    for _ in range(rng.randint(0, 5)):
        if rng.random() < 0.5:
            o = rng.choice(OPTS)
            if o == "-x" and rng.random() < 0.95:
                continue
            argv.append(o)
            if o == "-o" and rng.random() < 0.9:
                argv.append(rng.choice(["out", "sub/out", "nodir/out",
                                        "-p", "O"]))
        else:
            argv.append(rng.choice(WORDS))
    rng.shuffle(argv)
    return files, argv


def write_tree(root: str, files: dict[str, bytes]) -> None:
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def run_binary(vok: str, root: str, argv: list[str]):
    nolp = tempfile.mkdtemp(prefix="nolp.")
    try:
        p = subprocess.run([vok] + argv, cwd=root, stdin=subprocess.DEVNULL,
                           capture_output=True, env={"PATH": nolp},
                           timeout=60)
    finally:
        os.rmdir(nolp)
    reports = {}
    for dirpath, _d, names in os.walk(root):
        for n in names:
            if n.endswith(".ref"):
                full = os.path.join(dirpath, n)
                with open(full, "rb") as f:
                    reports[os.path.relpath(full, root)] = \
                        vokmodel.mask(f.read())
    return reports, p.stdout, p.stderr, p.returncode


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("vok")
    ap.add_argument("--runs", type=int, default=500)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--keep", default="fuzz-failure")
    a = ap.parse_args()
    vok = os.path.abspath(a.vok)
    rng = random.Random(a.seed)
    for i in range(a.runs):
        files, argv = random_case(rng)
        want = vokmodel.run_vok(argv, files)
        want_reports = {k: vokmodel.mask(v) for k, v in want.reports.items()}
        work = tempfile.mkdtemp(prefix="difffuzz.")
        try:
            write_tree(work, files)
            got = run_binary(vok, work, argv)
        finally:
            shutil.rmtree(work)
        if got != (want_reports, want.stdout, want.stderr, want.status):
            keep = os.path.abspath(a.keep)
            shutil.rmtree(keep, ignore_errors=True)
            write_tree(os.path.join(keep, "in"), files)
            with open(os.path.join(keep, "args"), "w") as f:
                f.write("".join(x + "\n" for x in argv))
            print("run %d: disagreement, argv %r; case written to %s"
                  % (i, argv, keep))
            for label, g, w in zip(("reports", "stdout", "stderr", "status"),
                                   got, (want_reports, want.stdout,
                                         want.stderr, want.status)):
                if g != w:
                    print("  %s differs" % label)
            return 1
    print("%d runs, no disagreement" % a.runs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
