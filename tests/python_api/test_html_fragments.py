"""quorvel.html beside lxml.html (the oracle) on a table of fragments: the
elements found, their text and tails, the leading text, and which inputs
raise ParserError. lxml reads HTML with libxml2's HTML 4 parser and the
package by the HTML5 rules; the kept differences are listed with their
reason and the package's own answer is checked for them."""

import unittest

import support
from lxml import etree, html as lxml_html

quorvel = support.quorvel
import quorvel.html as qhtml  # noqa: E402


def shape(item):
    """An element as (tag, text, [children], tail); a string as itself."""
    if isinstance(item, str):
        return item
    return (item.tag, item.text or None, [shape(child) for child in item], item.tail or None)


def outcome(call):
    try:
        result = call()
    except (etree.ParserError, qhtml.ParserError):
        return "ParserError"
    return [shape(item) for item in result] if isinstance(result, list) else shape(result)


FRAGMENTS = [
    "<p>one <b>two</b></p>",
    "lead <i>a</i> <b>b</b>",
    "<ul><li>a<li>b</ul>",
    "x<p>a</p>",
    "<p>a</p><p>b</p>",
    "<p>a</p>tail",
    "<p>a</p>  ",
    "only text",
    "<div><span>s</span>t</div>",
    "<a href=x>link</a> and <em>more</em> text",
]

# Inputs the two parsers read differently on purpose, with the package's
# answer for fragments_fromstring.
KEPT = {
    "<td>x</td>": ("the HTML5 rules ignore a cell start tag outside a table; libxml2 keeps the element", ["x"]),
}


class HtmlFragmentsBesideLxml(unittest.TestCase):
    def test_fragments_fromstring(self):
        for text in FRAGMENTS:
            with self.subTest(text=text):
                self.assertEqual(outcome(lambda: qhtml.fragments_fromstring(text)),
                                 outcome(lambda: lxml_html.fragments_fromstring(text)))

    def test_fragment_fromstring(self):
        for text in FRAGMENTS:
            for create_parent in (False, True, "section"):
                with self.subTest(text=text, create_parent=create_parent):
                    self.assertEqual(
                        outcome(lambda: qhtml.fragment_fromstring(text, create_parent=create_parent)),
                        outcome(lambda: lxml_html.fragment_fromstring(text, create_parent=create_parent)))

    def test_kept_differences(self):
        for text, (reason, answer) in KEPT.items():
            with self.subTest(text=text, reason=reason):
                self.assertEqual(outcome(lambda: qhtml.fragments_fromstring(text)), answer)
                self.assertNotEqual(outcome(lambda: lxml_html.fragments_fromstring(text)), answer)

    def test_context_and_scripting(self):
        rows = qhtml.fragments_fromstring("<tr><td>1</td></tr>", context="tbody")
        self.assertEqual([shape(row) for row in rows], [("tr", None, [("td", "1", [], None)], None)])
        self.assertEqual(shape(qhtml.fragment_fromstring("<noscript><b>x</b></noscript>", scripting=True)),
                         ("noscript", "<b>x</b>", [], None))
        self.assertEqual(shape(qhtml.fragment_fromstring("<noscript><b>x</b></noscript>")),
                         ("noscript", None, [("b", "x", [], None)], None))

    def test_documents(self):
        for text in ("<title>t</title><p>x", "<html><head><title>t</title></head><body>b</body></html>"):
            with self.subTest(text=text):
                mine, theirs = qhtml.document_fromstring(text), lxml_html.document_fromstring(text)
                self.assertEqual([c.tag for c in mine], [c.tag for c in theirs])
        for text in ("<p>x</p>", "<p>x</p><p>y</p>", "<b>x</b><i>y</i>"):
            with self.subTest(text=text):
                self.assertEqual(qhtml.fromstring(text).tag, lxml_html.fromstring(text).tag)


if __name__ == "__main__":
    unittest.main()
