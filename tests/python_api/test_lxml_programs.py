"""Small lxml programs run twice, on lxml.etree and on quorvel.etree (and
lxml.html and quorvel.html; the import line changed): each gives the same
answers. The programs cover where elements were read (sourceline from
every reader), validation with RELAX NG, Schematron and DTDs, stylesheets
read from a string with base_url=, HTML output, XPath's string results and EXSLT, CDATA sections kept by
strip_cdata=False, and compiled objects
sent through pickle.

Validators and stylesheets made from a tree read the tree as it is (edits
count), their relative references resolved against the file it came from.

Kept differences, each left out of the programs:
- libxml2 numbers an element by the line its start tag ends on, the
  package by the line of its '<' (they differ for a start tag that spans
  lines);
- a CR alone ends a line for the package (XML's line ends), not for
  libxml2;
- elements from etree.HTML() have no sourceline (lxml gives the lines of
  the page);
- validation error messages have the library's wording;
- the DTD validator accepts attributes the DTD does not declare (lxml
  refuses them);
- HTML output writes a boolean attribute as disabled="" (HTML5's
  serialization), lxml as disabled;
- the Schematron report (SVRL) lists the failed asserts and successful
  reports only, without lxml's active-pattern and fired-rule entries;
- the EXSLT regular expression functions (regexp:) are not there;
- a tail text after a comment or processing instruction has the element
  around it as getparent() (lxml: the comment);
- lxml's RelaxNG and XPath objects cannot be pickled: those programs run
  on the package only, against the answers of the unpickled original.
"""

import io
import os
import pickle
import tempfile
import unittest

import support  # noqa: F401
import lxml.html as lxml_html
from lxml import etree as lxml_etree
from lxml import isoschematron as lxml_isoschematron
from quorvel import etree as quorvel_etree
from quorvel import html as quorvel_html
from quorvel import isoschematron as quorvel_isoschematron

DOCUMENT = b"""<?xml version="1.0"?>
<!-- a comment -->
<root xmlns:p="urn:p">
  <a x="1">text
  more</a><b/>
  <![CDATA[
  ]]><p:c><d/>
</p:c>
  <?pi data?><e>&amp;</e>
</root>
"""


def lines(elements):
    return [(element.tag, element.sourceline) for element in elements if isinstance(element.tag, str)]


def pull_lines(E, pieces):
    parser = E.XMLPullParser(events=("start", "end"))
    for at in range(0, len(DOCUMENT), pieces):
        parser.feed(DOCUMENT[at:at + pieces])
    parser.close()
    return [(event, element.tag, element.sourceline) for event, element in parser.read_events()]


SOURCELINE_PROGRAMS = {
    "fromstring": lambda E: lines(E.fromstring(DOCUMENT).iter()),
    "XML": lambda E: lines(E.XML(DOCUMENT.decode()[21:]).iter()),
    "parse": lambda E: lines(E.parse(io.BytesIO(DOCUMENT)).getroot().iter()),
    "iterparse start": lambda E: [(ev, e.tag, e.sourceline) for ev, e in E.iterparse(io.BytesIO(DOCUMENT),
                                                                                    events=("start",))],
    "iterparse end": lambda E: [(e.tag, e.sourceline) for _, e in E.iterparse(io.BytesIO(DOCUMENT))],
    "pull parser, pieces of 1": lambda E: pull_lines(E, 1),
    "pull parser, pieces of 7": lambda E: pull_lines(E, 7),
    "latin-1": lambda E: lines(E.fromstring(b"<?xml version='1.0' encoding='iso-8859-1'?>\n<r>\xe9\n<a/></r>").iter()),
    "utf-16": lambda E: lines(E.fromstring("<r>\n\n<a/>\n<b>\u20ac</b></r>".encode("utf-16")).iter()),
    "byte-order mark, CR LF": lambda E: lines(E.fromstring(b"\xef\xbb\xbf<r>\r\n<a/>\r\n<b/></r>").iter()),
    "internal subset": lambda E: lines(E.fromstring(
        b"<!DOCTYPE r [\n<!ENTITY e 'v'>\n<!ATTLIST a k CDATA 'd'>\n]>\n<r>&e;\n<a/></r>").iter()),
    "new elements have none": lambda E: [E.Element("x").sourceline, E.SubElement(E.fromstring(b"<r/>"), "y").sourceline],
    "parser= on fromstring": lambda E: lines(E.fromstring(b"<r>\n  <a/>\n\n<b/></r>",
                                                         E.XMLParser(remove_blank_text=True)).iter()),
}

RNG = b"""<element name="r" xmlns="http://relaxng.org/ns/structure/1.0">
  <oneOrMore><element name="a"><attribute name="x"/><text/></element></oneOrMore>
</element>"""

SCHEMATRON = b"""<schema xmlns="http://purl.oclc.org/dsdl/schematron">
  <pattern><rule context="a"><assert test="@x">an a needs x</assert>
  <report test="@y">an a with y</report></rule></pattern>
</schema>"""

DTD_TEXT = "<!ELEMENT r (a+)><!ELEMENT a (#PCDATA)><!ATTLIST a x CDATA #REQUIRED>"

INSTANCES = [b"<r><a x='1'>t</a></r>", b"<r><a>t</a></r>", b"<r/>", b"<r><a x='1'/><b/></r>", b"<r><a x='1' y='2'/></r>"]


def verdicts(validator, E, instances=INSTANCES):
    """validate() of each instance, whether error_log is filled as it
    should be, and what assertValid raises."""
    answers = []
    for instance in instances:
        tree = E.ElementTree(E.fromstring(instance))
        valid = validator.validate(tree)
        raised = None
        try:
            validator.assertValid(tree)
        except E.DocumentInvalid as error:
            raised = type(error).__name__
        answers.append((valid, valid == (len(validator.error_log) == 0), raised, validator(tree.getroot())))
    return answers


def schema_file(suffix, data):
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "schema" + suffix)
    with open(path, "wb") as out:
        out.write(data)
    return path


def relaxng_errors(E):
    answers = []
    for bad in (b"<element xmlns='http://relaxng.org/ns/structure/1.0'/>", b"<grammar xmlns='http://relaxng.org/ns/structure/1.0'/>"):
        try:
            E.RelaxNG(E.fromstring(bad))
            answers.append(None)
        except E.RelaxNGParseError as error:
            answers.append(isinstance(error, E.LxmlError))
    return answers


def schematron_report(E, iso):
    schema = iso.Schematron(E.fromstring(SCHEMATRON), store_report=True)
    answers = []
    for instance in INSTANCES:
        valid = schema.validate(E.fromstring(instance))
        report = schema.validation_report
        answers.append((valid, len(schema.error_log),
                        [E.QName(e).localname for e in report.getroot()
                         if isinstance(e.tag, str) and E.QName(e).localname in ("failed-assert", "successful-report")]))
    return answers, iso.Schematron(E.fromstring(SCHEMATRON)).validation_report


def schemas_with_parts():
    """A folder with an XML Schema and a RELAX NG grammar that each take a
    part from another file of the folder."""
    folder = tempfile.mkdtemp()
    files = {
        "part.xsd": b'<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"><xs:simpleType name="t">'
                    b'<xs:restriction base="xs:int"/></xs:simpleType></xs:schema>',
        "main.xsd": b'<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"><xs:include schemaLocation="part.xsd"/>'
                    b'<xs:element name="a" type="t"/><xs:element name="r"/></xs:schema>',
        "part.rng": b'<attribute name="x" xmlns="http://relaxng.org/ns/structure/1.0"/>',
        "main.rng": b'<element name="r" xmlns="http://relaxng.org/ns/structure/1.0"><oneOrMore><element name="a">'
                    b'<externalRef href="part.rng"/><text/></element></oneOrMore></element>',
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    return folder


def edited_schema(E, name, edit):
    """Verdicts of a validator made from a parsed schema file before and
    after an edit of the tree (the edit must count; the parts the file
    takes from its folder must still be found)."""
    tree = E.parse(os.path.join(schemas_with_parts(), name))
    make = E.XMLSchema if name.endswith(".xsd") else E.RelaxNG
    instances = [b"<a>1</a>", b"<a>x</a>", b"<r><a x='1'>t</a></r>", b"<r><a>t</a></r>", b"<r><b/></r>"]
    before = [make(tree).validate(E.fromstring(i)) for i in instances]
    edit(tree.getroot())
    return before, [make(tree).validate(E.fromstring(i)) for i in instances]


VALIDATION_PROGRAMS = {
    "XMLSchema from an edited tree with an include": lambda E, iso: edited_schema(
        E, "main.xsd", lambda root: root[1].set("type", "xs:string")),
    "RelaxNG from an edited tree with an externalRef": lambda E, iso: edited_schema(
        E, "main.rng", lambda root: root[0][0].set("name", "b")),
    "RelaxNG from a tree": lambda E, iso: verdicts(E.RelaxNG(E.fromstring(RNG)), E),
    "RelaxNG from an ElementTree": lambda E, iso: verdicts(E.RelaxNG(E.ElementTree(E.fromstring(RNG))), E),
    "RelaxNG from file=": lambda E, iso: verdicts(E.RelaxNG(file=schema_file(".rng", RNG)), E),
    "RelaxNG from a parsed file": lambda E, iso: verdicts(E.RelaxNG(E.parse(schema_file(".rng", RNG))), E),
    "RelaxNG that does not compile": lambda E, iso: relaxng_errors(E),
    "Schematron": lambda E, iso: verdicts(iso.Schematron(E.fromstring(SCHEMATRON)), E),
    "Schematron from file=": lambda E, iso: verdicts(iso.Schematron(file=schema_file(".sch", SCHEMATRON)), E),
    "Schematron report": lambda E, iso: schematron_report(E, iso),
    "DTD from StringIO": lambda E, iso: verdicts(E.DTD(io.StringIO(DTD_TEXT)), E, INSTANCES[:4]),
    "DTD from BytesIO": lambda E, iso: verdicts(E.DTD(io.BytesIO(DTD_TEXT.encode())), E, INSTANCES[:4]),
    "DTD from a path": lambda E, iso: verdicts(E.DTD(schema_file(".dtd", DTD_TEXT.encode())), E, INSTANCES[:4]),
}


def stylesheet_folder():
    folder = tempfile.mkdtemp()
    os.makedirs(os.path.join(folder, "sub"))
    with open(os.path.join(folder, "sub", "inc.xsl"), "w", encoding="utf-8") as out:
        out.write('<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">'
                  '<xsl:template match="a">A<xsl:value-of select="."/></xsl:template></xsl:stylesheet>')
    return folder


MAIN_XSL = ('<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">'
            '<xsl:import href="sub/inc.xsl"/><xsl:output method="text"/>'
            '<xsl:template match="/"><xsl:apply-templates select="r/a"/></xsl:template></xsl:stylesheet>')


def transform_from_string(E, edit=False):
    folder = stylesheet_folder()
    stylesheet = E.fromstring(MAIN_XSL.replace("import", "include"), base_url=os.path.join(folder, "main.xsl"))
    if edit:  # the tree as edited, not the file, is compiled
        stylesheet[0].set("href", "./sub/inc.xsl")
    return str(E.XSLT(stylesheet)(E.fromstring("<r><a>1</a><a>2</a></r>")))


def transform_from_file(E):
    folder = stylesheet_folder()
    with open(os.path.join(folder, "main.xsl"), "w", encoding="utf-8") as out:
        out.write(MAIN_XSL)
    tree = E.parse(os.path.join(folder, "main.xsl"))
    return str(E.XSLT(tree)(E.fromstring("<r><a>3</a></r>"))), tree.docinfo.URL == os.path.join(folder, "main.xsl")


XSLT_PROGRAMS = {
    "include, base_url=": lambda E: transform_from_string(E),
    "include, edited tree": lambda E: transform_from_string(E, edit=True),
    "import, parsed file": transform_from_file,
    "docinfo.URL": lambda E: E.fromstring("<r/>", base_url="http://example.org/d.xml").getroottree().docinfo.URL,
}

FRAGMENT = '<div class="c">one<br>two <b>bold</b>t<img src="a.png"><script>if (a<b) x()</script><p>x &amp; y\u20ac</div>'
PAGE = "<!DOCTYPE html><title>t</title><p>x<br>\u20ac<input type=text>"

def text_refused(H):
    try:
        return H.tostring(H.fragment_fromstring(FRAGMENT), method="text")
    except UnicodeEncodeError as error:
        return error.reason


HTML_PROGRAMS = {
    "element": lambda H: H.tostring(H.fragment_fromstring(FRAGMENT)),
    "element as str": lambda H: H.tostring(H.fragment_fromstring(FRAGMENT), encoding="unicode"),
    "void child with its tail": lambda H: H.tostring(H.fragment_fromstring(FRAGMENT)[0]),
    "without the tail": lambda H: [H.tostring(e, with_tail=False) for e in H.fragment_fromstring(FRAGMENT)],
    "method xml": lambda H: H.tostring(H.fragment_fromstring(FRAGMENT), method="xml"),
    "method text": lambda H: [H.tostring(e, method="text", encoding="unicode") for e in H.fragment_fromstring(FRAGMENT)],
    "method text, a character ascii lacks": lambda H: text_refused(H),
    "page": lambda H: H.tostring(H.document_fromstring(PAGE)),
    "page with a doctype": lambda H: H.tostring(H.document_fromstring(PAGE), doctype="<!DOCTYPE html>"),
    "page as utf-8": lambda H: H.tostring(H.document_fromstring(PAGE), encoding="utf-8"),
    "text_content": lambda H: [e.text_content() for e in H.fragment_fromstring(FRAGMENT).iter()],
    "text_content of fromstring": lambda H: H.fromstring("<p>a <i>b</i> c</p>tail").text_content(),
}


EXSLT = {"str": "http://exslt.org/strings", "math": "http://exslt.org/math", "set": "http://exslt.org/sets",
         "date": "http://exslt.org/dates-and-times", "re": "http://exslt.org/regular-expressions"}
EXSLT_DOCUMENT = b"<r><a>b c d</a><n>3</n><n>1</n><n>3</n></r>"

# EXSLT in XPath expressions; numbers are compared as floats (XPath 1.0's
# numbers are lxml's, the library's integers stay integers). Kept
# difference: re:match gives its texts as strings, lxml as "match"
# elements holding them; the programs read them through count() and
# string().
EXSLT_PROGRAMS = {
    "math:max": "math:max(n)",
    "math:min": "math:min(n)",
    "set:distinct": "count(set:distinct(n))",
    "str:padding": "str:padding(3, '-')",
    "str:concat": "str:concat(n)",
    "in a predicate": "n[. = math:max(../n)]",
    "re:test": "re:test(a, 'C', 'i') and not(re:test(a, 'C'))",
    "re:test in a predicate": "n[re:test(., '^[13]$')]",
    "re:match and its groups": "concat(count(re:match(a, '(\\w) (\\w)')), string(re:match(a, '(\\w) (\\w)')[3]))",
    "re:match, every match": "count(re:match(a, '\\w', 'g'))",
    "re:replace, first": "re:replace(a, ' ', '', '_')",
    "re:replace, every match with groups": "re:replace(a, '(\\w) (\\w)', 'g', '\\2-\\1')",
}


def exslt_answer(E, expression):
    answer = E.fromstring(EXSLT_DOCUMENT).xpath(expression, namespaces=EXSLT)
    if isinstance(answer, list):
        return [(e.tag, e.text) if hasattr(e, "tag") else str(e) for e in answer]
    return float(answer) if isinstance(answer, (int, float)) else answer


SMART_DOCUMENT = b'<r xmlns:p="urn:p"><a x="1" p:y="2">t<b/>tail<c>in</c></a><d>4</d></r>'


def smart(value):
    """What a string result of XPath tells of where it came from."""
    if not isinstance(value, str):
        return getattr(value, "tag", value)
    parent = value.getparent() if hasattr(value, "getparent") else "plain"
    return (str(value), getattr(value, "is_attribute", None), getattr(value, "is_text", None),
            getattr(value, "is_tail", None), getattr(value, "attrname", None), getattr(parent, "tag", parent))


def smart_results(E, expression, **options):
    answer = E.fromstring(SMART_DOCUMENT).xpath(expression, namespaces={"p": "urn:p"}, v="1", **options)
    return [smart(v) for v in answer] if isinstance(answer, list) else smart(answer)


SMART_STRING_PROGRAMS = {
    "attribute": lambda E: smart_results(E, "//@x"),
    "attribute in a namespace": lambda E: smart_results(E, "//@p:y"),
    "texts and tails": lambda E: smart_results(E, "//text()"),
    "string()": lambda E: smart_results(E, "string(//a)"),
    "nodes of mixed kinds": lambda E: smart_results(E, "//a/@x | //b | //c/text()"),
    "with a variable": lambda E: smart_results(E, "//a[@x=$v]/text()"),
    "smart_strings=False": lambda E: smart_results(E, "//text()", smart_strings=False),
    "XPath object": lambda E: [smart(v) for v in E.XPath("//@*")(E.fromstring(SMART_DOCUMENT))],
    "XPathEvaluator": lambda E: [smart(v) for v in E.XPathEvaluator(E.fromstring(SMART_DOCUMENT))("//d/text()")],
}


CDATA_DOCUMENT = b"<r><a><![CDATA[x<y]]></a><b>p&amp;<![CDATA[q]]><![CDATA[&]]>s</b><c>plain</c></r>"


def cdata_kept(E, edit=None):
    root = E.fromstring(CDATA_DOCUMENT, E.XMLParser(strip_cdata=False))
    if edit:
        edit(root)
    return E.tostring(root), [e.text for e in root], [e.text == "x<y" for e in root]


CDATA_PROGRAMS = {
    "kept": lambda E: cdata_kept(E),
    "stripped by default": lambda E: E.tostring(E.fromstring(CDATA_DOCUMENT)),
    "text replaced": lambda E: cdata_kept(E, lambda r: setattr(r[0], "text", "new")),
    "deep copy": lambda E: cdata_kept(E, lambda r: r.append(__import__("copy").deepcopy(r[1]))),
    "pull parser": lambda E: [E.tostring(e) for _, e in E.iterparse(io.BytesIO(CDATA_DOCUMENT), strip_cdata=False)],
}


class SameAnswers(unittest.TestCase):
    def test_sourceline_from_every_reader(self):
        for name, program in SOURCELINE_PROGRAMS.items():
            with self.subTest(program=name):
                self.assertEqual(program(quorvel_etree), program(lxml_etree))

    def test_validators(self):
        for name, program in VALIDATION_PROGRAMS.items():
            with self.subTest(program=name):
                self.assertEqual(program(quorvel_etree, quorvel_isoschematron),
                                 program(lxml_etree, lxml_isoschematron))

    def test_stylesheets_resolve_against_their_url(self):
        for name, program in XSLT_PROGRAMS.items():
            with self.subTest(program=name):
                self.assertEqual(program(quorvel_etree), program(lxml_etree))

    def test_html_output(self):
        for name, program in HTML_PROGRAMS.items():
            with self.subTest(program=name):
                self.assertEqual(program(quorvel_html), program(lxml_html))

    def test_exslt_functions(self):
        for name, expression in EXSLT_PROGRAMS.items():
            with self.subTest(program=name):
                self.assertEqual(exslt_answer(quorvel_etree, expression), exslt_answer(lxml_etree, expression))

    def test_smart_strings(self):
        for name, program in SMART_STRING_PROGRAMS.items():
            with self.subTest(program=name):
                self.assertEqual(program(quorvel_etree), program(lxml_etree))

    def test_cdata_sections_kept(self):
        for name, program in CDATA_PROGRAMS.items():
            with self.subTest(program=name):
                self.assertEqual(program(quorvel_etree), program(lxml_etree))

    def test_dtd_errors(self):
        for E in (quorvel_etree, lxml_etree):
            with self.subTest(module=E.__name__):
                with self.assertRaises(E.DTDParseError):
                    E.DTD(os.path.join(tempfile.mkdtemp(), "missing.dtd"))


class UndeclaredEntities(unittest.TestCase):
    """The library's option that refuses references to entities it read
    no declaration for: the etree parser sets it (as lxml refuses them
    when it loads no DTD), and the accelerator's parse takes it."""

    def test_option_value_is_the_headers(self):
        import re
        from quorvel import _etree_parse
        with open(os.path.join(support.SOURCE_DIR, "include", "quorvel.h"), encoding="utf-8") as header:
            value = re.search(r"#define QUORVEL_PARSE_UNDECLARED_ENTITY_FATAL (0x[0-9a-f]+)u", header.read()).group(1)
        self.assertEqual(_etree_parse._UNDECLARED_ENTITY_FATAL, int(value, 16))

    def test_accelerator_parse_takes_the_flag(self):
        from quorvel import _native, _etree_parse
        flag = _etree_parse._UNDECLARED_ENTITY_FATAL
        cases = [(b"<!DOCTYPE r SYSTEM 'r.dtd'><r>a&ldots;b</r>", True),
                 (b"<!DOCTYPE r [<!ENTITY % p SYSTEM 'p.ent'> %p;]><r a='&q;'/>", True),
                 (b"<!DOCTYPE r SYSTEM 'r.dtd' [<!ENTITY e 'x'>]><r>&e;&amp;</r>", False)]
        for data, refused in cases:
            with self.subTest(data=data):
                loose = _native.accel.parse(data, False)
                self.assertIsNotNone(loose[0])
                _native.accel.close_document(loose[0])
                strict = _native.accel.parse(data, False, flag)
                self.assertEqual(strict[0] is None, refused)
                if strict[0] is not None:
                    _native.accel.close_document(strict[0])
                lxml_refused = False
                try:
                    lxml_etree.fromstring(data)
                except lxml_etree.XMLSyntaxError:
                    lxml_refused = True
                self.assertEqual(lxml_refused, refused)


class Pickled(unittest.TestCase):
    """Compiled objects travel by their source and answer as before."""

    def test_compiled_objects_answer_as_the_original(self):
        E = quorvel_etree
        documents = [E.fromstring(instance) for instance in INSTANCES]
        objects = {
            "RelaxNG from a tree": E.RelaxNG(E.fromstring(RNG)),
            "RelaxNG from a file": E.RelaxNG(file=schema_file(".rng", RNG)),
            "Schematron": quorvel_isoschematron.Schematron(E.fromstring(SCHEMATRON)),
            "DTD": E.DTD(io.StringIO(DTD_TEXT)),
            "XPath": E.XPath("count(a[@x]) + count(//b)"),
            "XPath with namespaces": E.XPath("count(p:a)", namespaces={"p": "urn:p"}),
            "ETXPath": E.ETXPath("count({urn:p}a)"),
        }
        for name, original in objects.items():
            with self.subTest(object=name):
                copy = pickle.loads(pickle.dumps(original))
                self.assertIsNot(copy, original)
                self.assertEqual([copy(d) for d in documents], [original(d) for d in documents])


if __name__ == "__main__":
    unittest.main()
