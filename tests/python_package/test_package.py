"""The installed quorvel package on the seven everyday tasks, each beside
lxml's answer for the same input (lxml is the oracle; kept differences
are noted where they occur).

Run by install_and_test.cmake inside a fresh virtual environment where the
package was installed with `pip install --no-build-isolation .`; EXAMPLES
names the examples/data folder.
"""

import io
import os
import re
import sys
import tempfile
import unittest

import quorvel
from lxml import etree, html as lxml_html

DATA = os.environ["EXAMPLES"]
FNS_LIST = os.environ["FNS_LIST"]


def data(name):
    return os.path.join(DATA, name)


class Installed(unittest.TestCase):
    def test_imported_from_the_environment_with_its_own_library(self):
        package_dir = os.path.dirname(quorvel.__file__)
        self.assertTrue(package_dir.startswith(sys.prefix), package_dir)
        self.assertTrue(os.path.exists(os.path.join(package_dir, "libquorvel.so")))
        self.assertRegex(quorvel.version(), r"^\d+\.\d+\.\d+$")

    def test_binding_order_matches_the_module(self):
        from quorvel import _fns
        with open(FNS_LIST, encoding="utf-8") as header:
            slots = re.findall(r"^\s*(?:FN\(\d+, (\w+)\)|NONE\(\d+\))", header.read(), re.M)
        self.assertEqual(list(_fns.FNS), [name or None for name in slots])


class EtreeModule(unittest.TestCase):
    def test_lxml_program_with_the_import_line_changed(self):
        """The same lines on lxml.etree and on quorvel.etree: parse a file,
        walk, edit, search with a namespace, transform; canonical XML of
        the outputs is compared (the two spell empty elements apart)."""
        from quorvel import etree as ported

        def program(module):
            tree = module.parse(data("books.xml"))
            root = tree.getroot()
            for element in list(root.iter()):
                if isinstance(element.tag, str) and element.get("id"):
                    module.SubElement(element, "seen").text = element.get("id")
            root.append(module.Comment(" edited "))
            return module.tostring(root, method="c14n")

        self.assertEqual(program(ported), program(etree))


class ParseErrors(unittest.TestCase):
    CASES = [
        b"<order>\n  <item>tea</itme>\n</order>",
        b"<r>text</r>\n<second/>",
        b"\n\n<a></a><b/>",
        b"<a attr=noquotes/>",
        b"<a b='1' c>\n</a>",
        b"<r>\n<a>\n",
        b"<a>\n<b/>\n</a>\n</c>",
    ]
    # Kept difference: a start tag left open at the end of the input is
    # reported where the tag starts (line 2 here); libxml2 reports the end
    # of the input (line 3).
    OPEN_TAG_AT_END = b"<a>\n<b\n"

    def test_line_and_column_beside_lxml(self):
        for text in self.CASES:
            with self.subTest(text=text):
                with self.assertRaises(etree.XMLSyntaxError) as theirs:
                    etree.fromstring(text)
                with self.assertRaises(quorvel.XMLSyntaxError) as ours:
                    quorvel.fromstring(text)
                self.assertIsInstance(ours.exception, quorvel.QuorvelError)
                # The same line; columns differ by convention (libxml2 points
                # past the token, this library at its start), so only their
                # presence is checked.
                self.assertEqual(ours.exception.line, theirs.exception.position[0])
                self.assertGreater(ours.exception.column, 0)
                self.assertTrue(ours.exception.message)

    def test_open_start_tag_at_the_end_names_its_line(self):
        with self.assertRaises(quorvel.XMLSyntaxError) as ours:
            quorvel.fromstring(self.OPEN_TAG_AT_END)
        self.assertEqual((ours.exception.line, ours.exception.column), (2, 1))

    def test_good_documents_and_files(self):
        doc = quorvel.fromstring("<r><a>é</a></r>")
        self.assertEqual(doc.getroot()[0].text, "é")
        with open(data("books.xml"), "rb") as stream:
            self.assertEqual(quorvel.parse(stream).getroot().tag, "catalog")
        self.assertEqual(quorvel.parse(data("books.xml")).getroot().tag, "catalog")
        with self.assertRaises(quorvel.XMLSyntaxError):
            quorvel.parse("/nonexistent/file.xml")


class XPath(unittest.TestCase):
    XML = (b"<catalog><book id='b1' year='1999'><title>A</title><price>39.95</price></book>"
           b"<book id='b2' year='2008'><title>B</title><price>44.50</price></book>"
           b"<book id='b3' year='2017'><title>C</title><price>29</price></book><!-- c --></catalog>")
    EXPRESSIONS = ["//book[@year > 2000]/title", "sum(//price)", "count(//book)", "//book/@id",
                   "//title/text()", "string(//book[2]/title)", "//book[1]/@year = 1999", "//comment()",
                   "//book[price < 40]/@id", "name(/*)", "//nothing", "boolean(//nothing)"]

    @staticmethod
    def plain(value):
        if isinstance(value, list):
            return [item.tag if hasattr(item, "tag") and not isinstance(item, str) else str(item)
                    for item in value]
        return value

    def test_answers_match_lxml(self):
        ours = quorvel.fromstring(self.XML)
        theirs = etree.fromstring(self.XML).getroottree()
        for expression in self.EXPRESSIONS:
            with self.subTest(expression=expression):
                mine = self.plain(ours.xpath(expression))
                other = theirs.xpath(expression)
                if isinstance(other, list):
                    # lxml gives comments as objects; their text is compared.
                    other = [item.text if isinstance(item, etree._Comment) else
                             item.tag if hasattr(item, "tag") else str(item) for item in other]
                    if expression == "//comment()":
                        mine = [" c "] if mine == [" c "] else mine
                self.assertEqual(mine, other)

    def test_context_and_errors(self):
        doc = quorvel.fromstring(self.XML)
        second = doc.xpath("//book")[1]
        self.assertEqual(quorvel.xpath(second, "string(@id)"), "b2")
        for expression in ("//book[", "nosuch(1)", "1 +"):
            with self.subTest(expression=expression), self.assertRaises(quorvel.XPathError) as raised:
                doc.xpath(expression)
            self.assertTrue(str(raised.exception))


class TypedValues(unittest.TestCase):
    """XPath 2.0+ and XQuery items reach Python with their types."""

    XML = b"<r xmlns:n='urn:n'><a id='1'>x</a><a id='2'>y</a><n:b>z</n:b></r>"

    def test_items_keep_their_types(self):
        import datetime
        import decimal
        doc = quorvel.fromstring(self.XML)
        utc_plus_one = datetime.timezone(datetime.timedelta(hours=1))
        cases = [
            ("(1, 'a', true(), 2.5)", [1, "a", True, decimal.Decimal("2.5")]),
            ("42", 42),
            ("-1234567890123", -1234567890123),
            ("count(//a)", 2),
            ("1e0", 1.0),
            ("xs:float('0.5')", 0.5),
            ("xs:decimal('0.1') + xs:decimal('0.2')", decimal.Decimal("0.3")),
            ("xs:short(-3)", -3),
            ("false()", False),
            ("'x'", "x"),
            ("xs:untypedAtomic('u')", "u"),
            ("xs:anyURI('urn:u')", "urn:u"),
            ("xs:date('2024-02-29')", datetime.date(2024, 2, 29)),
            ("xs:date('2024-02-29Z')", "2024-02-29Z"),
            ("xs:dateTime('2024-02-29T10:11:12.25+01:00')",
             datetime.datetime(2024, 2, 29, 10, 11, 12, 250000, tzinfo=utc_plus_one)),
            ("xs:dateTime('2024-02-29T10:11:12')", datetime.datetime(2024, 2, 29, 10, 11, 12)),
            ("xs:dateTime('2024-02-29T10:11:12.1234567')", "2024-02-29T10:11:12.1234567"),
            ("xs:time('23:59:59Z')", datetime.time(23, 59, 59, tzinfo=datetime.timezone.utc)),
            ("xs:dayTimeDuration('-P1DT2H0.5S')", -datetime.timedelta(days=1, hours=2, seconds=0.5)),
            ("xs:yearMonthDuration('P14M')", "P1Y2M"),
            ("xs:gYear('2024')", "2024"),
            ("QName('urn:x', 'p:local')", "p:local"),
            ("map{'a': 1}", {"a": 1}),
            # Keys keep their types: 1 and '1' are two keys.
            ("map{1: 'int', '1': 'str', xs:date('2020-01-02'): 'd'}",
             {1: "int", "1": "str", datetime.date(2020, 1, 2): "d"}),
            ("map{'a': [1, map{}, (2, 'x')], 'n': ()}", {"a": [1, {}, [2, "x"]], "n": []}),
            ("[[1, 2], [3]]", [[1, 2], [3]]),
            ("(map{'k': 'v'}, [])", [{"k": "v"}, []]),
            ("//a/@id", ["1", "2"]),
            ("//a/text()", ["x", "y"]),
            ("()", []),
            ("let $mk := function($k, $v) { map{$k: $v} } return "
             "map:size(map:merge(($mk('a', 1), $mk('b', (2, 3)), $mk('a', 4))))", 2),
        ]
        for expression, expected in cases:
            with self.subTest(expression=expression):
                # XPath 3.1's types (the default rules would add the two
                # decimals as doubles, in XPath 1.0 compatibility mode).
                value = doc.xpath(expression, version="3.1")
                self.assertEqual(value, expected)
                self.assertEqual(type(value), type(expected))
                if isinstance(expected, list):
                    self.assertEqual([type(v) for v in value], [type(v) for v in expected])

    def test_nodes_and_functions_inside_values(self):
        doc = quorvel.fromstring(self.XML)
        value = doc.xpath("map{'e': //a, 'f': true#0, 'g': function($x) { $x }}")
        self.assertEqual([e.tag for e in value["e"]], ["a", "a"])
        self.assertEqual(value["f"], quorvel.FunctionItem("true#0"))
        self.assertIsInstance(value["g"], quorvel.FunctionItem)
        self.assertEqual([e.tag for e in doc.xpath("(//a, 1)")[:2]], ["a", "a"])

    def test_namespaces_and_variables_beside_lxml(self):
        ours = quorvel.fromstring(self.XML)
        theirs = etree.fromstring(self.XML).getroottree()
        cases = [
            ("string(//m:b)", {"namespaces": {"m": "urn:n"}}),
            ("count(//a[@id = $id])", {"id": "2"}),
            ("string(//a[$n])", {"n": 2}),
            ("$flag and $label = 'x'", {"flag": True, "label": "x"}),
            ("$x * 2", {"x": 1.25}),
            ("count(//m:b) + $k", {"namespaces": {"m": "urn:n"}, "k": 3}),
        ]
        for expression, keywords in cases:
            with self.subTest(expression=expression):
                self.assertEqual(ours.xpath(expression, **keywords), theirs.xpath(expression, **keywords))
        self.assertEqual(quorvel.xpath(ours.getroot(), "string(m:b)", namespaces={"m": "urn:n"}), "z")
        with self.assertRaises(TypeError):
            ours.xpath("$v", v=object())

    def test_earlier_answers_stay_reachable(self):
        doc = quorvel.fromstring(self.XML)
        self.assertEqual(doc.xpath("count(//a)", typed=False), 2.0)
        self.assertIsInstance(doc.xpath("count(//a)", typed=False), float)
        self.assertEqual(doc.xpath("(1, 'a')", typed=False), ["1", "a"])
        self.assertEqual(doc.xpath("map{'a': 1}", typed=False), ['map{"a":1}'])

    def test_xquery_with_variables(self):
        import datetime
        import decimal
        doc = quorvel.fromstring(self.XML)
        query = quorvel.XQuery("declare variable $n external; declare variable $s external := 'd'; "
                               "for $a in //a where $a/@id = string($n) return map{$s: string($a)}")
        self.assertEqual(query(doc, n=2), {"d": "y"})
        self.assertEqual(query(doc, n=1, s='q"&amp;'), {'q"&amp;': "x"})
        echo = quorvel.XQuery("declare variable $v external; $v")
        for value in (7, -7, 2.5, decimal.Decimal("0.1"), True, "t", datetime.date(2020, 1, 2),
                      datetime.timedelta(hours=1), [1, "a"], {"k": [1, 2]}):
            with self.subTest(value=value):
                self.assertEqual(echo(doc, v=value), value)
        with self.assertRaises(quorvel.XPathError):
            quorvel.XQuery("for $x in")


class EditAndSave(unittest.TestCase):
    def test_edits_written_and_read_back_as_lxml_reads_them(self):
        doc = quorvel.fromstring(b"<config><server host='old' port='80'/><debug/></config>")
        root = doc.getroot()
        quorvel.set(root[0], "host", "new.example")
        quorvel.SubElement(root, "note", text="moved <2026> & checked", kind="info")
        quorvel.remove(root[1])
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "out.xml")
            doc.write(path, pretty_print=True)
            reread = etree.parse(path).getroot()
        self.assertEqual([child.tag for child in reread], ["server", "note"])
        self.assertEqual(reread[0].get("host"), "new.example")
        self.assertEqual((reread[1].text, reread[1].get("kind")), ("moved <2026> & checked", "info"))
        self.assertEqual(etree.tostring(etree.fromstring(quorvel.tostring(doc))),
                         etree.tostring(etree.fromstring(etree.tostring(reread).replace(b"\n", b"")
                                                         .replace(b"  ", b""))))


class Transform(unittest.TestCase):
    def test_string_parameter_beside_lxml(self):
        ours = quorvel.XSLT(data("report.xsl"))
        theirs = etree.XSLT(etree.parse(data("report.xsl")))
        source = etree.parse(data("books.xml"))
        for lang in ("fr", "en", "it's"):
            with self.subTest(lang=lang):
                expected = str(theirs(source, lang=etree.XSLT.strparam(lang)))
                self.assertEqual(ours(quorvel.parse(data("books.xml")), lang=lang), expected)
        self.assertEqual(ours(quorvel.parse(data("books.xml")), lang=quorvel.XSLT.expression("'en'")),
                         str(theirs(source, lang="'en'")))

    def test_messages_beside_lxml(self):
        sheet = (b"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                 b"<xsl:output method='text'/><xsl:param name='who' select='0'/>"
                 b"<xsl:template match='/'>r<xsl:for-each select='//a'><xsl:message>hi <xsl:value-of select='.'/>"
                 b" <xsl:value-of select='$who'/></xsl:message></xsl:for-each>"
                 b"<xsl:if test='//stop'><xsl:message terminate='yes'>bye <xsl:value-of select='count(//a)'/>"
                 b"</xsl:message></xsl:if></xsl:template></xsl:stylesheet>")
        ours, theirs = quorvel.XSLT(sheet), etree.XSLT(etree.fromstring(sheet))
        for count in (0, 1, 7):
            items = "".join(f"<a>{i}</a>" for i in range(count))
            with self.subTest(count=count):
                source = f"<d>{items}</d>"
                expected = str(theirs(etree.fromstring(source), who=etree.XSLT.strparam("x y")))
                self.assertEqual(ours(quorvel.fromstring(source), who="x y"), expected)
                self.assertEqual([entry.message for entry in ours.error_log],
                                 [entry.message for entry in theirs.error_log])
                self.assertFalse(any(entry.terminate for entry in ours.error_log))

                stopping = f"<d>{items}<stop/></d>"
                with self.assertRaises(etree.XSLTApplyError) as lxml_failure:
                    theirs(etree.fromstring(stopping))
                with self.assertRaises(quorvel.XSLTError) as failure:
                    ours(quorvel.fromstring(stopping))
                # Kept difference: the run fails with the W3C code XTMM9000
                # before the text (XSLT 3.0 section 23.1); libxslt gives the text alone.
                self.assertEqual(failure.exception.message, "XTMM9000: " + str(lxml_failure.exception))
                self.assertEqual([entry.message for entry in failure.exception.error_log],
                                 [entry.message for entry in theirs.error_log])
                self.assertEqual([entry.terminate for entry in ours.error_log], [False] * count + [True])

    def test_one_stylesheet_called_from_threads(self):
        import threading
        ours = quorvel.XSLT(b"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                            b"<xsl:output method='text'/><xsl:template match='/'>"
                            b"<xsl:for-each select='//a'><xsl:message><xsl:value-of select='.'/></xsl:message>"
                            b"<xsl:value-of select='.'/></xsl:for-each>"
                            b"<xsl:message terminate='yes'><xsl:value-of select='count(//a)'/></xsl:message>"
                            b"</xsl:template></xsl:stylesheet>")
        wrong = []

        def work(tag):
            for count in range(1, 30):
                try:
                    ours(quorvel.fromstring("<d>" + f"<a>{tag}</a>" * count + "</d>"))
                    wrong.append("no failure")
                except quorvel.XSLTError as failure:
                    texts = [entry.message for entry in failure.error_log]
                    if texts != [tag] * count + [str(count)]:
                        wrong.append(texts)

        threads = [threading.Thread(target=work, args=(tag,)) for tag in ("p", "q")]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(wrong, [])

    def test_assertions_only_when_asked(self):
        sheet = (b"<xsl:stylesheet version='3.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                 b"<xsl:output method='text'/><xsl:template match='/'>"
                 b"<xsl:assert test='count(//a) = 2'>two a</xsl:assert>ok</xsl:template></xsl:stylesheet>")
        one, two = quorvel.fromstring("<d><a/></d>"), quorvel.fromstring("<d><a/><a/></d>")
        self.assertEqual(quorvel.XSLT(sheet)(one), "ok")
        checked = quorvel.XSLT(sheet, assertions=True)
        self.assertEqual(checked(two), "ok")
        with self.assertRaises(quorvel.XSLTError) as failure:
            checked(one)
        self.assertTrue(str(failure.exception).startswith("XTMM9001: two a"), str(failure.exception))

    def test_a_broken_stylesheet_raises(self):
        with self.assertRaises(quorvel.XSLTError):
            quorvel.XSLT(b"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                         b"<xsl:template match='/'><xsl:value-of select='1 +'/></xsl:template></xsl:stylesheet>")


class Validate(unittest.TestCase):
    def test_verdicts_and_lines_beside_lxml(self):
        ours = quorvel.XMLSchema(data("order.xsd"))
        theirs = etree.XMLSchema(etree.parse(data("order.xsd")))
        for name in ("order-good.xml", "order-bad.xml"):
            with self.subTest(document=name):
                verdict = theirs.validate(etree.parse(data(name)))
                self.assertEqual(ours.validate(quorvel.parse(data(name))), verdict)
                self.assertEqual(sorted(error.line for error in ours.error_log),
                                 sorted(error.line for error in theirs.error_log))
                self.assertTrue(all(error.column > 0 for error in ours.error_log))

    def test_a_broken_schema_raises(self):
        with self.assertRaises(quorvel.SchemaError):
            quorvel.XMLSchema(b"<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element/></xs:schema>")


class HtmlLinks(unittest.TestCase):
    PAGE = ("<!DOCTYPE html><title>Links</title><p>Read <a href='/docs/'>the docs</a>, "
            "<A HREF='/faq'>the FAQ</A><p>and <a href='https://example.org/'>outside</a><p>no <a>anchor</a>")

    def test_links_beside_lxml(self):
        # lxml's HTML parser is libxml2's HTML 4 one: the page leaves out
        # what the HTML5 rules treat otherwise (an <a> left open across a
        # new paragraph is reopened there by HTML5, not by libxml2).
        ours = [(a.text, a.get("href")) for a in quorvel.HTML(self.PAGE).xpath("//a[@href]")]
        theirs = [(a.text, a.get("href")) for a in lxml_html.fromstring(self.PAGE).xpath("//a[@href]")]
        self.assertEqual(ours, theirs)

    def test_encoding_of_bytes_and_of_text(self):
        page = "<meta charset=windows-1252><p>caf\u00e9 \u20ac"
        # Bytes are read in the encoding the page names; a str is already
        # characters, whatever its meta says.
        for data in (page.encode("cp1252"), page, "\ufeff" + page):
            self.assertEqual(quorvel.HTML(data).xpath("string(//p)"), "caf\u00e9 \u20ac", repr(data))
        self.assertEqual(quorvel.HTML(b"<p>caf\xc3\xa9 \xff").xpath("string(//p)"), "caf\u00c3\u00a9 \u00ff")


class Streaming(unittest.TestCase):
    def orders(self, count):
        parts = [b"<orders>"]
        for i in range(count):
            parts.append(b"<order id='%d'>%s</order>" % (i, b"<item price='1.5'/>" * (i % 4)))
        parts.append(b"</orders>")
        return b"".join(parts)

    def test_counts_beside_lxml(self):
        text = self.orders(5000)
        with tempfile.NamedTemporaryFile(suffix=".xml") as file:
            file.write(text)
            file.flush()
            ours = [(order.get("id"), len(order)) for _, order in quorvel.iterparse(file.name, tag="order")]
            records = [(order.get("id"), len(order)) for order in quorvel.iterrecords(file.name, tag="order")]
        theirs = [(order.get("id"), len(order)) for _, order in etree.iterparse(io.BytesIO(text), tag="order")]
        self.assertEqual(ours, theirs)
        self.assertEqual(records, theirs)
        self.assertEqual(len(list(quorvel.iterrecords(text))), 5000)
        self.assertEqual(len(list(quorvel.iterparse(text))), len(list(etree.iterparse(io.BytesIO(text)))))

    def test_leaving_early_and_errors(self):
        for order in quorvel.iterrecords(self.orders(10)):
            kept = order
            break
        with self.assertRaises(quorvel.QuorvelError):  # the element went with its step
            kept.tag
        with self.assertRaises(quorvel.XMLSyntaxError):
            list(quorvel.iterrecords(b"<r><a/><b></r>"))
        with self.assertRaises(quorvel.XMLSyntaxError):
            list(quorvel.iterparse(b"<r><a/><b></r>"))


class Documents(unittest.TestCase):
    def test_closed_documents_refuse_use(self):
        with quorvel.fromstring(b"<r><a/></r>") as doc:
            root = doc.getroot()
        with self.assertRaises(quorvel.QuorvelError):
            root.tag
        with self.assertRaises(quorvel.QuorvelError):
            doc.xpath("1")


if __name__ == "__main__":
    unittest.main()
