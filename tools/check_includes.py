#!/usr/bin/env python3
"""Checks that the libraries include only headers of their own layer or below.

    check_includes.py <source tree> <layer> <layer> ...

The layers are the library folders, lowest first (the build passes its own
list, MORVICK_FOLDERS).  Every .h and .cpp file under a layer's folder may
include, with #include "...", only headers of its own folder and of folders
earlier in the list; tests/, bench/ and tools/ are no layers and may include
anything, but no layer may include them.  Each offending line is reported on
one line, as

    runenv/file_open.cpp:11: includes "datafiles/record_layout.h": runenv
        may not include datafiles, a higher layer

and the exit status is 1 when there is any, 0 otherwise (2 for a wrong call).
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# Folders of the tree above every layer: what only tests and tools use.
NOT_FOR_LAYERS = ("tests", "bench", "tools")


def offences(root, layers):
    rank = {name: i for i, name in enumerate(layers)}
    for layer in layers:
        folder = root / layer
        if not folder.is_dir():
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in (".h", ".cpp") or not path.is_file():
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = match.group(1)
                target = header.split("/", 1)[0] if "/" in header else None
                if target in rank and rank[target] > rank[layer]:
                    why = f"{layer} may not include {target}, a higher layer"
                elif target in NOT_FOR_LAYERS:
                    why = f"{layer} may not include {target}, which is not part of the program"
                else:
                    continue
                where = path.relative_to(root).as_posix()
                yield f'{where}:{number}: includes "{header}": {why}'


def main(argv):
    if len(argv) < 3:
        print("usage: " + __doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1])
    if not root.is_dir():
        print(f"check_includes: no source tree at {root}", file=sys.stderr)
        return 2
    found = list(offences(root, argv[2:]))
    for line in found:
        print(line)
    if found:
        print(f"check_includes: {len(found)} include(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
