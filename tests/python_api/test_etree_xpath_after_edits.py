"""quorvel.etree keeps one library document per tree for xpath() and
reuses it until the tree changes: after every kind of edit, xpath()
answers as lxml does on the same tree edited the same way, and as a fresh
read of the edited tree does."""

import random
import unittest

import support  # noqa: F401
from lxml import etree as lxml_etree
from quorvel import etree
from quorvel._etree_library_copy import library_copy

DOCUMENT = (b"<r xmlns:p='urn:p'><a id='1' k='x'>t1<b>in</b>t2</a>ta<p:c k='y'><b id='2'/><d>x</d></p:c>"
            b"<a id='3'><b id='4'><b id='5'>deep</b></b></a>tail</r>")
OTHER = b"<o><m id='m1'>moved<n/></m>mt<q id='q1'/></o>"

# Asked of the root after each edit: text, shape, names, attributes, order.
PROBES = ("string(/)", "count(//node())", "//*", "//@*", "//*[@id]", "//b[1]", "//*[@k='x' or @k='new']",
          "//*[text()='in' or text()='new']", "//*[last()]", "/r/*[2]/following::*", "string(//a[@id='3'])",
          "//p:c/*", "count(//*[@k])")
# Asked of each element.
ELEMENT_PROBES = ("string(.)", "count(preceding::*)", "parent::*", "*", "string(@id)", "following-sibling::*[1]")
NS = {"p": "urn:p"}
# ElementPath asked of the root (descendants by name are found on the copy).
FIND_PROBES = (".//b", ".//{urn:p}c", ".//{}b", ".//{urn:p}deep", ".//z", ".//a/b", ".//b[@id]")


def elements(root):
    return [e for e in root.iter() if isinstance(e.tag, str)]


def answer(root, value):
    """value with its elements written as their path in the tree; an
    element not of the tree itself is a fault."""
    if isinstance(value, list):
        return [answer(root, item) for item in value]
    if isinstance(value, str):
        return str(value)  # lxml's smart strings as plain text
    if value is None or isinstance(value, (bool, float, int)):
        return value
    steps = []
    node = value
    while node.getparent() is not None:
        steps.append(node.getparent().index(node))
        node = node.getparent()
    return ("element", node is root, steps[::-1], value.tag)


def ask(root):
    found = set(map(id, root.iter()))
    answers = []
    for probe in PROBES:
        value = root.xpath(probe, namespaces=NS)
        for item in value if isinstance(value, list) else [value]:
            if hasattr(item, "tag") and not isinstance(root, lxml_etree._Element):
                assert id(item) in found, f"{probe}: an element not of the tree"
        answers.append((probe, answer(root, value)))
    for probe in FIND_PROBES:
        answers.append((probe, answer(root, root.findall(probe)), answer(root, root.find(probe))))
    for number, element in enumerate(elements(root)):
        answers.append((number, answer(root, element.findall(".//b")), answer(root, element.find(".//{urn:p}c"))))
        for probe in ELEMENT_PROBES:
            answers.append((number, probe, answer(root, element.xpath(probe, namespaces=NS))))
    return answers


def fresh(root):
    return etree.fromstring(etree.tostring(root, encoding="utf-8"))


# Each edit runs on both trees: E is the module (quorvel.etree or lxml),
# r the root, o the root of a second tree.
def _swap_first_two(E, r, o):
    r[:] = [r[1], r[0]] + list(r)[2:]


EDITS = [
    ("tag", lambda E, r, o: setattr(r[0], "tag", "z")),
    ("tag of a deep element", lambda E, r, o: setattr(r[2][0][0], "tag", "{urn:p}deep")),
    ("text", lambda E, r, o: setattr(r[0], "text", "new")),
    ("text cleared", lambda E, r, o: setattr(r[0], "text", None)),
    ("text of a leaf", lambda E, r, o: setattr(r[1][1], "text", "new")),
    ("tail", lambda E, r, o: setattr(r[0], "tail", "T")),
    ("tail cleared", lambda E, r, o: setattr(r[1], "tail", None)),
    ("attrib item set", lambda E, r, o: r[0].attrib.__setitem__("k", "new")),
    ("attrib item added", lambda E, r, o: r[1][0].attrib.__setitem__("k", "x")),
    ("set()", lambda E, r, o: r[2].set("id", "9")),
    ("set() of a new name", lambda E, r, o: r[0].set("new", "a<&\"'\n\tb")),
    ("set() of a name in a namespace", lambda E, r, o: r[1].set("{urn:p}k", "new")),
    ("set() of a name in a new namespace", lambda E, r, o: r[1][0].set("{urn:n}k", "x")),
    ("set() on a moved element", lambda E, r, o: (lambda x: (x.append(r[0]), x[-1].set("k", "new")))(r[2])),
    ("attrib item deleted", lambda E, r, o: r[0].attrib.__delitem__("id")),
    ("attrib pop", lambda E, r, o: r[0].attrib.pop("k")),
    ("attrib update", lambda E, r, o: r[2].attrib.update({"k": "new", "id": "7"})),
    ("attrib clear", lambda E, r, o: r[0].attrib.clear()),
    ("append", lambda E, r, o: E.SubElement(r[1], "b", id="8").__setattr__("text", "new")),
    ("insert", lambda E, r, o: r.insert(1, E.Element("a", k="x"))),
    ("remove", lambda E, r, o: r.remove(r[1])),
    ("del item", lambda E, r, o: r[2].__delitem__(0)),
    ("del slice", lambda E, r, o: r.__delitem__(slice(0, 2))),
    ("item set", lambda E, r, o: r.__setitem__(0, E.Element("n", id="10"))),
    ("slice set", lambda E, r, o: r.__setitem__(slice(1, 3), [E.Element("s"), E.Element("b", k="x")])),
    ("children reordered", _swap_first_two),
    ("replace", lambda E, r, o: r.replace(r[1], E.Element("rep", k="new"))),
    ("addnext", lambda E, r, o: r[0].addnext(E.Element("next", id="11"))),
    ("addprevious", lambda E, r, o: r[2].addprevious(E.Element("prev"))),
    ("clear", lambda E, r, o: r[1].clear()),
    ("clear keeping the tail", lambda E, r, o: r[0].clear(keep_tail=True)),
    ("extend", lambda E, r, o: r[0].extend([E.Element("e1"), E.Element("e2", k="x")])),
    ("moved within the tree", lambda E, r, o: r[2][0].append(r[0])),
    ("taken out and put at the end", lambda E, r, o: (lambda x: (r.remove(x), r.append(x)))(r[0])),
    ("moved from another tree", lambda E, r, o: r[1].append(o[0])),
    ("moved to another tree", lambda E, r, o: o.append(r[2])),
    ("moved by insert from another tree", lambda E, r, o: r.insert(0, o[1])),
    ("edited while detached", lambda E, r, o: (lambda x: (r.remove(x), setattr(x, "text", "new"),
                                                          x.set("k", "new"), r.append(x)))(r[0])),
]


class XPathAfterEditsTest(unittest.TestCase):

    def trees(self):
        ours, theirs = (etree.fromstring(DOCUMENT), etree.fromstring(OTHER)), \
                       (lxml_etree.fromstring(DOCUMENT), lxml_etree.fromstring(OTHER))
        return ours, theirs

    def test_every_edit_is_seen_as_lxml_sees_it(self):
        for name, edit in EDITS:
            with self.subTest(edit=name):
                (r, o), (lr, lo) = self.trees()
                self.assertEqual(ask(r), ask(lr))  # both trees now have their copy
                self.assertEqual(ask(o), ask(lo))
                edit(etree, r, o)
                edit(lxml_etree, lr, lo)
                self.assertEqual(ask(r), ask(fresh(r)))
                self.assertEqual(ask(r), ask(lr))
                self.assertEqual(ask(o), ask(lo))

    def test_random_edit_sequences(self):
        generator = random.Random(99)
        for run in range(25):
            (r, o), (lr, lo) = self.trees()
            for step in range(6):
                name, edit = generator.choice(EDITS)
                try:
                    edit(lxml_etree, lr, lo)
                except (IndexError, KeyError, ValueError, TypeError):
                    continue  # the edit does not fit the tree as it now is
                edit(etree, r, o)
                if generator.random() < 0.6:
                    with self.subTest(run=run, step=step, edit=name):
                        self.assertEqual(ask(r), ask(lr))
                        self.assertEqual(ask(o), ask(lo))

    def test_the_copy_is_kept_until_an_edit(self):
        root = etree.fromstring(DOCUMENT)
        first = root.xpath("//b")
        copy = library_copy(root)
        self.assertIs(library_copy(root), copy)
        again = root[2].xpath("//b")
        self.assertTrue(all(a is b for a, b in zip(first, again)))
        self.assertIs(library_copy(root), copy)
        self.assertIs(root.find(".//b"), first[0])
        # set() of a name in no namespace is made on the copy too.
        root[2].set("id", "9")
        root[0].set("n", "v")
        self.assertIs(library_copy(root), copy)
        self.assertEqual(root.xpath("concat(//a[@id='9']/@id, //a/@n)"), "9v")
        # So are text and tail (lxml's text is the text and CDATA nodes
        # before the first child, its tail those after the element).
        root[0].text, root[0][0].tail, root[1][1].text, root[1].tail = "T", None, None, "<tail & more>"
        self.assertIs(library_copy(root), copy)
        self.assertEqual(root.xpath("string(/)"), "Tinta<tail & more>deeptail")
        root[0].attrib["k"] = "y"
        self.assertFalse(copy.live)
        self.assertEqual(root.xpath("string(//a/@k)"), "y")

    def test_a_parsed_tree_is_its_own_copy(self):
        # The document the tree was built from is its copy: the first query
        # writes nothing out. Where the tree joined text nodes (a CDATA
        # section, as lxml's parser does) a copy is read from the tree.
        from unittest import mock
        from quorvel import _etree_tree
        with mock.patch.object(_etree_tree, "tostring", side_effect=AssertionError("the tree was written out")):
            root = etree.fromstring(DOCUMENT)
            self.assertTrue(library_copy(root).live)
            self.assertEqual(ask(root), ask(lxml_etree.fromstring(DOCUMENT)))
        for data in (b"<r>a<![CDATA[b]]>c<s/><![CDATA[]]>d</r>", b"<r><s>x&amp;y<![CDATA[<]]></s></r>"):
            root, theirs = etree.fromstring(data), lxml_etree.fromstring(data)
            self.assertIsNone(root._xcache.document)
            self.assertEqual(root.xpath("//text()"), theirs.xpath("//text()"))
            self.assertEqual(root.xpath("count(//node())"), theirs.xpath("count(//node())"))

    def test_a_dict_given_as_attrib_is_read_at_every_call(self):
        # ElementTree lets a plain dict stand as the attributes; edits made
        # through it cannot be seen, so no copy outlives the call.
        root = etree.fromstring(DOCUMENT)
        given = {"id": "1"}
        root[0].attrib = given
        self.assertEqual(root.xpath("string(//a/@id)"), "1")
        given["id"] = "2"
        self.assertEqual(root.xpath("string(//a/@id)"), "2")

    def test_subtree_queries_after_detaching(self):
        root = etree.fromstring(DOCUMENT)
        part = root[1]
        self.assertEqual(part.xpath("count(/*/*)"), 3)
        root.remove(part)
        self.assertEqual(part.xpath("concat(namespace-uri(/*), ' ', local-name(/*))"), "urn:p c")
        self.assertEqual(root.xpath("count(//*)"), 6)
        part.append(root[0])
        self.assertEqual(part.xpath("count(//*)"), 5)
        self.assertEqual(root.xpath("count(//*)"), 4)

    def test_validation_sees_every_edit(self):
        schema = (b"<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='r'>"
                  b"<xs:complexType><xs:sequence><xs:element name='n' type='xs:int' maxOccurs='3'/>"
                  b"</xs:sequence><xs:attribute name='k' type='xs:int'/></xs:complexType></xs:element></xs:schema>")
        edits = [("valid", lambda E, r: None),
                 ("text", lambda E, r: setattr(r[0], "text", "x")),
                 ("text back", lambda E, r: setattr(r[0], "text", "5")),
                 ("attribute", lambda E, r: r.set("k", "no")),
                 ("attribute dropped", lambda E, r: r.attrib.pop("k")),
                 ("a child too many", lambda E, r: r.extend([E.Element("n"), E.Element("n")])),
                 ("a child removed", lambda E, r: r.remove(r[-1])),
                 ("renamed", lambda E, r: setattr(r[1], "tag", "m")),
                 ("named back", lambda E, r: setattr(r[1], "tag", "n")),
                 ("text cleared", lambda E, r: setattr(r[2], "text", None))]
        ours, theirs = etree.XMLSchema(etree.fromstring(schema)), lxml_etree.XMLSchema(lxml_etree.fromstring(schema))
        document = b"<r k='1'><n>1</n><n>2</n><n>3</n></r>"
        mine, reference = etree.fromstring(document), lxml_etree.fromstring(document)
        for name, edit in edits:
            with self.subTest(edit=name):
                edit(etree, mine)
                edit(lxml_etree, reference)
                self.assertEqual(mine.xpath("count(//n)"), reference.xpath("count(//n)"))
                self.assertEqual(ours.validate(mine), theirs.validate(reference))
                self.assertEqual(ours.validate(etree.ElementTree(mine)), theirs.validate(reference))


if __name__ == "__main__":
    unittest.main()
