#!/usr/bin/env python3
"""Checks a web site vok wrote (-w DIR) against the report of the same run.

    check_site.py SITE REPORT WORD...

WORD... are the run's command words (the options tell the mode).  Checks:
  - every link and script source of every page leads to a file of the site
    and, with a fragment, to an id in it; ids are valid and unique per page;
  - every name the search index lists lands on an entry of that name;
  - no page but a listing is over 300 KB, and no entry page over 64 KB but
    by one entry's fixed parts;
  - for every name and file, the line numbers of the site's entries are the
    report's, as a multiset (combined mode: per file tag, as the report
    groups them; separate mode: per file read, in order).
Exit status 0 when all hold, 1 with the faults on stdout otherwise.
"""
import collections
import html.parser
import os
import re
import sys

PAGE_BOUND = 300 * 1024
ENTRY_PAGE = 64 * 1024


class Page(html.parser.HTMLParser):
    """The links, ids and entries of one page."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links, self.ids, self.entries = [], [], []
        self.entry = None  # [id, heading, rows]
        self.in_h2 = False
        self.row = None  # [href, path, text]
        self.in_a = False
        self.in_b = False
        self.depth = 0  # of divs within the entry

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            self.ids.append(a["id"])
        for key in ("href", "src"):
            if key in a and a[key] is not None:
                self.links.append(a[key])
        if tag == "div":
            if self.entry is not None:
                self.depth += 1
            elif "e" in (a.get("class") or "").split():
                self.entry = [a.get("id"), "", []]
                self.depth = 0
        elif self.entry is not None and tag == "h2":
            self.in_h2 = True
        elif self.entry is not None and tag == "p":
            # A row ends at the next <p> or at the end of its entry.
            self.end_row()
            if "more" not in (a.get("class") or ""):
                self.row = [None, "", ""]
        elif self.row is not None and tag == "a":
            self.row[0] = a.get("href")
            self.in_a = True
        elif self.row is not None and tag == "b":
            self.in_b = True  # a definition's number, written "*N" here as in the report

    def handle_endtag(self, tag):
        if tag == "h2":
            self.in_h2 = False
        elif tag == "a":
            self.in_a = False
        elif tag == "b":
            self.in_b = False
        elif tag == "p":
            self.end_row()
        elif tag == "div" and self.entry is not None:
            if self.depth == 0:
                self.end_row()
                self.entries.append(self.entry)
                self.entry = None
            else:
                self.depth -= 1

    def end_row(self):
        if self.row is not None:
            self.entry[2].append(self.row)
            self.row = None

    def handle_data(self, data):
        if self.in_h2:
            self.entry[1] += data
        elif self.row is not None:
            self.row[1 if self.in_a else 2] += "*" + data if self.in_b else data


def parse(path):
    p = Page()
    with open(path, encoding="utf-8", errors="replace") as f:
        p.feed(f.read())
    p.close()
    return p


def entry_id(token):
    call = token.endswith("()")
    name = token[:-2] if call else token
    return "e-" + name.replace("$", "-d") + ("-f" if call else "")


def options(words):
    """The option letters of the run's words (the words after -o and -w skipped)."""
    letters, skip = set(), False
    for w in words:
        if skip:
            skip = False
            continue
        if w.startswith("-"):
            for c in w[1:].lower():
                letters.add(c)
                if c in "ow":
                    skip = True
                    break
    return letters


def read_report(path, combined):
    """The cross reference of the report: {(section, token, tag): Counter(lines)}
    and, with -m combined, the files section [(tag, path)]."""
    with open(path, "rb") as f:
        data = f.read().replace(b"\r\n", b"\n")
    refs = collections.defaultdict(collections.Counter)
    files = []
    section, kind, token, tag, page_no = -1, None, None, None, 0
    # Pages begin with a form feed, which may follow a listed line that had
    # no line end.
    lines = []
    for k, chunk in enumerate(data.split(b"\f")):
        body = chunk.split(b"\n")
        lines += [(k > 0, body[0])] + [(False, line) for line in body[1:]]
    for is_head, raw in lines:
        if is_head:
            head = raw
            m = re.search(rb"\tPage (\d+)$", head)
            number = int(m.group(1)) if m else 0
            if not m:
                kind = "listing"  # a form feed within a listed line
            elif head.startswith(b"Cross Reference files:"):
                kind = "files"
            elif head.startswith(b"Cross Reference "):
                # A file's cross reference begins after its listing, or on
                # a page that does not follow the one before (separate mode).
                if kind != "xref" or number != page_no + 1:
                    section += 1
                kind = "xref"
            else:
                kind = "listing"
            page_no = number
            continue
        if kind == "files" and raw:
            t, _, p = raw.partition(b": ")
            files.append((t, p))
        if kind != "xref" or not raw:
            continue
        line = raw.decode("latin-1")
        colon = line.index(":", WIDTH)
        name = line[:colon].rstrip()
        rest = line[colon + 1:]
        if name:
            token = name
        if combined:
            tag = rest[:8]
            rest = rest[9:]
        for n in rest.split():
            refs[(section if not combined else 0, token, tag)][n] += 1  # "*12": a definition
    return refs, files


def file_list(site):
    """The files read, in order: [(listing href, path shown)], from the file
    index pages."""
    pages = ["index.html"]
    top = parse(os.path.join(site, "index.html"))
    pages += [link for link in top.links if re.fullmatch(r"f[1-9][0-9]*\.html", link)]
    out = []
    for name in pages:
        p = parse(os.path.join(site, name))
        out += [link for link in p.links if re.fullmatch(r"s[1-9][0-9]*\.html", link)]
    return out


def main(argv):
    global WIDTH
    site, report, words = argv[1], argv[2], argv[3:]
    opts = options(words)
    combined, modern = "c" in opts, "m" in opts
    WIDTH = (31 if "i" in opts else 8) + 2
    faults = []
    names = sorted(os.listdir(site))
    pages = {n: parse(os.path.join(site, n)) for n in names if n.endswith(".html")}

    # Links, ids, sizes.
    for n, p in pages.items():
        if len(set(p.ids)) != len(p.ids):
            faults.append(f"{n}: ids repeated")
        for i in p.ids:
            if not i or re.search(r"\s", i):
                faults.append(f"{n}: id {i!r} is not valid")
        for link in p.links:
            target, _, frag = link.partition("#")
            if re.match(r"[a-z]+:", target) or "/" in target:
                faults.append(f"{n}: link {link} leaves the site")
                continue
            target = target or n
            if not os.path.isfile(os.path.join(site, target)):
                faults.append(f"{n}: link {link}: no file {target}")
            elif frag and target in pages and frag not in pages[target].ids:
                faults.append(f"{n}: link {link}: no id {frag} in {target}")
        size = os.path.getsize(os.path.join(site, n))
        if not n.startswith("s") and size > PAGE_BOUND:
            faults.append(f"{n}: {size} bytes")
        if n.startswith("x") and size > ENTRY_PAGE + 4096:
            faults.append(f"{n}: entry page of {size} bytes")

    # The search index: each name lands on its entry.
    for n in names:
        if not re.fullmatch(r"n[1-9][0-9]*\.js", n):
            continue
        with open(os.path.join(site, n)) as f:
            js = f.read()
        for page, toks in re.findall(r"\[(\d+),\[([^\]]*)\]\]", js):
            x = f"x{page}.html"
            heads = {e[0]: e[1] for e in pages[x].entries} if x in pages else {}
            for tok in re.findall(r'"([^"]*)"', toks):
                if heads.get(entry_id(tok)) != tok:
                    faults.append(f"{n}: {tok} does not land on its entry in {x}")

    # The site's line numbers against the report's.
    listing_of = {href: i for i, href in enumerate(file_list(site))}
    refs, tag_files = read_report(report, combined)
    if combined and modern:
        tags = [t.decode("latin-1") for t, _ in tag_files]
    elif combined:
        tags = []
        for href in file_list(site):
            with open(os.path.join(site, href), encoding="utf-8", errors="replace") as f:
                m = re.search(r"<title>(.*?)</title>", f.read())
            name = m.group(1).replace("&lt;", "<").replace("&amp;", "&")
            tags.append(name.split(".")[0][:8].ljust(8))
    if combined and len(tags) != len(listing_of):
        faults.append(f"{len(tags)} files in the report, {len(listing_of)} in the site")
    got = collections.defaultdict(collections.Counter)
    seen_heads = set()
    for n in names:
        if not re.fullmatch(r"x[1-9][0-9]*\.html", n):
            continue
        for eid, head, rows in pages[n].entries:
            cont = head.endswith(" (continued)")
            token = head[: -len(" (continued)")] if cont else head
            if eid != entry_id(token):
                faults.append(f"{n}: entry {token} has id {eid}")
            if not cont:
                if token in seen_heads:
                    faults.append(f"{n}: a second entry {token}")
                seen_heads.add(token)
            # With -m, the rows of the files that define the name come first.
            defines = ["*" in text for _, _, text in rows]
            if defines != sorted(defines, reverse=True):
                faults.append(f"{n}: {token}: a row with a definition after one without")
            for href, _, text in rows:
                f = listing_of.get(href)
                if f is None:
                    faults.append(f"{n}: {token}: row of {href}, a file not in the index")
                    continue
                key = (0, token, tags[f]) if combined else (f, token, None)
                for num in text.split():
                    got[key][num] += 1
    want = {(s, t.rstrip(), tag): c for (s, t, tag), c in refs.items()}
    for key in sorted(set(want) | set(got), key=str):
        if want.get(key) != got.get(key):
            w, g = want.get(key, collections.Counter()), got.get(key, collections.Counter())
            faults.append(f"lines of {key}: report {sorted(w.elements())[:10]}... "
                          f"({sum(w.values())}), site {sorted(g.elements())[:10]}... "
                          f"({sum(g.values())})")
            if len(faults) > 50:
                break
    for fault in faults[:50]:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
