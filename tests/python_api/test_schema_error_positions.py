"""SchemaError.line and .column point at the schema component at fault,
for every kind of compile-time check; libxml2 (through lxml) or
python3-xmlschema, or both, refuse each schema as well (libxml2 accepts
the inconsistent element declarations, the loosened whiteSpace and the
ambiguous choice, which the XML Schema recommendation refuses)."""

import unittest

import io

import support  # noqa: F401
import quorvel
from lxml import etree

try:
    import xmlschema
except ImportError:  # the second oracle is optional
    xmlschema = None


def refused_by_a_peer(text):
    try:
        etree.XMLSchema(etree.XML(text))
    except etree.XMLSchemaParseError:
        return True
    if xmlschema is None:
        return True
    try:
        xmlschema.XMLSchema10(io.StringIO(text.decode()))
    except xmlschema.XMLSchemaException:
        return True
    return False

HEAD = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n"

# (label, lines after the schema's start tag, the 1-based line at fault)
CASES = [
    ("unresolved reference", [
        "<xs:element name='r'><xs:complexType><xs:sequence>",
        "<xs:element ref='missing'/>",
        "</xs:sequence></xs:complexType></xs:element>"], 3),
    ("element declarations inconsistent", [
        "<xs:element name='r'><xs:complexType><xs:sequence>",
        "<xs:element name='a' type='xs:int'/>",
        "<xs:element name='a' type='xs:date'/>",
        "</xs:sequence></xs:complexType></xs:element>"], 4),
    ("loosened whiteSpace", [
        "<xs:element name='r' type='s'/>",
        "<xs:simpleType name='s'><xs:restriction base='xs:token'><xs:whiteSpace value='replace'/>",
        "</xs:restriction></xs:simpleType>"], 3),
    ("enumeration outside the base", [
        "<xs:element name='r' type='s'/>",
        "<xs:simpleType name='s'><xs:restriction base='xs:int'>",
        "<xs:enumeration value='x'/></xs:restriction></xs:simpleType>"], 3),
    ("attribute declared twice", [
        "<xs:complexType name='b'><xs:attribute name='a'/></xs:complexType>",
        "<xs:complexType name='d'><xs:complexContent><xs:extension base='b'>",
        "<xs:attribute name='a'/>",
        "</xs:extension></xs:complexContent></xs:complexType>"], 4),
    ("required with a default", [
        "<xs:element name='r'><xs:complexType>",
        "<xs:attribute name='a' use='required' default='1'/>",
        "</xs:complexType></xs:element>"], 3),
    ("ambiguous content model", [
        "<xs:element name='r'><xs:complexType><xs:choice>",
        "<xs:element name='a'/>",
        "<xs:element name='a'/>",
        "</xs:choice></xs:complexType></xs:element>"], 4),
    ("default outside its type", [
        "<xs:element name='r'/>",
        "<xs:element name='e' type='xs:int' default='one'/>"], 3),
    ("circular group", [
        "<xs:group name='g'><xs:sequence><xs:group ref='h'/></xs:sequence></xs:group>",
        "<xs:group name='h'><xs:sequence><xs:group ref='g'/></xs:sequence></xs:group>"], 2),
]


class SchemaErrorPositions(unittest.TestCase):
    def test_each_check_names_the_line_and_column_at_fault(self):
        for label, lines, at in CASES:
            text = (HEAD + "\n".join(lines) + "\n</xs:schema>").encode()
            with self.subTest(label=label):
                self.assertTrue(refused_by_a_peer(text))
                with self.assertRaises(quorvel.SchemaError) as caught:
                    quorvel.XMLSchema(text)
                error = caught.exception
                # A circular group may be reported at either group.
                expected = (at, at + 1) if label == "circular group" else (at,)
                self.assertIn(error.line, expected, error.message)
                width = len(text.decode().split("\n")[error.line - 1])
                self.assertTrue(1 <= error.column <= width + 1, (error.column, error.message))

    def test_position_comes_from_the_library_not_the_text(self):
        # A schema that is not well-formed: the parser's position of the
        # fault; a fault in an included document: its place in that file.
        import os
        import tempfile
        cases = []
        broken = (HEAD + "<xs:element name='a'>\n</xs:schema>").encode()
        cases.append(("not well-formed", broken, 3))
        with tempfile.TemporaryDirectory() as directory:
            with open(os.path.join(directory, "inc.xsd"), "w") as out:
                out.write(HEAD + "\n\n<xs:element name='i' type='missing'/>\n</xs:schema>")
            main = os.path.join(directory, "main.xsd")
            with open(main, "w") as out:
                out.write(HEAD + "<xs:include schemaLocation='inc.xsd'/>\n</xs:schema>")
            cases.append(("fault in an included document", main, 4))
            for label, source, line in cases:
                with self.subTest(label=label):
                    with self.assertRaises(quorvel.SchemaError) as caught:
                        quorvel.XMLSchema(source)
                    self.assertEqual(caught.exception.line, line, caught.exception.message)
                    self.assertGreater(caught.exception.column, 0, caught.exception.message)
                    self.assertIn("(line %d, column %d)" % (line, caught.exception.column),
                                  caught.exception.message)


if __name__ == "__main__":
    unittest.main()
