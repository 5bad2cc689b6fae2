"""iterparse beside lxml's: the same (event, element) pairs at any depth,
the tag filter, namespaces events, errors with their position, and XPath
on the elements handed out."""

import io
import os
import random
import tempfile
import unittest

import support
import quorvel
from lxml import etree

CORPUS = os.path.join(os.path.dirname(support.PACKAGE_DIR), "corpus", "xmark-12mb.xml")


def generated(seed):
    """A document of random shape: names from a small set, two namespaces
    declared at random depths, attributes, text and tails."""
    rng = random.Random(seed)
    names = ["a", "b", "item", "p:x", "q:item"]
    parts = ["<root xmlns:p='urn:p'>"]
    open_names = ["root"]
    for _ in range(rng.randrange(5, 80)):
        if len(open_names) > 1 and rng.random() < 0.4:
            parts.append(f"</{open_names.pop()}>t")
            continue
        name = rng.choice(names)
        declare = " xmlns:q='urn:q'" if name.startswith("q:") else ""
        if rng.random() < 0.2:
            declare += " xmlns='urn:d'" if rng.random() < 0.5 else " xmlns:r='urn:r'"
        attribute = f" id='{rng.randrange(100)}'" if rng.random() < 0.5 else ""
        if rng.random() < 0.3:
            parts.append(f"<{name}{declare}{attribute}/>")
        else:
            parts.append(f"<{name}{declare}{attribute}>text")
            open_names.append(name)
    parts.extend(f"</{name}>" for name in reversed(open_names))
    return "".join(parts).encode()


def trace(pairs):
    """Comparable form of the pairs: tags and attributes of elements."""
    out = []
    for event, value in pairs:
        if event in ("start", "end"):
            out.append((event, value.tag, sorted(value.items())))
        else:
            out.append((event, value))
    return out


EVENT_SETS = [("end",), ("start",), ("start", "end"), ("start", "end", "start-ns", "end-ns"), ("start-ns", "end-ns")]
TAGS = [None, "item", "{urn:q}item", "{*}item", "*", "{urn:p}*", ["a", "{urn:p}x"], "missing"]


class BesideLxml(unittest.TestCase):
    def test_generated_documents(self):
        for seed in range(60):
            text = generated(seed)
            for events in EVENT_SETS:
                for tag in TAGS:
                    with self.subTest(seed=seed, events=events, tag=tag):
                        ours = trace(quorvel.iterparse(text, events=events, tag=tag))
                        theirs = trace(etree.iterparse(io.BytesIO(text), events=events, tag=tag))
                        self.assertEqual(ours, theirs)

    def test_sources_files_and_file_objects(self):
        text = generated(7)
        with tempfile.NamedTemporaryFile(suffix=".xml") as file:
            file.write(text)
            file.flush()
            expected = trace(etree.iterparse(file.name))
            self.assertEqual(trace(quorvel.iterparse(file.name)), expected)
            with open(file.name, "rb") as stream:
                self.assertEqual(trace(quorvel.iterparse(stream)), expected)

    def test_errors_carry_the_position_and_follow_the_events_before_them(self):
        for text in (b"<r><a/>\n<b></r>", b"<r>\n<a x='1' x='2'/></r>", b"<r><a>&bad;</a></r>", b"<r>\n\n<a>",
                     b"<r/><extra/>"):
            with self.subTest(text=text):
                ours = []
                with self.assertRaises(quorvel.XMLSyntaxError) as caught:
                    for event, element in quorvel.iterparse(text, events=("start", "end")):
                        ours.append((event, element.tag))
                theirs = []
                with self.assertRaises(etree.XMLSyntaxError) as expected:
                    for event, element in etree.iterparse(io.BytesIO(text), events=("start", "end")):
                        theirs.append((event, element.tag))
                self.assertEqual(caught.exception.line, expected.exception.position[0])
                self.assertGreater(caught.exception.column, 0)
                # The events before the error: lxml may read a little further.
                self.assertEqual(ours, theirs[:len(ours)])

    def test_elements_keep_their_document(self):
        text = b"<r><g><item n='1'><v>a</v></item></g><g><item n='2'><v>b</v></item></g></r>"
        kept = []
        for _, item in quorvel.iterparse(text, tag="item"):
            self.assertEqual(quorvel.xpath(item, "string(v)"), item.findtext("v"))
            self.assertEqual(quorvel.xpath(item, "count(/r/g)"), 2)
            quorvel.SubElement(item, "seen")
            kept.append(item)
        self.assertEqual([item.get("n") for item in kept], ["1", "2"])
        self.assertEqual([len(item) for item in kept], [2, 2])

    def test_clear_and_deleting_earlier_siblings(self):
        # The lxml idiom for large files runs unchanged and keeps the tree small.
        text = b"<r>" + b"".join(b"<rec id='%d'><f>%d</f></rec>" % (i, i) for i in range(500)) + b"</r>"
        ids = []
        for _, element in quorvel.iterparse(text, tag="rec"):
            ids.append(element.get("id"))
            element.clear()
            while element.getprevious() is not None:
                del element.getparent()[0]
        self.assertEqual(ids, [str(i) for i in range(500)])

    def test_the_auction_document_finds_every_item(self):
        if not os.path.exists(CORPUS):
            self.skipTest("the generated corpus is not built")
        ours = [item.get("id") for _, item in quorvel.iterparse(CORPUS, tag="item")]
        theirs = [item.get("id") for _, item in etree.iterparse(CORPUS, tag="item")]
        self.assertEqual(ours, theirs)
        self.assertGreater(len(ours), 2000)


if __name__ == "__main__":
    unittest.main()
