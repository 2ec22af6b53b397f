#!/usr/bin/env python3
"""Reference model of vok's observable behaviour.

A plain, unoptimised re-statement of what vok does, used to produce and
cross-check the expected outputs of the end-to-end cases and, later, for
differential fuzzing.  It is a developer tool: CI never runs it.

The core is `run_vok`, a pure function:

    run_vok(argv, files, cwd, when) -> Result(reports, stdout, stderr, status)

`files` is a virtual file system: a dict from '/'-separated paths (relative
to an imaginary root) to file contents.  A value is
  * bytes              - a readable regular file (a symbolic link to one is
                         just the same thing for vok),
  * UNREADABLE         - a regular file that cannot be opened for reading,
  * DIRECTORY          - a directory (parents of listed paths exist anyway),
  * OTHER              - anything that is not a regular file: a FIFO, a
                         dangling symbolic link, a device.
`cwd` is the directory of the run inside that root ('' for the root).
`reports` maps each report file written (path relative to `cwd`) to bytes.

Print spooling is modelled only for a machine without `lp` on PATH: every
submission answers "ERR - Can't spool print NAME".

Command line use:

    vokmodel.py run [--date 'YYYY-MM-DD HH:MM:SS'] [--mask] DIR -- ARGS...
        run the model on the real directory DIR (read into a virtual file
        system), write the reports into DIR, print stdout / stderr and exit
        with the model's status.
    vokmodel.py gen CASEDIR
        build CASEDIR/expected/ from CASEDIR/in, CASEDIR/setup.sh and
        CASEDIR/args, in the way run_case.sh runs a case.
"""

from __future__ import annotations

import datetime as _dt
import lzma
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field

# ---------------------------------------------------------------------------
# Virtual file system markers


class _Marker:
    def __init__(self, name: str) -> None:
        self.name = name

    def __repr__(self) -> str:
        return self.name


UNREADABLE = _Marker("UNREADABLE")
DIRECTORY = _Marker("DIRECTORY")
OTHER = _Marker("OTHER")


@dataclass
class Result:
    reports: dict[str, bytes]
    stdout: bytes
    stderr: bytes
    status: int


class _Exit(Exception):
    def __init__(self, status: int) -> None:
        super().__init__(status)
        self.status = status


# ---------------------------------------------------------------------------
# Constant texts

BANNER = b"C program Cross Referencer from PELMAR\n"

USAGE = [
    b"Usage: vok [-options] [-o outfile] infile[s]\n\n",
    b"       -s  Spool output file to PRINT queue\n",
    b"       -n  Narrow (80 column) output else wide (132)\n",
    b"       -i  Expanded Symbols (31), else 8 chars.\n",
    b"       -p  Print C source (with linenumbers) as well.\n",
    b"       -c  Concatanate input files(s)\n",
    b"       -m  Modern C: // comments, C23 keywords, .h files, ** trees\n",
    b"       -w  Web site of the cross reference into \"dir\"\n",
    b"       -o  Output to \"outfile\"\n\n",
    b"Input files may have wild-card names\n",
    b"Default input filetype is \".c\"\n",
    b"Default output filename is \"<first_input_file>.REF\"\n\n",
    b"E.G. VOK -NIC -O VOK VOK* SPOOL will do a combined\n",
    b"     crossreference of VOK?????.C and SPOOL.C as VOK.REF\n\n",
]

DAY_NAMES = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday",
             "Friday", "Saturday"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
          "Oct", "Nov", "Dec"]

PAGE_BODY_LINES = 57

RESERVED_WORDS = {
    b"auto", b"break", b"case", b"char", b"continue", b"default", b"do",
    b"double", b"else", b"entry", b"extern", b"float", b"for", b"goto",
    b"if", b"int", b"long", b"register", b"return", b"short", b"sizeof",
    b"static", b"struct", b"switch", b"typedef", b"union", b"unsigned",
    b"while",
}

# Character classes of the scanner.
CC_OTHER, CC_IDENT, CC_SLASH, CC_LPAREN, CC_QUOTE, CC_DIGIT, CC_HASH, \
    CC_BLANK, CC_END = 0, 1, 2, 3, 4, 5, 6, 7, 9


def char_class(c: int) -> int:
    if c == 0:
        return CC_END
    if 65 <= c <= 90 or 97 <= c <= 122 or c in (0x5F, 0x24):  # _ $
        return CC_IDENT
    if 48 <= c <= 57:
        return CC_DIGIT
    return {0x2F: CC_SLASH, 0x28: CC_LPAREN, 0x22: CC_QUOTE, 0x27: CC_QUOTE,
            0x23: CC_HASH, 0x20: CC_BLANK}.get(c, CC_OTHER)


def ascii_lower(b: bytes) -> bytes:
    return bytes(c + 32 if 65 <= c <= 90 else c for c in b)


# ---------------------------------------------------------------------------
# Date and time masking (the expected reports are stored masked)

MASK_RE = re.compile(
    rb"\t(?:Sunday|Monday|Tuesday|Wednesday|Thursday|Friday|Saturday), "
    rb"[ 1-3][0-9] (?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
    rb"[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\tPage ")
MASKED = b"\tDAY, DD MON YYYY HH:MM:SS\tPage "


def mask(report: bytes) -> bytes:
    return MASK_RE.sub(MASKED, report)


# ---------------------------------------------------------------------------
# Directory search: visible regular files, 8.3-style matching, byte order


def _match_part(pat: bytes, name: bytes) -> bool:
    i = 0
    for pc in pat:
        if pc == 0x2A:  # '*' matches the rest of the part
            return True
        if pc == 0x3F:  # '?' matches one character, or nothing at the end
            if i < len(name):
                i += 1
            continue
        if i >= len(name) or ascii_lower(bytes([name[i]])) != \
                ascii_lower(bytes([pc])):
            return False
        i += 1
    return i >= len(name)


def _split_last_dot(s: bytes) -> tuple[bytes, bytes]:
    k = s.rfind(b".")
    return (s, b"") if k < 0 else (s[:k], s[k + 1:])


def name_matches(pattern: bytes, name: bytes) -> bool:
    pb, pe = _split_last_dot(pattern)
    nb, ne = _split_last_dot(name)
    return _match_part(pb, nb) and _match_part(pe, ne)


class VFS:
    """The file system of one run; paths are relative to its root."""

    def __init__(self, files: dict[str, object], cwd: str) -> None:
        self.entries: dict[str, object] = {}
        for path, value in files.items():
            path = self._norm(path)
            self.entries[path] = value
            parts = path.split("/")
            for k in range(1, len(parts)):
                self.entries.setdefault("/".join(parts[:k]), DIRECTORY)
        self.cwd = self._norm(cwd)
        self.entries[""] = DIRECTORY
        if self.cwd:
            self.entries.setdefault(self.cwd, DIRECTORY)

    @staticmethod
    def _norm(path: str) -> str:
        out: list[str] = []
        for part in path.split("/"):
            if part in ("", "."):
                continue
            if part == "..":
                if out:
                    out.pop()
                continue
            out.append(part)
        return "/".join(out)

    def resolve(self, rel: str) -> str:
        if rel.startswith("/"):
            return self._norm(rel)
        return self._norm(self.cwd + "/" + rel)

    def listdir(self, rel: str) -> list[str] | None:
        d = self.resolve(rel)
        if self.entries.get(d) is not DIRECTORY:
            return None
        prefix = d + "/" if d else ""
        return [p[len(prefix):] for p in self.entries
                if p.startswith(prefix) and p != d and
                "/" not in p[len(prefix):]]

    def kind(self, rel: str) -> object:
        return self.entries.get(self.resolve(rel))


# ---------------------------------------------------------------------------
# The program


def date_text(when: _dt.datetime) -> bytes:
    wd = (when.weekday() + 1) % 7  # 0 = Sunday
    return ("%s, %2d %s %04d" % (DAY_NAMES[wd], when.day,
                                 MONTHS[when.month - 1], when.year)).encode()


def time_text(when: _dt.datetime) -> bytes:
    return ("%02d:%02d:%02d" % (when.hour, when.minute, when.second)).encode()


def read_text_lines(data: bytes) -> list[bytes]:
    """Text-mode reading: Ctrl-Z ends the file, CR LF gives LF; whole lines,
    each with its LF when it has one; a NUL drops the rest of its line."""
    z = data.find(b"\x1a")
    if z >= 0:
        data = data[:z]
    data = data.replace(b"\r\n", b"\n")
    lines = data.split(b"\n")
    out = [ln + b"\n" for ln in lines[:-1]]
    if lines[-1]:
        out.append(lines[-1])
    fixed = []
    for ln in out:
        k = ln.find(b"\0")
        if k >= 0:
            ln = ln[:k] + (b"\n" if ln.endswith(b"\n") else b"")
        fixed.append(ln)
    return fixed


class Vok:
    def __init__(self, argv: list[str], vfs: VFS, when: _dt.datetime,
                 lp_on_path: bool, fsize_limit: int | None) -> None:
        self.words: list[bytes | None] = [
            a.encode("utf-8", "surrogateescape") if isinstance(a, str) else a
            for a in argv]
        self.vfs = vfs
        self.lp_on_path = lp_on_path
        self.fsize_limit = fsize_limit
        self.stdout = bytearray()
        self.stderr = bytearray()
        self.reports: dict[str, bytes] = {}
        # run settings
        self.opt_listing = self.opt_concat = 0
        self.opt_verbose = self.opt_spool = 0
        self.page_width = 132
        self.sym_len = 8
        self.refs_per_line = 0
        self.out_name: bytes | None = None
        # report state
        self.run_date = date_text(when)
        self.run_time = time_text(when)
        self.heading = b""
        self.page_no = 0
        self.page_lines = 0
        self.out: bytearray | None = None
        self.out_path = b""
        # per-file state
        self.file_tag = b" " * 8
        self.line_no = 0
        self.in_comment = 0
        self.last_name = b""
        self.tree: dict[bytes, list[int]] = {}
        self.skipped_open = False

    # -- console and fatal ---------------------------------------------------
    def fatal(self, message: bytes) -> None:
        self.stderr += b"\nABORT:- " + message + b"\n"
        raise _Exit(255)

    def usage(self) -> None:
        for row in USAGE:
            self.stdout += row
        self.fatal(b"?VOK-E-parameter error")

    # -- report writing ------------------------------------------------------
    def write(self, text: bytes) -> None:
        assert self.out is not None
        self.out += text.replace(b"\n", b"\r\n")
        if self.fsize_limit is not None and len(self.out) > self.fsize_limit:
            # The bytes up to the limit reach the disk; the write fails.
            del self.out[self.fsize_limit:]
            self.fatal(b"Cannot write output reference file %s\n" %
                       self.out_path)

    def new_page(self) -> None:
        self.page_no += 1
        self.page_lines = 0
        self.write(self.heading + b"%d\n\n" % self.page_no)

    def list_line(self, line: bytes) -> None:
        self.page_lines += 1
        if self.page_lines > PAGE_BODY_LINES:
            self.new_page()
        self.write(b"%4d:\t" % self.line_no + line)

    def put_line(self, line: bytes) -> None:
        self.page_lines += 1
        if self.page_lines > PAGE_BODY_LINES:
            self.new_page()
        self.write(line + b"\n")

    def set_listing_heading(self, name: bytes) -> None:
        self.heading = (b"\fVOK Source Listing of: " + name + b"\t" +
                        self.run_date + b" " + self.run_time + b"\tPage ")

    def set_xref_heading(self) -> None:
        middle = (b"listing: " if self.opt_concat
                  else b"list of: " + self.file_tag + b" ")
        self.heading = (b"\fCross Reference " + middle + b"\t" +
                        self.run_date + b" " + self.run_time + b"\tPage ")

    # -- options -------------------------------------------------------------
    def option_pass(self) -> None:
        w = self.words
        j = 0
        while j < len(w):
            word = w[j]
            if word is None or not word.startswith(b"-"):
                j += 1
                continue
            for ch in ascii_lower(word[1:]):
                c = chr(ch)
                if c == "c":
                    self.opt_concat += 1
                elif c == "i":
                    self.sym_len = 31
                elif c == "n":
                    self.page_width = 80
                elif c in "ow":
                    # The word after -o names the report, after -w the
                    # web site, which the model does not write.
                    w[j] = None
                    j += 1
                    if j >= len(w):
                        self.usage()
                    if c == "o":
                        self.out_name = w[j]
                    break
                elif c == "p":
                    self.opt_listing += 1
                elif c == "s":
                    self.opt_spool += 1
                elif c == "v":
                    self.opt_verbose += 1
                else:
                    self.usage()
            w[j] = None
            j += 1
        self.refs_per_line = (self.page_width - self.sym_len - 3 -
                              (9 if self.opt_concat else 0)) // 5

    # -- input files ---------------------------------------------------------
    def search(self, pattern: bytes) -> tuple[bytes, list[bytes]]:
        k = pattern.rfind(b"/")
        dir_part, name_pat = pattern[:k + 1], pattern[k + 1:]
        names = self.vfs.listdir(self._s(dir_part) if dir_part else ".")
        if names is None:
            return dir_part, []
        found = []
        for n in names:
            nb = n.encode("utf-8", "surrogateescape")
            if nb.startswith(b"."):
                continue
            if self.vfs.kind(self._s(dir_part + nb)) in (DIRECTORY, OTHER):
                continue
            if name_matches(name_pat, nb):
                found.append(nb)
        return dir_part, sorted(found)

    @staticmethod
    def _s(b: bytes) -> str:
        return b.decode("utf-8", "surrogateescape")

    def open_file(self, path: bytes) -> bytes | None:
        data = self.vfs.kind(self._s(path))
        return data if isinstance(data, bytes) else None

    def open_output(self) -> None:
        name = self.out_name if self.out_name is not None else self.first_base
        self.out_path = name + b".ref"
        target = self._s(self.out_path)
        parent = self.vfs.resolve(target).rpartition("/")[0]
        if (self.vfs.entries.get(parent) is not DIRECTORY or
                self.vfs.kind(target) is DIRECTORY):
            self.fatal(b"Cannot open output reference file %s\n" %
                       self.out_path)
        self.out = bytearray()

    # -- scanner -------------------------------------------------------------
    def scan_line(self, line: bytearray) -> list[bytes]:
        """All tokens of one line, in order (next_ident called until 0)."""
        tokens = []
        L = len(line)

        def at(i: int) -> int:
            return line[i] if i < L else 0

        p = 0
        while True:
            c = at(p)
            if c == 0:
                return tokens
            if c == 12:
                line[p] = 32
                c = 32
                if self.opt_listing:
                    self.new_page()
            if self.in_comment:
                while at(p) != 0 and at(p) != 0x2A:
                    p += 1
                if at(p) == 0x2A:
                    p += 1
                if at(p) == 0x2F:
                    self.in_comment = 0
                continue
            cls = char_class(c)
            if cls in (CC_IDENT, CC_HASH):
                tok = bytearray()
                while True:
                    if len(tok) < self.sym_len:
                        tok.append(at(p))
                    p += 1
                    if char_class(at(p)) not in (CC_IDENT, CC_DIGIT):
                        break
                if cls == CC_IDENT and bytes(tok) not in RESERVED_WORDS:
                    while at(p) == 0x20:
                        p += 1
                    if at(p) == 0x28:
                        tok += b"()"
                    tok += b" " * (self.sym_len + 2 - len(tok))
                    tokens.append(bytes(tok))
                elif cls == CC_HASH and tok == b"#include":
                    while at(p) == 0x20:
                        p += 1
                    if at(p) != 0:
                        d = at(p)
                        p += 1
                        while at(p) != 0 and at(p) != d:
                            p += 1
                continue
            if cls == CC_SLASH:
                p += 1
                if at(p) == 0x2A:
                    self.in_comment = 1
                continue
            if cls == CC_QUOTE:
                q = c
                while True:
                    p += 1
                    ch = at(p)
                    if ch == q or ch == 0:
                        break
                    if ch == 0x5C and at(p + 1) != 0:
                        p += 1
                if at(p) != 0:
                    p += 1
                continue
            if cls == CC_DIGIT:
                p += 1
                while char_class(at(p)) in (CC_DIGIT, CC_IDENT):
                    p += 1
                continue
            p += 1

    # -- symbol tree and cross reference -------------------------------------
    def enter_token(self, tok: bytes) -> None:
        n = self.sym_len + 2
        sort_key = ascii_lower(tok.replace(b"(", b"").replace(b")", b""))
        sort_key += b" " * (n - len(sort_key))
        key = sort_key + tok + self.file_tag
        self.tree.setdefault(key, []).append(self.line_no)

    def print_tree(self) -> None:
        n = self.sym_len + 2
        for key in sorted(self.tree):
            name, tag = key[n:2 * n], key[2 * n:]
            line = b""
            if name != self.last_name:
                line = name
                self.last_name = name
            line = line.ljust(n) + b":"
            lead = b" " * n + b":"
            if self.opt_concat:
                line += tag + b" "
                lead += tag + b" "
            # Up to four digits take five columns; a longer number takes
            # its digits and one blank.  A line holds no more columns of
            # numbers than refs_per_line five-column fields.
            room = 5 * self.refs_per_line
            used = 0
            for ref in self.tree[key]:
                field = b"%5d" % ref
                if len(field) > 4 and field[0:1] != b" ":
                    field = b" " + field
                if used > 0 and used + len(field) > room:
                    self.put_line(line)
                    used = 0
                    line = lead
                used += len(field)
                line += field
            self.put_line(line)

    # -- driver --------------------------------------------------------------
    def read_file(self, data: bytes) -> None:
        for raw in read_text_lines(data):
            self.line_no += 1
            line = bytearray(raw)
            for tok in self.scan_line(line):
                self.enter_token(tok)
            if self.opt_listing:
                self.list_line(bytes(line))

    def main(self) -> None:
        self.stderr += BANNER
        self.option_pass()
        first = True
        for word in self.words:
            if word is None:
                continue
            pattern = word + b".c"
            dir_part, matches = self.search(pattern)
            if not matches or self.open_file(dir_part + matches[0]) is None:
                self.fatal(b"Cannot open %s\n" % pattern)
            self.first_base = matches[0].split(b".")[0]
            for found in matches:
                data = self.open_file(dir_part + found)
                if data is None:
                    self.stderr += b"Cannot open %s\n" % (dir_part + found)
                    self.skipped_open = True
                    continue
                self.file_tag = found.split(b".")[0][:8].ljust(8)
                if self.opt_verbose:
                    self.stdout += b"Processing %s ...\n" % self.file_tag
                self.set_listing_heading(found)
                if first:
                    self.open_output()
                    first = False
                self.page_no = 0
                self.line_no = 0
                if not self.opt_concat:
                    self.tree = {}
                    self.last_name = b""
                if self.opt_listing:
                    self.new_page()
                self.read_file(data)
                self.set_xref_heading()
                if not self.opt_concat:
                    self.new_page()
                    self.print_tree()
        if first:
            self.usage()
        if self.opt_concat:
            self.new_page()
            self.print_tree()
        if self.opt_spool:
            # No `lp` on PATH: no resident spooler answers the call.
            if self.lp_on_path:
                raise NotImplementedError("spooling through lp")
            self.stdout += b"ERR - Can't spool print %s\n" % self.out_path
        raise _Exit(1 if self.skipped_open else 0)


def run_vok(argv: list[str], files: dict[str, object], cwd: str = "",
            when: _dt.datetime | None = None, lp_on_path: bool = False,
            fsize_limit: int | None = None) -> Result:
    """Model one run of `vok argv...` in directory `cwd` of `files`.

    `fsize_limit` is a file-size limit in bytes (RLIMIT_FSIZE): a report
    growing past it fails to be written, which is modelled as detected at
    the write that crosses the limit."""
    if when is None:
        when = _dt.datetime(1989, 3, 7, 12, 34, 56)
    vok = Vok(list(argv), VFS(files, cwd), when, lp_on_path, fsize_limit)
    try:
        vok.main()
        status = 0  # not reached: main always ends through _Exit
    except _Exit as e:
        status = e.status
    reports = {}
    if vok.out is not None:
        reports[vok.out_path.decode("utf-8", "surrogateescape")] = \
            bytes(vok.out)
    return Result(reports, bytes(vok.stdout), bytes(vok.stderr), status)


# ---------------------------------------------------------------------------
# Real directories


def load_tree(root: str) -> dict[str, object]:
    """Read a real directory into the virtual file system form."""
    files: dict[str, object] = {}
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        rel_dir = "" if rel_dir == "." else rel_dir
        for name in dirnames + filenames:
            full = os.path.join(dirpath, name)
            rel = os.path.join(rel_dir, name) if rel_dir else name
            try:
                st = os.stat(full)
            except OSError:
                files[rel] = OTHER
                continue
            if stat.S_ISDIR(st.st_mode):
                files[rel] = DIRECTORY
            elif stat.S_ISREG(st.st_mode):
                if not os.access(full, os.R_OK) or (st.st_mode & 0o444) == 0:
                    files[rel] = UNREADABLE
                else:
                    with open(full, "rb") as f:
                        files[rel] = f.read()
            else:
                files[rel] = OTHER
        # do not descend into symbolic links to directories
        dirnames[:] = [d for d in dirnames
                       if not os.path.islink(os.path.join(dirpath, d))]
    return files


def _parse_when(text: str | None) -> _dt.datetime:
    if not text:
        return _dt.datetime.now()
    return _dt.datetime.strptime(text, "%Y-%m-%d %H:%M:%S")


def cmd_run(args: list[str]) -> int:
    when = None
    do_mask = False
    while args and args[0].startswith("--") and args[0] != "--":
        if args[0] == "--date":
            when = args[1]
            args = args[2:]
        elif args[0] == "--mask":
            do_mask = True
            args = args[1:]
        else:
            raise SystemExit("unknown option " + args[0])
    root = args[0]
    argv = args[2:] if len(args) > 1 and args[1] == "--" else args[1:]
    res = run_vok(argv, load_tree(root), "", _parse_when(when))
    for name, data in res.reports.items():
        with open(os.path.join(root, name), "wb") as f:
            f.write(mask(data) if do_mask else data)
    sys.stdout.buffer.write(res.stdout)
    sys.stderr.buffer.write(res.stderr)
    return res.status


def read_args(path: str) -> list[str]:
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        data = f.read()
    if not data:
        return []
    if data.endswith(b"\n"):
        data = data[:-1]
    return [a.decode("utf-8", "surrogateescape") for a in data.split(b"\n")]


def cmd_gen(casedir: str) -> int:
    """Write CASEDIR/expected/ from the model's run of the case."""
    casedir = os.path.abspath(casedir)
    work = tempfile.mkdtemp(prefix="vokmodel.")
    try:
        run = os.path.join(work, "run")
        src = os.path.join(casedir, "in")
        if os.path.isdir(src):
            shutil.copytree(src, run, symlinks=True)
        else:
            os.mkdir(run)
        setup = os.path.join(casedir, "setup.sh")
        if os.path.exists(setup):
            subprocess.run(["bash", setup], cwd=run, check=True,
                           env=dict(os.environ, CASEDIR=casedir))
        before = set(_ref_files(run))
        files = load_tree(run)
        argv = read_args(os.path.join(casedir, "args"))
        when = _dt.datetime(1989, 3, 7, 12, 34, 56)
        limit = _ulimit_bytes(casedir)
        res = run_vok(argv, files, "", when, fsize_limit=limit)
        exp = os.path.join(casedir, "expected")
        if os.path.isdir(exp):
            shutil.rmtree(exp)
        os.makedirs(exp)
        for name, data in [("stdout", res.stdout), ("stderr", res.stderr),
                           ("status", b"%d\n" % res.status)]:
            with open(os.path.join(exp, name), "wb") as f:
                f.write(data)
        # Reports present in the fixture and not rewritten stay as they were.
        reports = {r: open(os.path.join(run, r), "rb").read() for r in before}
        reports.update(res.reports)
        full = run_vok(argv, files, "", when).reports if limit else {}
        for name, data in reports.items():
            dest = os.path.join(exp, os.path.normpath(name))
            os.makedirs(os.path.dirname(dest), exist_ok=True)
            if limit is not None and len(full.get(name, b"")) > limit:
                # The report is cut where the file-size limit stopped it,
                # and where that is depends on the length of the real date
                # text; the case checks it as a prefix of the whole report.
                dest += ".prefix"
                data = full[name]
            data = mask(data)
            if len(data) > BIG_REPORT and not dest.endswith(".prefix"):
                dest += ".xz"
                data = lzma.compress(data, preset=9 | lzma.PRESET_EXTREME)
            with open(dest, "wb") as f:
                f.write(data)
        print("%s: status %d, reports %s" % (os.path.basename(casedir),
                                             res.status, sorted(reports)))
        return 0
    finally:
        subprocess.run(["chmod", "-R", "u+rwX", work], check=False)
        shutil.rmtree(work, ignore_errors=True)


# Expected reports larger than this are stored compressed with xz.
BIG_REPORT = 64 * 1024


def _ref_files(root: str) -> list[str]:
    out = []
    for dirpath, _dirs, names in os.walk(root):
        for n in names:
            full = os.path.join(dirpath, n)
            if n.endswith(".ref") and os.path.isfile(full):
                out.append(os.path.relpath(full, root))
    return out


def _ulimit_bytes(casedir: str) -> int | None:
    path = os.path.join(casedir, "ulimit")
    if not os.path.exists(path):
        return None
    words = open(path).read().split()
    if len(words) == 2 and words[0] == "-f":
        return int(words[1]) * 1024  # bash counts -f in 1024-byte blocks
    return None


def main(argv: list[str]) -> int:
    if len(argv) >= 2 and argv[1] == "run":
        return cmd_run(argv[2:])
    if len(argv) >= 2 and argv[1] == "gen":
        for c in argv[2:]:
            cmd_gen(c)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
