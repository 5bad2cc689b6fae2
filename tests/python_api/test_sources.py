"""XSLT and XMLSchema from a parsed document as well as a path or text;
schema errors with their position; wrong argument types named."""

import os
import tempfile
import unittest

import support  # noqa: F401
import quorvel
from lxml import etree

STYLESHEET = b"""<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:param name="p" select="'none'"/>
<xsl:template match="/"><out p="{$p}"><xsl:value-of select="count(//*)"/></out></xsl:template>
</xsl:stylesheet>"""

SCHEMA = b"""<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="r"><xs:complexType><xs:sequence>
    <xs:element name="a" type="xs:integer" maxOccurs="unbounded"/>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>"""


class Sources(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.paths = {}
        for name, text in (("style.xsl", STYLESHEET), ("schema.xsd", SCHEMA)):
            self.paths[name] = os.path.join(folder.name, name)
            with open(self.paths[name], "wb") as file:
                file.write(text)

    def test_a_stylesheet_from_every_kind_of_source_beside_lxml(self):
        doc = quorvel.fromstring(b"<r><a>1</a><a>x</a></r>")
        expected = str(etree.XSLT(etree.XML(STYLESHEET))(etree.XML(b"<r><a>1</a><a>x</a></r>"), p="'v'"))
        sources = {"tree": quorvel.fromstring(STYLESHEET), "root element": quorvel.fromstring(STYLESHEET).getroot(),
                   "bytes": STYLESHEET, "str": STYLESHEET.decode(), "path": self.paths["style.xsl"],
                   "path-like": __import__("pathlib").Path(self.paths["style.xsl"]),
                   "file": open(self.paths["style.xsl"], "rb")}
        for kind, source in sources.items():
            with self.subTest(source=kind):
                self.assertEqual(quorvel.XSLT(source)(doc, p="v").strip(), expected.strip())
        sources["file"].close()

    def test_a_schema_from_every_kind_of_source_beside_lxml(self):
        good, bad = b"<r><a>1</a></r>", b"<r><a>x</a></r>"
        oracle = etree.XMLSchema(etree.XML(SCHEMA))
        for kind, source in {"tree": quorvel.fromstring(SCHEMA), "bytes": SCHEMA,
                             "path": self.paths["schema.xsd"]}.items():
            with self.subTest(source=kind):
                schema = quorvel.XMLSchema(source)
                for text in (good, bad):
                    self.assertEqual(schema.validate(quorvel.fromstring(text)), oracle.validate(etree.XML(text)))

    def test_schema_errors_carry_a_position(self):
        # A reference that resolves to nothing: the oracle refuses it too.
        text = (b"<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n<xs:element name='x'/>\n"
                b"<xs:complexType name='t'>\n<xs:sequence><xs:element ref='missing'/></xs:sequence>"
                b"</xs:complexType></xs:schema>")
        with self.assertRaises(quorvel.SchemaError) as caught:
            quorvel.XMLSchema(text)
        self.assertIn("missing", caught.exception.message)
        self.assertIsInstance(caught.exception.line, int)
        self.assertIsInstance(caught.exception.column, int)
        with self.assertRaises(etree.XMLSchemaParseError):
            etree.XMLSchema(etree.XML(text))

    def test_wrong_argument_types_name_what_to_pass(self):
        doc = quorvel.fromstring(b"<r/>")
        style = quorvel.XSLT(STYLESHEET)
        schema = quorvel.XMLSchema(SCHEMA)
        cases = [
            (lambda: quorvel.XSLT(42), "parsed Document"),
            (lambda: quorvel.XMLSchema(None), "parsed Document"),
            (lambda: style("<r/>"), "Document"),
            (lambda: schema.validate(b"<r/>"), "Document"),
            (lambda: quorvel.tostring("<r/>"), "Document or an Element"),
            (lambda: quorvel.iterparse(42), "path, XML bytes or a binary file object"),
            (lambda: quorvel.SubElement(doc.getroot(), "a", "text"), "text="),
            (lambda: quorvel.SubElement(doc, "a"), "Element"),
            (lambda: doc.getroot().append("a"), "Element"),
            (lambda: doc.getroot().set("k", 1), "str"),
            (lambda: doc.getroot().findall(None), "ElementPath"),
        ]
        for call, named in cases:
            with self.subTest(named=named):
                with self.assertRaises(TypeError) as caught:
                    call()
                self.assertIn(named, str(caught.exception))


if __name__ == "__main__":
    unittest.main()
