#!/usr/bin/env python3
"""Share of a vok run's time by stage, from perf samples with call chains.

    perf record -e cpu-clock --call-graph dwarf,2048 -o perf.data -- vok ...
    perf script -i perf.data | bench/stages.py

Each sample goes to the stage of the first of vok's own functions on its
call chain, counted from the leaf: time in the C library or the kernel goes
to the stage that called it.  The kernel's part of each stage is shown, and
the kernel time is told once more by what it was doing (page faults, which
are mostly pages being cleared; read(2); write(2); the rest).  The wall time
of the final phase runs from the first sample of the order to the last one.
"""

import re
import sys

# Function names (without arguments) of each stage, tried from the leaf.
STAGES = [
    ("read", r"text_read_line|read_line|text_open_read|text_close\(text_in|"
             r"text_take_over|convert_text|find_lf|find_nul|take_line|::fill\b|read_more|cut_at_nul"),
    ("scan", r"lines_idents|lines_start|line_idents|next_idents|long_plain_end|next_ident|next_modern_ident|"
             r"next_modern_token|modern_line|scan_line|splice_|"
             r"skip_quoted|skip_comment|mark_function|is_plain_ident"),
    ("shared identifiers", r"find_shared_idents|keys_take_idents|idents_|shared_ident"),
    ("table", r"enter_token|new_ident|new_node|rehash|pool_|tree_pack|tree_clear|"
              r"tree_release|make_sort_key|thread_table"),
    # std::sort and the like go to their callers.
    ("order", r"keys_in_order|sort_keys|part_less"),
    ("print", r"print_tree|print_places|print_symbol|print_part|format_part|"
              r"write_parts|end_line|put_line|text_write|report_write|format_num|"
              r"new_page|::put\(|cut_parts|lines_of|print_file_list"),
    ("open and search", r"open_first|next_file|find_first|find_next|list_dir|tree_first|"
                        r"name_matches|file_opened|report_open|text_create"),
]
COMPILED = [(name, re.compile(pat)) for name, pat in STAGES]
KERNEL_WHAT = [
    ("page faults", re.compile(r"exc_page_fault")),
    ("read(2)", re.compile(r"ksys_read|vfs_read")),
    ("write(2)", re.compile(r"ksys_write|vfs_write")),
    ("open, stat, directories", re.compile(r"do_sys_open|openat|statx|getdents|newfstat|vfs_fstat")),
    ("futex", re.compile(r"futex")),
    ("mmap, munmap, exit", re.compile(r"mmap|munmap|do_exit|exit_mmap")),
]


def samples(lines):
    """Yields (period in ns, frames from the leaf, time in s) for each sample."""
    frames, period, when = [], 0, 0.0
    for line in lines:
        if not line.strip():
            if frames:
                yield period, frames, when
            frames = []
            continue
        if not line.startswith(("\t", " ")):
            m = re.search(r"\s(\d+\.\d+):\s+(\d+)\s+[\w-]+:", line)
            when, period = (float(m.group(1)), int(m.group(2))) if m else (0.0, 0)
            continue
        parts = line.strip().split(None, 1)
        if len(parts) == 2:
            sym, _, dso = parts[1].rpartition(" (")
            frames.append((re.sub(r"\+0x[0-9a-f]+$", "", sym), dso.rstrip(")")))
    if frames:
        yield period, frames, when


def stage_of(frames):
    for sym, dso in frames:
        if "kernel" in dso or "/vok" not in dso:
            continue
        for name, pat in COMPILED:
            if pat.search(sym):
                return name
    return "other"


def main():
    by_stage, kernel_by_stage, kernel_what = {}, {}, {}
    total = 0
    ns = 0
    first, final_from, last = None, None, 0.0
    for period, frames, when in samples(sys.stdin):
        total += 1
        ns += period
        st = stage_of(frames)
        first = when if first is None else first
        if st == "order" and final_from is None:
            final_from = when
        last = max(last, when)
        by_stage[st] = by_stage.get(st, 0) + 1
        if frames and "kernel" in frames[0][1]:
            kernel_by_stage[st] = kernel_by_stage.get(st, 0) + 1
            what = "other"
            for name, pat in KERNEL_WHAT:
                if any(pat.search(sym) for sym, _ in frames):
                    what = name
                    break
            kernel_what[what] = kernel_what.get(what, 0) + 1
    if not total:
        sys.exit("stages.py: no samples on standard input")
    pc = lambda n: f"{100.0 * n / total:.1f} %"
    secs = lambda n: f"{ns * 1e-9 * n / total:.2f}"
    print(f"samples: {total}, {ns * 1e-9:.2f} s of CPU in {last - first:.2f} s")
    if final_from is not None:
        print(f"final order and print: {last - final_from:.2f} s from the first sample of the order")
    print()
    print("| stage | share | s | of it in the kernel |")
    print("|---|---:|---:|---:|")
    for name, n in sorted(by_stage.items(), key=lambda kv: -kv[1]):
        print(f"| {name} | {pc(n)} | {secs(n)} | {pc(kernel_by_stage.get(name, 0))} |")
    print("\n| kernel time | share |")
    print("|---|---:|")
    for name, n in sorted(kernel_what.items(), key=lambda kv: -kv[1]):
        print(f"| {name} | {pc(n)} |")


if __name__ == "__main__":
    main()
