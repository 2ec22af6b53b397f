#!/usr/bin/env python3
"""Write a deterministic corpus of C-like source files for benchmarking vok.

The corpus is a directory tree:

    OUT/src/<dir>/.../<name>.c   realistic C-like files, spread over many
                                 directories (each directory that holds .c
                                 files is one input word "dir/*")
    OUT/adv/sorted/sorted.c      N distinct identifiers in ascending key order
    OUT/adv/shuffled/shuffled.c  the same lines, shuffled
    OUT/adv/longline/longline.c  one very long line without a line feed inside
    OUT/corpus.stamp             the parameters the corpus was made with

Everything is derived from --seed: the same arguments give the same bytes,
whatever the number of worker processes.
"""

import argparse
import bisect
import itertools
import multiprocessing
import os
import random
import re
import sys

RESERVED = {
    "auto", "break", "case", "char", "continue", "default", "do", "double",
    "else", "entry", "extern", "float", "for", "goto", "if", "int", "long",
    "register", "return", "short", "sizeof", "static", "struct", "switch",
    "typedef", "union", "unsigned", "while",
}

SYLLABLES = """
buf len ptr dev net sock page irq lock list node head tail init exit read
write alloc free get set put start stop map unmap reg val cnt idx ctx priv
data info ops cfg mode flag state err ret addr size mask bit port pci usb drm
fs inode file dir entry hash key table queue work timer clk pm dma mem phys
virt cpu task sched mutex spin event msg hdr pkt skb tx rx link phy mac eth
wifi ring desc slot id num max min offset base end count type name ref obj
item elem iter pos cur next prev parent child root left right core main util
helper check update handle process parse dump show store probe remove attach
detach enable disable reset resume suspend open close release ioctl poll
flush sync mount super block sector bio req cmd resp status error debug trace
stat log crtc plane fb gem vma pte pmd pud pgd zone slab kobj sysfs attr grp
chan endpoint urb hub host port fifo seq cred uid gid perm acl xattr journal
extent bitmap group csum crc key cipher hmac sha aes nonce iv tag tcp udp ip
route neigh nl genl frag seg win ack syn rtt cwnd qdisc band prio class
filter action rule chain table bus drv driver clock gpio pin pinctrl regmap
i2c spi mmc sd nand nor mtd ubi ata scsi sas nvme blk rq tag hw sw fw ucode
""".split()

MODULE_PREFIXES = """
drm nfs ext4 btrfs xfs usb pci acpi snd net tcp ip6 kvm bpf amdgpu i915 nouveau
mlx5 ixgbe iwl ath10k rtw88 mt76 dwc3 xhci ehci scsi nvme blk dm md virtio
vfio iommu arm64 x86 riscv mips ppc sparc s390 sysfs debugfs proc cgroup sched
rcu irq mm slab vmalloc hugetlb shmem tty serial uart hid input evdev v4l2
media dvb cec sound alsa asoc sof hda crypto aead skcipher hash keys ima evm
selinux apparmor smack tomoyo landlock audit trace perf kprobe ftrace
""".split()

TYPES = """
void u8 u16 u32 u64 s8 s16 s32 s64 size_t ssize_t bool loff_t dev_t pid_t
gfp_t dma_addr_t phys_addr_t atomic_t spinlock_t wait_queue_head_t
""".split()

COMMON = """
i j k n p q x y a b c s t v len ret err dev data buf size count val idx
flags priv ctx skb page addr offset mask res tmp rc node entry list head
""".split()

BINOPS = [" + ", " - ", " * ", " / ", " & ", " | ", " ^ ", " << ", " >> ",
          " && ", " || ", " == ", " != ", " < ", " > ", " <= ", " >= ", " % "]

ESCAPES = ["\\n", "\\t", "\\\\", "\\\"", "\\'", "\\0", "\\x1f", "\\r", "%d",
           "%s", "%lu", "%p", "%#x", "%-8s", "%%"]

CHARS = ["'a'", "'Z'", "'0'", "' '", "'\\n'", "'\\t'", "'\\0'", "'\\\\'",
         "'\\''", "'\"'", "'/'", "'*'", "'('", "'x'", "'\\x7f'", "'\\033'"]

NUMBERS = ["0", "1", "2", "4", "8", "16", "32", "64", "100", "255", "4096",
           "0x1F", "0xFF", "0xffffffffUL", "0x80000000", "10L", "1000000",
           "1e5", "3.14", "0.5f", "2.0e-3", "0777", "0644", "123456789ULL",
           "0x0", "0xdeadbeef", "-1", "1U", "12", "7"]


# --------------------------------------------------------------- vocabulary

def make_vocabulary(rng, size):
    """Distinct identifiers, most frequent first, mixed in style and case."""
    seen = set()
    ranked = []

    def add(name):
        if name and name not in seen and name not in RESERVED \
                and not name[0].isdigit() and len(name) <= 40:
            seen.add(name)
            ranked.append(name)

    for w in COMMON + TYPES:
        add(w)
    # Names of one subsystem share long prefixes ("nvme_blk_..."), so many
    # are cut to the same 8 characters.
    prefixes = MODULE_PREFIXES + [p + "_" + rng.choice(SYLLABLES) for p in MODULE_PREFIXES for _ in range(4)]
    while len(ranked) < size:
        r = rng.random()
        nsyl = rng.choice((1, 2, 2, 2, 3, 3, 3, 4, 4, 5, 6))
        parts = [rng.choice(SYLLABLES) for _ in range(nsyl)]
        if r < 0.55:                      # snake_case, often module-prefixed
            if rng.random() < 0.6:
                parts.insert(0, rng.choice(prefixes))
            name = "_".join(parts)
            if rng.random() < 0.08:
                name = "__" + name
            elif rng.random() < 0.05:
                name = "_" + name
        elif r < 0.72:                    # UPPER_CASE macros and constants
            if rng.random() < 0.7:
                parts.insert(0, rng.choice(prefixes))
            name = "_".join(parts).upper()
        elif r < 0.84:                    # CamelCase / mixedCase
            name = "".join(w.capitalize() for w in parts)
            if rng.random() < 0.4:
                name = name[0].lower() + name[1:]
        elif r < 0.92:                    # names with digits
            name = "_".join(parts) + str(rng.choice((0, 1, 2, 8, 16, 32, 64,
                                                      128, 3, 4)))
        elif r < 0.97:                    # short names: 1-3 characters
            alpha = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_"
            name = "".join(rng.choice(alpha)
                           for _ in range(rng.choice((1, 2, 2, 3, 3))))
            if name == "_":
                continue
        else:                             # long descriptive names, up to 40
            while len("_".join(parts)) < 28:
                parts.append(rng.choice(SYLLABLES))
            name = "_".join(parts)[:rng.randint(28, 40)].rstrip("_")
            if rng.random() < 0.3:
                name = name.upper()
        if rng.random() < 0.004:
            name = "$" + name             # '$' is an identifier character
        add(name)
    head = ranked[:len(COMMON) + len(TYPES)]
    tail = ranked[len(head):]
    rng.shuffle(tail)
    return head + tail


def zipf_cum_weights(n, s):
    acc = 0.0
    out = []
    for rank in range(1, n + 1):
        acc += 1.0 / rank ** s
        out.append(acc)
    return out


# ------------------------------------------------------------- C-like files

VOCAB = None
CUMW = None
LOCALITY = 0.0


class Writer:
    """Builds one file's text from a per-file random stream."""

    def __init__(self, rng, stem):
        self.rng = rng
        self.parts = []
        self.size = 0
        self.pool = []
        self.stem = stem
        # The file's own names: static functions, macros and variables
        # that share the file's prefix, as a driver's names do.
        nlocal = rng.randint(5, 120)
        self.local = []
        seen = set()
        for _ in range(nlocal):
            syl = [rng.choice(SYLLABLES) for _ in range(rng.randint(1, 3))]
            name = stem + "_" + "_".join(syl)
            if rng.random() < 0.3:
                name = name.upper()
            if name not in seen and name not in RESERVED:
                seen.add(name)
                self.local.append(name)
        if not self.local:
            self.local.append(stem + "_fn")
        # A file keeps coming back to its own few names (its locals, fields,
        # helpers): a working set drawn once from the vocabulary, used for a
        # share LOCALITY of the identifiers; the rest come from the whole
        # vocabulary.
        self.work = rng.choices(VOCAB, cum_weights=CUMW, k=rng.randint(10, 100)) + self.local
        self.wcum = zipf_cum_weights(len(self.work), 0.8)

    def ident(self):
        if not self.pool:
            rng = self.rng
            n_work = sum(1 for _ in range(512) if rng.random() < LOCALITY)
            self.pool = rng.choices(self.work, cum_weights=self.wcum, k=n_work) \
                + rng.choices(VOCAB, cum_weights=CUMW, k=512 - n_work)
            rng.shuffle(self.pool)
        return self.pool.pop()

    def emit(self, text):
        self.parts.append(text)
        self.size += len(text)

    # --- pieces of expressions and statements
    def operand(self):
        r = self.rng.random()
        if r < 0.62:
            return self.ident()
        if r < 0.74:
            return self.rng.choice(NUMBERS)
        if r < 0.84:
            return self.ident() + "->" + self.ident()
        if r < 0.90:
            return self.ident() + "." + self.ident()
        if r < 0.95:
            return self.ident() + "[" + self.rng.choice(("i", "0", "n", self.ident())) + "]"
        return "&" + self.ident()

    def lvalue(self):
        while True:
            v = self.operand()
            if v[0] not in "0123456789-&":
                return v

    def expr(self, depth=0):
        r = self.rng.random()
        if depth < 2 and r < 0.18:
            return self.call(depth + 1)
        if depth < 2 and r < 0.40:
            return self.operand() + self.rng.choice(BINOPS) + self.expr(depth + 1)
        if r < 0.45:
            return "(" + self.expr(depth + 1) + ")"
        if r < 0.48:
            return "sizeof(" + ("struct " if self.rng.random() < 0.5 else "") + self.ident() + ")"
        if r < 0.51:
            return self.rng.choice(CHARS)
        return self.operand()

    def string(self):
        rng = self.rng
        words = []
        for _ in range(rng.randint(0, 6)):
            if rng.random() < 0.3:
                words.append(rng.choice(ESCAPES))
            else:
                words.append(self.ident().lower()[:12])
        return '"' + " ".join(words) + '"'

    def call(self, depth=0):
        rng = self.rng
        r = rng.random()
        if r < 0.25:
            fn = rng.choice(self.local)
        elif r < 0.32:
            fn = rng.choice(("printk", "pr_info", "dev_err", "pr_debug",
                             "dev_warn", "seq_printf", "snprintf"))
            args = [self.string()] + [self.expr(depth + 1) for _ in range(rng.randint(0, 3))]
            if fn.startswith("dev_") or fn.startswith("seq") or fn == "snprintf":
                args.insert(0, self.ident())
            return fn + "(" + ", ".join(args) + ")"
        else:
            fn = self.ident()
        sep = " (" if rng.random() < 0.05 else "("
        nargs = rng.choice((0, 1, 1, 2, 2, 2, 3, 3, 4, 5))
        return fn + sep + ", ".join(self.expr(depth + 1) for _ in range(nargs)) + ")"

    def comment_inline(self):
        words = " ".join(self.ident().lower() for _ in range(self.rng.randint(1, 8)))
        return "/* " + words + " */"

    def comment_block(self, indent=""):
        rng = self.rng
        lines = [indent + "/*"]
        for _ in range(rng.randint(1, 8)):
            words = " ".join(self.ident() if rng.random() < 0.4 else rng.choice(SYLLABLES)
                             for _ in range(rng.randint(2, 12)))
            lines.append(indent + " * " + words)
        lines.append(indent + " */")
        return "\n".join(lines) + "\n"

    def statement(self, indent, depth):
        rng = self.rng
        r = rng.random()
        ind = indent
        if r < 0.26:
            s = ind + self.lvalue() + rng.choice((" = ", " += ", " |= ", " &= ~", " = ")) + self.expr() + ";"
        elif r < 0.44:
            s = ind + (self.ident() + " = " if rng.random() < 0.5 else "") + self.call() + ";"
        elif r < 0.52 and depth < 3:
            s = ind + "if (" + self.expr() + ") {\n" + self.block(indent + "\t", depth + 1) + ind + "}"
            if rng.random() < 0.3:
                s += " else {\n" + self.block(indent + "\t", depth + 1) + ind + "}"
        elif r < 0.57 and depth < 3:
            s = (ind + "for (i = 0; i < " + self.operand() + "; i++) {\n"
                 + self.block(indent + "\t", depth + 1) + ind + "}")
        elif r < 0.60 and depth < 3:
            s = ind + "while (" + self.expr() + ")\n" + self.statement(indent + "\t", depth + 1)
        elif r < 0.62 and depth < 2:
            cases = []
            for _ in range(rng.randint(1, 5)):
                cases.append(ind + "case " + rng.choice((self.ident().upper(), rng.choice(NUMBERS))) + ":\n"
                             + self.block(indent + "\t", depth + 1, small=True) + ind + "\tbreak;\n")
            s = ind + "switch (" + self.operand() + ") {\n" + "".join(cases) + ind + "default:\n" + ind + "\tbreak;\n" + ind + "}"
        elif r < 0.67:
            s = ind + "return " + self.expr() + ";"
        elif r < 0.70:
            s = ind + "goto " + rng.choice(("out", "err", "fail", "unlock", "out_free")) + ";"
        elif r < 0.76:
            s = ind + self.comment_inline()
        elif r < 0.80:
            s = ind + rng.choice(("c = ", "ch = ", "*p++ = ")) + rng.choice(CHARS) + ";"
        elif r < 0.83:
            s = ind + self.ident() + " = " + self.string() + ";"
        elif r < 0.86:
            s = ind + "return 0;"
        elif r < 0.88:
            s = ""
        else:
            s = ind + self.lvalue() + " = " + self.expr() + ";  " + self.comment_inline()
        return s + "\n"

    def block(self, indent, depth, small=False):
        n = self.rng.randint(1, 3 if small else 8)
        return "".join(self.statement(indent, depth) for _ in range(n))

    def function(self):
        rng = self.rng
        name = rng.choice(self.local) if rng.random() < 0.7 else self.ident()
        params = []
        for _ in range(rng.choice((0, 1, 2, 2, 3, 4))):
            if rng.random() < 0.5:
                params.append("struct " + self.ident() + " *" + self.ident())
            else:
                params.append(rng.choice(TYPES + ["int", "unsigned long", "char *", "const char *"]) + " " + self.ident())
        text = ""
        if rng.random() < 0.4:
            text += self.comment_block()
        text += (rng.choice(("static int ", "static void ", "int ", "void ", "static inline bool ",
                             "struct " + self.ident() + " *", "long ", "unsigned int "))
                 + name + "(" + (", ".join(params) if params else "void") + ")\n{\n")
        for _ in range(rng.randint(0, 4)):
            text += "\t" + rng.choice(("int ", "unsigned long ", "struct " + self.ident() + " *", "char ", "u32 ")) \
                + self.ident() + (" = " + self.expr() if rng.random() < 0.4 else "") + ";\n"
        if rng.random() < 0.5:
            text += "\n"
        text += self.block("\t", 1)
        if rng.random() < 0.3:
            text += "out:\n\treturn " + self.ident() + ";\n"
        text += "}\n\n"
        return text

    def struct(self):
        rng = self.rng
        text = "struct " + self.ident() + " {\n"
        for _ in range(rng.randint(1, 12)):
            text += "\t" + rng.choice(TYPES + ["int", "char", "unsigned long", "struct " + self.ident() + " *"]) \
                + " " + self.ident() + ("[" + rng.choice(NUMBERS[:10]) + "]" if rng.random() < 0.15 else "") + ";"
            if rng.random() < 0.3:
                text += "\t" + self.comment_inline()
            text += "\n"
        return text + "};\n\n"

    def define(self):
        rng = self.rng
        r = rng.random()
        if r < 0.5:
            return "#define " + self.ident().upper() + "\t" + rng.choice(NUMBERS) + "\n"
        if r < 0.8:
            a, b = self.ident(), self.ident()
            return "#define " + self.ident().upper() + "(" + a + ", " + b + ")\t((" + a + ") + (" + b + "))\n"
        # a multi-line macro with backslash continuations
        lines = ["#define " + self.ident().upper() + "(x)\t\t\t\\", "\tdo {\t\t\t\t\\"]
        for _ in range(rng.randint(1, 4)):
            lines.append("\t\t" + self.lvalue() + " = " + self.expr() + ";\t\\")
        lines.append("\t} while (0)")
        return "\n".join(lines) + "\n"

    def includes(self):
        rng = self.rng
        out = []
        for _ in range(rng.randint(1, 12)):
            if rng.random() < 0.75:
                out.append("#include <" + rng.choice(("linux", "asm", "net", "sound", "media", "uapi/linux"))
                           + "/" + rng.choice(SYLLABLES) + ".h>")
            else:
                out.append('#include "' + rng.choice(SYLLABLES) + "_" + rng.choice(SYLLABLES) + '.h"')
        return "\n".join(out) + "\n\n"

    def file_text(self, target):
        rng = self.rng
        self.emit("/*\n * " + self.stem + ".c - " + " ".join(rng.choice(SYLLABLES) for _ in range(6))
                  + "\n *\n * Copyright (C) " + str(rng.randint(1991, 2024)) + " "
                  + rng.choice(SYLLABLES).capitalize() + " " + rng.choice(SYLLABLES).capitalize()
                  + " <" + rng.choice(SYLLABLES) + "@example.org>\n */\n\n")
        self.emit(self.includes())
        for _ in range(rng.randint(0, 6)):
            self.emit(self.define())
        self.emit("\n")
        while self.size < target:
            r = rng.random()
            if r < 0.72:
                self.emit(self.function())
            elif r < 0.84:
                self.emit(self.struct())
            elif r < 0.94:
                self.emit(self.define())
            else:
                self.emit("static " + rng.choice(TYPES + ["int", "char *"]) + " " + self.ident()
                          + " = " + rng.choice(NUMBERS + ['"' + "x" + '"']) + ";\n")
        return "".join(self.parts)


def write_one(job):
    path, stem, target, seed, crlf = job
    rng = random.Random(seed)
    text = Writer(rng, stem).file_text(target)
    data = text.encode("latin-1")
    if crlf:
        data = data.replace(b"\n", b"\r\n")
    with open(path, "wb") as f:
        f.write(data)
    return len(data)


def init_worker(vocab, cumw, locality):
    global VOCAB, CUMW, LOCALITY
    VOCAB, CUMW, LOCALITY = vocab, cumw, locality


# ----------------------------------------------------------- corpus layout

def plan_tree(rng, nfiles, ndirs):
    """Directory paths and, for each, the file names it holds."""
    tops = ["drivers", "fs", "net", "sound", "kernel", "mm", "lib", "arch",
            "crypto", "block", "security", "tools", "virt", "ipc", "init"]
    dirs = []
    seen = set()
    while len(dirs) < ndirs:
        depth = rng.choice((1, 2, 2, 3, 3, 3, 4))
        comps = [rng.choice(tops)] + [rng.choice(SYLLABLES + MODULE_PREFIXES) for _ in range(depth - 1)]
        d = "/".join(comps)
        if d not in seen:
            seen.add(d)
            dirs.append(d)
    # Skewed spread: a few large directories, many small ones; each gets one.
    weights = [1.0 / (i + 1) ** 0.9 for i in range(ndirs)]
    rng.shuffle(weights)
    counts = [1] * ndirs
    extra = nfiles - ndirs
    picks = rng.choices(range(ndirs), weights=weights, k=max(extra, 0))
    for p in picks:
        counts[p] += 1
    plan = []
    for d, c in zip(dirs, counts):
        names = set()
        while len(names) < c:
            syl = [rng.choice(SYLLABLES + MODULE_PREFIXES) for _ in range(rng.choice((1, 1, 2, 2, 3)))]
            stem = rng.choice(("_", "-", "_", "")).join(syl)
            if rng.random() < 0.1:
                stem += str(rng.randint(0, 99))
            names.add(stem)
        plan.append((d, sorted(names)))
    return plan


def parse_size(text):
    m = re.fullmatch(r"(\d+(?:\.\d+)?)([kKmMgG]?)", text)
    if not m:
        raise argparse.ArgumentTypeError("size like 200M, 64k or 1G expected")
    mult = {"": 1, "k": 1 << 10, "m": 1 << 20, "g": 1 << 30}[m.group(2).lower()]
    return int(float(m.group(1)) * mult)


def adversarial(out, rng, nsorted, longline_bytes, vocab, cumw, locality):
    """Sorted and shuffled identifier files with the same lines, and one long line."""
    letters = "abcdefghijklmnopqrstuvwxyz"
    tails = letters + "0123456789_"
    stems = set()
    while len(stems) < nsorted:
        s = "".join(rng.choice(letters) for _ in range(8))
        if s not in RESERVED:
            stems.add(s)
    # Stems are distinct in their first 8 characters and all lower case, so
    # ascending byte order of the names is ascending key order with 8 and
    # with 31 significant characters alike.
    names = [s + "".join(rng.choice(tails) for _ in range(rng.randint(0, 8))) for s in sorted(stems)]
    lines = [n + " = " + str(i % 1000) + ";\n" for i, n in enumerate(names)]
    for sub, body in (("sorted", lines), ("shuffled", rng.sample(lines, len(lines)))):
        d = os.path.join(out, "adv", sub)
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, sub + ".c"), "w", encoding="latin-1") as f:
            f.writelines(body)

    # One long line: statements of ordinary code with the line feeds taken
    # out (preprocessor lines are left out: "#include <" would swallow the
    # rest of the line).
    init_worker(vocab, cumw, locality)
    w = Writer(random.Random(rng.random()), "longline")
    chunks = []
    size = 0
    while size < longline_bytes:
        t = w.statement("", 0).replace("\n", " ").replace("\t", " ")
        chunks.append(t)
        size += len(t)
    text = "".join(chunks)[:longline_bytes]
    # Do not end inside a comment, a string or a constant: cut after the last ';'.
    text = text[:text.rfind(";") + 1]
    d = os.path.join(out, "adv", "longline")
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "longline.c"), "w", encoding="latin-1") as f:
        f.write(text + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", required=True, help="directory to write (created; must be empty or absent)")
    ap.add_argument("--size", type=parse_size, default=parse_size("200M"), help="total size of OUT/src (default 200M)")
    ap.add_argument("--files", type=int, default=10000, help="number of files in OUT/src (default 10000)")
    ap.add_argument("--dirs", type=int, default=0, help="directories in OUT/src (default files/12)")
    ap.add_argument("--vocab", type=int, default=50000, help="vocabulary size (default 50000)")
    ap.add_argument("--zipf", type=float, default=1.05, help="Zipf exponent (default 1.05)")
    ap.add_argument("--locality", type=float, default=0.9,
                    help="share of identifiers taken from the file's own working set (default 0.9)")
    ap.add_argument("--crlf", type=float, default=0.02, help="fraction of files with CR LF line ends (default 0.02)")
    ap.add_argument("--sorted-names", type=int, default=200000, help="identifiers in the sorted/shuffled files")
    ap.add_argument("--longline", type=parse_size, default=parse_size("10M"), help="length of the long line (default 10M)")
    ap.add_argument("--seed", type=int, default=1989)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    args = ap.parse_args()

    if os.path.exists(args.out) and os.listdir(args.out):
        sys.exit("gen_corpus: %s exists and is not empty" % args.out)
    ndirs = args.dirs or max(1, args.files // 12)
    ndirs = min(ndirs, args.files)

    rng = random.Random(args.seed)
    vocab = make_vocabulary(rng, args.vocab)
    cumw = zipf_cum_weights(len(vocab), args.zipf)
    plan = plan_tree(rng, args.files, ndirs)

    # File sizes: log-normal spread, scaled to the total.
    raw = [rng.lognormvariate(0.0, 1.0) for _ in range(args.files)]
    scale = args.size / sum(raw)
    jobs = []
    k = 0
    for d, names in plan:
        os.makedirs(os.path.join(args.out, "src", d), exist_ok=True)
        for stem in names:
            ident_stem = re.sub(r"[^a-z0-9_]", "_", stem)
            if ident_stem[0].isdigit():
                ident_stem = "f" + ident_stem
            jobs.append((os.path.join(args.out, "src", d, stem + ".c"), ident_stem,
                         max(64, int(raw[k] * scale)), rng.getrandbits(64), rng.random() < args.crlf))
            k += 1

    with multiprocessing.Pool(args.jobs, initializer=init_worker, initargs=(vocab, cumw, args.locality)) as pool:
        total = sum(pool.imap_unordered(write_one, jobs, chunksize=16))

    adversarial(args.out, random.Random(args.seed + 1), args.sorted_names, args.longline, vocab, cumw, args.locality)

    with open(os.path.join(args.out, "corpus.stamp"), "w") as f:
        f.write(" ".join("%s=%s" % kv for kv in sorted(vars(args).items()) if kv[0] not in ("out", "jobs")) + "\n")
    print("gen_corpus: %d files in %d directories, %d bytes under %s/src" % (len(jobs), len(plan), total, args.out))


if __name__ == "__main__":
    main()
