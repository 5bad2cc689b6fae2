"""What the etree parser takes from a document type declaration, against
two oracles: lxml.etree for what is refused and for declared entities,
xml.etree.ElementTree (expat) for error messages and positions, the
parser's `entity` table and attribute defaults.

Kept differences, each checked where it shows:
- a reference the parser cannot expand inside an attribute value is an
  error, as in lxml; ElementTree drops it from the value;
- attribute defaults of the internal subset are filled in as ElementTree
  fills them; lxml fills them only with attribute_defaults=True (and
  attribute_defaults=False gives lxml's default answer here); a namespace
  declaration among the defaults binds nothing (expat and libxml2 bind
  it);
- error messages and positions follow ElementTree's spelling ("undefined
  entity &name;", 0-based column of the '&'), lxml's differ;
- XMLParser(dtd_validation=True) refuses an element type with two
  NOTATION attributes, as XML 1.0 asks; libxml2 (lxml) does not check it."""

import glob
import os
import random
import unittest
import xml.etree.ElementTree as StdET

import support  # noqa: F401
from lxml import etree as lxml_etree
from quorvel import ElementTree as quorvel_ET
from quorvel import etree

# Prologs under which a reference to an undeclared entity is no
# well-formedness error in XML 1.0, so that only a parser that reads no DTD
# has to decide: every one of these refuses it.
UNREAD_PROLOGS = [
    "<!DOCTYPE r SYSTEM 'r.dtd'>",
    "<!DOCTYPE r PUBLIC '-//x//y' 'r.dtd' []>",
    "<!DOCTYPE r [\n<!ENTITY % p SYSTEM 'p.ent'>\n%p;\n]>",
    "<?xml version='1.0' encoding='utf-8'?>\n<!DOCTYPE r SYSTEM \"r.dtd\" [<!ENTITY ok 'fine'>]>\n",
    "<!DOCTYPE r [<!ENTITY x SYSTEM 'x.xml'>]>",
]


def unread_references(count, seed):
    """Documents with one reference the parser cannot expand, placed at
    varied depths, lines and columns after text, declared references and
    character references."""
    rng = random.Random(seed)
    before = ["", "t", "&amp;", "&#233;x", "\n  ", "<e/>", "<e>a</e>\n", "<!--c-->"]
    documents = []
    for i in range(count):
        prolog = UNREAD_PROLOGS[i % len(UNREAD_PROLOGS)]
        name = "x" if "x.xml" in prolog else rng.choice(["u", "ldots", "nbsp", "e1"])
        inner = "".join(rng.choice(before) for _ in range(rng.randint(0, 3)))
        if "ok" in prolog:
            inner += "&ok;"
        depth = rng.randint(0, 2)
        body = "<s>" * depth + inner + f"&{name};" + rng.choice(["", "tail", "&lt;"]) + "</s>" * depth
        documents.append(f"{prolog}<r>{body}</r>")
    return documents


def error_of(module, data, parser=None):
    try:
        module.fromstring(data, parser) if parser is not None else module.fromstring(data)
    except SyntaxError as exc:
        return exc
    return None


class UnreadEntities(unittest.TestCase):
    def test_refused_as_lxml_refuses_them_placed_as_elementtree_places_them(self):
        for data in unread_references(60, 7):
            with self.subTest(data=data):
                theirs = error_of(lxml_etree, data.encode())
                self.assertIsNotNone(theirs, "lxml reads it")
                ours = error_of(etree, data.encode())
                self.assertIsInstance(ours, etree.ParseError)
                reference = error_of(StdET, data.encode())
                self.assertEqual(str(ours), str(reference))
                self.assertEqual(ours.position, reference.position)
                self.assertEqual(ours.code, reference.code)
                # From str: ElementTree reads it whatever the declaration says;
                # lxml refuses a str whose declaration names an encoding.
                self.assertEqual(error_of(quorvel_ET, data).position, reference.position)
                if "encoding=" in data.partition("?>")[0]:
                    for module in (etree, lxml_etree):
                        with self.assertRaises(ValueError):
                            module.fromstring(data)
                else:
                    self.assertEqual(error_of(etree, data).position, reference.position)

    def test_undefined_entity_without_a_doctype_is_not_named(self):
        for data in ("<document>&entity;</document>", "<r>\n<a>x&u;</a></r>"):
            with self.subTest(data=data):
                self.assertEqual(str(error_of(etree, data)), str(error_of(StdET, data)))

    def test_in_an_attribute_value_as_lxml(self):
        data = b"<!DOCTYPE r SYSTEM 'r.dtd'><r a='x&u;'/>"
        self.assertIsNotNone(error_of(lxml_etree, data))
        self.assertIsNotNone(error_of(etree, data))
        self.assertEqual(StdET.fromstring(data).get("a"), "x")  # the kept difference

    def test_declared_entities_read_as_lxml_reads_them(self):
        for data in (
                b"<!DOCTYPE r SYSTEM 'r.dtd' [<!ENTITY e 'E&#38;#60;'>]><r a='&e;'>&e;&amp;&#65;</r>",
                b"<!DOCTYPE r [<!ENTITY e '<i>&f;</i>'><!ENTITY f 'deep'>]><r>(&e;)</r>",
                b"<!DOCTYPE r [<!ENTITY % p SYSTEM 'p.ent'>%p;<!ENTITY e 'after'>]><r>&e;</r>"):
            with self.subTest(data=data):
                ours, theirs = etree.fromstring(data), lxml_etree.fromstring(data)
                self.assertEqual(etree.tostring(ours, method="c14n"), lxml_etree.tostring(theirs, method="c14n"))


class EntityTable(unittest.TestCase):
    """XMLParser.entity: names a document with a document type declaration
    leaves undeclared, replaced as ElementTree replaces them."""

    TABLE = {"lsquo": "\u2018", "rsquo": "\u2019", "mark": "<&\"%'>", "own": "table's"}
    DOCUMENTS = [
        "<!DOCTYPE p SYSTEM 'p.dtd' []>\n<p>&lsquo;x&rsquo; &mark;</p>",
        "<!DOCTYPE p SYSTEM 'p.dtd'><p a='1'>&lsquo;<q>&mark;</q>&rsquo;</p>",
        "<?xml version='1.0'?>\n<!DOCTYPE p [\n<!ENTITY own 'document&#39;s'>\n]>\n<p>&own;&lsquo;</p>",
        "<!DOCTYPE p [<!ENTITY % q SYSTEM 'q.ent'>%q;]><p>&own;</p>",
        "<?xml version='1.0'?>\n<!DOCTYPE p SYSTEM 'p.dtd' [\n<!ENTITY own 'document&#39;s'>\n]>\n<p>&own;&mark;</p>",
        "<!DOCTYPE p [<!ENTITY own 'only'>]><p>&own;</p>",
    ]

    def parse(self, module, data, piece=None):
        """The tree written out, or the error's message and position."""
        parser = module.XMLParser()
        parser.entity.update(self.TABLE)
        piece = piece or len(data)
        try:
            for at in range(0, len(data), piece):
                parser.feed(data[at:at + piece])
            return module.tostring(parser.close())
        except SyntaxError as exc:
            return str(exc), exc.position

    def test_table_matches_elementtree(self):
        """Used under an external subset or a parameter entity reference
        (where the document may not declare everything it uses); a document
        whose internal subset is all there is must declare them."""
        for data in self.DOCUMENTS:
            theirs = self.parse(StdET, data)
            for piece in (len(data), 5, 1):
                with self.subTest(data=data, piece=piece):
                    self.assertEqual(self.parse(etree, data, piece), theirs)

    def test_without_a_doctype_the_table_is_not_used(self):
        data = "<p>&lsquo;</p>"
        self.assertIsInstance(self.parse(StdET, data), tuple)
        self.assertEqual(self.parse(etree, data), self.parse(StdET, data))

    def test_positions_after_the_table_stay_those_of_the_input(self):
        data = "<!DOCTYPE p SYSTEM 'p.dtd' []><p>&lsquo;&missing;</p>"

        def failure(module):
            parser = module.XMLParser()
            parser.entity["lsquo"] = "\u2018"
            try:
                parser.feed(data)
                parser.close()
            except SyntaxError as exc:
                return str(exc), exc.position
            return None

        self.assertIsNotNone(failure(StdET))
        self.assertEqual(failure(etree), failure(StdET))


class AttributeDefaults(unittest.TestCase):
    SUBSETS = [
        "<!ATTLIST r a CDATA 'd&amp;&#65;' b (x|y) 'y' c NMTOKENS ' p  q ' d CDATA #FIXED 'f' e CDATA #IMPLIED>",
        "<!ATTLIST r a CDATA 'first'><!ATTLIST r a CDATA 'second' g CDATA 'g&#10;h'>",
        "<!ENTITY v 'from entity'><!ATTLIST s xml:lang CDATA 'eng' t CDATA '&v;'>",
        "<!ATTLIST r req CDATA #REQUIRED><!ATTLIST s a CDATA 'x'>",
        "<!ATTLIST s p:a CDATA 'pa' b CDATA 'b'>",
    ]
    BODY = "<r a='given' xmlns:p='urn:p'><s/><s t='own'/>text<s/><s xmlns:p='urn:q' p:a='own'/></r>"

    def attributes(self, root):
        return [dict(e.attrib) for e in root.iter() if isinstance(e.tag, str)]

    def test_defaults_match_elementtree_and_lxml_asked_for_them(self):
        for subset in self.SUBSETS:
            data = f"<!DOCTYPE r [{subset}]>{self.BODY}".encode()
            with self.subTest(subset=subset):
                ours = self.attributes(etree.fromstring(data))
                self.assertEqual(ours, self.attributes(StdET.fromstring(data)))
                self.assertEqual(self.attributes(quorvel_ET.fromstring(data)), ours)
                self.assertEqual(ours, self.attributes(etree.fromstring(data, etree.XMLParser(attribute_defaults=True))))
                asked = lxml_etree.fromstring(data, lxml_etree.XMLParser(attribute_defaults=True))
                self.assertEqual(ours, self.attributes(asked))
                self.assertEqual(self.attributes(etree.fromstring(data, etree.XMLParser(attribute_defaults=False))),
                                 self.attributes(lxml_etree.fromstring(data)))

    def test_defaults_reach_iterparse_and_the_pull_parser(self):
        data = b"<!DOCTYPE r [<!ATTLIST s a CDATA 'x'>]><r><s/><s a='y'/></r>"
        import io
        seen = [e.get("a") for _, e in etree.iterparse(io.BytesIO(data)) if e.tag == "s"]
        self.assertEqual(seen, ["x", "y"])
        pull = etree.XMLPullParser(events=("start",))
        for byte in range(len(data)):
            pull.feed(data[byte:byte + 1])
        self.assertEqual([e.get("a") for _, e in pull.read_events() if e.tag == "s"], ["x", "y"])


if __name__ == "__main__":
    unittest.main()


class DtdValidation(unittest.TestCase):
    """XMLParser(dtd_validation=True) judges each document of the C tests'
    validity fixtures (one per XML 1.0 validity constraint) as lxml does,
    through the library's DTD validator."""

    KEPT = {"invalid-two-notations.xml"}  # libxml2 does not check One Notation Per Element Type

    def verdict(self, module, path, **options):
        try:
            module.parse(path, module.XMLParser(dtd_validation=True, **options))
            return True
        except module.XMLSyntaxError:
            return False

    def test_verdicts_match_lxml(self):
        paths = sorted(glob.glob(os.path.join(support.SOURCE_DIR, "tests", "data", "dtd_validity", "*.xml")))
        self.assertGreater(len(paths), 20)
        for path in paths:
            name = os.path.basename(path)
            with self.subTest(name):
                ours = self.verdict(etree, path)
                self.assertEqual(ours, name.startswith("valid-"))
                if name not in self.KEPT:
                    self.assertEqual(ours, self.verdict(lxml_etree, path, load_dtd=True, no_network=True,
                                                         strip_cdata=False))

    def test_from_text_and_the_message(self):
        parser = etree.XMLParser(dtd_validation=True)
        with self.assertRaisesRegex(etree.XMLSyntaxError, "no declaration for element 'b'"):
            etree.fromstring(b"<!DOCTYPE a [<!ELEMENT a ANY>]><a><b/></a>", parser)
        root = etree.fromstring(b"<!DOCTYPE a [<!ELEMENT a (b)><!ELEMENT b EMPTY>]><a><b/></a>",
                                etree.XMLParser(dtd_validation=True))
        self.assertEqual([child.tag for child in root], ["b"])
        # Without the option nothing is judged.
        self.assertEqual(etree.fromstring(b"<a><b/></a>", etree.XMLParser()).tag, "a")
