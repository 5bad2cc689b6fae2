#!/usr/bin/python3
"""Checks the expected trees of the HTML5 ".dat" cases against html5lib.

Runs every case of tests/data/html_tree/*.dat (the "-html4.dat" files
excepted) through python3-html5lib (the Debian package) and compares the
tree it builds with the case's "#document". A case whose tree differs must
be named in expected-differences.txt beside the .dat files, with the reason
this parser departs from the HTML standard there (or why that html5lib
version predates the standard's current rule); any other difference means
a wrong expectation in the case. Entries of the list whose case now agrees
are reported too, so the list stays exact.

Usage: /usr/bin/python3 tests/html/compare_with_html5lib.py [folder]
Exit status 0 when every difference is listed and every entry is needed.
"""
import os
import sys

import html5lib


def read_cases(path):
    """(line number, data, document) for each case with a whole document."""
    cases = []
    section = None
    current = None
    with open(path, encoding="utf-8", newline="\n") as f:
        for number, line in enumerate(f.read().split("\n"), 1):
            if line == "#data":
                current = {"line": number, "data": [], "document": [], "skip": False}
                cases.append(current)
                section = "data"
                continue
            if current is None:
                continue
            if line.startswith("#") and (section != "data" or line in (
                    "#errors", "#document", "#document-fragment", "#script-on", "#script-off", "#new-errors")):
                section = line[1:]
                if section in ("document-fragment", "script-on"):
                    current["skip"] = True
                continue
            if section == "data":
                current["data"].append(line)
            elif section == "document" and line:
                current["document"].append(line)
    return [(c["line"], "\n".join(c["data"]), "\n".join(c["document"]))
            for c in cases if not c["skip"]]


def html5lib_tree(data):
    parser = html5lib.HTMLParser(tree=html5lib.getTreeBuilder("dom"), namespaceHTMLElements=False)
    dump = parser.tree.testSerializer(parser.parse(data))
    lines = dump.split("\n")[1:]  # drop "#document"
    # The serializer indents by one more space than the .dat format.
    return "\n".join("|" + line[2:] if line.startswith("|") else line for line in lines)


def read_expected(path):
    """Map (file, data) -> reason; the data is written with backslash escapes."""
    expected = {}
    if not os.path.exists(path):
        return expected
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            name, data, reason = line.split("\t", 2)
            expected[(name, data.encode("utf-8").decode("unicode_escape"))] = reason
    return expected


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "html_tree")
    expected = read_expected(os.path.join(folder, "expected-differences.txt"))
    used = set()
    failures = 0
    checked = 0
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".dat") or name.endswith("-html4.dat"):
            continue
        for line, data, document in read_cases(os.path.join(folder, name)):
            checked += 1
            theirs = html5lib_tree(data)
            key = (name, data)
            if theirs == document:
                continue
            if key in expected:
                used.add(key)
                continue
            failures += 1
            print(f"{name}:{line}: unlisted difference for {data!r}\n--- case\n{document}\n--- html5lib\n{theirs}\n")
    for key in sorted(set(expected) - used):
        failures += 1
        print(f"{key[0]}: listed case {key[1]!r} agrees with html5lib or does not exist; drop it from the list")
    print(f"{checked} cases checked, {len(used)} listed differences, {failures} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
