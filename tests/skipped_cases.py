#!/usr/bin/env python3
"""Lists every skipped GoogleTest case, with its reason, from the XML results
that the test programs write under CTest (tests/gtest_suites.cmake):

    skipped_cases.py <folder of results>

Prints one line per skipped case: the CTest test that ran it, the case,
where it skipped and why; or that no case was skipped.  A skip is for the
environment only (no root for a mount, no /dev/full), so on a machine that
has them the list is empty.  Always exits 0: a skip is shown, not judged.
"""
import glob
import os
import sys
import xml.etree.ElementTree as ET


def skipped(path):
    """(case, where, reason) of every skipped case of one results file."""
    try:
        root = ET.parse(path).getroot()
    except (ET.ParseError, OSError) as e:
        yield ("(unreadable results)", path, str(e))
        return
    for case in root.iter("testcase"):
        if case.get("result") != "skipped":
            continue
        name = "%s.%s" % (case.get("classname", "?"), case.get("name", "?"))
        element = case.find("skipped")
        message = element.get("message", "") if element is not None else ""
        lines = message.splitlines()
        where = lines[0] if lines else ""
        reason = " ".join(l.strip() for l in lines[1:] if l.strip() and l.strip() != "Skipped")
        yield (name, where, reason or "(no reason given)")


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = []
    for path in sorted(glob.glob(os.path.join(argv[1], "*.xml"))):
        test = os.path.basename(path)[: -len(".xml")]
        for name, where, reason in skipped(path):
            found.append("  %s: %s (%s): %s" % (test, name, where, reason))
    if found:
        print("Skipped GoogleTest cases (%d):" % len(found))
        for line in found:
            print(line)
    else:
        print("Skipped GoogleTest cases: none")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
