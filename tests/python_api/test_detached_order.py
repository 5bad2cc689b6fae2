"""Document order over trees that hang in no document's tree: a subtree
removed from its parent (as is, and edited after), elements made by
SubElement under such a subtree, and two removed subtrees of one document.
Each expression gives, on the subtree out of the tree, the same nodes in
the same order as on the subtree in place (its relative order within the
subtree), and the same as lxml on the same shape. Two removed subtrees
in one set are checked through the C interface (tests/xpath)."""

import unittest

import support  # noqa: F401
import quorvel
from lxml import etree

DOCUMENT = (b"<r xmlns:p='urn:p'><s/><a x='1' y='2' p:w='0'>lead<!--c1--><?pi one?>"
            b"<b z='3'>t<p:q k='4'/>u</b><!--c2--><c m='5' n='6'/>tail<?pi two?></a><d e='7'/></r>")

# Expressions over the subtree from its top element (the context node).
EXPRESSIONS = [
    "descendant-or-self::node() | descendant-or-self::*/@*",
    "descendant-or-self::*/@* | descendant-or-self::node()",
    ".//text() | .//@* | .//comment() | .//processing-instruction()",
    ".//processing-instruction() | .//comment() | .//*",
    "(.//@* | .//node())",
    "(.//c | .//b)/@* | .//b",
    "descendant-or-self::*/namespace::* | descendant-or-self::*",
    "(.//node() | .//@*)[last()]",
    "(.//@* | .//node())[position() mod 3 = 1]",
    ".//c/preceding::node()[ancestor::*[@x]]",
    ".//q/ancestor::node()",
    ".//q/ancestor-or-self::*[2]",
    ".//c/preceding-sibling::node()[1]",
    ".//node()[self::comment() or self::b] | .//@z",
    "(.//@* | .//*)[. = '3' or self::c]",
    "//@* | //node()",
    "(//node() | //@*)[position() < 6]",
    "//b/@z | /descendant::c/@* | //comment()",
]

# Expressions answered with one boolean, over the same subtree.
COMPARISONS = [
    "(.//@z)[1] << (.//q)[1]",
    "(.//b)[1] << (.//@z)[1]",
    "(.//@x)[1] << (.//@y)[1]",
    "(.//comment())[2] >> (.//@m)[1]",
    "(.//c)[1] >> (.//@z)[1]",
    "(.//@n)[1] is (.//c/@n)[1]",
    "count((.//@* | .//*) intersect (.//b | .//b/@*)) = 2",
    "string-join(for $n in ((.//node() | .//@*) except .//text()) return name($n), ',')",
    "string-join(for $n in (.//@* intersect .//c/@*) return string($n), ',')",
]


def describe(items):
    """Names for the items of an answer in either library."""
    out = []
    for item in items:
        if isinstance(item, tuple):  # lxml's namespace node
            out.append("ns:" + item[1])
        elif isinstance(item, (quorvel.Element, etree._Element)) and isinstance(getattr(item, "tag", None), str):
            out.append("<" + item.tag.split("}")[-1])
        elif isinstance(item, etree._Element):  # lxml comment or PI: its string value
            out.append(item.text or "")
        else:
            out.append(str(item))
    return out


def shapes(lib):
    """(name, context element, the same element kept in place) per shape;
    `lib` is (parse, SubElement)."""
    parse, sub = lib
    found = []

    def pair(edit=None):
        placed = parse(DOCUMENT)
        loose_root = parse(DOCUMENT)
        loose = loose_root[1]
        loose_root.remove(loose)
        if edit:
            edit(placed[1], sub)
            edit(loose, sub)
        return placed[1], loose

    found.append(("removed",) + pair())
    edit = (lambda a, s: (a.set("v", "8"), s(a, "e", {"f": "9"}), s(a.find("b"), "g"), a.remove(a.find("c"))))
    found.append(("removed then edited",) + pair(edit))

    def built(a, s):
        made = s(a.find("c"), "k", {"o": "1"})
        s(made, "l", {"p": "2"})

    found.append(("removed with built children",) + pair(built))
    # A second subtree removed from the same document before the query.
    placed = parse(DOCUMENT)
    loose_root = parse(DOCUMENT)
    loose, other = loose_root[1], loose_root[0]
    loose_root.remove(other)
    loose_root.remove(loose)
    found.append(("one of two removed", placed[1], loose))
    return found


QUORVEL = (lambda data: quorvel.fromstring(data).getroot(), quorvel.SubElement)
LXML = (etree.fromstring, etree.SubElement)


class DetachedOrder(unittest.TestCase):
    def test_node_sets_keep_subtree_order(self):
        for (name, placed, loose), (_, _, lxml_loose) in zip(shapes(QUORVEL), shapes(LXML)):
            for expression in EXPRESSIONS:
                with self.subTest(shape=name, expression=expression):
                    got = describe(quorvel.xpath(loose, expression))
                    if not expression.startswith(("//", "(//")):
                        # From the root, both reach the document the
                        # subtree left (as lxml does): not the same set.
                        self.assertEqual(got, describe(quorvel.xpath(placed, expression)))
                    if "namespace::" not in expression:
                        self.assertEqual(got, describe(lxml_loose.xpath(expression)))

    def test_order_comparisons(self):
        for name, placed, loose in shapes(QUORVEL):
            for expression in COMPARISONS:
                with self.subTest(shape=name, expression=expression):
                    self.assertEqual(quorvel.xpath(loose, expression), quorvel.xpath(placed, expression))


if __name__ == "__main__":
    unittest.main()
