"""The tree fromstring() builds natively (the library reads the text, the
module makes the Element objects) against the tree XMLParser's
TreeBuilder makes from the same text: tags, attributes in order, text,
tails, comments, processing instructions, _nsmap, sourceline, parents,
classes and docinfo, node by node.

Material: generated documents (namespaces declared and undeclared,
CDATA sections, character and entity references, line ends of every
kind, text outside ASCII, comments and processing instructions in and
around the root, deep nesting) and the XML files of the repository's test
data and of /usr/share/xml where that exists. Documents the native path
leaves to the parser (a document type declaration, another encoding) are
counted, and must stay a minority."""

import glob
import os
import random
import unittest

import support
from quorvel import etree
from quorvel import _etree_parse


def parser_tree(data):
    parser = _etree_parse.XMLParser()
    parser.feed(data)
    return parser.close()


def shape(root):
    """Everything the tree says, node by node."""
    rows = []
    for node in root.iter():
        tag = node.tag if isinstance(node.tag, str) else node.tag.__name__
        parent = node.getparent()
        rows.append((tag, type(node).__name__, list(node.attrib.items()), type(node.attrib).__name__,
                     node.attrib._xcache, node.text, node.tail, node._nsmap, node.sourceline,
                     None if parent is None else id(parent), len(node), node._xcache, node._explicit_nsmap))
    # Parents by position, not identity, so two trees compare.
    places = {id(node): i for i, node in enumerate(root.iter())}
    return [row[:9] + (places.get(row[9]),) + row[10:] for row in rows], root._docinfo


PREFIXES = ("", "p", "q")
TEXTS = ("plain", "a &amp; b &lt; c &gt; d", "&#233;&#x1F600;", "caf\u00e9 \u65e5\u672c", "line\r\nbreak\nmore\n",
         "  ", "<![CDATA[<raw> & ]]>", "x<![CDATA[]]>y", "\"'")


def generated(rng, size):
    """A well-formed document of about size nodes."""
    parts = []
    if rng.random() < 0.5:
        parts.append(rng.choice(('<?xml version="1.0"?>', "<?xml version='1.0' encoding='UTF-8'?>",
                                 '<?xml version="1.0" encoding="utf-8" standalone="yes"?>',
                                 '<?xml version="1.0" standalone="no"?>')) + rng.choice(("\n", "", "\r\n")))
    if rng.random() < 0.3:
        parts.append("<!-- before --><?before data?>\n")
    parts.append('<root xmlns:p="urn:p" a="1">')
    open_names = ["root"]
    for _ in range(size):
        roll = rng.random()
        if roll < 0.35:
            prefix = rng.choice(PREFIXES)
            name = f"{prefix}:e" if prefix else "e"
            declarations = ""
            if prefix == "q" or rng.random() < 0.1:
                declarations += f' xmlns:q="urn:q{rng.randrange(3)}"'
            if rng.random() < 0.15:
                declarations += rng.choice((' xmlns="urn:d"', ' xmlns=""'))
            attributes = "".join(rng.choice((' k="v"', ' p:k="&lt;&#10;\tx"', ' xml:lang="en"', ' t="a\tb\nc"',
                                             " s='\"'")) for _ in range(rng.randrange(2)))
            parts.append(f"<{name}{declarations}{attributes}>")
            open_names.append(name)
        elif roll < 0.55 and len(open_names) > 1:
            parts.append(f"</{open_names.pop()}>")
        elif roll < 0.62:
            parts.append(rng.choice(("<!-- c -->", "<!---->", "<?pi?>", "<?pi some data?>", "<empty/>")))
        else:
            parts.append(rng.choice(TEXTS))
    parts.extend(f"</{name}>" for name in reversed(open_names))
    if rng.random() < 0.3:
        parts.append("\n<!-- after --><?after?>\n")
    return "".join(parts)


def real_files():
    found = []
    here = os.path.join(support.SOURCE_DIR, "tests", "data")
    for pattern in ("**/*.xml", "**/*.xsl", "**/*.xsd", "**/*.rng", "**/*.svg"):
        found += glob.glob(os.path.join(here, pattern), recursive=True)
    for pattern in ("**/*.xml", "**/*.xsl"):
        found += glob.glob(os.path.join("/usr/share/xml", pattern), recursive=True)[:400]
    return sorted(path for path in set(found) if os.path.getsize(path) < 2_000_000)


class NativeTreeMatchesParser(unittest.TestCase):
    def assert_same(self, data, label):
        try:
            wanted = shape(parser_tree(data))
        except (etree.XMLSyntaxError, ValueError):  # ValueError: a name the tree refuses
            self.assertIsNone(_etree_parse.native_tree(data), label)
            return None
        built = _etree_parse.native_tree(data)
        if built is not None:
            got = shape(built)
            self.assertEqual(got[1], wanted[1], label)
            for row, (mine, theirs) in enumerate(zip(got[0], wanted[0])):
                self.assertEqual(mine, theirs, f"{label}: node {row}")
            self.assertEqual(len(got[0]), len(wanted[0]), label)
        return built is not None

    def test_generated_documents(self):
        rng = random.Random(1217)
        for size in (0, 3, 20, 150):
            for number in range(25):
                text = generated(rng, size)
                self.assertTrue(self.assert_same(text.encode("utf-8"), text), text)
                self.assertTrue(self.assert_same(text, "str: " + text), text)

    def test_deep_nesting(self):
        """As deep as the library reads (the parser has the same limit): the
        builder keeps its own stack."""
        depth = 254
        text = "<r>" + "<e a='1'>x" * depth + "y" + "</e>t" * depth + "</r>"
        self.assertTrue(self.assert_same(text.encode("ascii"), "deep"))
        self.assertIsNone(self.assert_same("<r>" + "<e>" * 300 + "</e>" * 300 + "</r>", "too deep"))

    def test_real_files(self):
        files = real_files()
        self.assertTrue(files)
        native = 0
        for path in files:
            with open(path, "rb") as handle:
                data = handle.read()
            if self.assert_same(data, path):
                native += 1
        self.assertGreater(native, len(files) // 2, "most documents are built natively")

    def test_left_to_the_parser(self):
        """What the native path declines still reads as before."""
        cases = [
            b'<!DOCTYPE r [<!ENTITY e "x">]><r>&e;</r>',
            b'<?xml version="1.0" encoding="iso-8859-1"?><r>\xe9</r>',
            b"\xef\xbb\xbf<r/>",
            b'<?xml version="1.0"\nencoding="utf-8"?><r/>',
            b"  <r/>",
            b"<r>a\rb<e/></r>",
            b'<r><p:e xmlns:q="urn:q"/></r>',
            b'<r p:a="1"/>',
            "<r>\ud800</r>",
            b"<r><unclosed></r>",
            b"",
        ]
        for data in cases:
            self.assertIsNone(_etree_parse.native_tree(data), data)
            try:
                wanted = shape(parser_tree(data))
            except etree.XMLSyntaxError as error:
                with self.assertRaises(etree.XMLSyntaxError) as raised:
                    etree.fromstring(data)
                self.assertEqual(str(raised.exception), str(error))
                continue
            self.assertEqual(shape(etree.fromstring(data)), wanted)

    def test_entry_points_use_it(self):
        data = b'<r xmlns="urn:x"><s>t</s><!--c--></r>'
        for read in (lambda: etree.fromstring(data), lambda: etree.XML(data),
                     lambda: etree.parse(__import__("io").BytesIO(data)).getroot()):
            self.assertEqual(shape(read()), shape(parser_tree(data)))


if __name__ == "__main__":
    unittest.main()
