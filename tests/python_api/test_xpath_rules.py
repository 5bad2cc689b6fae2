"""Which XPath rules the package's entries follow: XPath 1.0 expressions
answer as lxml (libxml2) answers them, with lxml as the oracle; version="3.1"
asks for strict XPath 3.1, which refuses what XPath 1.0 converts."""

import unittest

import support  # noqa: F401
import quorvel
from lxml import etree

DOCUMENT = (b"<doc><title>1</title><title>2</title><a>1</a><a>2</a>"
            b"<items><item id='i1'><price>12</price></item><item id='i2'><price>12abc</price></item>"
            b"<item id='i3'><price>5</price></item><item id='i4'><price>10</price></item></items>"
            b"<flags><f>false</f><f>0</f><g>true</g></flags></doc>")

# XPath 1.0 expressions code written for lxml uses; each is answered by lxml
# too. Strict XPath 3.1 refuses the first group (the error code given).
IDIOMS = [
    ("string(//title)", "XPTY0004"),
    ("concat(//a, '!')", "XPTY0004"),
    ("//item[price >= 10]", "FORG0001"),
    ("3 > 2 > 1", "XPST0003"),
    ("1 = true()", "XPTY0004"),
]
MORE = ["//f = false()", "//missing = false()", "count(//item[price > 'x'])", "sum(//price[. != '12abc'])",
        "substring(//title, 1, 1)", "//a = //title", "boolean(//price[. = 12])", "string(//item/@id)",
        "//item[price < 10]/@id", "normalize-space(//flags)", "-//a", "//a != 1"]


def plain(value):
    """A result in a form both libraries share: element lists by their id
    or tag, attribute values as strings, floats and strings as they are."""
    if isinstance(value, list):
        return [v.get("id") or v.tag if hasattr(v, "tag") else str(v) for v in value]
    if isinstance(value, bool):
        return value
    if isinstance(value, (int, float)):
        return float(value)
    return str(value)


class XPathRules(unittest.TestCase):
    def setUp(self):
        self.doc = quorvel.fromstring(DOCUMENT)
        self.lxml = etree.fromstring(DOCUMENT).getroottree()

    def test_xpath10_expressions_answer_as_lxml(self):
        root = self.doc.getroot()
        for expression in [e for e, _ in IDIOMS] + MORE:
            want = plain(self.lxml.xpath(expression))
            with self.subTest(expression=expression):
                self.assertEqual(plain(self.doc.xpath(expression)), want)
                self.assertEqual(plain(quorvel.xpath(root, expression)), want)
                self.assertEqual(plain(self.doc.xpath(expression, typed=False)), want)
                self.assertEqual(plain(quorvel.XPath(expression)(self.doc)), want)
                self.assertEqual(plain(self.doc.xpath(expression, version="1.0")), want)

    def test_the_four_idioms(self):
        self.assertEqual(self.doc.xpath("string(//title)"), "1")
        self.assertEqual(self.doc.xpath("concat(//a, '!')"), "1!")
        self.assertEqual([i.get("id") for i in self.doc.xpath("//item[price >= 10]")], ["i1", "i4"])
        self.assertIs(self.doc.xpath("3 > 2 > 1"), False)

    def test_strict_version_raises_what_xpath10_converts(self):
        compiled = {}
        for expression, code in IDIOMS:
            with self.subTest(expression=expression):
                with self.assertRaises(quorvel.XPathError) as caught:
                    self.doc.xpath(expression, version="3.1")
                self.assertIn(code, str(caught.exception))
                compiled[expression] = quorvel.XPath(expression, version="3.1")
                with self.assertRaises(quorvel.XPathError):
                    compiled[expression](self.doc)
        # Untyped values met by a boolean are cast under the strict rules.
        self.assertIs(self.doc.xpath("//f = false()", version="3.1"), True)
        self.assertIs(self.doc.xpath("//f = false()"), False)

    def test_later_grammar_runs_in_compatibility_mode(self):
        self.assertEqual(self.doc.xpath("string(for $t in 1 return concat(//a, '!'))"), "1!")
        self.assertEqual(self.doc.xpath("let $p := //price return count(//item[price >= 10])"), 2)
        self.assertTrue(self.doc.xpath("(1, 2) = true()"))

    def test_versions_and_variables(self):
        self.assertEqual(self.doc.xpath("concat(//a, $s)", s="?"), "1?")
        with self.assertRaises(quorvel.XPathError):
            self.doc.xpath("concat(//a, $s)", version="3.1", s="?")
        self.assertEqual(quorvel.XPath("concat(//a[1], $s)", version="3.1")(self.doc, s="?"), "1?")
        with self.assertRaises(ValueError):
            self.doc.xpath("1", version="2.5")
        with self.assertRaises(quorvel.XPathError):
            quorvel.XPath("1 +")

    def test_find_follows_the_path_rules(self):
        root = self.doc.getroot()
        self.assertEqual(root.findtext("title"), "1")
        self.assertEqual(len(root.findall(".//item")), 4)


if __name__ == "__main__":
    unittest.main()
