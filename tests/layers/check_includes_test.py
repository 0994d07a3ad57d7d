#!/usr/bin/env python3
"""Tests of tools/check_includes.py on small trees made for each case.

    check_includes_test.py <path of check_includes.py> [<ninja> <c++ compiler>]

With a ninja and a compiler, the trees are also compiled by a small Ninja
build and checked through its dependencies.
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = None
NINJA = None
CXX = None
LAYERS = ["low", "mid", "high"]

# Each case: the files of the tree and the lines the check must report
# (none: the tree passes).
CASES = [
    ("own layer, lower layers, system headers and tests pass",
     {"low/a.h": '#include <vector>\n#include "low/b.h"\n',
      "low/b.h": "",
      "mid/c.h": "",
      "mid/c.cpp": '#include "mid/c.h"\n\n#include "low/a.h"\n',
      "high/d.h": "",
      "high/d.cpp": '#include "mid/c.h"\n#include "low/a.h"\n',
      "tests/support/t.h": "",
      "tests/low/a_test.cpp": '#include "high/d.h"\n#include "tests/support/t.h"\n',
      "build/asan/CMakeCache.txt": "",
      "build/asan/gen.cpp": '#include "high/d.h"\n',
      "docs/notes.md": '#include "high/d.h"\n'},
     []),
    ("an upward include in a source file is named with its line and layers",
     {"low/a.cpp": '#include "low/a.h"\n\n#include "mid/c.h"\n', "low/a.h": "", "mid/c.h": ""},
     ['low/a.cpp:3: includes "mid/c.h": low may not include mid, a higher layer']),
    ("an upward include in a header, written with blanks after the hash",
     {"mid/c.h": '#ifndef C\n#  include   "high/d.h"\n#endif\n', "high/d.h": ""},
     ['mid/c.h:2: includes "high/d.h": mid may not include high, a higher layer']),
    ("every spelling of a path reaches the file it names",
     {"low/a.cpp": '#include "../high/d.h"\n#include <mid/c.h>\n#include "sub/../../mid/c.h"\n',
      "low/sub/e.h": '#include "../../high/d.h"\n#include "../a.h"\n',
      "low/a.h": "", "mid/c.h": "", "high/d.h": ""},
     ['low/a.cpp:1: includes "../high/d.h": low may not include high, a higher layer',
      'low/a.cpp:2: includes <mid/c.h>: low may not include mid, a higher layer',
      'low/a.cpp:3: includes "sub/../../mid/c.h": low may not include mid, a higher layer',
      'low/sub/e.h:1: includes "../../high/d.h": low may not include high, a higher layer']),
    ("a header beside the including file is that file's own",
     {"high/d.h": "", "low/d.h": "", "low/a.cpp": '#include "d.h"\n'},
     []),
    ("a layer may not include what only tests and tools use",
     {"high/d.cpp": '#include "tests/support/t.h"\n#include "tools/x.h"\n',
      "tests/support/t.h": "", "tools/x.h": ""},
     ['high/d.cpp:1: includes "tests/support/t.h": high may not include tests, '
      'which is not part of the program',
      'high/d.cpp:2: includes "tools/x.h": high may not include tools, '
      'which is not part of the program']),
    ("a folder not in the layer order is an error, and so is including it",
     {"other/x.h": "", "low/a.cpp": '#include "other/x.h"\n'},
     ['other/: holds source files: other is not in the layer order (place it in '
      'MORVICK_FOLDERS, CMakeLists.txt, and in docs/ARCHITECTURE.md)',
      'low/a.cpp:1: includes "other/x.h": other is not in the layer order (place it in '
      'MORVICK_FOLDERS, CMakeLists.txt, and in docs/ARCHITECTURE.md)']),
    ("includes in comments, of missing files and in other files are not includes",
     {"low/a.cpp": '// #include "high/d.h"\n#include <mid/none.h>\n', "high/d.h": "",
      "low/notes.txt": '#include "high/d.h"\n'},
     []),
    ("every offence of the tree is reported, in file order",
     {"low/b.cpp": '#include "high/d.h"\n',
      "low/a.cpp": '#include "mid/c.h"\n#include "high/d.h"\n',
      "low/sub/e.h": '#include "mid/c.h"\n', "mid/c.h": "", "high/d.h": ""},
     ['low/a.cpp:1: includes "mid/c.h": low may not include mid, a higher layer',
      'low/a.cpp:2: includes "high/d.h": low may not include high, a higher layer',
      'low/b.cpp:1: includes "high/d.h": low may not include high, a higher layer',
      'low/sub/e.h:1: includes "mid/c.h": low may not include mid, a higher layer']),
]

# The program's own layer order, in the few folders the cases need.  One
# tree holds every case's planted file runenv/<name>.cpp (compiled with the
# top of the tree and the case's extra include folders as include folders)
# and the lines the check must report for it.
PROGRAM_LAYERS = ["runenv", "tables", "formulas", "model"]
BASE = {"runenv/hooks.h": "inline int hooks() { return 1; }\n",
        "model/formulas.h": "inline int formulas() { return 2; }\n",
        "tests/runenv/plant_test.cpp": '#include "model/formulas.h"\n'
                                       'int test_main() { return formulas(); }\n'}
BUILD_CASES = [
    ("the program's own folders in order pass", "in_order",
     '#include "runenv/hooks.h"\nint in_order() { return hooks(); }\n', [], []),
    ("a planted upward include is caught by the text and not repeated", "planted",
     '#include "../model/formulas.h"\nint planted() { return formulas(); }\n', [],
     ['runenv/planted.cpp:1: includes "../model/formulas.h": runenv may not include model, '
      'a higher layer']),
    ("a header reached through a macro is caught by the build alone", "macro",
     '#define HEADER "model/formulas.h"\n#include HEADER\nint macro() { return formulas(); }\n',
     [], ['runenv/macro.cpp: reads model/formulas.h in the build: runenv may not include '
          'model, a higher layer']),
    ("a header reached through another include folder is caught by the build", "folder",
     '#include "formulas.h"\nint folder() { return formulas(); }\n', ["model"],
     ['runenv/folder.cpp: reads model/formulas.h in the build: runenv may not include '
      'model, a higher layer']),
]


def make_tree(root, files):
    for name, text in files.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(text, encoding="utf-8")


def run_check(root, layers, *options):
    return subprocess.run([sys.executable, CHECK, *options, str(root)] + layers,
                          capture_output=True, text=True)


def ninja_build(root, sources):
    """Compiles each source (relative path: extra include folders) in
    root/build with a depfile each, as the program's build does, and
    returns the build folder."""
    build = root / "build"
    build.mkdir()
    lines = ["rule cxx",
             f"  command = {CXX} -std=c++20 -I{root} $folders -MD -MF $out.d -c $in -o $out",
             "  depfile = $out.d", "  deps = gcc", ""]
    for i, (source, folders) in enumerate(sources.items()):
        lines.append(f"build obj{i}.o: cxx {root / source}")
        lines.append("  folders = " + " ".join(f"-I{root / f}" for f in folders))
    (build / "build.ninja").write_text("\n".join(lines) + "\n", encoding="utf-8")
    done = subprocess.run([NINJA, "-C", str(build)], capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError("the fixture does not compile:\n" + done.stdout + done.stderr)
    return build


class CheckIncludesTest(unittest.TestCase):
    def test_cases(self):
        for title, files, expected in CASES:
            with self.subTest(title), tempfile.TemporaryDirectory() as folder:
                make_tree(pathlib.Path(folder), files)
                result = run_check(folder, LAYERS)
                self.assertEqual(result.stdout.splitlines(), expected)
                self.assertEqual(result.returncode, 1 if expected else 0, result.stderr)
                if expected:
                    self.assertIn(f"{len(expected)} include(s) against the layer order",
                                  result.stderr)

    def test_build_dependencies(self):
        if not NINJA:
            self.skipTest("no ninja and compiler given")
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            files = dict(BASE)
            sources = {"tests/runenv/plant_test.cpp": []}
            for _, name, plant, folders, _ in BUILD_CASES:
                files[f"runenv/{name}.cpp"] = plant
                sources[f"runenv/{name}.cpp"] = folders
            make_tree(root, files)
            build = ninja_build(root, sources)
            result = run_check(root, PROGRAM_LAYERS, "--build", str(build), "--ninja", NINJA)
            lines = result.stdout.splitlines()
            for title, name, _, _, expected in BUILD_CASES:
                with self.subTest(title):
                    self.assertEqual([l for l in lines if l.startswith(f"runenv/{name}.cpp")],
                                     expected, result.stderr)
            self.assertEqual(len(lines), sum(len(case[-1]) for case in BUILD_CASES), lines)
            self.assertEqual(result.returncode, 1, result.stderr)

    def test_wrong_calls_are_errors_not_passes(self):
        with tempfile.TemporaryDirectory() as folder:
            cases = [(["/nonexistent/tree"] + LAYERS, "no source tree"),
                     (["--build", folder, folder] + LAYERS, "no Ninja build")]
            for args, message in cases:
                with self.subTest(message):
                    result = subprocess.run([sys.executable, CHECK] + args,
                                            capture_output=True, text=True)
                    self.assertEqual(result.returncode, 2)
                    self.assertIn(message, result.stderr)


if __name__ == "__main__":
    CHECK = sys.argv[1]
    if len(sys.argv) >= 4:
        NINJA, CXX = sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1])
