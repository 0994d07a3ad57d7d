#!/usr/bin/env python3
"""Tests of tools/check_includes.py on small trees made for each case.

    check_includes_test.py <path of check_includes.py>
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = None
LAYERS = ["low", "mid", "high"]

# Each case: the files of the tree and the lines the check must report
# (none: the tree passes).
CASES = [
    ("own layer, lower layers, system headers and tests pass",
     {"low/a.h": '#include <vector>\n#include "low/b.h"\n',
      "mid/c.cpp": '#include "mid/c.h"\n\n#include "low/a.h"\n',
      "high/d.cpp": '#include "mid/c.h"\n#include "low/a.h"\n',
      "tests/low/a_test.cpp": '#include "high/d.h"\n#include "tests/support/t.h"\n',
      "other/x.cpp": '#include "high/d.h"\n'},
     []),
    ("an upward include in a source file is named with its line and layers",
     {"low/a.cpp": '#include "low/a.h"\n\n#include "mid/c.h"\n'},
     ['low/a.cpp:3: includes "mid/c.h": low may not include mid, a higher layer']),
    ("an upward include in a header, written with blanks after the hash",
     {"mid/c.h": '#ifndef C\n#  include   "high/d.h"\n#endif\n'},
     ['mid/c.h:2: includes "high/d.h": mid may not include high, a higher layer']),
    ("a layer may not include what only tests and tools use",
     {"high/d.cpp": '#include "tests/support/t.h"\n#include "tools/x.h"\n'},
     ['high/d.cpp:1: includes "tests/support/t.h": high may not include tests, '
      'which is not part of the program',
      'high/d.cpp:2: includes "tools/x.h": high may not include tools, '
      'which is not part of the program']),
    ("includes in comments, angle brackets and other files are not includes",
     {"low/a.cpp": '// #include "high/d.h"\n#include <mid/c.h>\n',
      "low/notes.txt": '#include "high/d.h"\n'},
     []),
    ("every offence of the tree is reported, in file order",
     {"low/b.cpp": '#include "high/d.h"\n',
      "low/a.cpp": '#include "mid/c.h"\n#include "high/d.h"\n',
      "low/sub/e.h": '#include "mid/c.h"\n'},
     ['low/a.cpp:1: includes "mid/c.h": low may not include mid, a higher layer',
      'low/a.cpp:2: includes "high/d.h": low may not include high, a higher layer',
      'low/b.cpp:1: includes "high/d.h": low may not include high, a higher layer',
      'low/sub/e.h:1: includes "mid/c.h": low may not include mid, a higher layer']),
]


def run_check(files):
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text, encoding="utf-8")
        return subprocess.run([sys.executable, CHECK, str(root)] + LAYERS,
                              capture_output=True, text=True)


class CheckIncludesTest(unittest.TestCase):
    def test_cases(self):
        for title, files, expected in CASES:
            with self.subTest(title):
                result = run_check(files)
                self.assertEqual(result.stdout.splitlines(), expected)
                self.assertEqual(result.returncode, 1 if expected else 0, result.stderr)
                if expected:
                    self.assertIn(f"{len(expected)} include(s) against the layer order",
                                  result.stderr)

    def test_a_missing_tree_is_an_error_not_a_pass(self):
        result = subprocess.run([sys.executable, CHECK, "/nonexistent/tree"] + LAYERS,
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)
        self.assertIn("no source tree", result.stderr)


if __name__ == "__main__":
    CHECK = sys.argv.pop(1)
    unittest.main()
