"""Threads sharing one document, each mixing the read and write entry
points: the package serialises them per document, so that nothing is lost
and nothing corrupts memory (the sanitizer build runs this too)."""

import random
import sys
import threading
import unittest

import support  # noqa: F401
import quorvel

THREADS = 8
ROUNDS = 150

STYLESHEET = quorvel.XSLT(b"""<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><n><xsl:value-of select="count(//a)"/></n></xsl:template></xsl:stylesheet>""")
SCHEMA = quorvel.XMLSchema(b"""<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
<xs:element name="r"><xs:complexType><xs:sequence>
<xs:any processContents="skip" minOccurs="0" maxOccurs="unbounded"/></xs:sequence>
<xs:anyAttribute processContents="skip"/></xs:complexType></xs:element></xs:schema>""")


def reads(doc, root, rng, name):
    """One read of each kind; positions are asked of this thread's own
    elements (`name`), which no other thread removes meanwhile."""
    doc.xpath("//a")
    quorvel.xpath(root, "count(a)")
    quorvel.tostring(doc)
    for element in root.iter("a"):
        element.tag, element.text, element.tail, element.items(), dict(element.attrib)
    root.findall(".//a[@k]")
    root.findtext("a")
    list(root)
    len(root)
    STYLESHEET(doc)
    SCHEMA.validate(doc)
    children = root.findall(name)
    if children:
        child = rng.choice(children)
        child.getparent(), child.getnext(), child.getprevious(), root.index(child)


def writes(root, rng, name):
    """One write of each kind; the elements named `name` are this thread's
    own, so that the other threads' edits never remove them."""
    kept = quorvel.SubElement(root, name, text="y", k=str(rng.random()))
    scratch = quorvel.SubElement(root, "scratch", {"n": "1"})
    scratch.set("m", "2")
    scratch.attrib["o"] = "3"
    del scratch.attrib["n"]
    scratch.text = "t"
    scratch.tail = "tail"
    scratch.tag = "scratched"
    quorvel.SubElement(scratch, "inner")
    scratch.clear()
    root.remove(scratch)
    moved = quorvel.SubElement(root, "moved")
    root.insert(0, moved)
    quorvel.remove(moved)
    return kept


class SharedDocument(unittest.TestCase):
    def run_threads(self, target):
        failures = []

        def guarded(index):
            try:
                target(index)
            except BaseException as error:  # reported by the main thread
                failures.append((index, repr(error)))

        switch = sys.getswitchinterval()
        sys.setswitchinterval(1e-6)  # switch threads as often as possible
        try:
            threads = [threading.Thread(target=guarded, args=(index,)) for index in range(THREADS)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        finally:
            sys.setswitchinterval(switch)
        self.assertEqual(failures, [])

    def test_reads_and_writes_mixed(self):
        doc = quorvel.fromstring(b"<r><a k='0'>x</a></r>")
        root = doc.getroot()

        def work(index):
            rng = random.Random(index)
            for _ in range(ROUNDS):
                writes(root, rng, f"a{index}")
                reads(doc, root, rng, f"a{index}")

        self.run_threads(work)
        for index in range(THREADS):
            self.assertEqual(len(doc.xpath(f"/r/a{index}")), ROUNDS)
        self.assertEqual(doc.xpath("count(//scratched | //moved)"), 0)
        self.assertEqual(len(quorvel.fromstring(quorvel.tostring(doc)).getroot()), THREADS * ROUNDS + 1)

    def test_the_reported_case_beside_lxml(self):
        # Four threads each running xpath("//a") and SubElement 300 times.
        from lxml import etree
        counts = []
        for make, sub in ((lambda: quorvel.fromstring(b"<r/>"), quorvel.SubElement),
                          (lambda: etree.ElementTree(etree.fromstring(b"<r/>")), etree.SubElement)):
            doc = make()
            root = doc.getroot()

            def work(index):
                for _ in range(300):
                    doc.xpath("//a")
                    sub(root, "a", {"t": "y"})

            threads = [threading.Thread(target=work, args=(index,)) for index in range(4)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            counts.append(len(doc.xpath("//a")))
        self.assertEqual(counts, [1200, 1200])

    def test_close_while_others_work(self):
        # Every call either completes or raises QuorvelError once the
        # document is closed; none reaches freed memory.
        for seed in range(3):
            doc = quorvel.fromstring(b"<r>" + b"<a k='1'>x</a>" * 50 + b"</r>")
            root = doc.getroot()
            started = threading.Barrier(THREADS + 1)

            def work(index):
                rng = random.Random(seed * 100 + index)
                started.wait()
                for _ in range(ROUNDS):
                    try:
                        writes(root, rng, f"a{index}")
                        reads(doc, root, rng, f"a{index}")
                    except quorvel.QuorvelError as error:
                        if error.message != "operation on a closed document":
                            raise
                        return

            threads = [threading.Thread(target=work, args=(index,)) for index in range(THREADS)]
            for thread in threads:
                thread.start()
            started.wait()
            doc.close()
            for thread in threads:
                thread.join()
            with self.assertRaises(quorvel.QuorvelError):
                root.tag


if __name__ == "__main__":
    unittest.main()
