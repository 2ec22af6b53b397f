#!/usr/bin/env python3
"""List the input files of a source tree the way vok's directory search finds them.

    inputs.py [--modern] ROOT DIRS_OUT FILES_OUT

Walks ROOT (without following symbolic links to directories). For every
directory that holds at least one matching file, DIRS_OUT gets one line: the
directory's path (relative to ROOT, "." for ROOT itself). FILES_OUT gets the
matching files, one path per line, in the order vok reads them: directory by
directory in the order of DIRS_OUT, and within a directory in ascending byte
order of the names.

A name matches the word "dir/*" (pattern "dir/*.c") when it does not begin
with ".", names a regular file after following symbolic links, and its
extension after the last "." is "c" in either case.

With --modern the rules are those of vok -m, where "dir/*" and "ROOT/**"
take the names that end in ".c" or ".h" (in this case), and "**" passes over
hidden directories.

Paths containing a line feed cannot be listed and are reported on stderr.
"""

import os
import stat
import sys


def matches(dirpath, name, modern):
    if name.startswith("."):
        return False
    if modern:
        if not (name.endswith(".c") or name.endswith(".h")):
            return False
    else:
        dot = name.rfind(".")
        if dot < 0 or name[dot + 1:].lower() != "c":
            return False
    try:
        return stat.S_ISREG(os.stat(os.path.join(dirpath, name)).st_mode)
    except OSError:
        return False


def main():
    args = sys.argv[1:]
    modern = args[:1] == ["--modern"]
    if modern:
        args = args[1:]
    if len(args) != 3:
        sys.exit(__doc__)
    root, dirs_out, files_out = args
    dirs = []
    files = []
    skipped = 0
    for dirpath, dirnames, filenames in os.walk(root):
        if modern:
            dirnames[:] = [d for d in dirnames if not d.startswith(".")]
        dirnames.sort()
        names = sorted((n for n in filenames if matches(dirpath, n, modern)), key=os.fsencode)
        # os.walk lists symbolic links to files among filenames and links to
        # directories among dirnames; a link to a regular file counts.
        names += sorted((n for n in dirnames if os.path.islink(os.path.join(dirpath, n))
                         and matches(dirpath, n, modern)), key=os.fsencode)
        names.sort(key=os.fsencode)
        if not names:
            continue
        rel = os.path.relpath(dirpath, root)
        if "\n" in rel or any("\n" in n for n in names):
            skipped += 1
            continue
        dirs.append(rel)
        files.extend(os.path.join(rel, n) if rel != "." else n for n in names)
    if skipped:
        print("inputs.py: %d directories with a line feed in a name left out" % skipped, file=sys.stderr)
    with open(dirs_out, "w") as f:
        f.writelines(d + "\n" for d in dirs)
    with open(files_out, "w") as f:
        f.writelines(p + "\n" for p in files)


if __name__ == "__main__":
    main()
