#!/usr/bin/env python3
"""Fails when any source file of the tree declares thread-local storage.

    no_thread_storage.py <source tree>

A `thread_local` (or `__thread`) variable gives a program a thread-local
storage segment; with the test build's linker, the read-only-after-
relocation segment then starts there, and a program whose writable data
happens to start on a page boundary cannot start at all.  The check reads
every .h and .cpp outside build folders and hidden folders, with comments
and string literals removed, and names each declaration it finds.
"""
import os
import re
import sys

WORD = re.compile(r"\b(thread_local|__thread|_Thread_local)\b")
# Comments and literals, in one pass so that "//" inside a string is no comment.
NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def blank(match):
    # Keep the line count so that reports name the right line.
    return "\n" * match.group(0).count("\n")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = sys.argv[1]
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs
                         if not d.startswith(".") and not d.startswith("build")
                         and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt")))
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            if "thread" not in text:
                continue
            text = NOISE.sub(blank, text)
            for number, line in enumerate(text.split("\n"), 1):
                if WORD.search(line):
                    found.append(f"{os.path.relpath(path, root)}:{number}: declares thread-local storage")
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
