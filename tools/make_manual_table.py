#!/usr/bin/env python3
"""Writes the built-in manual-reference table.

    tools/make_manual_table.py OUTDIR

writes OUTDIR/manual_table.txt (one row per line: the reference id in
columns 1-20, the section number in columns 21-32, the title from column 33;
the one byte 0x96 of the table is spelled \\x96) and OUTDIR/manual_table.cpp
(the five operations that deliver the table, as literal data).  The committed
copies live in help/; a CTest test reruns this script and compares.

The manual of 10 October 2011 is described here by what is fixed about it
(reference ids, the section numbers that messages rely on, the chapter
titles and the hand-written titles) and a plan per chapter (which older
document's ids it gathers, how large it is, what it is about).  Everything
else - the remaining section numbers, the assignment of ids to rows and the
remaining titles - is drawn with a fixed seed from a small random-number
generator of our own (splitmix64), whose raw output is reduced here, so the
result does not depend on any library's random distributions.  Only the
Python standard library is used, and nothing iterates over a set or a hash,
so the output is the same on every platform and Python version.
"""

import os
import re
import sys

SEED = 20111010
CREATION_DATE = 20111010
NROWS = 1349
LEVEL_COUNTS = {1: 84, 2: 399, 3: 805, 4: 61}
ID_W, SEC_W, TITLE_W = 20, 12, 70


class Rng:
    """splitmix64; below(n) reduces the raw 64-bit output modulo n."""

    MASK = (1 << 64) - 1

    def __init__(self, seed):
        self.state = seed & self.MASK

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & self.MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & self.MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & self.MASK
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n

    def shuffle(self, items):
        for i in range(len(items) - 1, 0, -1):
            j = self.below(i + 1)
            items[i], items[j] = items[j], items[i]


def fail(msg):
    sys.stderr.write("make_manual_table: " + msg + "\n")
    sys.exit(1)


# --------------------------------------------------------------------------
# Reference ids of the older documents, per document, as old numbers after
# the prefix "qxd<n>."; "x.k-x.m" is every number from x.k to x.m that
# differs from them in the last component only.

DOCUMENT_IDS = {
    1: "1, 1.2-1.4, 1.5.1, 1.5.2, 1.7.1, 1.8, 1.9, 1.9.1-1.9.3, 1.9.5, 1.9.7, 2, "
       "2.mirrowen, 2.naxult1, 2.naxult2, 2.1, 2.1.1, 2.1.2, 2.3, 2.4, 2.4.1-2.4.7, 2.5, "
       "2.5.othsims, 2.5.1, 2.5.2, 2.7, 2.8, 2.8.1, 2.9, 2.10, 2.10.1, 2.11, 2.13, "
       "2.13.1-2.13.3, 2.14, 2.14.1-2.14.7, 2.15, 2.15.1-2.15.7, 2.16, 3, 3.1, 3.1.1, 3.2, "
       "3.2.1, 3.3, 3.3.1-3.3.7, 3.4, 3.4.1-3.4.7, 3.5, 3.5.1, 3.7, 3.8, 3.8.1-3.8.8, 3.9, "
       "3.9.1, 3.9.2, 4, 4.2-4.4, 4.5.8, 4.7, 4.7.1-4.7.4, 4.8, 4.9, 5, 5.1, 5.1.1-5.1.6, "
       "5.2, 5.3, 5.3.1-5.3.4, 5.4, 5.4.1, 5.4.2, 5.5, 5.5.1-5.5.3, 5.6-5.8, 5.8.1-5.8.4, "
       "5.9, 5.9.4, 5.9.5",
    2: "1, 1.1, 1.1.1, 1.1.2, 1.2, 1.4, 1.5, 1.5.1, 1.5.2, 1.6, 2, 2.1, 2.1.1-2.1.6, 2.2, "
       "2.2.1-2.2.6, 2.3, 2.3.1, 2.3.2, 2.3.4, 2.4, 2.4.1, 2.5, 3, 3.1, 3.1.0, 3.1.0b, "
       "3.1.2, 3.1.2a, 3.1.2b, 3.1.3-3.1.6, 3.1.6a, 3.2, 3.2.1, 3.2.2, 3.3-3.9, 3.9.1, "
       "3.10-3.13, 3.13.1, 3.13.2, 3.14, 3.15, 3.16_17_18, 3.18.1, 3.19, 3.19a, 3.20, 3.21, "
       "3.21.1, 4, 4.1, 4.1.1-4.1.6, 4.2, 4.2.0-4.2.4, 4.3, 4.4, 4.4.1, 4.4.2, 4.4.2a, "
       "4.4.3, 4.4.4, 4.4.4.1-4.4.4.5, 4.4.5, 4.4.6, 4.4.6b, 4.4.7-4.4.10, 4.4.10.1, "
       "4.4.10.2, 4.5, 4.5.1-4.5.7, 4.6, 4.6.1-4.6.4, 4.6.4b, 4.6.5-4.6.9, 4.6.9.1, "
       "4.6.9.2, 4.6.10, 4.7, 4.7.1, 4.8, 4.8.1-4.8.12, 4.8.14, 4.8.15, 4.9, 4.9.1, 4.10, "
       "4.10.1-4.10.6, 4.11, 4.11.1-4.11.8, 4.12, 4.12.1, 4.13, 4.13.1, 4.13.2, 4.14, "
       "4.14.1, 4.14.2, 4.15, 4.15.1-4.15.6, 4.16, 5, 5.1.1, 5.1.2, 5.1.4, 6, 6.1, 6.1.1, "
       "7, 7.1, 7.2, 7.2.1, 7.3-7.6, 7.6.1, 7.7, 8, 8.1-8.3, 8.3b, 8.4, 8.5, 9, 9.1, 9.2, "
       "9.2.1-9.2.4, 9.3, 9.3b, 9.4, 9.4b",
    3: "1, 2, 2.1-2.4, 2.4.1, 2.4.2, 2.5, 2.5.1-2.5.4, 2.6-2.8, 3, 3.1-3.4, 3.4.1, 3.5, "
       "3.5.1, 3.5.2, 4, 4.1, 4.1.1, 4.2, 4.2.1-4.2.4, 4.3, 4.3.1, 4.4, 4.4.1-4.4.3, 4.5, "
       "4.5.1, 5.textfile, 5.1, 5.1.1, 5.1a, 5.2, 5.2.1, 5.2.1a, 5.2.2, 5.2.3a, "
       "5.2.4-5.2.7, 5.3, 5.3.1, 5.4, 5.4.2, 5.4.3, 5.5, 5.5.1, 5.5.1b, 5.5.2-5.5.4, "
       "5.5.4b, 5.5.4x, 5.5.5, 5.6-5.8, 5.8.1, 5.8.2, 5.8b, 5.9-5.11, 5.11.1, 5.11.2, 6, "
       "6.1, 6.1.1-6.1.6, 6.1.6a, 6.1.7-6.1.11, 6.2, 6.2.1-6.2.3, 6.3, 6.4, 6.4.1-6.4.4, "
       "6.5, 6.6, 6.6.1-6.6.3, 6.7, 6.8, 6.8.1, 6.8.2, 7, 7.1, 7.1.1, 7.1.2, 7.2, "
       "7.2.1-7.2.4, 7.3, 7.3.1, 7.4, 7.4.1, 7.4.2, 7.4.4-7.4.7, 7.5, 7.5.1-7.5.4, 7.6, "
       "7.6.1-7.6.5, 7.7, 7.7.1, 7.7.2, 7.8, 7.8.1, 7.8.2, 8, 8.1, 8.2, 8.2.1, 8.2.2, 8.3, "
       "8.4, 8.4.1, 8.5, 8.5.1-8.5.3, 8.6, 8.7, 9, 9.1, 9.1.1-9.1.3, 9.3, 10, 10.1, "
       "10.1.1-10.1.5, 10.2, 10.2.1-10.2.3, 10.2.5, 10.3, 11, 11.1-11.6, 11.6.1, 12, 12.1, "
       "12.1.1, 12.1.2, 12.2-12.4, 12.4.1, 12.4.2, 12.5, 12.5a, 12.6, 12.6.1-12.6.6, 12.7, "
       "13, 13.1-13.4, 13.4.1, 14, 14.1-14.7, 14.7.1, 15, 15.1, 15.1.1, 15.2, 15.2.1, 16, "
       "16.1, 16.1.1-16.1.3, 16.2, 16.2.1, 16.3, 16.3.1-16.3.7, 16.4, 16.4.1-16.4.3, 16.5, "
       "16.5.1-16.5.6, 16.5.6a, 16.6, 16.7, 16.7.1-16.7.5, 16.8, 16.8.1-16.8.4, 16.8.4.2, "
       "16.8.5-16.8.8, 16.9, 16.9.1-16.9.3, 16.10, 16.10.1, 16.10.2, 18, 18.1, 18.2, "
       "18.2.1-18.2.19, 18.3, 18.4, 18.4.1-18.4.8, 18.5",
    4: "2, 2.1, 2.2, 2.2.1, 2.3-2.5, 2.5.1-2.5.4, 2.6, 2.6.1, 2.6.2, 2.7, 3, 3.1, 3.1.1, "
       "3.1.2, 3.2, 3.2a, 3.2b, 3.3, 3.3.1, 3.4, 3.4.1, 3.5, 3.6, 3.6.1, 3.6.2, 3.7, 3.8, "
       "3.8.1-3.8.4, 3.9, 3.9.1, 3.9.2, 3.10, 3.11, 4, 4.1, 4.1.1-4.1.4, 4.2, 4.2.1-4.2.3, "
       "4.3, 4.4, 5, 5.1, 5.1.1-5.1.5, 5.2, 5.3, 5.3.1-5.3.5, 5.4, 5.5, 5a, 6, 6.1, "
       "6.1.1-6.1.7, 6.2, 6.2.1-6.2.14, 7, 7.1, 7.2, 7.2.1-7.2.3, 7.3-7.5, 8, 8.1, "
       "8.2.1-8.2.4, 8.3, 8.3.1, 8.4, 8.4.1, 8.4.1a, 8.4.1b, 8.4.2, 8.5, 8.6, 8.6.1, 8.6.2, "
       "8.7-8.9, 8.9des, 8.9hss, 8.9nel, 8.9sep, 9, 9.1, 9.1.1, 9.2, 9.2.1, 9.3, 9.3.1, "
       "9.3.2, 9.4, 9.5, 10, 10.1, 10.1.1, 10.2, 10.2.1-10.2.4, 10.3, 10.3.1-10.3.3, 11, "
       "11.1-11.3, 11.3.1, 11.4, 11.5, 12, 12.1-12.3, 13, 13.1.1, 13.2, 13.2.1-13.2.3, 14, "
       "15, 15.0-15.2, 15.2.1, 17, 17.1-17.3, 17.3.1, 17.4",
    5: "1.4, 2, 2.1, 2.1.1-2.1.3, 2.2, 2.2.1-2.2.4, 2.3, 2.3.1, 2.4, 2.5, 2.5.1-2.5.9, "
       "2.6-2.8, 2.8.1, 2.8.2, 2.9, 2.9.1-2.9.3, 2.10, 3, 3.1, 3.1.1, 3.2, 3.3, 3.3.1, "
       "3.3.2, 4.2, 4.2.1-4.2.13, 5, 5.1, 5.1.1, 5.2, 5.2.1-5.2.3, 5.3, 5.3.1, 5.4, 6.1, "
       "6.1.1, 6.2, 7, 7.1, 7.2, 7.2.1, 7.3, 7.3.1, 7.4, 7.4.1-7.4.7, 7.5, 8.1, 8.1.1, "
       "8.2, 8.5, 8.6, 9.1, 9.2.1, 9.2.2, 9.3, 9.3.1, 9.3.3, 9.5.1, 9.5.3, 9.7, 9.8, "
       "9.8.1, 9.8.2, 9.10, 9.10.1, 9.11, 9.13, 9.13.1-9.13.3, 9.14, 9.14.1, 9.14.2, "
       "9.15, 9.16, 9.16.1, 9.17, 9.17.1, 9.17.2, 9.18, 10.1.2, 10.1.2a, 10.1.3, 10.1.4, "
       "10.2, 10.3, 10.5, 12, 12.1, 12.2, 14",
    6: "1, 2, 2.1, 3.3, 4, 4.1.1, 4.2, 4.2.1, 4.3, 4.4, 4.4a, 5, 5.3, 5s, 6, 6.2-6.6, "
       "6.6.1, 6.6.2, 6.7-6.9, 7, 7.1.1, 7.1.2, 7.1.4, 7.1.5, 7.2.1, 7.2.2, 7.3, 7.5, "
       "7.5.1-7.5.3, 7.5a, 7.6, 7.7, 7.7.1, 7.7.1b, 7.7.2, 7.7.4, 7.8, 7.8.1, 8",
    8: "1, 1.1-1.4, 1.4.1, 1.4.2, 1.5, 1.6, 1.6.1, 1.6.2, 1.7-1.9, 1.9.1, 1.10-1.13, 1b, "
       "1c, 2, 2.1, 2.2, 2.2.1, 2.4, 2.4.1-2.4.6, 2.4.6.1-2.4.6.3, 2.4.7, "
       "2.4.7.1-2.4.7.3, 2.4.8-2.4.10, 2.4.10.1, 2.4.10.2, 2.4.11, 2.4.12, 2.4.12.1, "
       "2.4.13-2.4.16, 2.4.16.1, 2.4.17-2.4.19, 2.5, 2.5.1-2.5.8, 2.6, 2.6.1-2.6.12, 2.7, "
       "2.7.1-2.7.6, 2.8, 2.8.1-2.8.7, 2.9, 2.9.1-2.9.5, 2.10, 2.10.1-2.10.6, 2.11-2.13, "
       "3, 3.1, 3.1.1-3.1.10, 3.1.13, 3.2, 3.2.1-3.2.4, 3.2.4.1, 3.2.4.2, 3.2.5, 3.2.6, "
       "3.3, 3.4, 4, 5, 5.0.0.1, 5.1, 5.1.1-5.1.3, 5.2, 5.2.1-5.2.4, 5.3-5.5, 6, 6.1, "
       "6.1.1-6.1.17, 6.2",
    9: "1.4, 1.5, 1.5.1, 1.5.2, 2, 2.1, 2.2, 2.2.1, 2.3-2.6, 2.6.1-2.6.3, 2.7, 2.8, "
       "2.8.1, 2.8.2, 2.9, 2.9.1, 2.10, 3, 3.2, 4, 4.1, 4.1.1, 4.1.2, 5, 5.1, 5.1.1, "
       "5.1.2, 5.2-5.5, 6, 6.1, 6.1.1, 6.1.2, 6.2, 6.2.1, 7.1, 7.2, 7.4, 7.4.1, 7.4.2, "
       "7.5, 7.5.1-7.5.3, 7.6-7.10, 7.10.1-7.10.6, 7.11, 7.11.1-7.11.3, 7.12, 7.12.1, "
       "7.16-7.18, 7.18.1, 7.19, 7.19.1, 7.20.2, 7.21, 7.21.1, 7.22, 7.22.1, 8.1, 8.2, "
       "9.2",
}

ROWS_PER_DOCUMENT = {1: 143, 2: 213, 3: 312, 4: 178, 5: 128, 6: 47, 8: 167, 9: 82}


def expand_runs(text):
    out = []
    for item in text.split(", "):
        if "-" in item:
            first, last = item.split("-")
            a, b = first.split("."), last.split(".")
            if a[:-1] != b[:-1]:
                fail("bad run " + item)
            for k in range(int(a[-1]), int(b[-1]) + 1):
                out.append(".".join(a[:-1] + [str(k)]))
        else:
            out.append(item)
    return out


def old_number_key(old):
    """Sort key of an old number such as 3.1.2a or 2.5.othsims."""
    key = []
    for part in old.split("."):
        m = re.match(r"^(\d+)(.*)$", part)
        if m:
            key.append((int(m.group(1)), m.group(2)))
        else:
            key.append((10**6, part))
    return tuple(key)


# --------------------------------------------------------------------------
# Word ids with their sections: first those of the manual's own list, then
# thirteen of ours (sibling programs, example models, compilers,
# installation and editions, the older documents).  Each with its title.

WORD_IDS = [
    ("manualoutline", "1.1", "Outline of this manual"),
    ("usingmanual", "1.2", "How to use this manual"),
    ("supportedos", "1.3", "Operating systems supported"),
    ("citingquorlax", "1.7", "Citing QUORLAX in your work"),
    ("ackintro", "1.9", "Acknowledgements"),
    ("instdir", "2.1.3", "The installation folder"),
    ("itsupport", "2.1.4", "Help from your IT support staff"),
    ("pcawarning", "2.2.1", "Warnings shown when a program first runs"),
    ("witsend", "2.5", "When nothing seems to work"),
    ("envvartrouble", "2.8.2", "Trouble with environment variables"),
    ("harfiles", "5", "Header Array files"),
    ("kovracode", "8.1.3", "The code that KOVRA writes"),
    ("autoclosure", "8.4.2", "Closures checked by KOVRA"),
    ("autocmf", "8.4.3", "Command files written by KOVRA"),
    ("beautyparlour", "8.4.4", "Tidying the layout of a model file"),
    ("oldsticond", "8.5.1", "Stored-input files for condensation in older releases"),
    ("statistical", "11.5.3", "Statistical functions in formulas"),
    ("postsimexm", "12.1", "An example of a post-simulation section"),
    ("condense", "14", "Condensing a model"),
    ("shcoeff", "24.8", "Showing coefficient values"),
    ("shcoeff1", "24.8.1", "Coefficient values at the start of a run"),
    ("shcoeff2", "24.8.2", "Coefficient values after each step"),
    ("shcoeff3", "24.8.3", "Coefficient values on the updated data"),
    ("shcoeff4", "24.8.4", "Coefficient values after the simulation"),
    ("slcfiles", "28", "Files of solution coefficient values"),
    ("fenvoro.mmnz", "32.4.1", "Starting values for MMNZ"),
    ("cmfsum.pivots", "35.2.17", "Statements about pivots"),
    ("cmfsum.newton", "35.2.18", "Statements for Newton's method"),
    ("cmfsum.sharemem", "35.2.19", "Statements for sharing memory"),
    ("pelun.cmfs", "35.5", "Command files for parallel runs"),
    ("solketzoreb", "37.3.1", "Solving again with the same closure and new shocks"),
    ("runningnaxult", "39.1.1", "Running NAXULT"),
    ("naxulthar", "39.2", "NAXULT and Header Array files"),
    ("endprint", "47", "Printing results at the end of a run"),
    ("miscstuff", "49", "Miscellaneous topics"),
    ("laa-exe", "49.3.2", "Programs that use large address spaces"),
    ("2gblimit", "49.3.2.1", "The two-gigabyte memory limit"),
    ("postsim2", "53", "More about post-simulation processing"),
    ("ordering", "55", "The order of statements in a run"),
    ("whenpelun", "58.4", "When to run calculations in parallel"),
    ("models", "60", "Example models"),
    ("pivots", "61", "Pivots and the sparse solution"),
    ("technical", "63", "Technical details of the programs"),
    ("legacy", "64", "Features kept from older releases"),
    ("oldshkclos", "66", "Closure and shock statements of older releases"),
    ("better", "67", "Better ways to do common tasks"),
    ("better1", "67.1", "Better ways to write formulas"),
    ("unix", "69", "Running on other operating systems"),
    ("unixshell", "69.1", "Running programs from a command shell"),
    ("transdata", "69.2", "Moving data files between computers"),
    ("transtxt", "69.3", "Moving text files between computers"),
    ("oldnewfeat", "72", "New features of earlier releases"),
    ("beginnings", "72.1", "The first releases"),
    ("new4rel5.2", "72.2", "New in Release 5.2"),
    ("new4rel6", "72.3", "New in Release 6"),
    ("new4rel7", "72.4", "New in Release 7"),
    ("new4rel8", "72.5", "New in Release 8"),
    ("rel11-new", "72.8", "New in Release 11"),
    ("rel10plus", "72.8.1", "Features added since Release 10"),
    ("gdxhar", "78", "Header Array files and other data formats"),
    ("gdxhar1", "78.1", "Converting Header Array files to other formats"),
    ("gdxformat", "78.1.1", "Layout of the converted files"),
    ("gdxhar2", "78.2", "Converting other formats to Header Array files"),
    ("references", "82", "References"),
    ("index", "83", "Index"),
    ("docend", "84", "End of document"),
]
LISTED_WORD_IDS = len(WORD_IDS)

WORD_IDS += [
    ("installsteps", "2.3", "Installing QUORLAX step by step"),
    ("editions", "2.4", "Editions of QUORLAX and their licences"),
    ("compilers", "2.6", "Compilers for KOVRA-generated programs"),
    ("compilerset", "2.6.1", "Setting up your compiler"),
    ("siblings", "4.1", "Sibling programs of the suite"),
    ("naxult", "39", "The NAXULT program"),
    ("mirrowen", "40", "The MIRROWEN program"),
    ("lorvista", "41", "Viewing results with Lorvista"),
    ("zantex", "42", "The interpreting solver ZANTEX"),
    ("examplemodels", "60.1", "The example models supplied with QUORLAX"),
    ("exmodelfiles", "60.2", "Files of the example models"),
    ("olddocs", "64.1", "The older numbered documents"),
    ("olddocmap", "64.2", "Where the sections of the older documents now stand"),
]

# Document ids whose section is fixed: the ids that the program's messages
# and help texts pass, the examples of chapter 30, the first row, and three
# document ids of our own.  Each with its title, written to fit the messages
# that cite it.
PINNED_DOCUMENT_IDS = [
    ("qxd1.1", "1", "Introduction to QUORLAX"),
    ("qxd1.2.8.1", "3.8.1", "Running programs from a Command file"),
    ("qxd2.3.1", "10.1", "SET statements and their elements"),
    ("qxd2.4.2.1", "11.2.1", "Reserved words and the names you choose"),
    ("qxd2.4.2.4", "11.2.5", "Quoted element names in statements"),
    ("qxd2.4.6.9", "11.7.10", "Allowed characters in element names"),
    ("qxd2.4.14", "11.14", "Complementarity statements"),
    ("qxd9.7.10.5", "11.15.5", "The RAS function and its report"),
    ("qxd2.7.4", "16.4", "Indices over intertemporal sets"),
    ("qxd3.2", "20", "Command files for model programs"),
    ("qxd3.4.4", "22.4", "Checking set and element information on reads"),
    ("qxd3.6.1", "25.1", "Leaving out equations, displays or updates"),
    ("qxd3.7.2.3", "26.2.3", "Required figures of agreement"),
    ("qxd3.7.2.4", "26.2.6", "Choosing the variables on the XAC file"),
    ("qxd3.7.3", "26.3", "Subintervals and extrapolation"),
    ("qxd3.7.5", "26.5", "Newton's method for levels models"),
    ("qxd3.7.7.1", "26.7.1", "Options SSL and SUP"),
    ("qxd3.12", "30", "Solving the linear equations"),
    ("qxd3.12.1", "30.1", "Iterative refinement of the solution"),
    ("qxd9.7.6", "30.1.3", "Accuracy warnings from iterative refinement"),
    ("qxd3.12.2", "30.2", "Shocks that would make a levels value zero"),
    ("qxd3.12.3", "30.3", "Reusing pivots from step to step"),
    ("qxd3.12.5", "30.4", "Zero entries of the Equations matrix"),
    ("qxd5.5", "30.5", "Memory for the sparse solution"),
    ("qxd3.12.6.1", "30.6.1", "Warnings on the accuracy of equations"),
    ("qxd3.13.3", "32.3", "When a simulation runs out of memory"),
    ("qxd3.14", "33", "Options of model programs"),
    ("qxd3.14.2", "33.2", "Options in the options menu"),
    # 41 characters, a blank at 30 and none at 31-35: the reference of the
    # obsolete-options message breaks its title after character 29.
    ("qxd3.14.4", "33.4", "Options NSC and NSE and their replacement"),
    ("qxd3.15.2", "34.2", "Checking the data before a simulation"),
    ("qxd9.7.4", "34.3", "Arithmetic problems in formulas"),
    ("qxd3.18", "35", "Command file statements"),
    ("qxd4.6", "38", "Text data files and writes to the terminal"),
    ("qxd1.5.3", "48.3", "Stored-input files and batch runs"),
    ("qxd1.5.3.3", "48.3.3", "Sending output to a LOG file"),
    ("qxd1.5.4", "48.4", "Brief prompts"),
    ("qxd9.4.1.1", "49.3.4", "Arrays too large for the program"),
    ("qxd9.4.1.2", "49.3.5", "Array limits of ZANTEX"),
    ("qxd3.16.5.6", "51.5.6", "Skipping the accurate run"),
    ("qxd5.5.2.1", "61.2.3.1", "Setting the memory for nonzeros yourself"),
    ("qxd5.5.2.2", "61.2.3.2", "Increasing MMNZ automatically"),
    # Chapters that continue a chapter of an older document.
    ("qxd2.3", "10", "Sets, subsets and elements"),
    ("qxd2.4", "11", "Statements of the KOVRA language"),
    ("qxd2.7", "16", "Intertemporal models"),
    ("qxd3.4", "22", "Reading data"),
    ("qxd3.6", "25", "The actions of a run"),
    ("qxd3.7", "26", "Solution methods and accuracy"),
    ("qxd3.13", "32", "Memory for large models"),
    ("qxd3.15", "34", "Checks during a run"),
    ("qxd3.16", "51", "Complementarities"),
    ("qxd1.5", "48", "Basic options"),
    # Three document ids of our own.
    ("qxd1.2.lorvista", "41.1", "Starting Lorvista"),
    ("qxd1.2.zantex", "42.1", "Running ZANTEX from a Command file"),
    ("qxd3.1.kovrafiles", "21.1", "Files that KOVRA writes for a model"),
]
UNLISTED_DOCUMENT_IDS = {1: ["2.lorvista", "2.zantex"], 3: ["1.kovrafiles"]}

# Section numbers that hold a component 0.
ZERO_SECTIONS = (
    ["5.0.%d" % k for k in range(1, 6)] + ["6.1.0.1"] + ["7.0.%d" % k for k in range(1, 5)]
    + ["11.8.0.1", "40.0.1", "45.0.0.1"] + ["50.0.%d" % k for k in range(1, 4)]
    + ["57.0.1"] + ["74.0.%d" % k for k in range(1, 4)] + ["75.0.%d" % k for k in range(1, 4)]
    + ["76.0.1"] + ["76.0.1.%d" % k for k in range(1, 6)] + ["76.0.2", "76.0.3"]
    + ["76.0.3.%d" % k for k in range(1, 6)] + ["76.0.4", "76.0.5"])

# Hand-written titles of rows whose section is fixed but whose id is drawn:
# the eight titles that fill all 70 characters and the one with an en dash
# (0x96 in the single-byte code page of the program's text).
SECTION_TITLES = {
    "3.4": "Running a first simulation with the example model and its Command file",
    "11.7.3": "Element names which hold characters other than letters, digits, _ or @",
    "26.2.4": "Choosing the number of steps and subintervals for an accurate solution",
    "30.6": "What to do when a simulation stops because the LU decomposition failed",
    "22.1": "Reading set elements from a Header Array file, and checking them again",
    "35.2.5": "Keeping the Equations file and the base-coefficient-value file in step",
    "48.1": "Sending the output of a batch run to a LOG file and to its report file",
    "2.7": "Moving a model with its data, Command files and results to new folders",
    "72.6": "New in Releases 9\x9610",
    "72.7": "Changes between Releases 10 and 11",
}

# Headings that stand on more than one row: one on five rows, one on four,
# six on three and fifty-one on two.
REPEATED_TITLES = (
    [("Introduction", 5), ("Examples", 4)]
    + [(t, 3) for t in ["Summary", "Overview", "Background", "Further examples",
                        "Technical details", "Limitations"]]
    + [(t, 2) for t in [
        "Syntax", "Notes", "Special cases", "An example", "Troubleshooting",
        "Reading the results", "Getting started", "Defaults", "Options", "Details",
        "What to do next", "Hints", "Error messages", "Warnings", "Requirements",
        "Restrictions", "Further reading", "Practical advice", "A worked example",
        "Frequently asked questions", "Preliminaries", "Main features", "Other features",
        "Keywords", "Checking your work", "How it works", "When to use it",
        "A first example", "A second example", "Alternatives", "Known problems",
        "Notation", "Terminology", "Input files", "Output files", "Related options",
        "Related programs", "Changes in this release", "Compatibility", "Performance",
        "Memory use", "Accuracy", "Step-by-step instructions", "Conclusion", "Exercises",
        "Answers to the exercises", "Setting up", "Running the program",
        "Interpreting the output", "Common mistakes", "Summary of options"]])

# --------------------------------------------------------------------------
# The chapters: owner (the document whose remaining ids the chapter's rows
# take; 0 for none), weight (its share of that document's ids), title and
# what it is about (nouns the generated titles are made of: "f" a kind of
# file, "s" a kind of statement, "t" any other topic).

CHAPTERS = [
    (1, 1, 3, "Introduction to QUORLAX", [("t", "the QUORLAX suite"), ("t", "economic models"), ("t", "the documentation")]),
    (2, 1, 3, "Installing QUORLAX", [("t", "installation"), ("t", "licences"), ("t", "upgrades"), ("t", "environment settings")]),
    (3, 1, 3, "A first simulation", [("t", "the first simulation"), ("f", "example Command files"), ("t", "simulation results")]),
    (4, 1, 3, "The programs of the suite", [("t", "KOVRA-generated programs"), ("t", "program names"), ("t", "the interpreting solver")]),
    (5, 4, 5, "Header Array files", [("f", "Header Array files"), ("t", "headers"), ("t", "long names"), ("t", "version-2 header arrays")]),
    (6, 4, 3, "Viewing and editing data", [("f", "data files"), ("t", "edited data"), ("t", "data viewers")]),
    (7, 4, 3, "Sets and elements on data files", [("t", "element names on files"), ("t", "set information on files")]),
    (8, 2, 3, "Working with KOVRA", [("f", "model input files"), ("t", "compiling a model"), ("t", "KOVRA options")]),
    (9, 2, 3, "The KOVRA language", [("t", "the KOVRA language"), ("t", "keywords"), ("t", "comments in model files")]),
    (10, 2, 4, "Sets, subsets and elements", [("s", "SET statements"), ("s", "SUBSET statements"), ("s", "MAPPING statements"), ("t", "intertemporal sets"), ("t", "set expressions")]),
    (11, 2, 6, "Statements of the KOVRA language", [("s", "COEFFICIENT statements"), ("s", "READ statements"), ("s", "WRITE statements"), ("s", "FORMULA statements"), ("s", "EQUATION statements"), ("s", "DISPLAY statements"), ("s", "ASSERTION statements"), ("s", "TRANSFER statements"), ("s", "ZERODIVIDE statements"), ("s", "VARIABLE statements"), ("s", "FILE statements"), ("s", "BACKSOLVE statements")]),
    (12, 2, 2, "Post-simulation sections", [("t", "post-simulation sections"), ("s", "post-simulation statements")]),
    (13, 2, 3, "Formulas and functions", [("t", "formulas"), ("t", "functions"), ("t", "integer coefficients"), ("t", "conditional expressions")]),
    (14, 2, 2, "Condensing a model", [("t", "condensation"), ("t", "substituted variables"), ("t", "omitted variables"), ("t", "backsolving")]),
    (15, 2, 3, "Variables and equations", [("t", "levels variables"), ("t", "percentage-change variables"), ("t", "linear equations"), ("t", "change variables")]),
    (16, 2, 2, "Intertemporal models", [("t", "intertemporal models"), ("t", "time indices")]),
    (17, 6, 2, "Levels and linearised models", [("t", "linearised equations"), ("t", "levels equations")]),
    (18, 6, 2, "Checking a model", [("t", "model checks"), ("t", "warnings from KOVRA")]),
    (19, 6, 2, "Model input files in detail", [("f", "model files"), ("t", "labels and long names")]),
    (20, 3, 3, "Command files for model programs", [("f", "Command files"), ("t", "file names on the Command file"), ("t", "comments in Command files")]),
    (21, 3, 2, "The files of a simulation", [("f", "auxiliary files"), ("f", "work files"), ("f", "updated data files")]),
    (22, 3, 3, "Reading data", [("t", "reading data"), ("t", "check-on-read"), ("f", "input data files")]),
    (23, 3, 2, "Writing results", [("f", "output data files"), ("f", "Display files")]),
    (24, 3, 2, "Coefficients during a run", [("t", "coefficient values"), ("t", "formulas during a run")]),
    (25, 3, 2, "The actions of a run", [("t", "actions of a run"), ("t", "simulations"), ("t", "data-manipulation runs")]),
    (26, 3, 4, "Solution methods and accuracy", [("t", "solution methods"), ("t", "Euler's method"), ("t", "the midpoint method"), ("t", "Gragg's method"), ("t", "extrapolation"), ("t", "accuracy")]),
    (27, 3, 3, "Closure and shocks", [("s", "closure statements"), ("s", "shock statements"), ("t", "the closure"), ("t", "shocks")]),
    (28, 3, 2, "Files of solution coefficient values", [("f", "coefficient-value files")]),
    (29, 3, 3, "Solution files", [("f", "Solution files"), ("t", "cumulative results")]),
    (30, 3, 3, "Solving the linear equations", [("t", "the sparse solver"), ("t", "the LU decomposition"), ("t", "pivots")]),
    (31, 3, 2, "Several simulations in one run", [("t", "multiple simulations"), ("t", "subintervals")]),
    (32, 3, 2, "Memory for large models", [("t", "memory"), ("t", "MMNZ"), ("t", "memory sizes")]),
    (33, 3, 2, "Options of model programs", [("t", "program options"), ("t", "the options menu")]),
    (34, 3, 2, "Checks during a run", [("t", "arithmetic problems"), ("t", "range checks"), ("t", "zero divides")]),
    (35, 3, 4, "Command file statements", [("s", "Command file statements"), ("t", "keywords on the Command file")]),
    (36, 4, 3, "Manipulating data", [("t", "data manipulation"), ("t", "aggregation"), ("t", "splitting arrays")]),
    (37, 8, 2, "Solving a model repeatedly", [("t", "repeated solutions"), ("t", "saved decompositions")]),
    (38, 4, 4, "Text data files and writes to the terminal", [("f", "text data files"), ("t", "array layouts in text files"), ("t", "writes to the terminal")]),
    (39, 8, 2, "The NAXULT program", [("t", "NAXULT"), ("f", "NAXULT output files")]),
    (40, 8, 1, "The MIRROWEN program", [("t", "MIRROWEN")]),
    (41, 8, 1, "Viewing results with Lorvista", [("t", "Lorvista")]),
    (42, 9, 2, "The interpreting solver ZANTEX", [("t", "ZANTEX"), ("f", "ZANTEX auxiliary files")]),
    (43, 8, 2, "Servant processes", [("t", "servant processes"), ("t", "master programs"), ("f", "exchange files")]),
    (44, 8, 2, "Running in batch", [("t", "batch runs"), ("t", "scripts for batch runs")]),
    (45, 5, 2, "Sparse arrays", [("t", "sparse arrays"), ("t", "sparse storage")]),
    (46, 5, 2, "The Equations file", [("f", "Equations files"), ("t", "the Equations matrix")]),
    (47, 3, 2, "Printing results at the end of a run", [("t", "reports at the end of a run"), ("t", "summaries of results")]),
    (48, 1, 4, "Basic options", [("t", "basic options"), ("f", "Stored-input files"), ("f", "LOG files"), ("f", "report files")]),
    (49, 9, 2, "Miscellaneous topics", [("t", "memory limits"), ("t", "large arrays"), ("t", "time and memory reports")]),
    (50, 3, 2, "Automatic accuracy", [("t", "automatic accuracy"), ("t", "step sizes")]),
    (51, 3, 3, "Complementarities", [("t", "complementarities"), ("t", "the accurate run"), ("t", "bounds on variables")]),
    (52, 3, 2, "Updating data", [("t", "updates"), ("t", "updated values")]),
    (53, 6, 1, "More about post-simulation processing", [("t", "post-simulation results")]),
    (54, 3, 2, "Subtotals", [("t", "subtotals"), ("t", "decompositions of results")]),
    (55, 2, 2, "The order of statements in a run", [("t", "statement order")]),
    (56, 3, 2, "Results for variables", [("t", "variable results"), ("t", "variable components")]),
    (57, 5, 2, "Model tables", [("t", "model tables"), ("t", "table sizes")]),
    (58, 5, 2, "Parallel calculations", [("t", "parallel calculations"), ("t", "shared memory")]),
    (59, 5, 2, "Running out of memory", [("t", "memory problems")]),
    (60, 8, 2, "Example models", [("t", "example models"), ("t", "model data sets")]),
    (61, 5, 3, "Pivots and the sparse solution", [("t", "pivot choices"), ("t", "the sparse matrix"), ("t", "nonzeros")]),
    (62, 5, 2, "Iterative methods", [("t", "iterative solutions")]),
    (63, 9, 2, "Technical details of the programs", [("t", "numerical precision"), ("t", "integer limits")]),
    (64, 6, 1, "Features kept from older releases", [("t", "legacy features")]),
    (65, 6, 1, "Files of older releases", [("f", "files of older releases")]),
    (66, 8, 1, "Closure and shock statements of older releases", [("s", "older closure statements")]),
    (67, 8, 1, "Better ways to do common tasks", [("t", "good practice")]),
    (68, 8, 1, "Hints for large models", [("t", "large models")]),
    (69, 9, 1, "Running on other operating systems", [("t", "other operating systems"), ("t", "file names on other systems")]),
    (70, 8, 1, "Questions and answers", [("t", "common questions")]),
    (71, 8, 2, "Messages and exit codes", [("t", "error messages"), ("t", "internal errors"), ("t", "exit codes")]),
    (72, 8, 1, "New features of earlier releases", [("t", "release changes")]),
    (73, 8, 1, "Utility programs", [("t", "utility programs")]),
    (74, 4, 2, "Data checks", [("t", "data checks"), ("t", "balance checks")]),
    (75, 4, 2, "Aggregating data", [("t", "aggregated data")]),
    (76, 6, 1, "Appendix: layouts of binary files", [("f", "binary record files")]),
    (77, 9, 1, "Appendix: program limits", [("t", "program limits")]),
    (78, 4, 2, "Header Array files and other data formats", [("t", "other data formats")]),
    (79, 9, 1, "Appendix: the run-control settings", [("t", "run-control settings")]),
    (80, 9, 1, "Appendix: environment variables", [("t", "environment variables")]),
    (81, 5, 1, "Appendix: glossary", [("t", "glossary terms")]),
    (82, 0, 0, "References", []),
    (83, 0, 0, "Index", []),
    (84, 0, 0, "End of document", []),
]

TEMPLATES = {
    "f": ["Reading {n}", "Writing {n}", "Naming {n}", "Opening {n}", "Contents of {n}",
          "Checking {n}", "Examples of {n}", "Errors when reading {n}", "Where {n} are kept",
          "Sizes of {n}", "Comparing {n}", "Converting {n}", "{N} from older releases",
          "{N} on the Command file", "Headers on {n}", "Long names on {n}",
          "Sets and elements on {n}", "Deleting {n}", "Viewing {n}", "Editing {n}",
          "Large {n}", "Damaged {n}", "{N} and the LOG file", "Keeping {n} small",
          "History records on {n}", "Versions of {n}", "{N} in batch runs", "Options for {n}",
          "Sharing {n} between programs", "Problems with {n}", "{N} for servant processes",
          "Moving {n} between computers", "The layout of {n}", "Creating {n}",
          "Updating {n}", "Reading parts of {n}", "{N} in post-simulation sections"],
    "s": ["Syntax of {n}", "Examples of {n}", "Qualifiers of {n}", "Checking {n}",
          "Common errors in {n}", "{N} on the Command file", "The order of {n}",
          "Restrictions on {n}", "Defaults in {n}", "Quantifiers in {n}", "Arguments in {n}",
          "{N} in post-simulation sections", "Labels in {n}", "Long names in {n}",
          "{N} and subsets", "{N} over intertemporal sets", "{N} in older releases",
          "How programs carry out {n}", "Writing clear {n}", "{N} with element names",
          "Keywords of {n}", "Placing {n}", "{N} and condensation", "Messages about {n}",
          "Options for {n}", "Limits on {n}", "When {n} are skipped", "{N} step by step",
          "Checking the effect of {n}", "{N} in extra statements", "{N} in large models",
          "Index names in {n}", "Set names in {n}", "{N} with conditions"],
    "t": ["An introduction to {n}", "{N} in practice", "Limits on {n}", "More about {n}",
          "Worked examples of {n}", "Options for {n}", "Problems with {n}",
          "{N} in older releases", "Technical notes on {n}", "{N} on the Command file",
          "Checking {n}", "Questions about {n}", "{N} step by step", "Messages about {n}",
          "{N} for new users", "{N} for experienced users", "Common mistakes with {n}",
          "{N} at a glance", "Background to {n}", "{N} in batch runs", "Settings for {n}",
          "Defaults for {n}", "{N} and the LOG file", "Hints on {n}", "Details of {n}",
          "Testing {n}", "A simple example of {n}", "A larger example of {n}",
          "Terms used with {n}", "Recent changes to {n}", "Notes on {n}",
          "{N} in more detail", "A closer look at {n}", "Getting help with {n}",
          "{N}: a checklist", "{N} explained", "Further notes on {n}", "{N}: a summary"],
}


# --------------------------------------------------------------------------
# Section numbers.

def skey(sec):
    return tuple(int(c) for c in sec.split("."))


def level(sec):
    return sec.count(".") + 1


def chapter_of(sec):
    return int(sec.split(".")[0])


def close_sections(sections):
    """Adds every prefix that does not end in 0 and every earlier sibling."""
    done = {}
    todo = list(sections)
    while todo:
        s = todo.pop()
        if s in done:
            continue
        done[s] = True
        comps = s.split(".")
        for k in range(1, len(comps)):
            if comps[k - 1] != "0":
                todo.append(".".join(comps[:k]))
        if int(comps[-1]) > 1:
            todo.append(".".join(comps[:-1] + [str(int(comps[-1]) - 1)]))
    return sorted(done, key=skey)


def has_zero(sec):
    return "0" in sec.split(".")


def children(sec, sections):
    return [s for s in sections if s.startswith(sec + ".") and level(s) == level(sec) + 1]


def build():
    rng = Rng(SEED)

    # Reference ids per document, and which are pinned.
    doc_ids = {}
    for d, text in DOCUMENT_IDS.items():
        ids = ["qxd%d.%s" % (d, old) for old in expand_runs(text)]
        ids += ["qxd%d.%s" % (d, old) for old in UNLISTED_DOCUMENT_IDS.get(d, [])]
        if len(ids) != ROWS_PER_DOCUMENT[d]:
            fail("document %d has %d ids" % (d, len(ids)))
        doc_ids[d] = sorted(ids, key=lambda i: old_number_key(i.split(".", 1)[1]))

    pinned = {}  # section -> (id, title)
    for rid, sec, title in WORD_IDS + PINNED_DOCUMENT_IDS:
        if sec in pinned:
            fail("section %s pinned twice" % sec)
        pinned[sec] = (rid, title)
    pinned_ids = [v[0] for v in pinned.values()]
    all_ids = [i for d in sorted(doc_ids) for i in doc_ids[d]] + [w[0] for w in WORD_IDS]
    for rid in pinned_ids:
        if rid.startswith("qxd") and rid not in all_ids:
            fail("pinned id %s is not a document id" % rid)

    forced = close_sections(list(pinned) + ZERO_SECTIONS + list(SECTION_TITLES))
    for s in forced:
        if has_zero(s) and s not in ZERO_SECTIONS:
            fail("closure made a zero section " + s)
    chapters = {c[0]: c for c in CHAPTERS}
    for n in range(1, 85):
        if str(n) not in forced:
            forced.append(str(n))
    forced = sorted(forced, key=skey)

    # Rows per chapter: every chapter keeps its forced rows; the rest of each
    # document's ids are shared among the chapters it owns by weight.
    forced_in = {n: [s for s in forced if chapter_of(s) == n] for n in range(1, 85)}
    pinned_in = {n: [s for s in forced_in[n] if s in pinned] for n in range(1, 85)}
    free_rows = {}
    for d in sorted(doc_ids):
        remaining = len([i for i in doc_ids[d] if i not in pinned_ids])
        owned = [c for c in CHAPTERS if c[1] == d]
        minimum = {}
        for c in owned:
            n = c[0]
            need = len(forced_in[n]) - len(pinned_in[n])
            has_pinned_doc = any(pinned[s][0].startswith("qxd%d." % d) for s in pinned_in[n])
            minimum[n] = max(need, 0 if has_pinned_doc else 1)
        spare = remaining - sum(minimum.values())
        if spare < 0:
            fail("document %d has too few ids for its chapters" % d)
        total_weight = sum(c[2] for c in owned)
        shares = {}
        given = 0
        for c in owned:
            shares[c[0]] = spare * c[2] // total_weight
            given += shares[c[0]]
        order = [c[0] for c in owned]
        rng.shuffle(order)
        for k in range(spare - given):
            shares[order[k % len(order)]] += 1
        for c in owned:
            free_rows[c[0]] = minimum[c[0]] + shares[c[0]]
    for n in range(1, 85):
        if chapters[n][1] == 0:
            if len(forced_in[n]) != len(pinned_in[n]):
                fail("chapter %d has unowned free rows" % n)
            free_rows[n] = 0
    target = {n: len(pinned_in[n]) + free_rows[n] for n in range(1, 85)}
    if sum(target.values()) != NROWS:
        fail("chapters hold %d rows" % sum(target.values()))

    # Levels of the rows still to add, dealt to the chapters from a shuffled
    # deck; then mended so that every chapter can hold what it was dealt.
    deck = []
    for lv in (2, 3, 4):
        quota = LEVEL_COUNTS[lv] - len([s for s in forced if level(s) == lv])
        if quota < 0:
            fail("too many forced rows of level %d" % lv)
        deck += [lv] * quota
    if len([s for s in forced if level(s) == 1]) != LEVEL_COUNTS[1]:
        fail("chapter count")
    rng.shuffle(deck)
    dealt = {}
    pos = 0
    for n in range(1, 85):
        add = target[n] - len(forced_in[n])
        dealt[n] = deck[pos:pos + add]
        pos += add
    if pos != len(deck):
        fail("deck not dealt out")

    def normal_parents(n, lv, extra):
        secs = [s for s in forced_in[n] if level(s) == lv and not has_zero(s)]
        return len(secs) + extra.count(lv)

    def feasible(n):
        cards = dealt[n]
        if cards.count(3) and normal_parents(n, 2, cards) == 0:
            return False
        if cards.count(4) and normal_parents(n, 3, cards) == 0:
            return False
        return True

    for n in range(1, 85):
        guard = 0
        while not feasible(n):
            guard += 1
            if guard > 1000:
                fail("cannot mend chapter %d" % n)
            cards = dealt[n]
            want = 2 if cards.count(3) and normal_parents(n, 2, cards) == 0 else 3
            give = want + 1
            # Swap one card `give` of this chapter for a card `want` of the
            # first other chapter that stays feasible without it.
            for m in range(1, 85):
                if m == n or want not in dealt[m]:
                    continue
                i = dealt[m].index(want)
                trial = dealt[m][:i] + [give] + dealt[m][i + 1:]
                saved = dealt[m]
                dealt[m] = trial
                if feasible(m):
                    j = dealt[n].index(give)
                    dealt[n] = dealt[n][:j] + [want] + dealt[n][j + 1:]
                    break
                dealt[m] = saved
            else:
                fail("no chapter to swap with for %d" % n)

    # Grow each chapter: new sections are always the next child of a parent,
    # so no sibling is ever missing.
    sections = list(forced)
    for n in range(1, 85):
        cards = sorted(dealt[n])
        in_ch = [s for s in sections if chapter_of(s) == n]
        for lv in cards:
            parents = [s for s in in_ch if level(s) == lv - 1 and not has_zero(s)]
            order = list(range(len(parents)))
            rng.shuffle(order)
            placed = False
            for k in order:
                p = parents[k]
                kids = [s for s in in_ch if s.startswith(p + ".") and level(s) == lv]
                top = max([int(s.split(".")[-1]) for s in kids] + [0])
                new = "%s.%d" % (p, top + 1)
                if len(new) > 9 or top + 1 > 22:
                    continue
                in_ch.append(new)
                sections.append(new)
                placed = True
                break
            if not placed:
                fail("no place for a level-%d row in chapter %d" % (lv, n))
    sections = sorted(sections, key=skey)
    if len(sections) != NROWS:
        fail("%d sections" % len(sections))

    # Reference ids: pinned rows keep theirs; every other row takes the next
    # id of its chapter's document, in the order of the old numbers - a
    # chapter the next id that was a chapter in the older document, when
    # one is left.
    queues = {d: [i for i in doc_ids[d] if i not in pinned_ids] for d in doc_ids}
    rows = []
    for s in sections:
        if s in pinned:
            rows.append([pinned[s][0], s, None])
        else:
            d = chapters[chapter_of(s)][1]
            if not queues.get(d):
                fail("document %d has no id left for %s" % (d, s))
            k = 0
            if level(s) == 1:
                olds = [i.split(".", 1)[1] for i in queues[d]]
                k = next((j for j, o in enumerate(olds) if o.isdigit()), 0)
            rows.append([queues[d].pop(k), s, None])
    for d in queues:
        if queues[d]:
            fail("document %d has %d ids left" % (d, len(queues[d])))

    # Titles.
    used = {}

    def take(title, row):
        k = title.lower()
        if k in used:
            fail("title used twice: " + title)
        used[k] = True
        row[2] = title

    for row in rows:
        s = row[1]
        if s in pinned:
            take(pinned[s][1], row)
        elif s in SECTION_TITLES:
            take(SECTION_TITLES[s], row)
        elif level(s) == 1:
            take(chapters[chapter_of(s)][3], row)
        if level(s) == 1 and row[2] != chapters[chapter_of(s)][3]:
            fail("chapter %s has two titles" % s)
    # Repeated headings go on drawn rows of level 3 and 4.
    open_rows = [r for r in rows if r[2] is None and level(r[1]) >= 3]
    rng.shuffle(open_rows)
    k = 0
    for title, times in REPEATED_TITLES:
        if title.lower() in used:
            fail("repeated title clashes: " + title)
        for _ in range(times):
            open_rows[k][2] = title
            k += 1
        used[title.lower()] = True
    # The rest are made of the chapter's nouns: a section of level 2 takes
    # the next noun of its chapter, its subsections keep their parent's noun.
    noun_of = {}
    next_noun = {}
    for row in rows:
        s = row[1]
        n = chapter_of(s)
        nouns = chapters[n][4]
        if level(s) == 1:
            continue
        if level(s) == 2 or has_zero(s) and level(s) == 3:
            i = next_noun.get(n, 0)
            next_noun[n] = i + 1
            noun = nouns[i % len(nouns)]
        else:
            parent = s.rsplit(".", 1)[0]
            noun = noun_of.get(parent) or nouns[rng.below(len(nouns))]
        noun_of[s] = noun
        if row[2] is not None:
            continue
        kind, text = noun
        capital = text[0].upper() + text[1:]
        choices = []
        if level(s) == 2:
            choices.append(capital)
        order = list(range(len(TEMPLATES[kind])))
        rng.shuffle(order)
        choices += [TEMPLATES[kind][i].replace("{n}", text).replace("{N}", capital)
                    for i in order]
        for other in nouns:  # a noun whose templates are used up lends a hand
            if other != noun:
                for t in TEMPLATES[other[0]]:
                    cap = other[1][0].upper() + other[1][1:]
                    choices.append(t.replace("{n}", other[1]).replace("{N}", cap))
        for title in choices:
            if title.lower() not in used and len(title) < TITLE_W:
                take(title, row)
                break
        else:
            fail("no title left for " + s)
    return rows


def check(rows):
    """The rules of the table; the C++ tests check them again on what the
    five operations deliver."""
    if len(rows) != NROWS:
        fail("row count")
    ids = [r[0] for r in rows]
    if len(set(ids)) != len(ids):
        fail("ids not unique")
    for rid, sec, title in rows:
        if not re.fullmatch(r"[a-z0-9._-]{4,20}", rid):
            fail("bad id " + rid)
        if len(sec) > 9 or not re.fullmatch(r"[1-9][0-9]*(\.(0|[1-9][0-9]*))*", sec):
            fail("bad section " + sec)
        if not 3 <= len(title) <= TITLE_W or title != title.strip() or "  " in title \
                or '"' in title or "\\" in title:
            fail("bad title " + repr(title))
    if sum(1 for r in rows if len(r[2]) == TITLE_W) != 8:
        fail("titles of 70 characters")
    if sum(1 for r in rows if "\x96" in r[2]) != 1:
        fail("en dash")
    qxd3 = {}
    for rid, sec, _ in rows:
        if rid.startswith("qxd3."):
            qxd3[chapter_of(sec)] = True
    if len(qxd3) != 22:
        fail("QXD-3 rows stand in %d chapters" % len(qxd3))
    counts = {}
    for r in rows:
        counts[r[2]] = counts.get(r[2], 0) + 1
    multiplicities = {}
    for t in counts:
        if counts[t] > 1:
            multiplicities[counts[t]] = multiplicities.get(counts[t], 0) + 1
    if multiplicities != {2: 51, 3: 6, 4: 1, 5: 1}:
        fail("repeated titles %r" % multiplicities)


def c_literal(text):
    out = '"'
    for ch in text:
        if ch == "\x96":
            out += "\\226"  # octal: at most three digits, whatever follows
        else:
            out += ch
    return out + '"'


def write_outputs(rows, outdir):
    os.makedirs(outdir, exist_ok=True)
    with open(os.path.join(outdir, "manual_table.txt"), "w", encoding="ascii",
              newline="\n") as f:
        f.write("# Built-in manual-reference table of %d, %d rows.\n" % (CREATION_DATE, NROWS))
        f.write("# Written by tools/make_manual_table.py; do not edit.\n")
        f.write("# Columns 1-20 reference id, 21-32 section number, 33- title"
                " (\\x96 is the byte 0x96).\n")
        for rid, sec, title in rows:
            f.write("%-20s%-12s%s\n" % (rid, sec, title.replace("\x96", "\\x96")))

    lines = []
    lines.append("// Built-in manual-reference table: the sections of the QUORLAX Manual of")
    lines.append("// 10 October 2011 with their reference ids, numbers and titles.")
    lines.append("// Written by tools/make_manual_table.py (help/manual_table.txt is the same")
    lines.append("// table for reading); do not edit.")
    lines.append('#include "help/manual_table.h"')
    lines.append("")
    lines.append("#include <cstring>")
    lines.append("")
    lines.append("namespace morvick {")
    lines.append("")
    lines.append("namespace {")
    lines.append("")
    lines.append("constexpr int32_t kRows = %d;" % NROWS)
    lines.append("")
    for name, width, col in (("kIds", ID_W, 0), ("kSectionNos", SEC_W, 1),
                             ("kTitles", TITLE_W, 2)):
        lines.append("const char %s[kRows][%d] = {" % (name, width + 1))
        for r in rows:
            text = r[col] + " " * (width - len(r[col]))
            lines.append("    %s," % c_literal(text))
        lines.append("};")
        lines.append("")
    lines.append("template <std::size_t W, std::size_t N>")
    lines.append("void fill(ManRefColumn<W>& column, const char (&rows)[kRows][N]) {")
    lines.append("  static_assert(N == W + 1);")
    lines.append("  for (int32_t i = 0; i < kRows; ++i) std::memcpy(column[i].data(), rows[i], W);")
    lines.append("}")
    lines.append("")
    lines.append("}  // namespace")
    lines.append("")
    lines.append("void GETNHELPID(int32_t& nrows) { nrows = kRows; }")
    lines.append("")
    lines.append("void GETHELPDATE(int32_t& date) { date = %d; }" % CREATION_DATE)
    lines.append("")
    lines.append("void SETMANREF_ID(ManRefIdColumn& ids, int32_t) { fill(ids, kIds); }")
    lines.append("")
    lines.append("void SETMANREF_SECTIONNO(ManRefSectionColumn& numbers, int32_t) {")
    lines.append("  fill(numbers, kSectionNos);")
    lines.append("}")
    lines.append("")
    lines.append("void SETMANREF_TEXT(ManRefTextColumn& titles, int32_t) { fill(titles, kTitles); }")
    lines.append("")
    lines.append("}  // namespace morvick")
    with open(os.path.join(outdir, "manual_table.cpp"), "w", encoding="ascii",
              newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    if len(sys.argv) != 2:
        fail("usage: make_manual_table.py OUTDIR")
    rows = build()
    check(rows)
    write_outputs(rows, sys.argv[1])


if __name__ == "__main__":
    main()
