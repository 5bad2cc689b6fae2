"""quorvel.html's link functions against lxml.html's: iterlinks(),
make_links_absolute(), rewrite_links() and resolve_base_href() on pages
with links in every place lxml looks (link attributes, <object>, <meta
refresh>, <param valuetype=ref>, CSS in <style> and style attributes,
<base href>).

The options of the rewriting functions go positionally: lxml hands
keyword arguments of its module functions to the parser.

Kept differences: lxml walks an element's link attributes in the order of
a frozenset (it changes with the hash seed), so links are compared sorted;
a link attribute that starts with a space is written by lxml's HTML writer
without it and by the package's with %20, so the pages have none. The
pages are ones both parsers read into the same tree."""

import unittest

import support  # noqa: F401
import lxml.html as lxml_html
from quorvel import html as quorvel_html

PAGES = [
    """<html><head><base href="http://b.example/dir/"><style>@import "s.css"; p { background: url('bg.png') }
    div { background: url("q.png") }</style><meta http-equiv="refresh" content="5; url=next.html"></head>
    <body><a href="x.html" style="background: url(i.png); border-image: url( 'e.png' )">t</a>
    <form action="go"><button formaction="alt">b</button><img src="../p.gif" lowsrc="l.gif"></form>
    <object codebase="http://c.example/o/" classid="c.class" data="d.bin" archive="a.jar  b.jar"></object>
    <object data="plain.bin"></object><param valuetype="ref" value="v.txt"><param value="not.txt">
    <blockquote cite="why.html">q</blockquote><table background="t.png"><tr><td>c</td></tr></table></body></html>""",
    """<html><head><meta http-equiv="Refresh" content="0;URL='quoted.html'"><meta http-equiv="refresh" content="3">
    </head><body><a href="spaced.html ">s</a><a name="anchor">n</a><img src="http://abs.example/i.png">
    <a href="#frag">f</a><a href="mailto:x@y">m</a><a href="//host.example/p">h</a></body></html>""",
    """<div><a href="a.html">a</a><p style="color: red">none</p><img src="b.png" usemap="#m"></div>""",
]


def links(module, page):
    return sorted((element.tag, attribute, link, position) for element, attribute, link, position
                  in module.iterlinks(page))


class LinksAsLxmlFindsThem(unittest.TestCase):
    def test_iterlinks(self):
        for page in PAGES:
            with self.subTest(page=page[:60]):
                self.assertEqual(links(quorvel_html, page), links(lxml_html, page))
                self.assertEqual(links(quorvel_html, quorvel_html.fromstring(page)),
                                 links(lxml_html, lxml_html.fromstring(page)))

    def test_rewritten_pages(self):
        programs = {
            "make_links_absolute": lambda m, page: m.make_links_absolute(page, "http://h.example/base/"),
            "make_links_absolute, base kept": lambda m, page: m.make_links_absolute(
                page, "http://h.example/base/", False),
            "resolve_base_href": lambda m, page: m.resolve_base_href(page),
            "rewrite_links": lambda m, page: m.rewrite_links(
                page, lambda url: None if url.endswith(".txt") else url.upper(), False),
            "rewrite_links with base_href": lambda m, page: m.rewrite_links(
                page, lambda url: url + "?v=2", True, "http://r.example/"),
        }
        for page in PAGES:
            for name, program in programs.items():
                with self.subTest(page=page[:60], program=name):
                    ours, theirs = program(quorvel_html, page), program(lxml_html, page)
                    self.assertIsInstance(ours, str)
                    self.assertEqual(links(quorvel_html, ours), links(lxml_html, theirs))

    def test_result_types_and_the_original(self):
        page = PAGES[2]
        self.assertIsInstance(quorvel_html.make_links_absolute(page.encode(), "http://h.example/"), bytes)
        element = quorvel_html.fromstring(page)
        changed = quorvel_html.make_links_absolute(element, "http://h.example/")
        self.assertIsNot(changed, element)
        self.assertEqual(element.find(".//a").get("href"), "a.html")
        self.assertEqual(changed.find(".//a").get("href"), "http://h.example/a.html")
        with self.assertRaises(TypeError):
            quorvel_html.make_links_absolute(page)
        with self.assertRaises(TypeError):
            lxml_html.make_links_absolute(page)


if __name__ == "__main__":
    unittest.main()
