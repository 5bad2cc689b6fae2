"""Edits and values as lxml takes them, on quorvel.etree and lxml.etree side
by side: a child put in again moves (append, insert, addnext, addprevious
within the same parent), names and text that XML cannot hold are refused
with ValueError when they are set, and XPath numbers are floats."""

import unittest

import support  # noqa: F401
from lxml import etree as lxml_etree
from quorvel import etree as quorvel_etree

SOURCE = b"<r><a/><b/><c/><d/></r>"


def moves(E):
    """Each program edits a fresh tree and gives the children's tags."""
    def run(program):
        root = E.fromstring(SOURCE)
        program(root)
        return [child.tag for child in root]
    return [
        run(lambda r: r.append(r[0])),
        run(lambda r: r.append(r[3])),
        run(lambda r: r.insert(0, r[2])),
        run(lambda r: r.insert(3, r[0])),
        run(lambda r: r.insert(1, r[1])),
        run(lambda r: r.insert(-1, r[0])),
        run(lambda r: r.insert(99, r[1])),
        run(lambda r: r[0].addnext(r[3])),
        run(lambda r: r[3].addprevious(r[0])),
        run(lambda r: r[1].addnext(r[2])),
        run(lambda r: r[2].addprevious(r[1])),
        run(lambda r: [r.append(r[0]) for _ in range(5)]),
    ]


def refusals(E):
    """For each setting, 'ok' or the class of the error raised."""
    def attempt(action):
        root = E.fromstring(b"<r/>")
        try:
            action(root)
            return "ok"
        except ValueError:
            return "ValueError"
    settings = [
        lambda r: setattr(r, "text", "a\x01b"), lambda r: setattr(r, "text", "a\x00"),
        lambda r: setattr(r, "tail", "\x0b"), lambda r: setattr(r, "text", "\ufffe"),
        lambda r: setattr(r, "text", "tab\tline\ncr\r\x7f\x85 \U00010000"),
        lambda r: r.set("a", "x\x02"), lambda r: r.set("1a", "x"), lambda r: r.set("a b", "x"),
        lambda r: r.set("{urn:x}a", "x"), lambda r: r.set("", "x"), lambda r: r.set("a:b", "x"),
        lambda r: E.SubElement(r, "1a"), lambda r: E.SubElement(r, "a b"), lambda r: E.SubElement(r, ""),
        lambda r: E.SubElement(r, "{urn:x}"), lambda r: E.SubElement(r, "{urn:x}a"),
        lambda r: E.SubElement(r, "a:b"), lambda r: E.SubElement(r, "caf\u00e9"),
        lambda r: E.SubElement(r, "a", {"b\x01": "1"}), lambda r: E.SubElement(r, "a", {"b": "\x01"}),
        lambda r: E.Element("x", c="\x1f"), lambda r: setattr(r, "tag", "-x"),
        lambda r: setattr(r, "tag", "x.y-z_1"),
    ]
    return [attempt(action) for action in settings]


def numbers(E):
    root = E.fromstring(b"<r><a>1</a><a>2</a><a>x</a></r>")
    return [(type(v).__name__, v) for v in (root.xpath(e) for e in (
        "count(a)", "sum(a[position() < 3])", "1 div 2", "string-length('abc')", "number(a[3])",
        "count(a) > 2", "a[1] + a[2]"))]


class EditsAndValuesAsLxml(unittest.TestCase):
    def test_a_child_put_in_again_moves(self):
        self.assertEqual(moves(quorvel_etree), moves(lxml_etree))

    def test_what_xml_cannot_hold_is_refused(self):
        self.assertEqual(refusals(quorvel_etree), refusals(lxml_etree))

    def test_xpath_numbers_are_floats(self):
        ours, theirs = numbers(quorvel_etree), numbers(lxml_etree)
        self.assertEqual([t for t, _ in ours], [t for t, _ in theirs])
        for (_, a), (_, b) in zip(ours, theirs):
            self.assertTrue(a == b or (a != a and b != b), (a, b))

    def test_refused_values_leave_the_tree_as_it_was(self):
        root = quorvel_etree.fromstring(b'<r a="1">t</r>')
        for action in (lambda: setattr(root, "text", "\x01"), lambda: root.set("a", "\x01"),
                       lambda: root.set("2", "x")):
            with self.assertRaises(ValueError):
                action()
        self.assertEqual(quorvel_etree.tostring(root), b'<r a="1">t</r>')


if __name__ == "__main__":
    unittest.main()
