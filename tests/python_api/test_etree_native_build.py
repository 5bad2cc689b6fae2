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
    # The native builder points every node to the tree's library copy, the
    # parser to none: both are "the tree's own copy".
    own = root._xcache
    for node in root.iter():
        tag = node.tag if isinstance(node.tag, str) else node.tag.__name__
        parent = node.getparent()
        rows.append((tag, type(node).__name__, list(node.attrib.items()), type(node.attrib).__name__,
                     node.attrib._xcache in (None, own), node.text, node.tail, node._nsmap, node.sourceline,
                     None if parent is None else id(parent), len(node), node._xcache in (None, own), node._explicit_nsmap))
    # Parents by position, not identity, so two trees compare.
    places = {id(node): i for i, node in enumerate(root.iter())}
    return [row[:9] + (places.get(row[9]),) + row[10:] for row in rows], root._docinfo


PREFIXES = ("", "p", "q")
TEXTS = ("plain", "a &amp; b &lt; c &gt; d", "&#233;&#x1F600;", "caf\u00e9 \u65e5\u672c", "line\r\nbreak\nmore\n",
         "  ", "\u00a0\u2003", "<![CDATA[<raw> & ]]>", "x<![CDATA[]]>y", "\"'")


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


def generated_inputs(seed, sizes=(0, 4, 30, 150), count=15):
    """Generated documents as str, seeded."""
    rng = random.Random(seed)
    for size in sizes:
        for _ in range(count):
            yield generated(rng, size)


def real_files():
    found = []
    here = os.path.join(support.SOURCE_DIR, "tests", "data")
    for pattern in ("**/*.xml", "**/*.xsl", "**/*.xsd", "**/*.rng", "**/*.svg"):
        found += glob.glob(os.path.join(here, pattern), recursive=True)
    for pattern in ("**/*.xml", "**/*.xsl"):
        found += glob.glob(os.path.join("/usr/share/xml", pattern), recursive=True)[:400]
    found = sorted(path for path in set(found) if os.path.getsize(path) < 2_000_000)
    return found[::max(1, len(found) // 300)]  # a spread of at most about 300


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
        for text in generated_inputs(1217, count=25):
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


class Recorder:
    """A parser target logging every call (methods left out by `without`)."""

    def __init__(self, without=()):
        self.log = []
        self.made = []
        for name in without:
            setattr(self, name, None)

    def start(self, tag, attrib):
        self.log.append(("start", tag, type(attrib).__name__, list(attrib.items())))
        if not tag.endswith("e"):
            return None
        self.made.append(etree.Element("made"))  # the parser gives it the start tag's line
        return self.made[-1]

    def end(self, tag):
        self.log.append(("end", tag))

    def data(self, text):
        self.log.append(("data", text))

    def comment(self, text):
        self.log.append(("comment", text))

    def pi(self, target, data):
        self.log.append(("pi", target, data))

    def start_ns(self, prefix, uri):
        self.log.append(("start-ns", prefix, uri))

    def end_ns(self, prefix):
        self.log.append(("end-ns", prefix))

    def close(self):
        return self.log + [("line", made.sourceline) for made in self.made]


class TargetCallsMatchParser(unittest.TestCase):
    """fromstring(text, XMLParser(target=...)) makes the target's calls from
    the native tree; feed() and close() make them from the parser's events:
    the same calls, in the same order, for every option that changes them."""

    OPTIONS = ({}, {"remove_blank_text": True}, {"remove_comments": True, "remove_pis": True})
    WITHOUT = ((), ("comment", "pi"), ("start_ns", "end_ns", "data"))

    def calls(self, data, options, without, whole):
        parser = etree.XMLParser(target=Recorder(without), **options)
        if whole:
            return etree.fromstring(data, parser)
        parser.feed(data)
        return parser.close()

    def test_generated_documents(self):
        replayed = 0
        for text in generated_inputs(4):
            data = text.encode("utf-8")
            parser = etree.XMLParser(target=Recorder())
            replayed += _etree_parse.replay_whole(parser, data) is not _etree_parse._DECLINED
            for options in self.OPTIONS:
                for without in self.WITHOUT:
                    self.assertEqual(self.calls(data, options, without, True),
                                     self.calls(data, options, without, False), (data, options, without))
        self.assertGreater(replayed, 15)

    def test_tree_builders(self):
        """A parser with its own TreeBuilder (or one without factories of its
        own) gets the tree built natively, with the options that change it."""
        built = 0
        for text in generated_inputs(8, sizes=(0, 6, 60), count=10):
            data = text.encode("utf-8")
            for options in self.OPTIONS:
                for inserts in ((True, True), (False, False), (True, False), (False, True)):
                    def make():
                        target = _etree_parse.TreeBuilder(insert_comments=inserts[0], insert_pis=inserts[1])
                        return etree.XMLParser(target=target, **options)
                    parser = make()
                    parser.feed(data)
                    wanted = shape(parser.close())
                    built += _etree_parse.replay_whole(make(), data) is not _etree_parse._DECLINED
                    self.assertEqual(shape(etree.fromstring(data, make())), wanted, (data, options, inserts))
                    if inserts == (True, True):
                        self.assertEqual(shape(etree.fromstring(data, etree.XMLParser(**options))), wanted)
        self.assertGreater(built, 200)

    def test_close_answers_and_docinfo(self):
        class Quiet:
            def start(self, tag, attrib):
                pass

            def close(self):
                return None
        self.assertIsNone(etree.fromstring(b"<r/>", etree.XMLParser(target=Quiet())))
        for data in (b"<r><s/></r>", b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><r/>', "<r>\u00e9</r>"):
            whole = etree.fromstring(data, etree.XMLParser(target=_etree_parse.TreeBuilder()))
            self.assertEqual(shape(whole), shape(parser_tree(data)))


class LibraryCopyPairing(unittest.TestCase):
    """The kept library copy of a tree (what xpath() runs on): every node and
    attribute dict points to it, and its elements pair with the tree's in
    document order, as a walk over both trees in Python pairs them."""

    def check(self, root):
        from quorvel import _etree_library_copy
        copy = _etree_library_copy.library_copy(root)
        self.assertIsNotNone(copy)
        ours = [node for node in root.iter() if isinstance(node.tag, str)]
        theirs = [element._raw for element in copy.document.getroot().iter()]
        self.assertEqual(len(ours), len(theirs))
        # Paired where first asked for: the last elements from the copy's
        # side, the others from the tree's, deepest first.
        half = len(ours) // 2
        for mine, raw in reversed(list(zip(ours, theirs))[half:]):
            self.assertIs(copy.tree_of(raw), mine)
        for mine, raw in reversed(list(zip(ours, theirs))[:half]):
            self.assertEqual(copy.library_of(mine), raw)
        self.assertEqual(sorted(copy.tree_element.items()), sorted(zip(theirs, ours)))
        self.assertEqual(sorted(copy.library_element.items()), sorted((id(mine), raw) for mine, raw in zip(ours, theirs)))
        for node in root.iter():
            self.assertIs(node._xcache, copy)
            self.assertIs(node.attrib._xcache, copy)  # made now for an element without attributes
        return copy

    def test_generated_trees(self):
        for text in generated_inputs(31, sizes=(0, 10, 80), count=6):
            root = etree.fromstring(text.encode("utf-8"))  # lxml refuses a str with an encoding declaration
            self.check(root)
            self.assertEqual(root.xpath("count(//*)"), float(len([e for e in root.iter() if isinstance(e.tag, str)])))

    def test_a_new_copy_drops_the_old_and_a_plain_dict_is_not_kept(self):
        root = etree.fromstring(b"<r><a/><b><c/></b></r>")
        first = self.check(root)
        root[1].tag = "t"  # an edit drops the copy
        self.assertFalse(first.live)
        second = self.check(root)
        self.assertIsNot(first, second)
        root[0].attrib = {"plain": "dict"}  # a caller's dict: its edits cannot be seen
        from quorvel import _etree_library_copy
        third = _etree_library_copy.library_copy(root)
        self.assertIsNot(root._xcache, third)
        self.assertEqual(root.xpath("string(a/@plain)"), "dict")


if __name__ == "__main__":
    unittest.main()


class SharedEmptyFields(unittest.TestCase):
    """Elements read without attributes or children share one frozen empty
    dict and list: every edit gives the element its own, the shared ones
    stay empty, and the text is lxml's."""

    EDITS = (
        lambda e, m: e.append(m.Element("n")),
        lambda e, m: e.insert(0, m.Element("n")),
        lambda e, m: e.extend([m.Element("n"), m.Element("o")]),
        lambda e, m: e.__setitem__(slice(0, 0), [m.Element("n")]),
        lambda e, m: m.SubElement(e, "n"),
        lambda e, m: e.__delitem__(slice(None)),
        lambda e, m: e.set("k", "v"),
        lambda e, m: e.attrib.update({"k": "v"}),
        lambda e, m: e.attrib.clear(),
        lambda e, m: e.clear(),
        lambda e, m: e.getparent().replace(e, m.Element("n")) if e.getparent() is not None else None,
    )

    def test_edits_of_leaves_match_lxml(self):
        from lxml import etree as lxml_etree
        from quorvel._etree_element import _NO_ATTRIBUTES, _NO_CHILDREN
        data = b'<r a="1"><s/>t<u><v/><w x="2"/></u><?p d?><!--c--></r>'
        for number, edit in enumerate(self.EDITS):
            for position in range(5):  # the elements
                written = []
                for module in (etree, lxml_etree):
                    root = module.fromstring(data)
                    edit(list(root.iter())[position], module)
                    written.append(module.tostring(root))
                self.assertEqual(written[0], written[1], (number, position))
                self.assertEqual((len(_NO_CHILDREN), len(_NO_ATTRIBUTES)), (0, 0))
        with self.assertRaises(TypeError):
            _NO_CHILDREN.append(etree.Element("n"))
        with self.assertRaises(TypeError):
            _NO_ATTRIBUTES["k"] = "v"
