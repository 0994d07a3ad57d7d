#!/usr/bin/env python3
"""Tests of tools/code_measures.py on small git checkouts made for each case.

    code_measures_test.py <path of code_measures.py>
"""
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

MEASURES = None


def body(lines):
    """A function body of the given number of lines, the braces included."""
    return "{\n" + "".join(f"  x += {k};\n" for k in range(lines - 2)) + "}\n"


def params(n):
    return ", ".join(f"int a{k}" for k in range(n))


def git(repo, *args):
    subprocess.run(["git", "-C", str(repo)] + list(args), check=True, capture_output=True)


def commit(repo, files, message):
    for name, text in files.items():
        path = repo / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    git(repo, "add", "-A")
    git(repo, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m", message)


def measure(repo, *args):
    done = subprocess.run([sys.executable, MEASURES, "--repo", str(repo), "--no-duplicates",
                           "--list"] + list(args), capture_output=True, text=True, check=False)
    return done.returncode, done.stdout, done.stderr


def listed(out, section):
    """The rows of one section of --list: (number, name, file:line)."""
    rows = []
    lines = out.splitlines()
    start = lines.index(section + ":") + 1
    for line in lines[start:]:
        m = re.match(r"\s+(\d+)\s+(\S+)\s+(\S+)$", line)
        if not m:
            break
        rows.append((int(m.group(1)), m.group(2), m.group(3)))
    return rows


class CodeMeasures(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.repo = pathlib.Path(self.tmp.name)
        git(self.repo, "init", "-q")

    def tearDown(self):
        self.tmp.cleanup()

    def test_heads_with_attributes_are_functions(self):
        # Each function is measured from its first line, the attribute's,
        # and the functions after it are still found.
        text = "namespace morvick {\n\n"
        cases = [
            ('__attribute__((target_clones("avx2", "default"))) int clones(int n) ', 120),
            ("void after_clones(int n) ", 105),
            ("[[gnu::always_inline]] inline int standard(int n) ", 110),
            ('static __attribute__((target("avx2,fma"))) void static_first(int n) ', 101),
            ("template <typename T>\n__attribute__((noinline)) T templated(T n) ", 130),
            ("__attribute__((cold)) [[nodiscard]] int both(int n) ", 102),
            ("void short_one(int n) ", 100),
        ]
        expected = []
        line = 3
        for head, length in cases:
            name = re.search(r"(\w+)\(", head.split("))")[-1]).group(1)
            text += head + body(length - head.count("\n")) + "\n"
            if length > 100:
                expected.append((length, name, f"simulation/kernels.cpp:{line}"))
            line += length + 1
        text += "}  // namespace morvick\n"
        commit(self.repo, {"simulation/kernels.cpp": text}, "kernels")
        code, out, err = measure(self.repo)
        self.assertEqual(code, 0, err)
        self.assertIn(f"function definitions read: {len(cases)}", out)
        self.assertEqual(sorted(listed(out, "functions over 100 lines")), sorted(expected))

    def test_parameters_are_counted_behind_an_attribute(self):
        commit(self.repo, {"sparse/wide.cpp":
                           f"__attribute__((target(\"avx2\"))) void wide({params(12)}) " + body(3) +
                           f"[[gnu::cold]] static void narrow({params(9)}) " + body(3)},
               "wide")
        code, out, err = measure(self.repo)
        self.assertEqual(code, 0, err)
        self.assertEqual(listed(out, "routines with 10 or more parameters"),
                         [(12, "wide", "sparse/wide.cpp:1")])

    def test_an_older_tree_is_measured_with_the_folders_it_has(self):
        commit(self.repo, {"runenv/a.cpp": "void old_one() " + body(150)}, "runenv only")
        commit(self.repo, {"tables/b.cpp": "void new_one() " + body(250)}, "tables too")
        code, out, err = measure(self.repo, "--rev", "HEAD~1")
        self.assertEqual(code, 0, err)
        self.assertIn("functions over 100 lines: 1\n", out)
        self.assertEqual(listed(out, "functions over 100 lines"), [(150, "old_one", "runenv/a.cpp:1")])
        absent = re.search(r"product folders absent \(not measured\): (.*)", out)
        self.assertIsNotNone(absent, out)
        self.assertIn("tables", absent.group(1).split())
        self.assertNotIn("runenv", absent.group(1).split())

        code, out, err = measure(self.repo)
        self.assertEqual(code, 0, err)
        self.assertEqual(len(listed(out, "functions over 200 lines")), 1)

    def test_a_revision_that_does_not_exist_is_refused(self):
        commit(self.repo, {"runenv/a.cpp": "void f() " + body(3)}, "one")
        code, out, err = measure(self.repo, "--rev", "no-such-revision")
        self.assertEqual(code, 2)
        self.assertIn("cannot copy the product folders", err)


if __name__ == "__main__":
    MEASURES = sys.argv.pop(1)
    unittest.main()
