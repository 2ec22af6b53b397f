#!/usr/bin/env python3
"""The web site without a browser: what vok -w writes, read back as a browser
would parse it.

    site_test.py VOK

Cases: the escaping fixture's listing text is its source, line for line; names
that differ only in case, and names with "$", have entries of their own; a
name used a million times keeps every page within its bound and all its uses;
a second site in the same directory replaces the first one's pages and leaves
every other file alone; the report is the same with and without -w; a site
that cannot be written ends the run with the path and the reason; on a terminal a
progress line is shown, and cleared at the end.
"""
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_site  # noqa: E402

FAULTS = []


def ok(cond, what):
    print(("ok   " if cond else "FAIL ") + what)
    if not cond:
        FAULTS.append(what)
    return cond


def run(vok, cwd, *words):
    return subprocess.run([vok, *words], cwd=cwd, capture_output=True)


def masked(path):
    with open(path, "rb") as f:
        return re.sub(rb"\t[A-Z][a-z]+day, [ 0-9]\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d\t",
                      b"\tDATE\t", f.read())


class Lines(html.parser.HTMLParser):
    """The text of each line element of a listing, by id."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lines, self.current = {}, None

    def handle_starttag(self, tag, attrs):
        if tag == "li":
            self.current = dict(attrs)["id"]
            self.lines[self.current] = ""
        elif tag != "li":
            self.current = None if tag in ("ol",) else self.current

    def handle_endtag(self, tag):
        if tag in ("ol", "li"):
            self.current = None

    def handle_data(self, data):
        if self.current:
            self.lines[self.current] += data


ESCAPES = (b'/* <b> & "q" </script> <!-- */\n'
           b'char *s = "</script><script>alert(1)</script>&amp;&lt;\\"";\n'
           b'char n[] = "a\0b"; /* NUL \0 here */ int after_nul;\n'
           b'/* form\ffeed */ int ff;\n'
           b'\tint\ttab; /* tabs */\r\n'
           b'int cr = 1; /* a lone CR \r here */\n'
           b'int last_line_without_end;')

NAMES = (b'int Count, count, COUNT, cOuNt;\n'
         b'int a$b, a_b, ab, a$, $a, $;\n'
         b'int f(void); int f_ = f();\n')


def listing_lines(site, n):
    p = Lines()
    with open(os.path.join(site, f"s{n}.html"), encoding="utf-8") as f:
        p.feed(f.read())
    p.close()
    return p.lines


def case_escaping(vok, work):
    os.makedirs(os.path.join(work, "e"))
    with open(os.path.join(work, "e", "esc.c"), "wb") as f:
        f.write(ESCAPES)
    for words in (["-w", "site", "e/esc"], ["-m", "-w", "msite", "e/esc.c"]):
        r = run(vok, work, *words)
        site = os.path.join(work, words[words.index("-w") + 1])
        got = listing_lines(site, 1)
        text = ESCAPES.decode("latin-1").replace("\r\n", "\n")
        want = {f"L{i + 1}": t.replace("\0", "\u2400")
                for i, t in enumerate(text.split("\n"))}
        ok(r.returncode == 0 and got == want,
           f"{' '.join(words)}: each line's text is the source line")
        if got != want:
            for k in want:
                if got.get(k) != want[k]:
                    print(f"     {k}: {got.get(k)!r} != {want[k]!r}")
        with open(os.path.join(site, "s1.html"), encoding="utf-8") as f:
            page = f.read()
        ok(page.count("<script") == 1 and "</script><script>" not in page,
           "no </script> of the source reaches the page as markup")
        ok('<li id=L4 class=f>' in page, "the line with a form feed is marked for its rule")


def case_names(vok, work):
    os.makedirs(os.path.join(work, "n"))
    with open(os.path.join(work, "n", "names.c"), "wb") as f:
        f.write(NAMES)
    r = run(vok, work, "-c", "-o", "names", "-w", "site", "n/names")
    site = os.path.join(work, "site")
    heads = {}
    for name in os.listdir(site):
        if re.fullmatch(r"x\d+\.html", name):
            for eid, head, rows in check_site.parse(os.path.join(site, name)).entries:
                ok(eid not in heads, f"entry id {eid} is unique")
                heads[eid] = head
    want = ["Count", "count", "COUNT", "cOuNt", "a$b", "a_b", "ab", "a$", "$a", "$", "f()",
            "f_"]
    ok(r.returncode == 0 and sorted(heads.values()) == sorted(want + ["void"]),
       f"every name has its own entry: {sorted(heads.values())}")
    ok(all(heads.get(check_site.entry_id(n)) == n for n in want),
       "each name's id leads to its own entry")
    ok(check_site.main(["", site, os.path.join(work, "names.ref"), "-c"]) == 0,
       "the site agrees with the report")


def case_million(vok, work):
    os.makedirs(os.path.join(work, "m"))
    line = b"x = x + x + x + x + x + x + x + x + x;\n"  # ten uses a line
    with open(os.path.join(work, "m", "big.c"), "wb") as f:
        f.write(line * 100000)
    with open(os.path.join(work, "m", "small.c"), "wb") as f:
        f.write(b"int x, y;\n")
    r = run(vok, work, "-c", "-o", "big", "-w", "site", "m/*")
    site = os.path.join(work, "site")
    sizes = {n: os.path.getsize(os.path.join(site, n)) for n in os.listdir(site)}
    biggest = max(v for n, v in sizes.items() if not n.startswith("s"))
    ok(r.returncode == 0 and biggest <= 66 * 1024,
       f"no page but a listing over 64 KB and its frame ({biggest} bytes)")
    uses = 0
    pages = 0
    for name in sizes:
        if re.fullmatch(r"x\d+\.html", name):
            for eid, head, rows in check_site.parse(os.path.join(site, name)).entries:
                if eid == "e-x":
                    pages += 1
                    uses += sum(len(t.split()) for _, _, t in rows)
    ok(uses == 1000001 and pages > 50,
       f"all of x's {uses} uses are there, on a run of {pages} pages")
    ok(check_site.main(["", site, os.path.join(work, "big.ref"), "-c"]) == 0,
       "the site agrees with the report")


def case_replace(vok, work):
    src = os.path.join(work, "r")
    os.makedirs(src)
    for i in range(3):
        with open(os.path.join(src, f"f{i}.c"), "w") as f:
            f.write(f"int v{i};\n" * 5000)
    site = os.path.join(work, "site")
    r1 = run(vok, work, "-c", "-o", "one", "-w", "site", "r/*")
    mine = ["notes.txt", "s0.html", "x.html", "s1.htm", "style.css", "sub"]
    for name in mine[:-1]:
        with open(os.path.join(site, name), "w") as f:
            f.write("mine\n")
    os.makedirs(os.path.join(site, "sub"))
    before = set(os.listdir(site))
    os.remove(os.path.join(src, "f1.c"))
    os.remove(os.path.join(src, "f2.c"))
    r2 = run(vok, work, "-c", "-o", "two", "-w", "site", "r/*")
    after = set(os.listdir(site))
    ok(r1.returncode == 0 and r2.returncode == 0 and "s3.html" in before
       and "s2.html" not in after and "s3.html" not in after and "s1.html" in after,
       "the older site's listings are gone, the new ones there")
    ok(all(m in after for m in mine), "files not of the site are left alone")
    with open(os.path.join(site, "notes.txt")) as f:
        ok(f.read() == "mine\n", "and unchanged")
    ok(check_site.main(["", site, os.path.join(work, "two.ref"), "-c"]) == 0,
       "the new site agrees with its report")


def case_same_report(vok, work):
    src = os.path.join(work, "p")
    os.makedirs(src)
    for name, text in (("a.c", "int a; int f() { return a; }\n\f\nint b = 1;\n"),
                       ("b.c", "extern int a; /* <&> */\n")):
        with open(os.path.join(src, name), "w") as f:
            f.write(text)
    for opts in (["-p"], ["-c", "-p"], ["-m", "-c", "-p", "-i"], ["-n", "-v"]):
        plain = run(vok, work, *opts, "-o", "plain", "p/*")
        site = run(vok, work, *opts, "-o", "site", "-w", "w", "p/*")
        ok(plain.returncode == site.returncode and plain.stdout == site.stdout.replace(
            b"site", b"plain") and masked(os.path.join(work, "plain.ref")) == masked(
            os.path.join(work, "site.ref")),
           f"{' '.join(opts)}: the report is the same with -w")


def case_failures(vok, work):
    with open(os.path.join(work, "f.c"), "w") as f:
        f.write("int x;\n")
    r = run(vok, work, "-w", "f.c", "f")
    ok(r.returncode == 255 and r.stderr.endswith(
        b"ABORT:- Cannot make web site directory f.c: Not a directory\n"),
       f"-w naming a file: {r.stderr[-80:]!r}")
    os.makedirs(os.path.join(work, "blocked", "s1.html"))
    r = run(vok, work, "-w", "blocked", "f")
    ok(r.returncode == 255 and r.stderr.endswith(
        b"ABORT:- Cannot write web site file blocked/s1.html: Is a directory\n")
       and os.path.exists(os.path.join(work, "f.ref")),
       f"a page that cannot be written: {r.stderr[-80:]!r}, the report kept")
    r = run(vok, work, "-w", "no/such/dir", "f")
    ok(r.returncode == 255 and r.stderr.endswith(
        b"ABORT:- Cannot make web site directory no/such/dir: No such file or directory\n"),
       f"-w in a directory that is missing: {r.stderr[-80:]!r}")


def case_progress(vok, work):
    with open(os.path.join(work, "p.c"), "w") as f:
        f.write("int x;\n")
    if not shutil.which("script"):
        print("SKIP: script (util-linux) is not installed: no terminal for the progress line")
        return
    # On a terminal the error stream gets the progress line, and then a
    # line clear; not on a pipe (the end-to-end cases with -w show that).
    r = subprocess.run(["script", "-qec", f"{vok} -w site p 2>&1", "/dev/null"], cwd=work,
                       capture_output=True)
    out = r.stdout.replace(b"\r\n", b"\n")
    ok(b"\rWeb site: 1 of 1 files, 1 of 1 entries\x1b[K" in out and out.endswith(b"\r\x1b[K"),
       f"on a terminal, the progress line, cleared at the end: {out[-90:]!r}")
    r = run(vok, work, "-w", "site2", "p")
    ok(b"Web site" not in r.stderr, "not on a pipe")


def main(argv):
    vok = os.path.abspath(argv[1])
    for case in (case_escaping, case_names, case_million, case_replace, case_same_report,
                 case_failures, case_progress):
        with tempfile.TemporaryDirectory(prefix="vok-site.") as work:
            print(f"-- {case.__name__[5:]}")
            case(vok, work)
    print("site test: " + ("passed" if not FAULTS else f"{len(FAULTS)} failed"))
    return 1 if FAULTS else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
