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
TAGS = [None, "item", "{urn:q}item", "{*}item", "*", "{urn:p}*", ["a", "{urn:p}x"], "missing", "{}item", "{}*",
        ["{}item", "{urn:q}item"], "{urn:d}*"]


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


def rich(seed, depth=30):
    """A random document with every kind of content the builder takes:
    elements in no, a default, a prefixed and a redeclared namespace,
    namespaced attributes, text with entity and character references,
    CDATA sections, comments and instructions between texts, CR, LF and
    CRLF line ends, multi-byte text, empty elements, nesting to `depth`."""
    rng = random.Random(seed)
    names = ["a", "b", "item", "p:item", "p:x", "c"]
    texts = ["t", "x &amp; y", "&#233;&#x4e2d;", "caf\u00e9 \u4e2d", "<![CDATA[<raw> & ]]>", "\r\n", "\r", "\n  ",
             "<!-- note -->", "<?pi data?>", "a<!--m-->b", "", "&lt;&gt;&quot;&apos;"]
    parts = ["<root xmlns:p='urn:p' a='1'>"]
    open_names = ["root"]
    for _ in range(rng.randrange(10, 120)):
        parts.append(rng.choice(texts))
        if len(open_names) > 1 and (rng.random() < 0.35 or len(open_names) > depth):
            parts.append(f"</{open_names.pop()}>")
            continue
        name = rng.choice(names)
        attributes = ""
        if rng.random() < 0.2:
            attributes += " xmlns='urn:d'" if rng.random() < 0.5 else " xmlns:p='urn:p2'"
        if rng.random() < 0.5:
            attributes += f" id='{rng.randrange(100)}'"
        if rng.random() < 0.2:
            attributes += " p:k='v&amp;w'"
        if rng.random() < 0.25:
            parts.append(f"<{name}{attributes}/>")
        else:
            parts.append(f"<{name}{attributes}>")
            open_names.append(name)
    while open_names:
        parts.append(rng.choice(texts))
        parts.append(f"</{open_names.pop()}>")
    return "".join(parts).encode()


def shape(element):
    """The element's subtree without recursion: tag, attributes, its own
    text nodes and its string value for each element in document order."""
    out = []
    stack = [element]
    while stack:
        at = stack.pop()
        out.append((at.tag, sorted(at.items()), "".join(at.xpath("text()")), at.xpath("string(.)")))
        stack.extend(reversed([child for child in at if isinstance(child.tag, str)]))
    return out


def root_of(element):
    while element.getparent() is not None:
        element = element.getparent()
    return element


def run_with_edits(module, source, events, tag, seed):
    """The pairs an iterparse hands out with what each element holds at its
    end, clearing some elements on the way (the same choices for both
    libraries), then the whole tree left."""
    rng = random.Random(seed)
    out = []
    root = None
    for event, value in module.iterparse(source, events=events, tag=tag):
        if event not in ("start", "end"):
            out.append((event, value))
            continue
        root = root_of(value)
        if event == "start":
            out.append((event, value.tag, sorted(value.items())))
            continue
        out.append((event, shape(value)))
        choice = rng.random()
        if choice < 0.15:
            # The tail stays: how much of it has been read at the end event
            # depends on how far each parser reads ahead.
            value.clear(keep_tail=True)
    return out, shape(root) if root is not None else None


class TreesBesideLxml(unittest.TestCase):
    """Everything the elements hold, at their end and in the tree left after
    the loop, against lxml over the same events: every event combination,
    every form of tag filter, namespaced content, any depth, bytes, paths and
    file objects, with clear() on the way (deleting earlier siblings is
    compared over records without comments in FlatMemory). Kept
    differences: lxml counts comments and instructions as children, the
    package iterates elements only (so only elements are compared; their
    text runs up to the first child element in both, see docs/python.md)."""

    TAG_FORMS = [None, "item", "{urn:p}item", "{urn:p2}item", "{*}item", "*", "{urn:d}*", ["a", "{urn:p}x", "c"],
                 ("b",), "{}item"]

    def test_rich_documents_every_event_set_and_filter(self):
        for seed in range(40):
            text = rich(seed)
            for events in EVENT_SETS:
                for tag in self.TAG_FORMS:
                    with self.subTest(seed=seed, events=events, tag=tag):
                        self.assertEqual(run_with_edits(quorvel, text, events, tag, seed),
                                         run_with_edits(etree, io.BytesIO(text), events, tag, seed))

    def test_paths_and_file_objects_give_what_bytes_give(self):
        with tempfile.TemporaryDirectory() as folder:
            for seed in range(8):
                text = rich(seed + 100)
                path = os.path.join(folder, f"d{seed}.xml")
                with open(path, "wb") as file:
                    file.write(text)
                events = ("start", "end", "start-ns", "end-ns")
                expected = run_with_edits(etree, path, events, None, seed)
                with self.subTest(seed=seed):
                    self.assertEqual(run_with_edits(quorvel, path, events, None, seed), expected)
                    with open(path, "rb") as stream:
                        self.assertEqual(run_with_edits(quorvel, stream, events, None, seed), expected)
                    self.assertEqual(run_with_edits(quorvel, text, events, None, seed), expected)

    def test_long_sibling_runs_and_deep_nesting(self):
        # Many children under one parent (the builder appends each behind the
        # last) and a chain as deep as the streaming parser takes.
        wide = b"<r>" + b"".join(b"<c n='%d'>%d<!--c-->x</c>tail" % (i, i) for i in range(20000)) + b"</r>"
        # Read once the loop is over: how far a tail is read at an element's
        # end depends on how far each parser reads ahead.
        ours = [e for _, e in quorvel.iterparse(wide, tag="c")]
        theirs = [e for _, e in etree.iterparse(io.BytesIO(wide), tag="c")]
        self.assertEqual([(e.get("n"), e.text, e.tail) for e in ours], [(e.get("n"), e.text, e.tail) for e in theirs])
        last = None
        for _, last in quorvel.iterparse(wide, tag="r"):
            pass
        self.assertEqual(len(last), 20000)
        self.assertEqual([c.get("n") for c in last[-3:]], ["19997", "19998", "19999"])
        depth = 250  # the streaming parser's limit, as libxml2's, is 256
        deep = b"<d>" * depth + b"x" + b"</d>" * depth
        count = 0
        for _, element in quorvel.iterparse(deep):
            count += 1
            if count == 1:
                self.assertEqual(element.text, "x")
        self.assertEqual(count, depth)
        self.assertEqual(element.getparent(), None)

    def test_errors_give_lxml_line_at_any_depth(self):
        cases = [b"<r>\n<a>\n<b>\n</a></r>", b"<r>\r\n<a x='1'\r\n x='2'/></r>", b"<r>\n\n  <a>&nope;</a></r>",
                 b"<r>" + b"<a>\n" * 50 + b"<b></c>", b"<r>\n<a>\n</a>\n</r>\n<again/>", b"<r>\n<1/></r>",
                 b"<p:r/>", b"\n\n"]
        for text in cases:
            with self.subTest(text=text[:40]):
                with self.assertRaises(etree.XMLSyntaxError) as expected:
                    for _ in etree.iterparse(io.BytesIO(text), events=("start", "end")):
                        pass
                for source in (text, io.BytesIO(text)):
                    with self.assertRaises(quorvel.XMLSyntaxError) as caught:
                        for _ in quorvel.iterparse(source, events=("start", "end")):
                            pass
                    self.assertEqual(caught.exception.line, expected.exception.position[0])
                    self.assertGreater(caught.exception.column, 0)
        # Kept difference: input that ends inside an element is reported where
        # it ends (line 3 here), libxml2 names the line of the last tag.
        with self.assertRaises(quorvel.XMLSyntaxError) as caught:
            list(quorvel.iterparse(b"<r>\n<a>\n"))
        self.assertEqual((caught.exception.line, caught.exception.column), (3, 1))


def records(count, keep_every=None):
    """A flat stream of namespaced records with text, tails, comments and a
    nested element: the shape of a large export."""
    parts = [b"<root xmlns:p='urn:p'><group kind='g'>"]
    for i in range(count):
        parts.append(b"<p:rec id='%d'><name>n%d</name><!-- c --><body>x &amp; <b>y</b> z</body></p:rec>\n" % (i, i))
    parts.append(b"</group><after/></root>")
    return b"".join(parts)


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


class FlatMemory(unittest.TestCase):
    """The lxml idiom for large files: clearing each record and deleting
    the earlier siblings keeps the document small, however long the
    stream; the package rebuilds it from what is left, and every element
    still referenced survives the rebuild."""

    def test_memory_stays_flat_over_a_long_stream(self):
        text = records(150000)  # about 14 MB; built whole it would take far more
        samples = []
        rebuilds, address = 0, None
        count = 0
        for _, element in quorvel.iterparse(text, tag="{urn:p}rec"):
            count += 1
            element.clear()
            while element.getprevious() is not None:
                del element.getparent()[0]
            rebuilds += address is not None and element._document.address != address
            address = element._document.address
            if count % 10000 == 0:
                samples.append(resident_bytes())
        self.assertEqual(count, 150000)
        # The document was rebuilt from its small reachable part over and
        # over (each rebuild frees the one before), never left to grow.
        self.assertGreater(rebuilds, 10)
        if "asan" in os.environ.get("LD_PRELOAD", ""):
            return  # the sanitizer keeps freed memory in quarantine
        # After the first tenth, growth stays within a few MB (the whole
        # document would add well over 50 MB).
        self.assertLess(max(samples) - samples[0], 12 * 1024 * 1024, samples)

    def test_kept_elements_survive_the_rebuilds(self):
        text = records(90000)
        kept, ids = [], []
        group = None
        for event, element in quorvel.iterparse(text, events=("start", "end"), tag=("{urn:p}rec", "group")):
            if event == "start":
                if element.tag == "group":
                    group = element
                continue
            if element.tag == "group":
                continue
            ids.append(element.get("id"))
            if len(ids) % 20000 == 1:
                kept.append(element)  # detached below, but still referenced: kept whole
            else:
                element.clear()
            while element.getprevious() is not None:
                del element.getparent()[0]
        self.assertEqual(len(ids), 90000)
        self.assertEqual([element.get("id") for element in kept], ["0", "20000", "40000", "60000", "80000"])
        for element in kept:
            self.assertEqual(element.getparent(), None)
            self.assertEqual(element.findtext("name"), "n" + element.get("id"))
            self.assertEqual(quorvel.xpath(element, "string(body)"), "x & y z")
            self.assertEqual(quorvel.tostring(element.find("body")), b"<body>x &amp; <b>y</b> z</body>")
        self.assertEqual((group.tag, group.get("kind"), len(group)), ("group", "g", 1))
        self.assertEqual(group.getparent().tag, "root")
        self.assertEqual([child.tag for child in group.getparent()], ["group", "after"])

    def test_events_beside_lxml_while_the_document_is_rebuilt(self):
        text = records(70000)
        events = ("start", "end", "start-ns", "end-ns")

        def run(module, source):
            out = []
            for event, value in module.iterparse(source, events=events):
                if event in ("start", "end"):
                    out.append((event, value.tag, value.get("id")))
                    if event == "end" and value.tag == "{urn:p}rec":
                        out.append(("text", value.findtext("name"), value.findtext("body")))
                        value.clear()
                        while value.getprevious() is not None:
                            del value.getparent()[0]
                else:
                    out.append((event, value))
            return out

        self.assertEqual(run(quorvel, text), run(etree, io.BytesIO(text)))

    def test_a_walk_under_way_across_a_rebuild_raises(self):
        text = records(80000)
        walk = None
        for event, element in quorvel.iterparse(text, events=("start", "end")):
            if event == "start" and element.tag == "root":
                walk = element.iter()
                self.assertEqual(next(walk).tag, "root")
            elif event == "end" and element.tag == "{urn:p}rec":
                element.clear()
                while element.getprevious() is not None:
                    del element.getparent()[0]
        with self.assertRaises(quorvel.QuorvelError):
            next(walk)


if __name__ == "__main__":
    unittest.main()
