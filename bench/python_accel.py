"""The accelerator module beside lxml, in one process, on the XMark corpus.

    python3 bench/python_accel.py [BUILD_DIR]   (default build/release)

Each figure is the best of several runs: parsing the bytes into a document,
walking every element reading its tag and text, and serializing the whole
document back to bytes.
"""

import gc
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "build", "release"))
CORPUS = os.path.join(REPO, "..", "shared", "corpus", "xmark-12mb.xml")
RUNS = 5

os.environ.setdefault("QUORVEL_LIBRARY", os.path.join(BUILD, "libquorvel.so"))
os.environ.setdefault("QUORVEL_ACCEL_DIR", BUILD)
sys.path.insert(0, os.path.join(REPO, "tests", "python"))
import accel_support as s  # noqa: E402
from accel_support import acc  # noqa: E402
from lxml import etree  # noqa: E402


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


def quorvel_walk(root):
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
    rows.append(("walk: tag and text of every element",
                 best(lambda _: quorvel_walk(doc.root())), best(lambda _: lxml_walk(tree))))
    rows.append(("serialize document", best(lambda _: acc.serialize_doc(doc.address)),
                 best(lambda _: etree.tostring(tree))))
    print("corpus %s: %.1f MB, %d elements (quorvel walk), %d nodes (lxml iter)"
          % (os.path.basename(CORPUS), mb, quorvel_walk(doc.root()), lxml_walk(tree)))
    print("%-38s %12s %12s %8s" % ("", "quorvel ms", "lxml ms", "speedup"))
    for name, ours, theirs in rows:
        print("%-38s %12.1f %12.1f %7.2fx" % (name, ours * 1e3, theirs * 1e3, theirs / ours))
    doc.close()


if __name__ == "__main__":
    main()
