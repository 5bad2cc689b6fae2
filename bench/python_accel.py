"""The accelerator module beside lxml, in one process, on the generated 12 MB
auction document (BUILD_DIR/corpus/xmark-12mb.xml, made by the build).

    python3 bench/python_accel.py [BUILD_DIR]   (default build/release)

Each figure is the best of several runs: parsing the bytes into a document,
walking every element by index reading its tag and text (the same walk
over lxml's elements, then beside lxml's C iter(), which a walk in
Python cannot reach: the same loop over a tree of plain Python lists,
no library and no wrapper behind it, is timed beside iter() too),
serializing the whole
document back to bytes, streaming the bytes in 64 KiB pieces into a
handler class (the library's SAX recorder drained by sax_drain, lxml's
XMLParser with the same class as target), iterating over every element as
it closes reading its tag (iterparse_next, etree.iterparse), over each
child of the root (iterparse mode 0; etree.iterparse filtered to the six
section tags, each section cleared once read), and
converting the plan results of every person record into dicts
(plan_convert; no lxml counterpart), walking the item elements reading
their id (subtree_iter with a local-name filter, iter(tag)), reading
every element's attributes in one call (attribute_pairs, attrib.items()),
and XPath queries by text (nodeset, xpath()) and compiled once
(compiled_eval, etree.XPath); then the package's lxml spelling beside
lxml's: iter() reading tag, text and attributes (items(), then the
attrib mapping), tostring of the root, findall, iterparse with tag=,
iterparse clearing every element it hands out, clear() of an element with 100,000 children and the removal of
those children one by one: last first, first to last, from the middle
outwards and shuffled.
"""

import ctypes
import gc
import io
import os
import random
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "build", "release"))
CORPUS = os.path.join(BUILD, "corpus", "xmark-12mb.xml")
RUNS = 5

os.environ.setdefault("QUORVEL_LIBRARY", os.path.join(BUILD, "libquorvel.so"))
os.environ.setdefault("QUORVEL_ACCEL_DIR", BUILD)
sys.path.insert(0, os.path.join(REPO, "tests", "python"))
# The package as users import it (its module serves the rows below too).
sys.path.insert(0, os.path.join(BUILD, "package"))
import quorvel  # noqa: E402
import accel_support as s  # noqa: E402
from accel_support import acc  # noqa: E402
import plan_rows  # noqa: E402
from accel_support import lib  # noqa: E402
from lxml import etree  # noqa: E402

PIECE = 64 * 1024

lib.quorvel_sax_recorder_new.restype = ctypes.c_void_p
lib.quorvel_sax_recorder_feed.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int]
lib.quorvel_sax_recorder_free.argtypes = [ctypes.c_void_p]
lib.quorvel_iterparse_new_ex.restype = ctypes.c_void_p
lib.quorvel_iterparse_new_ex.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int]
lib.quorvel_iterparse_free.argtypes = [ctypes.c_void_p]
lib.quorvel_xpath_compile.restype = ctypes.c_void_p
lib.quorvel_xpath_compile.argtypes = [ctypes.c_char_p]
lib.quorvel_xpath_compiled_free.argtypes = [ctypes.c_void_p]

XPATHS = ["//item", "count(//bidder)", '//person[@id="person0"]/name']


def best(action, prepare=None, finish=None):
    """Best wall time of `action(prepared)` over RUNS runs."""
    times = []
    for _ in range(RUNS):
        prepared = prepare() if prepare else None
        gc.collect()
        start = time.perf_counter()
        result = action(prepared)
        times.append(time.perf_counter() - start)
        if finish:
            finish(result)
    return min(times)


def walk_by_index(root):
    """Every element by its parent's children (len and a slice), reading
    its tag and text: the same code over either library's elements."""
    count = 0
    stack = [root]
    while stack:
        e = stack.pop()
        e.tag, e.text
        count += 1
        if len(e):
            stack.extend(e[:])
    return count


def lxml_walk(root):
    count = 0
    for e in root.iter():
        e.tag, e.text
        count += 1
    return count


def quorvel_walk(root):
    return walk_by_index(root)


class PlainElement(list):
    """A list of its children with the tag and text in slots: the walk by
    index over it runs the same loop with no library behind len(), the
    slice, tag or text, and no wrapper made."""
    __slots__ = ("tag", "text")


def plain_copy(root):
    """The element tree as PlainElements, built without recursion."""
    top = PlainElement()
    pending = [(root, top)]
    while pending:
        source, copy = pending.pop()
        copy.tag, copy.text = source.tag, source.text
        for child in source[:]:
            child_copy = PlainElement()
            copy.append(child_copy)
            pending.append((child, child_copy))
    return top


class Counter:
    """One handler class for both streams: the recorder's method names and
    lxml's target names, each counting the event."""

    def __init__(self):
        self.events = 0

    def start_element(self, name, attrs):
        self.events += 1

    def end_element(self, name):
        self.events += 1

    def characters(self, text):
        self.events += 1

    start, end, data = start_element, end_element, characters
    start_document = end_document = comment = cdata = processing_instruction = None
    start_prefix_mapping = end_prefix_mapping = error = None

    def close(self):
        return self.events


def quorvel_stream(data):
    recorder = lib.quorvel_sax_recorder_new()
    handler = Counter()
    view = memoryview(data)
    for start in range(0, len(data), PIECE):
        piece = bytes(view[start:start + PIECE])
        lib.quorvel_sax_recorder_feed(recorder, piece, len(piece), start + PIECE >= len(data))
        acc.sax_drain(recorder, handler)
    lib.quorvel_sax_recorder_free(recorder)
    return handler.events


def lxml_stream(data):
    parser = etree.XMLParser(target=Counter())
    view = memoryview(data)
    for start in range(0, len(data), PIECE):
        parser.feed(bytes(view[start:start + PIECE]))
    return parser.close()


def quorvel_iterparse(data, mode=1):
    iterator = lib.quorvel_iterparse_new_ex(data, len(data), mode)
    count = 0
    sentinel = object()
    element = acc.iterparse_next(iterator, sentinel)
    while element is not None:
        element.tag
        count += 1
        element = acc.iterparse_next(iterator, sentinel)
    lib.quorvel_iterparse_free(iterator)
    return count


def lxml_iterparse(data):
    count = 0
    for _, element in etree.iterparse(io.BytesIO(data)):
        element.tag
        count += 1
    return count


# The children of the root element, the auction document's six sections.
SECTIONS = ("regions", "categories", "catgraph", "people", "open_auctions", "closed_auctions")


def lxml_iterparse_sections(data):
    """lxml's way of taking a document record by record: iterparse
    filtered to the records' tags, each record cleared once read."""
    count = 0
    for _, element in etree.iterparse(io.BytesIO(data), tag=SECTIONS):
        element.tag
        count += 1
        element.clear()
    return count


def package_iterparse_clear(data):
    """The flat-memory loop of lxml's documentation: every element cleared
    once it ends."""
    count = 0
    for _, element in quorvel.iterparse(data):
        element.clear()
        count += 1
    return count


def lxml_iterparse_clear(data):
    count = 0
    for _, element in etree.iterparse(io.BytesIO(data)):
        element.clear()
        count += 1
    return count


# A person record: its id, leaves, the address as a nested record, the
# profile with its income and interests.
PERSON_PLAN = [
    ("person", ["id"], [("name", 1, -1, 0), ("emailaddress", 1, -1, 0), ("phone", 1, -1, 0),
                        ("address", 3, 1, 0), ("homepage", 1, -1, 0), ("creditcard", 1, -1, 0),
                        ("profile", 3, 2, 0)], 0),
    ("address", [], [("street", 1, -1, 0), ("city", 1, -1, 0), ("country", 1, -1, 0), ("province", 1, -1, 0),
                     ("zipcode", 1, -1, 1)], 0),
    ("profile", ["income"], [("interest", 3, 3, 0), ("education", 1, -1, 0), ("gender", 1, -1, 0),
                             ("business", 1, -1, 0), ("age", 1, -1, 1)], 0),
    ("interest", ["category"], [], 0),
]


def person_results(doc):
    """Plan results of every person element, walked once up front."""
    people = next(e for e in doc.root()[:] if e.tag == "people")[:]
    plan = plan_rows.Plan(PERSON_PLAN)
    return plan, [plan.walk(doc.address, person._raw) for person in people]


def main():
    with open(CORPUS, "rb") as corpus:
        data = corpus.read()
    s.bind_library()
    mb = len(data) / 1e6

    def close(result):
        acc.close_document(result[0])

    rows = []
    rows.append(("parse", best(lambda _: acc.parse(data, False), finish=close),
                 best(lambda _: etree.fromstring(data))))

    doc = s.Doc(data)
    tree = etree.fromstring(data)
    rows.append(("walk by index: tag and text",
                 best(lambda _: walk_by_index(doc.root())), best(lambda _: walk_by_index(tree))))
    # Reference rows, not like for like: a loop written in Python (over our
    # elements, then over plain Python lists with no library behind them)
    # beside lxml's iter(), a loop in C. The like-for-like row of iter() is
    # "iter(): tag, text, attributes of each" below.
    references = []
    references.append(("walk by index beside lxml's iter()",
                       best(lambda _: walk_by_index(doc.root())), best(lambda _: lxml_walk(tree))))
    plain = plain_copy(doc.root())
    references.append(("the same loop over Python lists",
                       best(lambda _: walk_by_index(plain)), best(lambda _: lxml_walk(tree))))
    del plain
    rows.append(("serialize document", best(lambda _: acc.serialize_doc(doc.address)),
                 best(lambda _: etree.tostring(tree))))
    rows.append(("stream: 64 KiB pieces into a handler", best(lambda _: quorvel_stream(data)),
                 best(lambda _: lxml_stream(data))))
    rows.append(("iterparse: tag of every element", best(lambda _: quorvel_iterparse(data)),
                 best(lambda _: lxml_iterparse(data))))
    rows.append(("iterparse: each child of the root", best(lambda _: quorvel_iterparse(data, 0)),
                 best(lambda _: lxml_iterparse_sections(data))))
    events = quorvel_stream(data)
    print("stream events: quorvel %d, lxml %d; iterparse elements: quorvel %d, lxml %d; root children: "
          "quorvel %d, lxml %d" % (events, lxml_stream(data), quorvel_iterparse(data), lxml_iterparse(data),
                                   quorvel_iterparse(data, 0), lxml_iterparse_sections(data)))

    root = doc.root()
    rows.append(("subtree_iter: id of every item",
                 best(lambda _: [e.get("id") for e in acc.subtree_iter(root, True, None, "item")]),
                 best(lambda _: [e.get("id") for e in tree.iter("item")])))
    ours_all = list(acc.subtree_iter(root, True, None, None))
    theirs_all = list(tree.iter())
    rows.append(("attribute_pairs of every element", best(lambda _: [acc.attribute_pairs(e, False) for e in ours_all]),
                 best(lambda _: [e.attrib.items() for e in theirs_all])))
    del ours_all, theirs_all
    for expression in XPATHS:
        rows.append(("nodeset %s" % expression, best(lambda _: acc.nodeset(doc.address, None, expression, doc)),
                     best(lambda _: tree.xpath(expression))))
    compiled = lib.quorvel_xpath_compile(b"//item")
    lxml_compiled = etree.XPath("//item")
    rows.append(("compiled_eval //item", best(lambda _: acc.compiled_eval(compiled, doc.address, 0, doc, None, None)),
                 best(lambda _: lxml_compiled(tree))))
    lib.quorvel_xpath_compiled_free(compiled)

    # The package's lxml spelling, beside the same spelling in lxml.
    package_doc = quorvel.fromstring(data)
    package_root = package_doc.getroot()
    rows.append(("iter(): tag, text, attributes of each",
                 best(lambda _: [(e.tag, e.text, e.items()) for e in package_root.iter()]),
                 best(lambda _: [(e.tag, e.text, e.items()) for e in tree.iter()])))
    rows.append(("iter(): tag, text, attrib of each",
                 best(lambda _: [(e.tag, e.text, e.attrib) for e in package_root.iter()]),
                 best(lambda _: [(e.tag, e.text, e.attrib) for e in tree.iter()])))
    rows.append(("tostring(root)", best(lambda _: quorvel.tostring(package_root)),
                 best(lambda _: etree.tostring(tree))))
    rows.append(("findall .//item", best(lambda _: package_root.findall(".//item")),
                 best(lambda _: tree.findall(".//item"))))
    rows.append(("findall regions/*/item", best(lambda _: package_root.findall("regions/*/item")),
                 best(lambda _: tree.findall("regions/*/item"))))
    rows.append(("iterparse(tag='item') at depth 4",
                 best(lambda _: [e.get("id") for _, e in quorvel.iterparse(data, tag="item")]),
                 best(lambda _: [e.get("id") for _, e in etree.iterparse(io.BytesIO(data), tag="item")])))
    rows.append(("iterparse, clear() on every element",
                 best(lambda _: package_iterparse_clear(data)), best(lambda _: lxml_iterparse_clear(data))))
    print("items: findall quorvel %d, lxml %d; iterparse quorvel %d, lxml %d"
          % (len(package_root.findall(".//item")), len(tree.findall(".//item")),
             len(list(quorvel.iterparse(data, tag="item"))), len(list(etree.iterparse(io.BytesIO(data), tag="item")))))
    package_doc.close()

    # clear() of an element with many children, each with a tail and an
    # attribute (a fresh tree for every run, made outside the timing).
    many = b"<r>" + b"".join(b"<a k='%d'>t</a>tail" % i for i in range(100000)) + b"</r>"
    rows.append(("clear(): root of 100,000 children",
                 best(lambda root: root.clear(), prepare=lambda: quorvel.fromstring(many).getroot()),
                 best(lambda root: root.clear(), prepare=lambda: etree.fromstring(many))))

    def middle_outwards(n):
        order, low, high = [], n // 2 - 1, n // 2
        while low >= 0 or high < n:
            if high < n:
                order.append(high)
                high += 1
            if low >= 0:
                order.append(low)
                low -= 1
        return order

    count = 100000
    removal_orders = (("last first", list(range(count))[::-1]), ("first to last", list(range(count))),
                      ("middle outwards", middle_outwards(count)),
                      ("shuffled", random.Random(7).sample(range(count), count)))

    def in_order(root, order):
        """The root and its children in the removal order (listed outside
        the timing)."""
        children = list(root)
        return root, [children[i] for i in order]

    def remove_each(prepared):
        root, children = prepared
        for child in children:
            root.remove(child)

    for name, order in removal_orders:
        rows.append(("remove(): 100,000 children, " + name,
                     best(remove_each, prepare=lambda: in_order(quorvel.fromstring(many).getroot(), order)),
                     best(remove_each, prepare=lambda: in_order(etree.fromstring(many), order))))

    plan, results = person_results(doc)
    shape = acc.plan_shape_build(plan_rows.shape_rows(PERSON_PLAN), None)
    convert = best(lambda _: [acc.plan_convert(result, shape) for result in results])
    for result in results:
        plan_rows.free_result(result)
    plan.free()

    print("corpus %s: %.1f MB, %d elements (quorvel walk), %d nodes (lxml iter)"
          % (os.path.basename(CORPUS), mb, quorvel_walk(doc.root()), lxml_walk(tree)))
    print("%-38s %12s %12s %8s" % ("", "quorvel ms", "lxml ms", "speedup"))
    for name, ours, theirs in rows:
        print("%-38s %12.1f %12.1f %7.2fx" % (name, ours * 1e3, theirs * 1e3, theirs / ours))
    print("reference, not like for like (a Python loop beside lxml's C iter()):")
    for name, ours, theirs in references:
        print("%-38s %12.1f %12.1f %7.2fx" % (name, ours * 1e3, theirs * 1e3, theirs / ours))
    figures = {name: (ours, theirs) for name, ours, theirs in rows}
    stream = figures["stream: 64 KiB pieces into a handler"]
    iterparse = figures["iterparse: tag of every element"]
    print("stream: %.1f M events/s quorvel, %.1f M events/s lxml" % (events / stream[0] / 1e6, events / stream[1] / 1e6))
    print("iterparse: %.2f M elements/s quorvel, %.2f M elements/s lxml"
          % (quorvel_iterparse(data) / iterparse[0] / 1e6, lxml_iterparse(data) / iterparse[1] / 1e6))
    print("plan_convert: %d person records in %.1f ms, %.0f k records/s"
          % (len(results), convert * 1e3, len(results) / convert / 1e3))
    doc.close()


if __name__ == "__main__":
    main()
