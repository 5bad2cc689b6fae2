"""quorvel.etree (the element model in Python over the library) beside lxml,
in one process, on the generated 1 MB auction document
(BUILD_DIR/corpus/xmark-1mb.xml, made by the build).

    python3 bench/python_etree.py [BUILD_DIR]   (default build/release)

Each figure is the best of several runs of the same program written once
against the lxml interface and run with each module: parsing the bytes,
walking iter() reading every element's tag, text and attributes, xpath()
called on each of the first 200 items (string(name), the loop lxml
programs write), the same with an attribute set on the item before every
call, find and findall, tostring of the
root, iterparse clearing every element it hands out, and a parse into a
target= object counting the events it is handed (SAX event replay).
"""

import gc
import io
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "build", "release"))
CORPUS = os.path.join(BUILD, "corpus", "xmark-1mb.xml")
RUNS = 5
ITEMS = 200

os.environ.setdefault("QUORVEL_LIBRARY", os.path.join(BUILD, "libquorvel.so"))
os.environ.setdefault("QUORVEL_ACCEL_DIR", BUILD)
sys.path.insert(0, os.path.join(BUILD, "package"))
from quorvel import etree as quorvel_etree  # noqa: E402
from lxml import etree as lxml_etree  # noqa: E402


def best(action, prepare=None):
    """Best wall time of action(prepared) over RUNS runs."""
    times = []
    for _ in range(RUNS):
        prepared = prepare() if prepare else None
        gc.collect()
        start = time.perf_counter()
        action(prepared)
        times.append(time.perf_counter() - start)
    return min(times)


def walk(root):
    count = 0
    for element in root.iter():
        element.tag, element.text
        count += len(element.attrib)
    return count


def xpath_loop(items):
    return [item.xpath("string(name)") for item in items]


def xpath_loop_with_edits(items):
    answers = []
    for number, item in enumerate(items):
        item.set("seen", str(number))
        answers.append(item.xpath("string(name)"))
    return answers


def iterparse_clearing(etree, data):
    count = 0
    for _, element in etree.iterparse(io.BytesIO(data)):
        count += 1
        element.clear()
    return count


class CountingTarget:
    """A parser target that counts its events."""

    def __init__(self):
        self.events = 0

    def start(self, tag, attrib):
        self.events += 1

    def end(self, tag):
        self.events += 1

    def data(self, text):
        self.events += 1

    def close(self):
        return self.events


def target_parse(etree, data):
    return etree.fromstring(data, etree.XMLParser(target=CountingTarget()))


def rows(etree, data):
    """(name, seconds) of each row for one module."""
    root = etree.fromstring(data)
    items = root.findall(".//item")[:ITEMS]
    edited = etree.fromstring(data)
    edited_items = edited.findall(".//item")[:ITEMS // 10]
    return [
        ("parse (fromstring)", best(lambda _: etree.fromstring(data))),
        ("iter() reading tag, text, attrib", best(lambda _: walk(root))),
        ("xpath() on %d items, first call" % ITEMS,
         best(lambda items: xpath_loop(items), lambda: etree.fromstring(data).findall(".//item")[:ITEMS])),
        ("xpath() on %d items, tree read" % ITEMS, best(lambda _: xpath_loop(items))),
        ("xpath() on %d items, an edit before each" % (ITEMS // 10),
         best(lambda _: xpath_loop_with_edits(edited_items))),
        ("find('.//item')", best(lambda _: [root.find(".//item") for _ in range(100)])),
        ("findall('.//item')", best(lambda _: root.findall(".//item"))),
        ("findall('regions/*/item/name')", best(lambda _: root.findall("regions/*/item/name"))),
        ("tostring(root)", best(lambda _: etree.tostring(root))),
        ("iterparse, clear() on every element", best(lambda _: iterparse_clearing(etree, data))),
        ("parse into a target= (SAX events)", best(lambda _: target_parse(etree, data))),
    ]


def main():
    with open(CORPUS, "rb") as handle:
        data = handle.read()
    ours = rows(quorvel_etree, data)
    theirs = rows(lxml_etree, data)
    print("corpus %s: %.2f MB; load average %.1f" % (CORPUS, len(data) / 1e6, os.getloadavg()[0]))
    print("%-44s %12s %12s %10s" % ("quorvel.etree beside lxml", "quorvel ms", "lxml ms", "lxml/ours"))
    for (name, mine), (_, reference) in zip(ours, theirs):
        print("%-44s %12.2f %12.2f %9.2fx" % (name, mine * 1e3, reference * 1e3, reference / mine))


if __name__ == "__main__":
    main()
