#!/usr/bin/env python3
"""Checks that the libraries include only headers of their own layer or below.

    check_includes.py [--build DIR [--ninja PROGRAM]] <source tree> <layer> <layer> ...

The layers are the library folders, lowest first (the build passes its own
list, MORVICK_FOLDERS).  Every .h and .cpp file under a layer's folder may
include only headers of its own folder and of folders earlier in the list;
tests/, bench/ and tools/ are no layers and may include anything, but no
layer may include them.  Any other folder of the tree that holds source
files (a folder not yet in the list) is an error, and so is an include of a
header in one: a new folder is placed in the order before its code passes.

Two readings cover every way a header can be reached:
  - the text of each file: every #include, written "x/y.h" (looked up beside
    the including file, then at the top of the tree), "../x/y.h" or
    <x/y.h> (the top of the tree is an include folder), is resolved to the
    file it names;
  - with --build, the build's own dependencies (`ninja -t deps` in the
    Ninja build folder DIR): the headers the compiler actually read for
    each object, whatever the spelling, macro or include folder that led
    there.  An offence the text already shows is not repeated.
Folders named build, hidden folders and CMake build folders are no part of
the tree.

Each offence is reported on one line, as

    runenv/file_open.cpp:11: includes "../datafiles/record_layout.h": runenv
        may not include datafiles, a higher layer

(for one the text does not show: "runenv/file_open.cpp: reads
datafiles/record_layout.h in the build: ..."; an object compiled from
several files of the tree, a unity build's unit, is named by its files:
"runenv/a.cpp, runenv/b.cpp (one unit): reads ...", the strictest layer of
its files judging what the unit read) and the exit status is 1 when
there is any, 0 otherwise (2 for a wrong call or a build whose dependencies
cannot be read).
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
# Folders of the tree above every layer: what only tests and tools use.
NOT_FOR_LAYERS = ("tests", "bench", "tools")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".cxx", ".c")
COMPILED_SUFFIXES = (".cpp", ".cc", ".cxx", ".c")


class Tree:
    """The source tree's folders and what each may include."""

    def __init__(self, root, layers, build=None):
        self.root = pathlib.Path(os.path.realpath(root))
        self.layers = list(layers)
        self.rank = {name: i for i, name in enumerate(self.layers)}
        self.build = os.path.realpath(build) if build else None
        self.known = {}
        self.build_folders = {}

    def relative(self, path):
        """path below the tree as a relative posix text, or None when it lies
        outside the tree or in a build folder."""
        if path not in self.known:
            self.known[path] = self.find(path)
        return self.known[path]

    def find(self, path):
        real = os.path.realpath(path)
        if not os.path.exists(real):
            return None  # gone since it was compiled: an old entry of the build's log
        if self.build and (real == self.build or real.startswith(self.build + os.sep)):
            return None
        root = str(self.root)
        if not real.startswith(root + os.sep):
            return None
        rel = pathlib.PurePath(real[len(root) + 1:])
        if not rel.parts or self.is_build_folder(rel.parts[0]):
            return None
        return rel.as_posix()

    def is_build_folder(self, top):
        if top not in self.build_folders:
            folder = self.root / top
            self.build_folders[top] = top == "build" or top.startswith(".") or \
                (folder / "CMakeCache.txt").is_file() or \
                any((child / "CMakeCache.txt").is_file() for child in folder.glob("*"))
        return self.build_folders[top]

    def verdict(self, layer, target_rel):
        """Why layer may not include the file target_rel, or None."""
        target = target_rel.split("/", 1)[0] if "/" in target_rel else None
        if target is None:
            return None
        if target in self.rank:
            if self.rank[target] > self.rank[layer]:
                return f"{layer} may not include {target}, a higher layer"
            return None
        if target in NOT_FOR_LAYERS:
            return f"{layer} may not include {target}, which is not part of the program"
        return self.unknown(target)

    def unknown(self, folder):
        return (f"{folder} is not in the layer order (place it in MORVICK_FOLDERS, "
                f"CMakeLists.txt, and in docs/ARCHITECTURE.md)")

    def source_folders(self):
        """The top folders of the tree that hold source files."""
        for folder in sorted(self.root.iterdir()):
            if not folder.is_dir() or self.is_build_folder(folder.name):
                continue
            if any(p.suffix in SOURCE_SUFFIXES and p.is_file() for p in folder.rglob("*")):
                yield folder.name

    def resolve(self, including, quoted, angled):
        """The file below the tree an include names, as a relative text, or
        None (a system header, or no such file)."""
        if quoted is not None:
            candidates = [including.parent / quoted, self.root / quoted]
        else:
            candidates = [self.root / angled]
        for candidate in candidates:
            if candidate.is_file():
                return self.relative(candidate)
        return None


def text_offences(tree):
    """(where, target, message) of each include line against the order."""
    for folder in tree.source_folders():
        if folder not in tree.rank and folder not in NOT_FOR_LAYERS:
            yield (folder, None, f"{folder}/: holds source files: {tree.unknown(folder)}")
    for layer in tree.layers:
        folder = tree.root / layer
        if not folder.is_dir():
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quoted, angled = match.group(1), match.group(2)
                target = tree.resolve(path, quoted, angled)
                if target is None:
                    continue
                why = tree.verdict(layer, target)
                if why is None:
                    continue
                where = path.relative_to(tree.root).as_posix()
                spelled = f'"{quoted}"' if quoted is not None else f"<{angled}>"
                yield (where, target, f"{where}:{number}: includes {spelled}: {why}")


def read_deps(build, ninja):
    """{object: [dependency paths]} from `ninja -t deps` in the build folder."""
    try:
        done = subprocess.run([ninja, "-C", str(build), "-t", "deps"],
                              capture_output=True, text=True, check=False)
    except OSError as e:
        raise RuntimeError(f"cannot run {ninja}: {e}") from e
    if done.returncode != 0:
        raise RuntimeError(f"{ninja} -t deps failed in {build}: {done.stderr.strip()}")
    objects = {}
    current = None
    for line in done.stdout.splitlines():
        if not line.strip():
            current = None
        elif not line[0].isspace():
            current = line.split(":", 1)[0]
            objects[current] = []
        elif current is not None:
            path = line.strip()
            if not os.path.isabs(path):
                path = os.path.join(build, path)
            objects[current].append(path)
    return objects


def deps_offences(tree, objects, already):
    """(where, target, message) of each header the build read against the
    order, leaving out those the text already shows: already maps a target
    to the files whose text includes it against the order (or a folder not
    in the order to itself), and an object that read one of those files
    reached the target through it."""
    found = set()
    for obj, deps in objects.items():
        rels = [r for r in (tree.relative(d) for d in deps) if r is not None]
        read = set(rels)
        own = [r for r in rels if r.endswith(COMPILED_SUFFIXES)]
        tops = {r.split("/", 1)[0] for r in own}
        for rel in rels:
            top = rel.split("/", 1)[0]
            if "/" in rel and top not in tree.rank and top not in NOT_FOR_LAYERS \
                    and top not in already and not already.get(rel, set()) & read:
                found.add((rel, top, f"{rel}: read in the build: {tree.unknown(top)}"))
        if not own or tops & set(NOT_FOR_LAYERS) or not tops <= set(tree.rank):
            continue  # a test, tool or benchmark, or an unknown folder (reported above)
        layer = min(tops, key=lambda t: tree.rank[t])
        where = own[0] if len(own) == 1 else f"{', '.join(sorted(own))} (one unit)"
        for rel in rels:
            if already.get(rel, set()) & read:
                continue
            why = tree.verdict(layer, rel)
            if why is not None:
                found.add((where, rel, f"{where}: reads {rel} in the build: {why}"))
    return sorted(found)


def main(argv):
    parser = argparse.ArgumentParser(add_help=True, usage=__doc__.strip().splitlines()[2].strip())
    parser.add_argument("--build", help="Ninja build folder whose dependencies are read")
    parser.add_argument("--ninja", default="ninja", help="the ninja program")
    parser.add_argument("root")
    parser.add_argument("layers", nargs="*")
    try:
        args = parser.parse_args(argv[1:])
    except SystemExit:
        return 2
    if not args.layers:
        print("usage: " + __doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    if not pathlib.Path(args.root).is_dir():
        print(f"check_includes: no source tree at {args.root}", file=sys.stderr)
        return 2
    if args.build and not (pathlib.Path(args.build) / "build.ninja").is_file():
        print(f"check_includes: no Ninja build at {args.build}", file=sys.stderr)
        return 2
    tree = Tree(args.root, args.layers, args.build)
    found = list(text_offences(tree))
    if args.build:
        try:
            objects = read_deps(args.build, args.ninja)
        except RuntimeError as e:
            print(f"check_includes: {e}", file=sys.stderr)
            return 2
        if not objects:
            print(f"check_includes: the build at {args.build} has compiled nothing yet",
                  file=sys.stderr)
            return 2
        shown = {}
        for where, target, _ in found:
            shown.setdefault(target or where, set()).add(where)
        found.extend(deps_offences(tree, objects, shown))
    for _, _, line in found:
        print(line)
    if found:
        print(f"check_includes: {len(found)} include(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
