"""The native writer of quorvel.etree against the Python writer: for every
tree it accepts, the same bytes (or str) for each encoding and option; for
what it leaves to the Python writer, None.

The trees are generated (seeded): namespaces chosen by the caller or read
with the document, comments, processing instructions, entity references,
tails, attribute values and texts with characters that need escaping,
text outside ASCII (two-byte, three-byte, astral, lone surrogates), and a
chain 100,000 elements deep."""

import io
import random
import unittest

import support  # noqa: F401
from quorvel import ElementTree as ET
from quorvel import etree
from quorvel import _etree_write
from quorvel._etree_conventions import STDLIB

ENCODINGS = ("us-ascii", "US-ASCII", "utf-8", "UTF8", "unicode")
OPTIONS = [dict(short_empty_elements=short, with_tail=tail) for short in (True, False) for tail in (True, False)]

TAGS = ("a", "b", "{urn:x}c", "{urn:y}d", "{urn:x}e", "{http://www.w3.org/1999/xhtml}p")
ATTRIBUTES = ("id", "{urn:x}k", "{urn:z}m", "{http://www.w3.org/XML/1998/namespace}lang")
TEXTS = ("plain", "a & b < c > d", 'quote " and \' apostrophe', "tab\tline\nreturn\r", "café", "日本語",
         "emoji \U0001F600", "]]> end", "", " ", "x" * 300 + "&" + "y" * 300)
NSMAPS = ({"p": "urn:x"}, {None: "urn:y"}, {"q": "urn:z", "p": "urn:x"}, {"": "urn:w"})


def python_writer(element, encoding, default_namespace=None, short_empty_elements=True, with_tail=True):
    pieces = []
    # The native writer writes ElementTree's conventions (lxml's prefix
    # policy is left to the Python writer).
    _etree_write.serialize_pieces(pieces.append, element, "xml", default_namespace, short_empty_elements,
                                  with_tail, conventions=STDLIB)
    text = "".join(pieces)
    return text if encoding == "unicode" else text.encode(encoding, "xmlcharrefreplace")


def random_tree(rng, size):
    """A tree of about size nodes made through the API."""
    root = etree.Element(rng.choice(TAGS), nsmap=rng.choice((None,) + NSMAPS))
    elements = [root]
    for _ in range(size):
        parent = rng.choice(elements)
        roll = rng.random()
        if roll < 0.1:
            node = etree.Comment(rng.choice(TEXTS).replace("--", "-"))
            parent.append(node)
        elif roll < 0.15:
            # ElementTree's form (.text "target data"), the one the native writer writes
            node = ET.ProcessingInstruction("target", rng.choice(TEXTS).replace("?>", "?"))
            parent.append(node)
        elif roll < 0.18:
            node = etree.Entity("amp")
            parent.append(node)
        else:
            nsmap = rng.choice(NSMAPS) if rng.random() < 0.1 else None
            node = etree.SubElement(parent, rng.choice(TAGS), nsmap=nsmap)
            for name in rng.sample(ATTRIBUTES, rng.randrange(3)):
                node.set(name, rng.choice(TEXTS))
            if rng.random() < 0.5:
                node.text = rng.choice(TEXTS)
            elements.append(node)
        if rng.random() < 0.4:
            node.tail = rng.choice(TEXTS)
    return root


def parsed_tree(rng, size):
    """A tree read from text, with the prefixes its declarations make."""
    uris = ("urn:x", "urn:y", "urn:z")
    parts = ['<root xmlns:p="urn:x" xmlns="urn:d">']
    open_names = ["root"]
    for _ in range(size):
        roll = rng.random()
        if roll < 0.4:
            prefix = rng.choice(("", "q", "r"))
            declaration = f' xmlns:{prefix}="{rng.choice(uris)}"' if prefix else ""
            if rng.random() < 0.2:
                declaration += f' xmlns="{rng.choice(uris)}"'
            name = f"{prefix}:n" if prefix else "n"
            parts.append(f'<{name}{declaration} a="1&amp;2" p:b="&lt;&#10;">t&amp;\u00e9')
            open_names.append(name)
        elif roll < 0.6 and len(open_names) > 1:
            parts.append(f"</{open_names.pop()}>tail")
        elif roll < 0.7:
            parts.append("<?pi data?><!-- c --><p:e/>")
        else:
            parts.append("text &lt; \u00e9\U0001F600")
    parts.extend(f"</{name}>" for name in reversed(open_names))
    # Read by the ElementTree face, whose processing instructions are in the
    # form the native writer writes (.text "target data").
    parser = ET.XMLParser(target=ET.TreeBuilder(insert_comments=True, insert_pis=True))
    return ET.fromstring("".join(parts).encode("utf-8"), parser)


class NativeMatchesPython(unittest.TestCase):
    def assert_same(self, element, **options):
        for encoding in ENCODINGS:
            for extra in OPTIONS:
                merged = {**extra, **options}
                wanted = python_writer(element, encoding.lower(), **merged)
                got = _etree_write.native_serialization(element, encoding, **merged)
                self.assertIsNotNone(got, (encoding, merged))
                self.assertEqual(got, wanted, (encoding, merged))

    def test_generated_trees(self):
        rng = random.Random(20261217)
        for size in (0, 1, 5, 30, 200):
            for _ in range(12):
                root = random_tree(rng, size)
                self.assert_same(root)
                # A subtree: the namespaces in scope come from its ancestors.
                inner = [e for e in root.iter() if isinstance(e.tag, str)]
                self.assert_same(rng.choice(inner))

    def test_parsed_trees_keep_their_prefixes(self):
        rng = random.Random(7)
        for size in (1, 10, 60):
            for _ in range(8):
                root = parsed_tree(rng, size)
                self.assert_same(root)
                for element in list(root.iter())[1::7]:
                    if isinstance(element.tag, str):
                        self.assert_same(element)

    def test_default_namespace_option(self):
        root = etree.Element("{urn:a}r")
        etree.SubElement(root, "{urn:a}s").set("{urn:b}k", "v")
        self.assert_same(root, default_namespace="urn:a")
        # Names without a namespace cannot be written then: both refuse.
        etree.SubElement(root, "plain")
        with self.assertRaises(ValueError):
            python_writer(root, "utf-8", default_namespace="urn:a")
        with self.assertRaises(ValueError):
            _etree_write.native_serialization(root, "utf-8", default_namespace="urn:a")

    def test_lone_surrogates(self):
        root = etree.Element("r")
        root.text = "a\ud800b"
        root.set("k", "\udfff")
        for encoding in ("us-ascii", "utf-8"):
            self.assertEqual(_etree_write.native_serialization(root, encoding), python_writer(root, encoding))
        # A str keeps them: the native writer, making UTF-8, leaves it.
        self.assertIsNone(_etree_write.native_serialization(root, "unicode"))

    def test_deep_chain(self):
        # Built through the standard library's face, whose elements take no
        # prefix when they are made (lxml's face looks one up on the way).
        root = ET.Element("deep")
        node = root
        for i in range(100_000):
            node = ET.SubElement(node, "{urn:x}n" if i % 2 else "n")
            node.tail = "&"
        node.text = "bottom"
        got = _etree_write.native_serialization(root, "us-ascii")
        self.assertEqual(got, python_writer(root, "us-ascii"))
        self.assertIn(b">bottom</ns0:n>&amp;</n>&amp;</ns0:n>&amp;", got)
        self.assertEqual((got.count(b"&amp;"), got.count(b"</ns0:n>")), (100_000, 50_000))

    def test_left_to_the_python_writer(self):
        """Values the native writer does not write come back as None, and
        the public entry points still write them."""
        def with_qname_tag():
            root = etree.Element("r")
            root.tag = etree.QName("urn:q", "t")
            return root

        def with_cdata():
            root = etree.Element("r")
            root.text = etree.CDATA("<raw>")
            return root

        def with_qname_value():
            root = etree.Element("r")
            root.set("k", etree.QName("urn:q", "v"))
            return root

        def with_kept_cdata():
            parser = etree.XMLParser(strip_cdata=False)
            return etree.fromstring(b"<r><![CDATA[<x>]]></r>", parser)

        def with_subclass():
            class Mine(etree.Element):
                pass
            root = etree.Element("r")
            root.append(Mine("s"))
            return root

        for make in (with_qname_tag, with_cdata, with_qname_value, with_kept_cdata, with_subclass):
            root = make()
            self.assertIsNone(_etree_write.native_serialization(root, "utf-8"), make.__name__)
            self.assertEqual(ET.tostring(root), python_writer(root, "us-ascii"), make.__name__)
        root = etree.Element("r")
        self.assertIsNone(_etree_write.native_serialization(root, "iso-8859-1"))


class PublicEntryPoints(unittest.TestCase):
    """tostring and ElementTree.write give what they gave before the native
    writer (the Python writer alone), for every target kind."""

    def setUp(self):
        self.root = random_tree(random.Random(3), 80)

    def both(self, call):
        native = call()
        saved = _etree_write.native_serialization
        _etree_write.native_serialization = lambda *args, **kwargs: None
        try:
            python = call()
        finally:
            _etree_write.native_serialization = saved
        self.assertEqual(native, python)
        return native

    def test_tostring(self):
        for encoding in (None, "utf-8", "unicode", str, "us-ascii", "latin-1"):
            for declaration in (None, True, False):
                self.both(lambda: ET.tostring(self.root, encoding=encoding, xml_declaration=declaration))
        self.both(lambda: ET.tostring(self.root, method="html"))
        self.both(lambda: ET.tostring(self.root, short_empty_elements=False))

    def test_write_targets(self):
        def to_bytes(encoding):
            stream = io.BytesIO()
            ET.ElementTree(self.root).write(stream, encoding=encoding, xml_declaration=True)
            return stream.getvalue()

        def to_text():
            stream = io.StringIO()
            ET.ElementTree(self.root).write(stream, encoding="unicode")
            return stream.getvalue()

        for encoding in ("utf-8", "us-ascii"):
            self.both(lambda: to_bytes(encoding))
        self.both(to_text)


if __name__ == "__main__":
    unittest.main()
