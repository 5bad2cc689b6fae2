"""quorvel.etree against lxml.etree (the tree, its navigation and its
serialization), and its standard-library face quorvel.ElementTree against
xml.etree.ElementTree (the serialized text: '<a />', ns0 prefixes).

Kept differences, each checked where it shows:
- the ElementTree comparisons use documents without comments and
  processing instructions (quorvel.ElementTree drops them as ElementTree
  does; the comparisons of quorvel.etree with lxml keep them);
- lxml comparisons of parsed trees go through canonical XML 2.0 with
  prefixes rewritten where only the tree is meant (the text itself is
  compared in test_lxml_output.py)."""

import copy
import io
import os
import pickle
import random
import tempfile
import unittest
import xml.etree.ElementTree as StdET

import support  # noqa: F401
from lxml import etree as lxml_etree
from quorvel import ElementTree as quorvel_ET
from quorvel import etree


def generated_documents(count, seed, comments):
    """Varied documents: namespaces (default and prefixed), attributes,
    mixed content, character references, CDATA, and (when asked) comments
    and processing instructions."""
    rng = random.Random(seed)
    names = ["a", "b", "item", "p:x", "q:y", "c"]
    texts = ["", "t", "x &amp; y", " sp ", "&#233;t&#xe9;", "<![CDATA[<raw>]]>", "\u00fcber"]
    documents = []
    for _ in range(count):
        parts = ["<root xmlns:p='urn:p' xmlns:q='urn:q'" + (" xmlns='urn:d'" if rng.random() < 0.3 else "") + ">"]
        stack = ["root"]
        for _ in range(rng.randint(3, 25)):
            roll = rng.random()
            if roll < 0.4 and len(stack) < 6:
                name = rng.choice(names)
                attrs = "".join(f" {k}='{rng.choice(['1', 'v&lt;w', 'a b'])}'"
                                for k in rng.sample(["id", "k", "p:z"], rng.randint(0, 2)))
                parts.append(f"<{name}{attrs}>")
                stack.append(name)
            elif roll < 0.65 and len(stack) > 1:
                parts.append(f"</{stack.pop()}>")
            elif roll < 0.75 and comments:
                parts.append(rng.choice(["<!-- note -->", "<?pi some data?>"]))
            else:
                parts.append(rng.choice(texts))
        while stack:
            parts.append(f"</{stack.pop()}>")
        documents.append("".join(parts).encode("utf-8"))
    return documents


def canonical(data):
    return StdET.canonicalize(data.decode("utf-8"), with_comments=True, rewrite_prefixes=True)


def tag_name(node):
    return node.tag if isinstance(node.tag, str) else node.tag.__name__


def shape(element):
    """What lxml and quorvel.etree must agree on for a subtree, as a list."""
    out = []
    for node in element.iter():
        tag = node.tag if isinstance(node.tag, str) else node.tag.__name__
        parent = node.getparent()
        text = (node.target, node.text) if tag == "ProcessingInstruction" else node.text
        out.append((tag, text, node.tail, dict(node.attrib) if isinstance(node.tag, str) else None,
                    None if parent is None else parent.tag, len(node),
                    dict(node.nsmap) if isinstance(node.tag, str) else None))
    return out


class TreeAgainstLxml(unittest.TestCase):
    def test_parsed_trees_match_lxml(self):
        for data in generated_documents(60, 7, comments=True):
            with self.subTest(data=data):
                ours, theirs = etree.fromstring(data), lxml_etree.fromstring(data)
                self.assertEqual(shape(ours), shape(theirs))
                self.assertEqual(canonical(etree.tostring(ours)), canonical(lxml_etree.tostring(theirs)))

    def test_navigation_matches_lxml(self):
        data = (b"<r xmlns:p='urn:p'><a id='1'>t<b/>u</a><!--c--><p:b k='2'><a/><b id='3'/></p:b>"
                b"<?pi x?><a><b><a id='4'/></b></a></r>")
        ours, theirs = etree.fromstring(data), lxml_etree.fromstring(data)
        queries = {
            "children": lambda r: [e.tag for e in r if isinstance(e.tag, str)],
            "iter *": lambda r: [e.tag for e in r.iter("*")],
            "iter a": lambda r: [e.get("id") for e in r.iter("a")],
            "iterchildren b": lambda r: [e.tag for e in r.iterchildren("b", "{urn:p}b")],
            "iterchildren reversed": lambda r: [tag_name(e) for e in r.iterchildren(reversed=True)][:2],
            "iterdescendants a": lambda r: [e.get("id") for e in r.iterdescendants("a")],
            "iterancestors": lambda r: [e.tag for e in r.find(".//a[@id='4']").iterancestors()],
            "itersiblings": lambda r: [tag_name(e) for e in r[0].itersiblings()],
            "itersiblings preceding": lambda r: [tag_name(e) for e in r[-1].itersiblings(preceding=True)],
            "getnext/getprevious": lambda r: (tag_name(r[0].getnext()), tag_name(r[-1].getprevious())),
            "index": lambda r: r.index(r[3]),
            "find with prefix": lambda r: r.find("p:b/b", {"p": "urn:p"}).get("id"),
            "findall wildcard ns": lambda r: [e.tag for e in r.findall("{*}b")],
            "findall predicate": lambda r: [e.get("id") for e in r.findall(".//a[@id]")],
            "findall position": lambda r: [e.tag for e in r.findall("a[2]")],
            "findtext": lambda r: r.findtext("a"),
            "prefix": lambda r: r.find("{urn:p}b").prefix,
            "nsmap": lambda r: r.find("{urn:p}b").nsmap,
            "len counts comments": lambda r: len(r),
        }
        for name, query in queries.items():
            with self.subTest(name):
                self.assertEqual(query(ours), query(theirs))

    def test_edits_match_lxml(self):
        data = b"<r><a>1</a>x<b>2</b>y<c>3</c>z<d/></r>"
        edits = {
            "append moves from another parent": lambda r, m: r[1].append(r[0]),
            "addnext": lambda r, m: r[0].addnext(m(r, "n")),
            "addprevious": lambda r, m: r[2].addprevious(m(r, "n")),
            "replace": lambda r, m: r.replace(r[1], m(r, "n")),
            "slice assignment": lambda r, m: r.__setitem__(slice(1, 3), [m(r, "n"), m(r, "o")]),
            "slice deletion": lambda r, m: r.__delitem__(slice(0, 4, 2)),
            "clear keeps tail": lambda r, m: r[0].clear(keep_tail=True),
            "text None": lambda r, m: setattr(r[0], "text", None),
            "insert negative": lambda r, m: r.insert(-1, m(r, "n")),
            "extend moves from another parent": lambda r, m: r[3].extend([m(r, "n"), r[0]]),
        }
        for name, edit in edits.items():
            with self.subTest(name):
                ours, theirs = etree.fromstring(data), lxml_etree.fromstring(data)
                edit(ours, lambda r, t: etree.Element(t))
                edit(theirs, lambda r, t: lxml_etree.Element(t))
                self.assertEqual(shape(ours), shape(theirs))
                self.assertEqual(canonical(etree.tostring(ours)), canonical(lxml_etree.tostring(theirs)))

    def test_iterparse_events_match_lxml(self):
        events = ("start", "end", "start-ns", "end-ns", "comment", "pi")
        for data in generated_documents(20, 11, comments=True):
            with self.subTest(data=data):
                def summary(module):
                    out = []
                    for event, value in module.iterparse(io.BytesIO(data), events=events):
                        if event in ("start", "end"):
                            out.append((event, value.tag))
                        elif event == "comment":
                            out.append((event, value.text))
                        elif event == "pi":
                            out.append((event, value.target))
                        elif event == "start-ns":
                            out.append((event, tuple(value)))
                        else:
                            out.append((event,))
                    return out
                self.assertEqual(summary(etree), summary(lxml_etree))

    def test_chosen_prefixes_are_kept(self):
        """Prefixes given with nsmap= are written as lxml writes them (a
        default namespace stays unprefixed); a namespace nobody declared
        gets a generated prefix on the element that needs it."""
        def build(module):
            root = module.Element("{urn:d}feed", nsmap={None: "urn:d", "x": "urn:x"})
            entry = module.SubElement(root, "{urn:d}entry", {"{urn:x}k": "v"})
            module.SubElement(entry, "{urn:x}ext").text = "t"
            module.SubElement(root, "{urn:d}entry", nsmap={"y": "urn:y"})
            return root
        ours, theirs = etree.tostring(build(etree)), lxml_etree.tostring(build(lxml_etree))
        self.assertEqual(canonical(ours), canonical(theirs))
        for fragment in (b'<feed xmlns="urn:d" ', b'xmlns:x="urn:x"', b"<entry x:k=", b"<x:ext>", b'xmlns:y="urn:y"'):
            self.assertIn(fragment, ours)
            self.assertIn(fragment, theirs)
        self.assertNotIn(b"ns0", ours)
        self.assertEqual(ours, theirs)
        self.assertEqual(etree.tostring(build(etree)[0]), lxml_etree.tostring(build(lxml_etree)[0]))

    def test_c14n_method_matches_lxml(self):
        """Kept difference: a namespace declared below the root is declared
        on the root (the documents here declare theirs on the root)."""
        for data in generated_documents(20, 13, comments=True):
            for options in ({}, {"exclusive": True}, {"with_comments": False}):
                with self.subTest(data=data, options=options):
                    self.assertEqual(etree.tostring(etree.fromstring(data), method="c14n", **options),
                                     lxml_etree.tostring(lxml_etree.fromstring(data), method="c14n", **options))

    def test_identity_copy_and_pickle(self):
        root = etree.fromstring(b"<r><a k='v'>t<b/></a>tail</r>")
        self.assertIs(root[0], root[0])
        self.assertEqual({root[0]: 1}[root[0]], 1)
        deep = copy.deepcopy(root)
        deep[0][0].tag = "changed"
        self.assertEqual(root[0][0].tag, "b")
        self.assertIs(deep[0].getparent(), deep)
        back = pickle.loads(pickle.dumps(root))
        self.assertEqual(etree.tostring(back), etree.tostring(root))
        self.assertIs(back[0].getparent(), back)


class XPathXsltSchemaAgainstLxml(unittest.TestCase):
    DATA = (b"<r xmlns:p='urn:p'><a id='1'><!--c--><b>x</b></a><p:a id='2'><b>y</b>t</p:a><b>z</b></r>")

    def test_xpath_answers_and_identity(self):
        ours, theirs = etree.fromstring(self.DATA), lxml_etree.fromstring(self.DATA)
        ns = {"p": "urn:p"}
        for expression in ("//b", "//p:a/b", "/r/*[2]", "//b[. = 'z']/..", "//a[@id='1']/b"):
            with self.subTest(expression):
                found = ours.xpath(expression, namespaces=ns)
                self.assertEqual([shape(e) for e in found],
                                 [shape(e) for e in theirs.xpath(expression, namespaces=ns)])
                for element in found:  # the tree's own elements, not copies
                    self.assertTrue(any(element is node for node in ours.iter()))
        # Kept difference: the library's XPath is 3.1, where string() of
        # several nodes is an error (XPTY0004); XPath 1.0 takes the first.
        for expression in ("string(//a/b)", "//b/text()", "//@id", "count(//b) > 2"):
            with self.subTest(expression):
                self.assertEqual(ours.xpath(expression), theirs.xpath(expression))
        self.assertIs(etree.XPath("//b[. = $v]")(ours, v="y")[0], ours[1][0])
        self.assertIs(etree.ETXPath("//{urn:p}a")(ours)[0], ours[1])
        self.assertEqual(etree.XPathEvaluator(ours[0])("string(b)"), "x")

    def test_xslt_parameters_and_result_tree(self):
        style = (b"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                 b"<xsl:param name='p'/><xsl:template match='/'><out v='{$p}'>"
                 b"<xsl:value-of select='count(//b)'/></out></xsl:template></xsl:stylesheet>")
        for value in (etree.XSLT.strparam("hi"), "1+2", "string(//b)"):
            with self.subTest(value):
                ours = etree.XSLT(etree.fromstring(style))(etree.fromstring(self.DATA), p=value)
                lxml_value = lxml_etree.XSLT.strparam(str(value)) if value == "hi" else value
                theirs = lxml_etree.XSLT(lxml_etree.fromstring(style))(lxml_etree.fromstring(self.DATA),
                                                                        p=lxml_value)
                self.assertEqual(str(ours), str(theirs))
                self.assertEqual(ours.getroot().get("v"), theirs.getroot().get("v"))

    def test_schema_validation(self):
        schema = (b"<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                  b"<xs:element name='r' type='xs:int'/></xs:schema>")
        ours = etree.XMLSchema(etree.fromstring(schema))
        theirs = lxml_etree.XMLSchema(lxml_etree.fromstring(schema))
        for document in (b"<r>1</r>", b"<r>x</r>", b"<q/>"):
            with self.subTest(document):
                self.assertEqual(ours.validate(etree.fromstring(document)),
                                 theirs.validate(lxml_etree.fromstring(document)))
                self.assertEqual(bool(ours.error_log), bool(theirs.error_log))
        with self.assertRaises(etree.DocumentInvalid):
            ours.assertValid(etree.fromstring(b"<r>x</r>"))

    def test_xinclude_matches_lxml(self):
        """tree.xinclude() replaces the includes in place (the root object
        stays the one the caller holds), relative to the tree's file; a
        target that cannot be read and has no fallback is an XIncludeError,
        as in lxml. Kept difference: the library makes the base URI
        fix-up of XInclude 1.0 §4.5.5 (xml:base="ch.xml" on what comes from
        another file, even in the same folder), which libxml2 leaves out for
        a file beside the including one; the comparison drops xml:base."""
        import re
        include = "http://www.w3.org/2001/XInclude"
        main_documents = [
            f"<book xmlns:xi='{include}'><xi:include href='ch.xml'/><tail/></book>",
            f"<book xmlns:xi='{include}'>a<xi:include href='ch.xml' parse='text'/>b</book>",
            f"<book xmlns:xi='{include}'><xi:include href='none.xml'><xi:fallback><f/></xi:fallback>"
            f"</xi:include></book>",
            f"<book xmlns:xi='{include}'><xi:include href='ch.xml' xpointer='element(/1/2)'/></book>",
        ]
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "ch.xml"), "w") as out:
                out.write("<chapter><title>One</title><para n='1'>text</para></chapter>")
            for number, text in enumerate(main_documents):
                path = os.path.join(folder, f"main{number}.xml")
                with open(path, "w") as out:
                    out.write(text)
                with self.subTest(text):
                    ours = etree.parse(path)
                    root = ours.getroot()
                    ours.xinclude()
                    self.assertIs(ours.getroot(), root)
                    theirs = lxml_etree.parse(path)
                    theirs.xinclude()
                    ours_text = etree.tostring(root, method="c14n")
                    if "href='ch.xml'" in text and "parse='text'" not in text:
                        self.assertIn(b' xml:base="ch.xml"', ours_text)
                    self.assertEqual(re.sub(rb' xml:base="[^"]*"', b"", ours_text),
                                     lxml_etree.tostring(theirs.getroot(), method="c14n"))
            broken = os.path.join(folder, "broken.xml")
            with open(broken, "w") as out:
                out.write(f"<book xmlns:xi='{include}'><xi:include href='none.xml'/></book>")
            with self.assertRaises(etree.XIncludeError):
                etree.parse(broken).xinclude()
            with self.assertRaises(lxml_etree.XIncludeError):
                lxml_etree.parse(broken).xinclude()


class SerializationAgainstElementTree(unittest.TestCase):
    def test_tostring_matches_elementtree(self):
        options = [
            {}, {"encoding": "unicode"}, {"encoding": "utf-8"}, {"encoding": "UTF-8", "xml_declaration": True},
            {"encoding": "iso-8859-1"}, {"encoding": "utf-16"}, {"encoding": "us-ascii", "xml_declaration": True},
            {"method": "html"}, {"method": "text", "encoding": "unicode"}, {"short_empty_elements": False},
            {"encoding": "unicode", "default_namespace": "urn:d"},
        ]
        for data in generated_documents(40, 3, comments=False):
            ours, theirs = quorvel_ET.fromstring(data), StdET.fromstring(data)
            for option in options:
                with self.subTest(data=data, option=option):
                    try:
                        expected = StdET.tostring(theirs, **option)
                    except ValueError as error:
                        with self.assertRaises(ValueError):
                            quorvel_ET.tostring(ours, **option)
                        self.assertIn("non-qualified", str(error))
                        continue
                    self.assertEqual(quorvel_ET.tostring(ours, **option), expected)

    def test_built_trees_match_elementtree(self):
        def build(module):
            root = module.Element("{urn:a}root", {"k": "v\n\t\"<&>"}, x="1")
            module.SubElement(root, "{urn:a}child").text = "\u00e9 & <"
            module.SubElement(root, "{urn:b}child", {"{urn:b}at": "q"}).tail = "tail"
            root.append(module.Comment(" c "))
            root.append(module.PI("target", "data"))
            module.SubElement(root, "{http://purl.org/dc/elements/1.1/}title")
            return root
        for option in ({}, {"encoding": "unicode"}, {"encoding": "utf-8", "xml_declaration": True}):
            with self.subTest(option=option):
                self.assertEqual(quorvel_ET.tostring(build(quorvel_ET), **option),
                                 StdET.tostring(build(StdET), **option))
                self.assertEqual(etree.tostring(build(etree), **option), lxml_etree.tostring(build(lxml_etree), **option))
        ours, theirs = build(quorvel_ET), build(StdET)
        quorvel_ET.indent(ours)
        StdET.indent(theirs)
        self.assertEqual(quorvel_ET.tostring(ours), StdET.tostring(theirs))
        ours, theirs = build(etree), build(lxml_etree)
        etree.indent(ours)
        lxml_etree.indent(theirs)
        self.assertEqual(etree.tostring(ours), lxml_etree.tostring(theirs))

    def test_write_targets(self):
        tree = etree.ElementTree(etree.fromstring("<site>\u00f8</site>"))
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "out.xml")
            for encoding, expected in ((None, b"<site>&#248;</site>"), ("utf-8", b"<site>\xc3\xb8</site>"),
                                       ("ISO-8859-1", b"<?xml version='1.0' encoding='ISO-8859-1'?>\n"
                                                      b"<site>\xf8</site>")):
                tree.write(path, encoding=encoding)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), expected)
        text = io.StringIO()
        tree.write(text, encoding="unicode")
        self.assertEqual(text.getvalue(), "<site>\u00f8</site>")

    def test_canonicalize_matches_elementtree(self):
        """Kept difference: with rewrite_prefixes, ElementTree declares a
        prefix for no namespace (xmlns:n1="") when an attribute without
        namespace sits on an element in a default namespace; attributes
        without namespace take no prefix, so none is declared here. Those
        documents are compared without rewriting."""
        for data in generated_documents(30, 5, comments=True):
            for options in ({}, {"with_comments": True}, {"strip_text": True}, {"rewrite_prefixes": True}):
                if options.get("rewrite_prefixes") and b"xmlns='urn:d'" in data:
                    continue
                with self.subTest(data=data, options=options):
                    text = data.decode("utf-8")
                    self.assertEqual(etree.canonicalize(text, **options), StdET.canonicalize(text, **options))


class Parsing(unittest.TestCase):
    def test_errors(self):
        cases = {
            "<a>": "no element found", "<a></b>": "mismatched tag", "<a/>junk": "junk after document element",
            "<a>&nope;</a>": "undefined entity", "<a b='1' b='2'/>": "duplicate attribute",
            "<a><!-- x": "unclosed token", "text": "syntax error", "<a>\x01</a>": "not well-formed",
        }
        for text, wording in cases.items():
            with self.subTest(text):
                with self.assertRaises(etree.XMLSyntaxError) as caught:
                    etree.fromstring(text)
                self.assertIsInstance(caught.exception, SyntaxError)
                self.assertIsInstance(caught.exception, etree.ParseError)
                self.assertTrue(str(caught.exception).startswith(wording), str(caught.exception))
                self.assertEqual(caught.exception.position[0], 1)
        with self.assertRaises(OSError):
            etree.parse("/nonexistent/file.xml")

    def test_docinfo_matches_lxml(self):
        documents = [
            b"<?xml version='1.0' encoding='iso-8859-1' standalone='yes'?><!DOCTYPE r SYSTEM 'r.dtd'><r/>",
            b"<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0//EN' 'x.dtd'><html/>",
            b"<?xml version='1.0' encoding='utf-16'?><r/>".decode().encode("utf-16"),
            b"<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>", b"<r/>",
        ]
        fields = ("encoding", "xml_version", "standalone", "doctype", "public_id", "system_url", "root_name")
        for data in documents:
            with self.subTest(data):
                ours = etree.fromstring(data).getroottree().docinfo
                theirs = lxml_etree.fromstring(data).getroottree().docinfo
                self.assertEqual([getattr(ours, f) for f in fields], [getattr(theirs, f) for f in fields])

    def test_recover_keeps_what_was_read(self):
        """lxml as the oracle where its recovery stops at the fault too; an
        unquoted attribute value ends the read here (lxml reads on)."""
        for text in ("<r><a>x</a><b>y", "<r/>junk", "<r><a></b></r>", "<r><a>t<b k='1'>u"):
            with self.subTest(text):
                parser = etree.XMLParser(recover=True)
                ours = etree.fromstring(text, parser)
                theirs = lxml_etree.fromstring(text, lxml_etree.XMLParser(recover=True))
                self.assertEqual(canonical(etree.tostring(ours)), canonical(lxml_etree.tostring(theirs)))
                self.assertEqual(len(parser.error_log), 1)
        self.assertEqual(etree.tostring(etree.fromstring("<r><a x=1>t</a></r>", etree.XMLParser(recover=True))),
                         b"<r/>")
        with self.assertRaises(etree.XMLSyntaxError):
            etree.fromstring("junk", etree.XMLParser(recover=True))

    def test_html_pages(self):
        """HTML() reads by the HTML5 rules, as quorvel.HTML does; lxml's
        HTML parser follows older rules (no tbody, no empty head, another
        repair of misnested tags), so lxml is the oracle only for pages
        both read alike."""
        import quorvel
        pages = ["<p class=x>Hi<br>there<!-- c --><b>bold<i>both</b>it</i>", "<table><tr><td>1<td>2</table>",
                 b"<title>T</title><ul><li>a<li>b</ul>", "<div><svg><circle r='1'/></svg>&amp;&lt;</div>"]
        for page in pages:
            with self.subTest(page):
                ours = etree.HTML(page)
                library = quorvel.HTML(page)
                self.assertEqual(canonical(etree.tostring(ours)), canonical(quorvel.tostring(library.getroot())))
                self.assertEqual(etree.tostring(etree.fromstring(page, etree.HTMLParser())), etree.tostring(ours))
        self.assertEqual(etree.tostring(etree.HTML(pages[2]), method="html"),
                         lxml_etree.tostring(lxml_etree.HTML(pages[2]), method="html"))

    def test_encodings_and_feeding(self):
        for encoding, text in (("iso-8859-1", "\u00bd"), ("iso-8859-15", "\u20ac"), ("cp437", "\u221a"),
                               ("mac-roman", "\u02da"), ("utf-16", "\u00e9"), ("utf-8", "\u00e9")):
            with self.subTest(encoding):
                document = f"<?xml version='1.0' encoding='{encoding}'?><x>{text}</x>"
                self.assertEqual(etree.fromstring(document.encode(encoding)).text, text)
                self.assertEqual(quorvel_ET.fromstring(document).text, text)  # ElementTree reads the str
                for module in (etree, lxml_etree):  # lxml refuses a str that names an encoding
                    with self.assertRaises(ValueError):
                        module.fromstring(document)
        data = "<?pi first?><r a='1'><!--c--><b>\u00e9</b>tail</r>".encode("utf-8")
        parser = etree.XMLPullParser(events=("start", "end", "pi", "comment"))
        seen = []
        for i in range(len(data)):
            parser.feed(data[i:i + 1])
            seen.extend((event, getattr(node, "tag", node)) for event, node in parser.read_events())
        parser.close()
        self.assertEqual(seen[0], ("pi", etree.PI))  # reported before the rest of the input is in
        self.assertEqual([e for e, _ in seen], ["pi", "start", "comment", "start", "end", "end"])


if __name__ == "__main__":
    unittest.main()
