#!/usr/bin/env python3
"""Measures the shape of the product code: long routines, long argument
lists, hand-written 1-based index arithmetic and repeated blocks.

    code_measures.py [--repo DIR] [--rev REV] [--list] [--no-duplicates]
                     [--seconds N]

The product folders (FOLDERS below) of the git checkout DIR (default: the
checkout this script lies in) are copied into a temporary folder - as they
stand in the working tree (tracked files and untracked ones git does not
ignore), or as committed at REV with --rev - and measured there:

  functions    every function body defined at namespace or class level
               (lambdas and local classes count as part of the function
               that holds them); its length runs from the first line of
               its declaration (after any comment) to its closing brace.
               Reported: how many are over 100 and over 200 lines, with
               name, file:line and length.  Generated files (those whose
               opening comment says "do not edit", written by a tool from
               tools/) are left out.
  parameters   function definitions with 10 or more parameters (each
               definition counts, so a thin entry and the routine it calls
               are two).
  1-based      hand-written 1-based index arithmetic, in two forms:
                 cast       static_cast<T>(e - 1) where T is size_t or
                            ptrdiff_t (with or without std::) and the
                            cast's argument ends in "- 1";
                 subscript  [e - 1], a subscript whose content ends in
                            "- 1" (a cast inside it counts as a cast only).
               Comments and the contents of string literals are skipped.
  duplicates   the pairs the `duplicates` command lists for the copied
               folders alone (duplicates --repo TMP --most 200 --seconds
               N), and among them those that are a helper defined twice:
               pairs where each side's shared lines span at least 80% of
               one whole function of 6 lines or more (the same name on both
               sides, or another).

  helpers      definitions of the shared one-job helpers, which should be
               one each: a 1-based `at` (function or lambda), an all-blank
               test (named all_blank, blank, is_blank or all_of_blank), a
               seven-extent alias (using X = std::array<int32_t, 7> or
               std::span<const int32_t, 7>); also the seven-extent arrays
               spelled out elsewhere, and .orig/.rej files in the folders.

Without --list only the counts and the functions over 200 lines are
printed; --list adds every function over 100 lines, every routine with 10 or
more parameters, the 1-based counts per folder, and the duplicate helper
pairs.  The exit status is 0 (2 for a wrong call or a failed copy).
"""
import argparse
import collections
import io
import pathlib
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

FOLDERS = ("runenv", "tables", "datafiles", "cmdfile", "extra", "formulas", "help",
           "includes", "model", "simulation", "solution", "sparse", "statements")
SOURCE_SUFFIXES = (".h", ".cpp")
GENERATED_MARK = re.compile(r"do not edit", re.IGNORECASE)


# --------------------------------------------------------------------------
# Reading C++ as text: comments, literals and preprocessor lines blanked.

def blank_code(text):
    """Returns text with comments, preprocessor lines and the contents of
    string and character literals replaced by spaces; line breaks stay, so
    positions and line numbers are those of the original."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            out.append(c)
            i += 1
            line_start = True
            continue
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        raw = re.match(r'(?:u8|[uUL])?R"([^()\\ ]{0,16})\(', text[i:i + 24])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            end = text.find(close, i + raw.end())
            end = n if end < 0 else end + len(close)
            out.append('"' + re.sub(r"[^\n]", " ", text[i + 1:end - 1]) + '"')
            i = end
            continue
        if c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum() and text[i - 1] != "L" \
                    and text[i - 2:i] not in ("u8",) and text[i - 1] not in "uU":
                # A digit separator (1'000), not a character literal.
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            end = min(j + 1, n)
            out.append(c + " " * (end - i - 2) + (c if end - i >= 2 else ""))
            i = end
            continue
        out.append(c)
        i += 1
    return "".join(out)


def line_of(starts, pos):
    """1-based line number of position pos, given the line start offsets."""
    lo, hi = 0, len(starts) - 1
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if starts[mid] <= pos:
            lo = mid
        else:
            hi = mid - 1
    return lo + 1


def matching(code, i, open_c, close_c):
    """Position of the bracket that closes the one at code[i]."""
    depth = 0
    for j in range(i, len(code)):
        if code[j] == open_c:
            depth += 1
        elif code[j] == close_c:
            depth -= 1
            if depth == 0:
                return j
    return len(code) - 1


ATTRIBUTE_START = re.compile(r"__attribute__\s*\(|\[\[")


def drop_attributes(head):
    """The head with every attribute blanked out wherever it stands:
    __attribute__((...)) and [[...]], so that what remains reads as a plain
    declaration ("__attribute__((target_clones("avx2", "default"))) int f(")."""
    out = []
    i = 0
    while True:
        m = ATTRIBUTE_START.search(head, i)
        if not m:
            out.append(head[i:])
            return "".join(out)
        out.append(head[i:m.start()])
        if m.group(0) == "[[":
            end = matching(head, m.start(), "[", "]")
        else:
            end = matching(head, m.end() - 1, "(", ")")
        out.append(re.sub(r"[^\n]", " ", head[m.start():end + 1]))
        i = end + 1


def strip_template_prefix(head):
    """Drops leading "template <...>" clauses (and attributes)."""
    while True:
        head = head.lstrip()
        m = re.match(r"template\s*<", head)
        if m:
            depth, j = 0, m.end() - 1
            while j < len(head):
                if head[j] == "<":
                    depth += 1
                elif head[j] == ">":
                    depth -= 1
                    if depth == 0:
                        break
                j += 1
            head = head[j + 1:]
            continue
        m = re.match(r"\[\[.*?\]\]", head, re.S)
        if m:
            head = head[m.end():]
            continue
        return head


def top_level_paren(head):
    """Position of the first "(" at bracket depth 0 that opens a parameter
    list (the one after the function's name), or -1."""
    depth = 0
    j = 0
    while j < len(head):
        c = head[j]
        if c in "[{":
            depth += 1
        elif c in "]}":
            depth -= 1
        elif c == "(" and depth == 0:
            before = head[:j].rstrip()
            if before.endswith("operator"):
                # operator() - the first pair is the name.
                j = matching(head, j, "(", ")") + 1
                continue
            return j
        j += 1
    return -1


FUNCTION_TAIL = re.compile(
    r"\)\s*(?:(?:const|noexcept(?:\s*\([^()]*\))?|override|final|mutable|&&|&|volatile)\s*)*"
    r"(?:->\s*[^{;]+?)?\s*(?:requires\s+[^{;]+)?\s*$", re.S)


def classify(head):
    """What the "{" after head opens: "scope" (namespace, class, extern),
    "function" with its name and parameter text, or "data"."""
    h = strip_template_prefix(drop_attributes(head))
    if re.match(r"(?:inline\s+)?namespace\b", h) or re.match(r"extern\s*\"\s*\"\s*$", h):
        return ("scope", None, None)
    if re.match(r"(?:class|struct|union)\b", h) and not re.search(r"\)\s*$", h):
        named = re.match(r"(?:class|struct|union)\s+(?:alignas\s*\([^)]*\)\s*)?([A-Za-z_]\w*)", h)
        return ("class", named.group(1) if named else None, None)
    if re.match(r"enum\b", h):
        return ("data", None, None)
    paren = top_level_paren(h)
    if paren < 0:
        return ("data", None, None)
    close = matching(h, paren, "(", ")")
    rest = h[close:]
    name_part = h[:paren].rstrip()
    is_function = bool(FUNCTION_TAIL.match(rest))
    if not is_function:
        # A constructor with an initializer list: ") : a(x), b{y}".
        # The body's "{" follows the last initializer's ")" or "}"; a "{"
        # right after a member's name is that member's braced initializer.
        is_function = bool(re.match(r"\)\s*(?:noexcept\s*)?:(?!:)", rest)) \
            and rest.rstrip().endswith((")", "}"))
    if not is_function:
        return ("data", None, None)
    lam = re.search(r"([A-Za-z_]\w*)\s*=\s*\[[^\]]*\]\s*$", name_part)
    if lam:
        return ("function", lam.group(1), h[paren + 1:close])
    if re.search(r"[=,]", re.sub(r"<[^<>]*>", "", name_part)) and "operator" not in name_part:
        return ("data", None, None)
    m = re.search(r"((?:[A-Za-z_]\w*\s*(?:<[^()]*>)?\s*::\s*)*~?(?:operator\s*(?:\(\)|[^\s(]+)|[A-Za-z_]\w*))\s*$",
                  name_part)
    if not m:
        return ("data", None, None)
    name = re.sub(r"\s+", "", m.group(1))
    if name in ("if", "for", "while", "switch", "catch", "return", "sizeof", "decltype"):
        return ("data", None, None)
    return ("function", name, h[paren + 1:close])


def count_parameters(params):
    text = params.strip()
    if not text or text == "void":
        return 0
    depth, count = 0, 1
    for c in text:
        if c in "(<[{":
            depth += 1
        elif c in ")>]}":
            depth -= 1
        elif c == "," and depth == 0:
            count += 1
    return count


Function = collections.namedtuple("Function", "name file line end length parameters")


def functions_in(path, rel):
    """The function definitions of one source file."""
    text = path.read_text(encoding="utf-8", errors="replace")
    code = blank_code(text)
    starts = [0] + [m.end() for m in re.finditer(r"\n", code)]
    found = []
    # Stack of what each open "{" is: "scope" (a namespace), "class" or
    # "data", with the class names that qualify inline member functions.
    stack = []
    classes = []
    head_from = 0
    i, n = 0, len(code)
    while i < n:
        c = code[i]
        inside_function = any(kind not in ("scope", "class") for kind in stack)
        if c == ";" and not inside_function:
            head_from = i + 1
        elif c == "{":
            if inside_function:
                stack.append("data")
            else:
                head = code[head_from:i]
                kind, name, params = classify(head)
                if kind == "function":
                    end = matching(code, i, "{", "}")
                    first = head_from + (len(head) - len(head.lstrip()))
                    line = line_of(starts, first)
                    last = line_of(starts, end)
                    owner = "::".join(c for c in classes if c)
                    if owner and "::" not in name:
                        name = f"{owner}::{name}"
                    found.append(Function(name, rel, line, last, last - line + 1,
                                          count_parameters(params)))
                    i = end + 1
                    head_from = i
                    continue
                stack.append(kind)
                if kind == "class":
                    classes.append(name)
                if kind in ("scope", "class"):
                    head_from = i + 1
        elif c == "}":
            kind = stack.pop() if stack else "scope"
            if kind == "class":
                classes.pop()
            if kind in ("scope", "class"):
                head_from = i + 1
        i += 1
    return found


# --------------------------------------------------------------------------
# 1-based index arithmetic.

INDEX_CAST = re.compile(r"static_cast<\s*(?:std::)?(?:size_t|ptrdiff_t)\s*>\s*\(")
MINUS_ONE_END = re.compile(r"-\s*1\s*$")


def one_based(code):
    casts = 0
    for m in INDEX_CAST.finditer(code):
        open_at = m.end() - 1
        close = matching(code, open_at, "(", ")")
        if MINUS_ONE_END.search(code[open_at + 1:close]):
            casts += 1
    subscripts = 0
    for m in re.finditer(r"\[([^\[\]{};]*)\]", code):
        if MINUS_ONE_END.search(m.group(1)):
            subscripts += 1
    return casts, subscripts


# --------------------------------------------------------------------------
# Definitions of the shared helpers.

AT_LAMBDA = re.compile(r"\bauto\s+at\s*=\s*\[")
BLANK_NAMES = ("all_blank", "blank", "is_blank", "all_of_blank")
BLANK_LAMBDA = re.compile(r"\bauto\s+(" + "|".join(BLANK_NAMES) + r")\s*=\s*\[")
EXTENT_ALIAS = re.compile(
    r"\busing\s+(\w+)\s*=\s*std::(?:array<\s*int32_t\s*,\s*7\s*>|span<\s*const\s+int32_t\s*,\s*7\s*>)")
EXTENT_SPELLED = re.compile(r"std::array<\s*int32_t\s*,\s*7\s*>")


def helper_definitions(code, rel, functions):
    """(kind, name, file) of each helper definition in one file, and the
    count of seven-extent arrays spelled out outside an alias."""
    found = []
    for f in functions:
        short = f.name.split("::")[-1]
        if short == "at" and "::" not in f.name:
            found.append(("at", f.name, f"{rel}:{f.line}"))
        elif short in BLANK_NAMES and "::" not in f.name:
            found.append(("all-blank", f.name, f"{rel}:{f.line}"))
    starts = [0] + [m.end() for m in re.finditer(r"\n", code)]
    for m in AT_LAMBDA.finditer(code):
        found.append(("at", "at (lambda)", f"{rel}:{line_of(starts, m.start())}"))
    for m in BLANK_LAMBDA.finditer(code):
        found.append(("all-blank", m.group(1) + " (lambda)", f"{rel}:{line_of(starts, m.start())}"))
    aliases = 0
    for m in EXTENT_ALIAS.finditer(code):
        aliases += 1
        found.append(("seven-extent", m.group(1), f"{rel}:{line_of(starts, m.start())}"))
    spelled = len(EXTENT_SPELLED.findall(code)) - aliases
    return found, max(spelled, 0)


# --------------------------------------------------------------------------
# The copy of the product folders.

def materialize(repo, rev, into):
    if rev:
        # An older tree may lack some of the folders: take those it has.
        listing = subprocess.run(["git", "-C", str(repo), "ls-tree", "-d", "--name-only", rev],
                                 capture_output=True, check=False)
        if listing.returncode != 0:
            raise RuntimeError(listing.stderr.decode(errors="replace").strip())
        present = set(listing.stdout.decode(errors="replace").splitlines())
        folders = [f for f in FOLDERS if f in present]
        if not folders:
            return
        archive = subprocess.run(["git", "-C", str(repo), "archive", "--format=tar", rev, "--"]
                                 + folders, capture_output=True, check=False)
        if archive.returncode != 0:
            raise RuntimeError(archive.stderr.decode(errors="replace").strip())
        with tarfile.open(fileobj=io.BytesIO(archive.stdout)) as tar:
            tar.extractall(into)
        return
    listing = subprocess.run(["git", "-C", str(repo), "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard", "--"] + list(FOLDERS),
                             capture_output=True, check=False)
    if listing.returncode != 0:
        raise RuntimeError(listing.stderr.decode(errors="replace").strip())
    for name in sorted(set(listing.stdout.decode().split("\0"))):
        if not name:
            continue
        source = repo / name
        if not source.is_file():
            continue  # deleted in the working tree
        target = into / name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(source, target)


def source_files(root):
    for folder in FOLDERS:
        base = root / folder
        if base.is_dir():
            for path in sorted(base.rglob("*")):
                if path.suffix in SOURCE_SUFFIXES and path.is_file():
                    yield path


def is_generated(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        opening = f.read(2000)
    comment = "\n".join(line for line in opening.splitlines()[:12] if line.startswith("//"))
    return bool(GENERATED_MARK.search(comment))


# --------------------------------------------------------------------------
# duplicates.

PAIR_ROW = re.compile(r"^D\d+\s+(\S+):(\d+)-(\d+)\s+~\s+(\S+):(\d+)-(\d+)")


def run_duplicates(root, seconds):
    try:
        done = subprocess.run(["duplicates", "--repo", str(root), "--most", "200",
                               "--seconds", str(seconds)],
                              capture_output=True, text=True, check=False)
    except FileNotFoundError:
        return None, [], "the duplicates command is not on PATH"
    lines = done.stdout.splitlines()
    total = 0
    first = lines[0] if lines else ""
    m = re.match(r"(\d+) pairs? of places", first)
    if m:
        total = int(m.group(1))
    rows = []
    notes = []
    for line in lines[1:]:
        r = PAIR_ROW.match(line)
        if r:
            rows.append((r.group(1), int(r.group(2)), int(r.group(3)),
                         r.group(4), int(r.group(5)), int(r.group(6)), line))
        elif line.startswith(("left out:", "incomplete:", "(+")):
            notes.append(line)
    return total, rows, "\n".join(notes)


def covered_function(functions_by_file, rel, first, last):
    """The whole function (6 lines or more) that lines first..last span at
    least 80% of, or None."""
    for f in functions_by_file.get(rel, ()):
        if f.length < 6:
            continue
        overlap = min(last, f.end) - max(first, f.line) + 1
        if overlap >= 0.8 * f.length:
            return f
    return None


# --------------------------------------------------------------------------

def main(argv):
    parser = argparse.ArgumentParser(
        description=__doc__.strip().splitlines()[0],
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repo", default=str(pathlib.Path(__file__).resolve().parent.parent))
    parser.add_argument("--rev", default=None, help="measure this commit instead of the working tree")
    parser.add_argument("--list", action="store_true", help="list every finding")
    parser.add_argument("--no-duplicates", action="store_true", help="skip the duplicates run")
    parser.add_argument("--seconds", type=int, default=120, help="time given to duplicates")
    args = parser.parse_args(argv[1:])
    repo = pathlib.Path(args.repo).resolve()
    if not (repo / ".git").exists():
        print(f"code_measures: {repo} is not a git checkout", file=sys.stderr)
        return 2

    with tempfile.TemporaryDirectory(prefix="code-measures-") as tmp:
        root = pathlib.Path(tmp)
        try:
            materialize(repo, args.rev, root)
        except RuntimeError as e:
            print(f"code_measures: cannot copy the product folders: {e}", file=sys.stderr)
            return 2

        absent = [f for f in FOLDERS if not (root / f).is_dir()]
        functions = []
        generated = []
        helpers = []
        spelled_extents = 0
        leftovers = sorted(p.relative_to(root).as_posix() for p in root.rglob("*")
                           if p.suffix in (".orig", ".rej") and p.is_file())
        casts_by_folder = collections.Counter()
        subs_by_folder = collections.Counter()
        for path in source_files(root):
            rel = path.relative_to(root).as_posix()
            if is_generated(path):
                generated.append(rel)
                continue
            mine = functions_in(path, rel)
            functions.extend(mine)
            code = blank_code(path.read_text(encoding="utf-8", errors="replace"))
            found, spelled = helper_definitions(code, rel, mine)
            helpers.extend(found)
            spelled_extents += spelled
            casts, subs = one_based(code)
            folder = rel.split("/", 1)[0]
            casts_by_folder[folder] += casts
            subs_by_folder[folder] += subs

        if args.no_duplicates:
            dup = None
        else:
            dup = run_duplicates(root, args.seconds)

    by_file = collections.defaultdict(list)
    for f in functions:
        by_file[f.file].append(f)
    longest = sorted(functions, key=lambda f: (-f.length, f.file, f.line))
    over100 = [f for f in longest if f.length > 100]
    over200 = [f for f in longest if f.length > 200]
    wide = sorted((f for f in functions if f.parameters >= 10),
                  key=lambda f: (-f.parameters, f.file, f.line))
    casts = sum(casts_by_folder.values())
    subs = sum(subs_by_folder.values())

    where = f"{repo} at {args.rev}" if args.rev else f"{repo} (working tree)"
    print(f"code measures of {where}")
    print(f"product folders: {' '.join(f for f in FOLDERS if f not in absent)}")
    if absent:
        print(f"product folders absent (not measured): {' '.join(absent)}")
    print(f"generated files left out: {', '.join(generated) or 'none'}")
    print(f"function definitions read: {len(functions)}")
    print(f"functions over 100 lines: {len(over100)}")
    print(f"functions over 200 lines: {len(over200)}")
    print(f"routines with 10 or more parameters: {len(wide)} definitions "
          f"({len({f.name for f in wide})} distinct names)")
    print(f"hand-written 1-based index arithmetic: {casts + subs} "
          f"({casts} casts, {subs} subscripts)")
    kinds = collections.Counter(kind for kind, _, _ in helpers)
    print(f"helper definitions: at {kinds['at']}, all-blank {kinds['all-blank']}, "
          f"seven-extent alias {kinds['seven-extent']}; seven-extent arrays spelled out "
          f"{spelled_extents}; .orig/.rej files {len(leftovers)}")
    helper_rows = []
    if dup is not None:
        total, rows, notes = dup
        if total is None:
            print(f"duplicate pairs: not measured ({notes})")
        else:
            for row in rows:
                a = covered_function(by_file, row[0], row[1], row[2])
                b = covered_function(by_file, row[3], row[4], row[5])
                if a and b:
                    helper_rows.append((row[6], a, b))
            same_name = sum(1 for _, a, b in helper_rows
                            if a.name.split("::")[-1] == b.name.split("::")[-1])
            print(f"duplicate pairs: {total} (listed {len(rows)}); a helper defined twice: "
                  f"{len(helper_rows)} ({same_name} under the same name)")
            if notes:
                print("  " + notes.replace("\n", "\n  "))
    print()
    print("functions over 200 lines:")
    for f in over200:
        print(f"  {f.length:5d}  {f.name}  {f.file}:{f.line}")
    if args.list:
        print()
        print("functions over 100 lines:")
        for f in over100:
            print(f"  {f.length:5d}  {f.name}  {f.file}:{f.line}")
        print()
        print("routines with 10 or more parameters:")
        for f in wide:
            print(f"  {f.parameters:3d}  {f.name}  {f.file}:{f.line}")
        print()
        print("1-based index arithmetic per folder (casts + subscripts):")
        for folder in FOLDERS:
            c, s = casts_by_folder[folder], subs_by_folder[folder]
            if c or s:
                print(f"  {folder:12s} {c + s:5d}  ({c} + {s})")
        print()
        print("helper definitions:")
        for kind, name, where in sorted(helpers):
            print(f"  {kind:12s} {name}  {where}")
        for name in leftovers:
            print(f"  leftover     {name}")
        if helper_rows:
            print()
            print("duplicate pairs that are a helper defined twice:")
            for line, a, b in helper_rows:
                print(f"  {line}   [{a.name} ~ {b.name}]")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
