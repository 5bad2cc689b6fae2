"""lxml's element spelling, with lxml as the oracle: the same script run on
both trees gives the same serialization and the same answers."""

import random
import re
import unittest

import support  # noqa: F401
import quorvel
from lxml import etree

DOCUMENT = (b"<r xmlns:p='urn:p'><a id='1' k='x'>t1<b>in</b>t2</a>ta<p:c k='y'><b id='2'/><d>x</d></p:c>"
            b"<a id='3'><b id='4'><b id='5'>deep</b></b></a>tail</r>")


def both():
    """(quorvel root, lxml root) of DOCUMENT; the quorvel document is kept
    alive by its elements."""
    return quorvel.fromstring(DOCUMENT).getroot(), etree.fromstring(DOCUMENT)


def tostring(root):
    """The canonical form (C14N) of the tree. Kept difference: an element
    detached and put back may carry a namespace declaration its new parent
    already makes (the library declares what a detached element uses);
    canonical XML drops such repeats, as the documents are the same."""
    text = quorvel.tostring(root) if isinstance(root, quorvel.Element) else etree.tostring(root)
    return etree.tostring(etree.fromstring(text), method="c14n")


# Edit scripts: each takes (root, SubElement) and edits the tree.
EDITS = {
    "append moves": lambda r, sub: r.append(r[0]),
    "insert at 0": lambda r, sub: r.insert(0, r[2]),
    "insert in the middle": lambda r, sub: r.insert(1, sub(r, "n")),
    "insert past the end": lambda r, sub: r.insert(99, r[0]),
    "insert negative": lambda r, sub: r.insert(-1, sub(r, "n")),
    "extend": lambda r, sub: r.extend([r[2], r[0]]),
    "remove takes the tail": lambda r, sub: r.remove(r[0]),
    "remove the last": lambda r, sub: r.remove(r[-1]),
    "clear": lambda r, sub: r[0].clear(),
    "clear keep_tail": lambda r, sub: r[0].clear(keep_tail=True),
    "clear the root": lambda r, sub: r.clear(),
    "rename": lambda r, sub: setattr(r[0], "tag", "renamed"),
    "rename into a declared namespace": lambda r, sub: setattr(r[0], "tag", "{urn:p}renamed"),
    "rename out of a namespace": lambda r, sub: setattr(r[1], "tag", "plain"),
    "set the tail": lambda r, sub: setattr(r[0], "tail", "new tail"),
    "remove the tail": lambda r, sub: setattr(r[0], "tail", None),
    "tail on the last child": lambda r, sub: setattr(r[1][-1], "tail", "end"),
    "attrib set": lambda r, sub: r[0].attrib.__setitem__("n", "v"),
    "attrib replace": lambda r, sub: r[0].attrib.__setitem__("k", "v"),
    "attrib delete": lambda r, sub: r[0].attrib.__delitem__("id"),
    "attrib update": lambda r, sub: r[0].attrib.update({"u": "1", "k": "2"}),
    "attrib pop": lambda r, sub: r[0].attrib.pop("k"),
    "set": lambda r, sub: r[1].set("k", "z"),
    "SubElement with attrib and extra": lambda r, sub: sub(r, "n", {"a": "1"}, b="2"),
    "SubElement in a declared namespace": lambda r, sub: sub(r[1], "{urn:p}n"),
    "SubElement then text": lambda r, sub: setattr(sub(r, "n"), "text", "v"),
    "text of an element with children": lambda r, sub: setattr(r[0], "text", "new"),
}

# Queries: each takes the root and answers plain data.
def shape(element):
    return (element.tag, sorted(element.items()))


QUERIES = {
    "iteration": lambda r: [shape(e) for e in r],
    "list": lambda r: [shape(e) for e in list(r[2])],
    "iter()": lambda r: [shape(e) for e in r.iter()],
    "iter(tag)": lambda r: [shape(e) for e in r.iter("b")],
    "iter(ns tag)": lambda r: [shape(e) for e in r.iter("{urn:p}c")],
    "iter(*)": lambda r: [shape(e) for e in r.iter("*")],
    "iter(several)": lambda r: [shape(e) for e in r.iter("d", "a")],
    "iterchildren(tag)": lambda r: [shape(e) for e in r.iterchildren("a")],
    "iterdescendants": lambda r: [shape(e) for e in r.iterdescendants()],
    "len": lambda r: [len(e) for e in r.iter()],
    "index": lambda r: [r.index(child) for child in r],
    "getparent": lambda r: [shape(e.getparent()) for e in r.iter("b")],
    "getnext/getprevious": lambda r: [(e.getnext() is None, e.getprevious() is None) for e in r.iter()],
    "tail": lambda r: [e.tail for e in r.iter()],
    "text": lambda r: [e.text for e in r.iter()],
    "keys/items/get": lambda r: [(e.keys(), e.items(), e.get("id"), e.get("zz", "dflt")) for e in r.iter()],
    "attrib mapping": lambda r: [(dict(e.attrib), len(e.attrib), "id" in e.attrib, list(e.attrib))
                                 for e in r.iter()],
    "findtext": lambda r: [r.findtext(p) for p in ("a", "a/b", "{urn:p}c/d", "zz", ".//b[@id='5']")],
    "findtext default": lambda r: r.findtext("zz", "none"),
    "find missing": lambda r: r.find("zz") is None,
    "slices": lambda r: [[shape(e) for e in r[key]] for key in (
        slice(None), slice(1, None), slice(None, None, 2), slice(None, None, -1), slice(1, 3), slice(-2, None),
        slice(5, 9), slice(2, 0, -1))],
    "slices of every element": lambda r: [[shape(c) for c in e[:]] for e in r.iter()],
    "walk by index": lambda r: [shape(e[i]) for e in r.iter() for i in range(-len(e), len(e))],
}

# Kept differences: a position after "*" ("*[2]", "*[last()-1]") counts
# among the siblings of the same name in lxml and among all selected
# elements here, as XPath and ElementTree count; "[@k!='v']" is not read
# by lxml's ElementPath (it selects nothing) and is here as in ElementTree.
PATHS = ["a", "*", "a/b", ".//b", "./a", ".", "..", "a[@id]", "a[@id='3']", "a[2]",
         "a[last()]", "*[b]", "a[b='in']", ".//b[@id]/..", "{urn:p}c", "{urn:p}c/b", ".//{*}c", "{*}*", "{}a",
         ".//*", "a//b", "//b", "/r", "p:c", "p:c/d", ".//b[.='deep']", "a[last()-1]", "a/./b", "b/.."]


class Habits(unittest.TestCase):
    def test_edits_beside_lxml(self):
        for name, edit in EDITS.items():
            with self.subTest(edit=name):
                ours, theirs = both()
                edit(ours, quorvel.SubElement)
                edit(theirs, etree.SubElement)
                self.assertEqual(tostring(ours), tostring(theirs))

    def test_queries_beside_lxml(self):
        ours, theirs = both()
        for name, query in QUERIES.items():
            with self.subTest(query=name):
                self.assertEqual(query(ours), query(theirs))

    def test_element_paths_beside_lxml(self):
        ours, theirs = both()
        namespaces = {"p": "urn:p"}
        for path in PATHS:
            with self.subTest(path=path):
                for context in (0, 2):  # at the root and at an element below it
                    mine = ours if context == 0 else ours[context]
                    other = theirs if context == 0 else theirs[context]
                    try:
                        expected = [shape(e) for e in other.findall(path, namespaces)]
                    except SyntaxError:
                        with self.assertRaises(SyntaxError):
                            mine.findall(path, namespaces)
                        continue
                    self.assertEqual([shape(e) for e in mine.findall(path, namespaces)], expected)
                    self.assertEqual([shape(e) for e in mine.iterfind(path, namespaces)], expected)
                    found = mine.find(path, namespaces)
                    self.assertEqual(shape(found) if found is not None else None,
                                     expected[0] if expected else None)

    def test_default_namespace_in_paths(self):
        text = b"<r xmlns='urn:d'><a><b>1</b></a><a><b>2</b></a></r>"
        ours, theirs = quorvel.fromstring(text).getroot(), etree.fromstring(text)
        for path in ("a/b", ".//b", "a[b='2']"):
            with self.subTest(path=path):
                self.assertEqual([shape(e) for e in ours.findall(path, {"": "urn:d"})],
                                 [shape(e) for e in theirs.findall(path, {None: "urn:d"})])

    def test_random_edit_sequences_beside_lxml(self):
        # Generated variety: chains of edits on generated trees.
        for seed in range(40):
            rng = random.Random(seed)
            ours, theirs = both()
            for _ in range(12):
                name = rng.choice(sorted(EDITS))
                try:
                    EDITS[name](theirs, etree.SubElement)
                except (IndexError, ValueError, KeyError) as error:
                    with self.assertRaises(type(error), msg=(seed, name)):
                        EDITS[name](ours, quorvel.SubElement)
                    continue
                EDITS[name](ours, quorvel.SubElement)
                self.assertEqual(tostring(ours), tostring(theirs), (seed, name))

    def test_element_xpath_beside_lxml(self):
        # el.xpath(...) at the element, prefixes and variables as lxml takes
        # them. Results are compared as plain data: lxml gives XPath 1.0
        # numbers as floats, the library an xs:integer as int (equal values).
        def plain(value):
            if isinstance(value, list):
                return [plain(item) for item in value]
            if hasattr(value, "tag"):
                return shape(value)
            return str(value) if isinstance(value, str) else value

        ours, theirs = both()
        namespaces = {"p": "urn:p"}
        expressions = ["b", "string(b)", "count(.//b)", "@id", "../a/@id", "text()", "p:c/d/text()",
                       "boolean(@zz)", "b[@id = $id]", "count(ancestor::*) + $n", "name(..)", "."]
        for expression in expressions:
            for index in (0, 2):
                with self.subTest(expression=expression, element=index):
                    mine = ours[index].xpath(expression, namespaces=namespaces, id="4", n=2)
                    other = theirs[index].xpath(expression, namespaces=namespaces, id="4", n=2)
                    self.assertEqual(plain(mine), plain(other))

    def test_integer_variables_keep_every_digit(self):
        root = quorvel.fromstring(b"<r><a>1</a><a>2</a></r>").getroot()
        self.assertEqual(root.xpath("string($v)", v=9007199254740993), "9007199254740993")
        self.assertIs(root.xpath("$v instance of xs:integer", v=7), True)
        self.assertEqual(root.xpath("a[$i]/text()", i=2), ["2"])
        # Beyond 64 bits, and for Decimal, the value is bound as a double.
        self.assertEqual(root.xpath("$v instance of xs:double", v=2**70), True)

    def test_names_beside_lxml(self):
        # Many distinct names, the same local name in several namespaces
        # and none, attributes named like elements, renames between reads:
        # every tag and attribute name read matches lxml's.
        rng = random.Random(7)
        pieces = [b"<r xmlns:p='urn:p' xmlns:q='urn:q/longer/uri'>"]
        for i in range(3000):
            local = b"n%d" % rng.randrange(1500)
            prefix = rng.choice([b"", b"p:", b"q:"])
            pieces.append(b"<%s%s %s='1' p:%s='2'>x</%s%s>" % (prefix, local, local, local, prefix, local))
        text = b"".join(pieces + [b"</r>"])
        ours, theirs = quorvel.fromstring(text).getroot(), etree.fromstring(text)

        for round_ in range(2):
            with self.subTest(round=round_):
                self.assertEqual([(e.tag, e.items()) for e in ours.iter()], [(e.tag, e.items()) for e in theirs.iter()])
                for root in (ours, theirs):
                    for element in list(root)[::7]:
                        element.tag = element.tag + "r" if round_ == 0 else "{urn:new}" + element.tag.split("}")[-1]

    def test_attribute_names_in_clark_notation_beside_lxml(self):
        # items(), keys() and attrib name namespaced attributes {uri}local as
        # lxml does; set(), attrib[...] = and del take those names back,
        # replacing the attribute that has them, reusing a prefix in scope
        # or declaring one; the xml prefix needs no declaration.
        text = (b"<r xmlns:p='urn:p' xmlns:q='urn:q' p:a='1' q:a='2' a='3' xml:lang='en'>"
                b"<c xmlns:p='urn:other' p:a='4'/><d/></r>")
        ours, theirs = quorvel.fromstring(text).getroot(), etree.fromstring(text)
        steps = [
            ("replace through the uri", lambda r: r.set("{urn:p}a", "10")),
            ("a second attribute in a bound namespace", lambda r: r[1].set("{urn:q}b", "11")),
            ("a prefix shadowed below", lambda r: r[0].set("{urn:p}b", "12")),
            ("an unbound namespace", lambda r: r[1].set("{urn:new}z", "13")),
            ("the xml namespace", lambda r: r[1].set("{http://www.w3.org/XML/1998/namespace}space", "keep")),
            ("through attrib", lambda r: r.attrib.__setitem__("{urn:q}a", "14")),
            ("delete by the uri", lambda r: r.attrib.__delitem__("{urn:p}a")),
            ("delete the shadowing one", lambda r: r[0].attrib.__delitem__("{urn:other}a")),
            ("no namespace by the empty uri", lambda r: r.set("{}a", "15")),
        ]
        for label, step in steps:
            with self.subTest(label):
                step(ours)
                step(theirs)
                for mine, lxml in zip(ours.iter(), theirs.iter()):
                    self.assertEqual((mine.items(), mine.keys(), dict(mine.attrib)),
                                     (lxml.items(), lxml.keys(), dict(lxml.attrib)))
                # Kept difference: the number in a made-up prefix (ns0 here,
                # lxml counts on from the prefixes it made before).
                self.assertEqual(re.sub(rb"ns\d+", b"ns#", tostring(ours)), re.sub(rb"ns\d+", b"ns#", tostring(theirs)))
        for key in ("{urn:p}a", "{urn:other}zz", "{urn:unbound}a"):
            with self.subTest(missing=key):
                self.assertRaises(KeyError, ours.attrib.__delitem__, key)
                self.assertRaises(KeyError, theirs.attrib.__delitem__, key)

    def test_many_children_beside_lxml(self):
        # Removing thousands of children, each registered as a detached
        # subtree of its document: the removed elements keep their names,
        # attributes and namespaces, and the tree matches lxml's.
        def document(count):
            pieces = [b"<r xmlns:p='urn:p'>"]
            for i in range(count):
                pieces.append(b"<p:a k='%d'><b/>t%d</p:a>tail%d" % (i, i, i) if i % 3 else b"<c n='%d'/>" % i)
            return b"".join(pieces + [b"</r>"])

        for name, count, edit in (("clear", 20000, lambda r: r.clear()),
                                  ("clear keep_tail", 20000, lambda r: r.clear(keep_tail=True)),
                                  ("del every other", 3000, lambda r: r.__delitem__(slice(None, None, 2))),
                                  ("remove from the end", 3000, lambda r: [r.remove(r[-1]) for _ in range(len(r) // 2)])):
            with self.subTest(edit=name):
                text = document(count)
                ours, theirs = quorvel.fromstring(text).getroot(), etree.fromstring(text)
                kept = [(e, e.get("k"), e.tag) for e in list(ours)[::997]]
                edit(ours)
                edit(theirs)
                self.assertEqual(tostring(ours), tostring(theirs))
                for element, k, tag in kept:
                    self.assertEqual((element.get("k"), element.tag), (k, tag))
                    if element.getparent() is None:
                        self.assertIn(b"urn:p" if tag.startswith("{") else b"<c ", quorvel.tostring(element))

    def test_removal_orders_beside_lxml(self):
        # One child at a time out of a long list (tails of text, of an
        # entity reference, of CDATA and text, namespaced children), in every order, with the tree
        # compared to lxml's along the way; then removals between appends
        # and inserts under the same parent.
        pieces = [b"<r xmlns:p='urn:p'>"]
        for i in range(1500):
            pieces.append((b"<p:a k='%d'/>" if i % 4 == 1 else b"<e i='%d'><f/></e>") % i)
            pieces.append((b"t%d" % i, b"", b"&amp;y", b"<![CDATA[d]]>x")[i % 4])
        text = b"".join(pieces + [b"</r>"])
        count = 1500

        def middle_out(n):
            order = []
            for step in range(n):
                order += [i for i in {n // 2 + step, n // 2 - step} if 0 <= i < n]
            return order[:n]

        orders = {"first to last": list(range(count)), "last to first": list(range(count))[::-1],
                  "middle outwards": middle_out(count), "shuffled": random.Random(5).sample(range(count), count)}
        for name, order in orders.items():
            with self.subTest(order=name):
                ours, theirs = quorvel.fromstring(text).getroot(), etree.fromstring(text)
                our_children, their_children = list(ours), list(theirs)
                for n, at in enumerate(order):
                    ours.remove(our_children[at])
                    theirs.remove(their_children[at])
                    if n % 250 == 0 or n > count - 4:
                        self.assertEqual(tostring(ours), tostring(theirs), f"after {n + 1} removals")
                self.assertEqual(len(ours), 0)
        with self.subTest(order="between appends and inserts"):
            ours, theirs = quorvel.fromstring(text).getroot(), etree.fromstring(text)
            choose = random.Random(9)
            for step in range(1200):
                size = len(theirs)
                at = size - 1 - choose.randrange(min(size, 6))
                if step % 7 == 3:
                    ours.insert(at, ours[0])
                    theirs.insert(at, theirs[0])
                elif step % 7 == 5:
                    quorvel.SubElement(ours, "s")
                    etree.SubElement(theirs, "s")
                else:
                    ours.remove(ours[at])
                    theirs.remove(theirs[at])
                if step % 100 == 0:
                    self.assertEqual(tostring(ours), tostring(theirs), f"step {step}")
            self.assertEqual(tostring(ours), tostring(theirs))

    def test_remove_refuses_what_lxml_refuses(self):
        ours, theirs = both()
        for root in (ours, theirs):
            with self.subTest(tree=type(root).__module__):
                with self.assertRaises(TypeError):
                    root.remove("a")
                with self.assertRaises(ValueError):
                    root.remove(root[0][0])  # a grandchild
                child = root[0]
                root.remove(child)
                with self.assertRaises(ValueError):
                    root.remove(child)  # removed already
        document = quorvel.fromstring(DOCUMENT)
        root = document.getroot()
        child = root[0]
        document.close()
        with self.assertRaises(quorvel.QuorvelError):
            root.remove(child)

    def test_errors_as_lxml_raises_them(self):
        ours, theirs = both()
        for root in (ours, theirs):
            stranger = (quorvel.fromstring(b"<x/>").getroot() if root is ours else etree.fromstring(b"<x/>"))
            with self.subTest(tree=type(root).__module__):
                with self.assertRaises(ValueError):
                    root.remove(root[0][0])  # a grandchild
                with self.assertRaises(ValueError):
                    root.index(stranger)
                with self.assertRaises(KeyError):
                    del root.attrib["missing"]
                with self.assertRaises(KeyError):
                    root.attrib["missing"]
                with self.assertRaises(IndexError):
                    root[99]


if __name__ == "__main__":
    unittest.main()
