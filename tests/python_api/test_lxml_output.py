"""quorvel.etree's text against lxml.etree's, byte for byte: generated
documents read and written back with the writer's options, and generated
programs that build and edit trees (new elements in and out of
namespaces, nsmap=, moves between parents, renames, QName text) written
whole and element by element, with each element's prefix and nsmap.

Kept differences, each left out of the generation:
- a document that declares two prefixes for one namespace: lxml writes
  the prefix each name was read with, the package the first one declared;
- an attribute set with a namespace nothing declares after the element
  was made is declared when the tree is written (lxml declares it at once,
  so a later nsmap of that element lists it);
- tostring(tree) writes no internal subset (a document type declaration
  without one is written back); pretty_print=True leaves out the comments
  and processing instructions beside the root;
- an element made on its own with attributes in a namespace, then put
  into a tree where its made-up prefix names another namespace: lxml's
  reconciliation numbers the prefix anew in ways the package follows only
  in part, and can write a prefix bound to another namespace (seen:
  <ns1:y xmlns:ns1="urn:a"> for an element of urn:b); the programs put
  only elements with attributes outside namespaces into trees;
- SubElement(nsmap={None: uri}) for a tag outside uri: lxml leaves the
  default declaration out in some places; the programs give a default
  namespace only to tags in it;
- where lxml writes an element with a prefix its own declarations bind to
  another namespace (after a move under a parent declaring the element's
  namespace with that prefix), the text does not read back as lxml's tree;
  the package's text is checked to read back as the tree there;
- the numbers of made-up prefixes after renames and moves can differ
  (lxml numbers them per document in the order its reconciliation makes
  them): such programs are compared with those numbers renumbered in
  order of appearance, which keeps where each declaration is made.
"""

import io
import random
import re
import unittest

import support  # noqa: F401
from lxml import etree as lxml_etree
from quorvel import etree

URIS = ["urn:a", "urn:b", "http://www.w3.org/2001/XMLSchema", "urn:c"]
TAGS = ["x", "{urn:a}x", "{urn:b}y", "{urn:c}z", "{http://www.w3.org/2001/XMLSchema}element"]
KEYS = ["k", "{urn:a}k", "{urn:b}j", "{http://www.w3.org/XML/1998/namespace}lang"]
VALUES = ["v", "a\tb", "l1\nl2", "cr\r", "<&>\"'", "\u00e9"]


def generated_documents(count, seed):
    """Documents with default and prefixed namespaces declared at several
    depths (redeclared, undeclared with xmlns=""), attributes in and out of
    namespaces with characters that need escaping, empty elements, text,
    CDATA, comments and processing instructions, sometimes a prolog."""
    rng = random.Random(seed)
    documents = []
    for _ in range(count):
        parts = []
        if rng.random() < 0.3:
            parts.append("<?xml version='1.0' encoding='UTF-8'?>\n")
        if rng.random() < 0.2:
            parts.append("<!DOCTYPE root SYSTEM 'root.dtd'>\n" if rng.random() < 0.5 else "<!DOCTYPE root>\n")
        stack = []
        scopes = [{}]

        def open_element(name):
            declarations = []
            scope = dict(scopes[-1])
            for prefix in rng.sample(["", "p", "q"], rng.randint(0, 2)):
                # No two prefixes in scope name one namespace.
                taken = {u for p, u in scope.items() if p != prefix}
                uri = rng.choice([u for u in URIS if u not in taken] + ([""] if prefix == "" and "" in scope else []))
                declarations.append(f" xmlns{':' + prefix if prefix else ''}='{uri}'")
                scope[prefix] = uri
            usable = [p for p in ("p", "q") if scope.get(p)]
            prefix = rng.choice(usable + ["", ""])
            qname = f"{prefix}:{name}" if prefix else name
            attributes = []
            for key in rng.sample(["id", "k", "xml:lang"] + [f"{p}:a" for p in usable], rng.randint(0, 2)):
                value = rng.choice(["1", "a&amp;b", "t&#9;u", "l&#10;m", "q&quot;"])
                attributes.append(f" {key}='{value}'")
            parts.append(f"<{qname}{''.join(declarations)}{''.join(attributes)}")
            if rng.random() < 0.2:
                parts.append("/>")
                return
            parts.append(">")
            stack.append(qname)
            scopes.append(scope)

        open_element("root")
        if not stack:
            documents.append("".join(parts).encode("utf-8"))
            continue
        for _ in range(rng.randint(2, 20)):
            roll = rng.random()
            if roll < 0.35 and len(stack) < 6:
                open_element(rng.choice(["a", "b", "c"]))
            elif roll < 0.6 and len(stack) > 1:
                parts.append(f"</{stack.pop()}>")
                scopes.pop()
            else:
                parts.append(rng.choice(["t", " ", "x &amp; y &gt; z", "<![CDATA[<raw>]]>", "<!-- c -->",
                                         "<?pi data?>", "\u00fc", "&#13;"]))
        while stack:
            parts.append(f"</{stack.pop()}>")
        documents.append("".join(parts).encode("utf-8"))
    return documents


def build_program(seed, parsed=0):
    """A list of steps that build and edit a tree, the same for both
    modules: from a new root, or (parsed > 0) on the elements of a parsed
    tree, which the steps number first."""
    rng = random.Random(seed)
    steps = []
    if not parsed:
        steps.append(("root", rng.choice(TAGS), rng.choice([None, {None: "urn:a"}, {"p": "urn:b"}, {"ns0": "urn:c"}])))
    count = parsed or 1
    for _ in range(rng.randint(3, 14)):
        roll = rng.random()
        target = rng.randrange(count)
        if roll < 0.4:
            attributes = {key: rng.choice(VALUES) for key in rng.sample(KEYS, rng.randint(0, 2))}
            tag = rng.choice(TAGS)
            nsmap = rng.choice([None, None, None, {"p": "urn:b"}] + ([{None: "urn:c"}] if tag == "{urn:c}z" else []))
            steps.append(("sub", target, tag, attributes, nsmap))
            count += 1
        elif roll < 0.6:
            key = rng.choice(["k", "{http://www.w3.org/XML/1998/namespace}lang"])
            steps.append(("append new", target, rng.choice(TAGS), {key: "w"} if rng.random() < 0.5 else {}))
            count += 1
        elif roll < 0.7:
            steps.append(("move", rng.randrange(count), target))
        elif roll < 0.8:
            steps.append(("rename", target, rng.choice(TAGS)))
        elif roll < 0.9:
            # A namespace no default declaration names (lxml 4.9 crashes on a
            # QName text in the default namespace).
            steps.append(("qname text", target, rng.choice(["{urn:q}v", "{urn:q}w"])))
        else:
            steps.append(("text", target, rng.choice(VALUES)))
    return steps


def run_program(module, steps, elements=None):
    elements = list(elements or ())
    for step in steps:
        kind = step[0]
        if kind == "root":
            elements.append(module.Element(step[1], nsmap=step[2]) if step[2] else module.Element(step[1]))
        elif kind == "sub":
            _, parent, tag, attributes, nsmap = step
            elements.append(module.SubElement(elements[parent], tag, attributes, nsmap=nsmap))
        elif kind == "append new":
            _, parent, tag, attributes = step
            element = module.Element(tag, attributes)
            elements[parent].append(element)
            elements.append(element)
        elif kind == "move":
            _, element, parent = step
            moved, new_parent = elements[element], elements[parent]
            if moved is not new_parent and moved not in list(new_parent.iterancestors()) and \
                    moved.getparent() is not None:
                new_parent.append(moved)
        elif kind == "rename":
            elements[step[1]].tag = step[2]
        elif kind == "qname text":
            elements[step[1]].text = module.QName(step[2])
        else:
            elements[step[1]].text = step[2]
    return elements


def written(module, elements):
    root = elements[0]
    out = [module.tostring(root)]
    for element in elements:
        out.append((module.tostring(element, with_tail=False), element.prefix, element.nsmap))
    return out


def names(root, tree=None):
    """The names in a tree, as it reads: (tag, attribute names) of each
    element. With tree, an element without namespace there that reads back
    in the default namespace around it counts as read right (neither lxml
    nor the package writes xmlns="" for it)."""
    read = [(e.tag, sorted(e.keys())) for e in root.iter() if isinstance(e.tag, str)]
    if tree is not None:
        meant = names(tree)
        read = [(t[0], r[1]) if len(read) == len(meant) and t[0][:1] != "{" and r[0].endswith("}" + t[0]) else r
                for r, t in zip(read, meant)]
    return read


MADE_UP = re.compile(rb"\bns\d+\b")


def made_up_renumbered(out):
    """The written texts with made-up prefixes (ns0, ns1, ...) numbered in
    the order they first appear in the text of the whole tree."""
    numbers = {}
    for name in MADE_UP.findall(out[0]):
        numbers.setdefault(name, b"ns%d" % len(numbers))
    return [MADE_UP.sub(lambda m: numbers.get(m.group(), b"?"), text) for text in
            [out[0]] + [entry[0] for entry in out[1:]]]


class DocumentsWrittenBack(unittest.TestCase):
    OPTIONS = [{}, {"encoding": "unicode"}, {"encoding": "UTF-8"}, {"xml_declaration": True},
               {"encoding": "iso-8859-1"}, {"pretty_print": True}, {"method": "text", "encoding": "unicode"},
               {"with_tail": False}]

    def test_documents_match_lxml(self):
        for data in generated_documents(150, 17):
            ours, theirs = etree.fromstring(data), lxml_etree.fromstring(data)
            for options in self.OPTIONS:
                with self.subTest(data=data, options=options):
                    self.assertEqual(etree.tostring(ours, **options), lxml_etree.tostring(theirs, **options))
            with self.subTest(data=data, what="each element"):
                self.assertEqual([etree.tostring(e) for e in ours.iter()],
                                 [lxml_etree.tostring(e) for e in theirs.iter()])
                self.assertEqual([(e.prefix, e.nsmap) for e in ours.iter("*")],
                                 [(e.prefix, e.nsmap) for e in theirs.iter("*")])

    def test_documents_after_set_match_lxml(self):
        # set() keeps the tree's library copy, which then writes the tree.
        for number, data in enumerate(generated_documents(60, 29)):
            ours, theirs = etree.fromstring(data), lxml_etree.fromstring(data)
            for i, (mine, other) in enumerate(zip(ours.iter("*"), theirs.iter("*"))):
                key = ("k", "n", "{http://www.w3.org/XML/1998/namespace}lang")[(number + i) % 3] if i % 3 else "id"
                mine.set(key, VALUES[i % len(VALUES)])
                other.set(key, VALUES[i % len(VALUES)])
            for options in ({}, {"encoding": "unicode"}, {"encoding": "UTF-8"}):
                with self.subTest(data=data, options=options):
                    self.assertEqual(etree.tostring(ours, **options), lxml_etree.tostring(theirs, **options))

    def test_attribute_in_the_default_namespace_matches_lxml(self):
        # The attribute takes a made-up prefix; the elements keep being
        # written in the default namespace, their own and their
        # descendants', read or built. Set from the top down, in trees
        # that declare the namespace at the root (the numbering of a
        # prefix made at the write is a kept difference, above).
        built = lambda etree: etree.SubElement(etree.SubElement(
            etree.Element("{urn:a}r", nsmap={None: "urn:a"}), "{urn:a}b"), "{urn:a}c").getparent().getparent()
        trees = [lambda etree, data=data: etree.fromstring(data) for data in (
            b'<r xmlns="urn:a"><b/><c><d/></c></r>', b'<r xmlns="urn:a" xmlns:q="urn:b"><q:b><c/></q:b></r>',
            b'<r xmlns="urn:a" xmlns:p="urn:a"><b/></r>')]
        for make in trees + [built]:
            for steps in ((".",), ("*[1]",), (".", "*[1]"), (".//*",), ("*[1]", "*[1]/*")):
                written = []
                for module in (etree, lxml_etree):
                    root = make(module)
                    for step in steps:
                        for element in root.xpath(step):
                            element.set("{urn:a}k", "v")
                    module.SubElement(root, "{urn:a}z")  # made after the prefix
                    written.append(module.tostring(root))
                with self.subTest(tree=written[1], steps=steps):
                    self.assertEqual(written[0], written[1])

    def test_comments_and_pis_beside_the_root_match_lxml(self):
        documents = [b"<?xml version='1.0'?>\n<!--top--><?p1 d?>\n<r/><!--after-->\n<?x y?>",
                     b"<!DOCTYPE r SYSTEM 'r.dtd'><!--c\xc3\xa9--><r>x<!--in--></r><!--z-->",
                     b"<?p?><r a='1'><b/></r>", b"<r/><!--only after-->", b"<r/>"]
        for data in documents:
            theirs = lxml_etree.parse(io.BytesIO(data))
            parser = etree.XMLParser()  # the Python parser, beside the native build parse() uses
            parser.feed(data)
            for ours in (etree.parse(io.BytesIO(data)), etree.ElementTree(parser.close())):
                for options in ({}, {"encoding": "unicode"}, {"encoding": "utf-8", "xml_declaration": True}):
                    with self.subTest(data=data, options=options):
                        self.assertEqual(etree.tostring(ours, **options), lxml_etree.tostring(theirs, **options))
                mine, other = io.BytesIO(), io.BytesIO()
                ours.write(mine)
                theirs.write(other)
                self.assertEqual(mine.getvalue(), other.getvalue())
                root, their_root = ours.getroot(), theirs.getroot()
                self.assertEqual([repr(root.getprevious()), repr(root.getnext()), etree.tostring(root)],
                                 [repr(their_root.getprevious()), repr(their_root.getnext()),
                                  lxml_etree.tostring(their_root)])
                # XPath answers with the tree's own nodes beside the root.
                found = root.xpath("/comment() | /processing-instruction()")
                self.assertEqual([repr(node) for node in found],
                                 [repr(node) for node in their_root.xpath("/comment() | /processing-instruction()")])
                beside = [*(root._prolog or ()), *(root._epilog or ())]
                self.assertTrue(all(any(node is mine for mine in beside) for node in found))

    def test_trees_and_files_match_lxml(self):
        for data in generated_documents(60, 23):
            with self.subTest(data=data):
                ours, theirs = etree.parse(io.BytesIO(data)), lxml_etree.parse(io.BytesIO(data))
                self.assertEqual(etree.tostring(ours), lxml_etree.tostring(theirs))
                for options in ({}, {"encoding": "utf-8", "xml_declaration": True}):
                    mine, other = io.BytesIO(), io.BytesIO()
                    ours.write(mine, **options)
                    theirs.write(other, **options)
                    self.assertEqual(mine.getvalue(), other.getvalue())


class ProgramsWritten(unittest.TestCase):
    def setUp(self):
        self.exact = 0

    def assertSameOutput(self, ours, theirs, root=None):
        """Byte for byte, or (a kept difference) up to the numbers of
        made-up prefixes. Where lxml's text does not read back as its own
        tree (a prefix it writes names another namespace there), the
        package's text must read back as the tree instead."""
        if ours == theirs:
            self.exact += 1
            return
        if root is not None and names(lxml_etree.fromstring(theirs[0])) != names(root):
            self.assertEqual(names(lxml_etree.fromstring(ours[0]), root), names(root))
            return
        self.assertEqual(made_up_renumbered(ours), made_up_renumbered(theirs))

    def test_built_and_edited_trees_match_lxml(self):
        for seed in range(600):
            steps = build_program(seed)
            theirs = run_program(lxml_etree, steps)
            with self.subTest(seed=seed, steps=steps):
                self.assertSameOutput(written(etree, run_program(etree, steps)), written(lxml_etree, theirs), theirs[0])
        self.assertGreater(self.exact, 580)  # byte for byte

    def test_parsed_then_edited_trees_match_lxml(self):
        for seed, data in enumerate(generated_documents(150, 31)):
            ours, theirs = etree.fromstring(data), lxml_etree.fromstring(data)
            mine, other = [ours, *ours.iterdescendants("*")], [theirs, *theirs.iterdescendants("*")]
            steps = build_program(1000 + seed, len(mine))
            with self.subTest(data=data, steps=steps):
                self.assertSameOutput(written(etree, run_program(etree, steps, mine)),
                                      written(lxml_etree, run_program(lxml_etree, steps, other)), theirs)
        self.assertGreater(self.exact, 140)  # byte for byte



def outcome(program, module):
    """What a small program gives on module: its value, or the type of
    error it raises, with the module's name spelled out of the text."""
    try:
        value = program(module)
    except Exception as error:  # the kind of error is the answer
        return ("raises", type(error).__name__ if type(error).__module__ == "builtins" else "module error")
    return value


def _dumped(module, element):
    out = io.StringIO()
    import contextlib
    with contextlib.redirect_stdout(out):
        module.dump(element)
    return out.getvalue()


PROGRAMS = {
    "repr of an element": lambda m: repr(m.Element("{u}a")).split(" at ")[0],
    "repr of a comment and an instruction": lambda m: (repr(m.Comment("c")), repr(m.PI("t", "d"))),
    "instruction target and text": lambda m: [(p.target, p.text) for p in m.fromstring("<a><?t d e?><?u?></a>")],
    "instruction made": lambda m: (m.PI("t").text, m.PI("t", "d").text, m.tostring(m.PI("t"))),
    "instruction target set": lambda m: m.tostring(m.fromstring("<a><?t d?></a>")[0].__setattr__("target", "z")
                                                    or m.fromstring("<a><?t d?></a>")),
    "comments kept by the default parser": lambda m: m.tostring(m.fromstring("<a><!--c--><?p?><b/></a>")),
    "comments dropped when asked": lambda m: m.tostring(m.fromstring("<a><!--c--><?p?><b/></a>",
                                                                     m.XMLParser(remove_comments=True, remove_pis=True))),
    "keyword attributes first, sorted": lambda m: m.tostring(m.Element("a", {"z": "1", "b": "2"}, y="3", c="4")),
    "SubElement keyword attributes": lambda m: m.tostring(m.SubElement(m.Element("r"), "a", {"z": "1"}, y="3", c="4")),
    "iter('*') and findall('*') skip comments": lambda m: [
        len(list(m.fromstring("<a><!--c--><b/><?p?></a>").iter("*"))),
        len(m.fromstring("<a><!--c--><b/><?p?></a>").findall("*")),
        len(m.fromstring("<a><!--c--><b/><?p?></a>").findall("{*}*"))],
    "a child put in again moves": lambda m: (lambda r: (r.append(r[0]), [c.tag for c in r])[1])(
        m.fromstring("<r><a/><b/></r>")),
    "insert of a child in place": lambda m: (lambda r: (r.insert(0, r[1]), [c.tag for c in r])[1])(
        m.fromstring("<r><a/><b/><c/></r>")),
    "int attribute value": lambda m: m.Element("a").set("k", 1),
    "int keyword attribute": lambda m: m.Element("a", k=1),
    "None attribute value": lambda m: m.Element("a").set("k", None),
    "bytes attribute value and text": lambda m: (lambda e: (e.set("k", b"v"), setattr(e, "text", b"t"),
                                                             m.tostring(e))[2])(m.Element("a")),
    "int text": lambda m: setattr(m.Element("a"), "text", 1),
    "bad tag name": lambda m: m.Element("1a"),
    "bad attribute name": lambda m: m.Element("a").set("1k", "v"),
    "control character in text": lambda m: setattr(m.Element("a"), "text", "\x01"),
    "unicode with a declaration": lambda m: m.tostring(m.Element("a"), encoding="unicode", xml_declaration=True),
    "declaration defaults": lambda m: [m.tostring(m.Element("a"), xml_declaration=True),
                                       m.tostring(m.Element("a"), encoding="latin-1"),
                                       m.tostring(m.Element("a"), encoding="UTF-8"),
                                       m.tostring(m.Element("a"), encoding="utf8")],
    "escapes": lambda m: (lambda e: (e.set("k", "a\tb\nc\r<&>\"'"), setattr(e, "text", "x\r<&>\"'"),
                                     m.tostring(e))[2])(m.Element("a")),
    "empty text writes start and end tags": lambda m: (lambda e: (setattr(e, "text", ""), m.tostring(e))[1])(
        m.Element("a")),
    "a parsed default namespace kept": lambda m: m.tostring(m.SubElement(m.fromstring("<a xmlns='urn:x'/>"),
                                                                         "{urn:x}b").getparent()),
    "registered prefixes": lambda m: m.tostring(m.Element("{http://www.w3.org/1999/XSL/Transform}t",
                                                          {"{http://www.w3.org/2001/XMLSchema-instance}t": "x"})),
    "nsmap and prefix of a new element": lambda m: (lambda e: (e.nsmap, e.prefix, e[0].nsmap, e[0].prefix))(
        (lambda r: (m.SubElement(r, "{urn:b}c"), r)[1])(m.Element("{urn:a}r"))),
    "copy of an element in a tree": lambda m: m.tostring(__import__("copy").deepcopy(
        m.fromstring("<r xmlns='urn:d' xmlns:p='urn:p' xmlns:u='urn:u'><p:a><b/></p:a></r>")[0])),
    "dump": lambda m: _dumped(m, m.fromstring("<a><b/>t</a>")),
    "pretty print": lambda m: m.tostring(m.fromstring("<a><b><c/></b><d>t<e/></d></a>"), pretty_print=True),
    "write with a declaration": lambda m: (lambda f: (m.ElementTree(m.Element("a")).write(
        f, encoding="utf-8", xml_declaration=True), f.getvalue())[1])(io.BytesIO()),
    "document type written back": lambda m: m.tostring(m.fromstring(
        "<!DOCTYPE a SYSTEM 'a.dtd'><a/>").getroottree()),
    "xpath: the root's parent and the document node": lambda m: [
        m.fromstring("<a><b/></a>").xpath(p) for p in ("..", "/a/..", "/", "count(..)")],
    "xpath: comments and instructions are the tree's objects": lambda m: (lambda r: [
        [x is y for x, y in zip(r.xpath("//comment() | //processing-instruction()"), [r[0], r[1], r[2][0]])],
        [re.sub(" at 0x[0-9a-f]+", "", repr(x)) for x in r.xpath("//node()", smart_strings=False)],
        [(x.getparent().tag, x.is_text, x.is_tail) for x in r.xpath("//text()")]])(
        m.fromstring("<a><!--c--><?p d?><b>u<!--e--></b>t</a>")),  # (a tail after a comment: kept difference)
    "str with an encoding declaration": lambda m: [outcome(f, m) for f in (
        lambda m: m.fromstring('<?xml version="1.0" encoding="utf-8"?><a/>'),
        lambda m: m.fromstring('<?xml version="1.0"?><a/>').tag,
        lambda m: m.XML("<?xml version='1.0' encoding='latin-1'?><a/>"),
        lambda m: m.parse(io.StringIO('<?xml version="1.0" encoding="utf-8"?><a/>')),
        lambda m: m.fromstring('<?xml version="1.0" encoding="utf-8"?><a/>'.encode()).tag,
        lambda m: (lambda p: (p.feed('<?xml version="1.0" encoding="utf-8"?><a/>'), p.close().tag))(m.XMLParser())[1])],
    "syntax error": lambda m: m.fromstring("<a>"),
    "syntax error is a SyntaxError": lambda m: (lambda: [issubclass(m.XMLSyntaxError, SyntaxError),
                                                         issubclass(m.XMLSyntaxError, m.ParseError)])(),
}


class ApiAnswers(unittest.TestCase):
    def test_small_programs_match_lxml(self):
        for name, program in PROGRAMS.items():
            with self.subTest(name):
                self.assertEqual(outcome(program, etree), outcome(program, lxml_etree))


if __name__ == "__main__":
    unittest.main()
