"""XML Schema verdicts beside python3-xmlschema and libxml2 (through lxml),
both run here on the same generated schemas and instances: where the two
peers agree, the library gives their answer.

Kept differences (the peers agree with each other, the library follows
the recommendation instead) are listed in KEPT with their reason.
"""

import ctypes
import io
import itertools
import os
import re
import unittest

try:
    import xmlschema
    from lxml import etree
except ImportError:  # the oracles are not installed
    xmlschema = None

LIB = ctypes.CDLL(os.environ["QUORVEL_LIBRARY"])
_p, _int = ctypes.c_void_p, ctypes.c_int
for name, restype, argtypes in [
    ("quorvel_xsd_compile", _p, [ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(_int)]),
    ("quorvel_xsd_error", ctypes.c_char_p, [_p]),
    ("quorvel_xsd_free", None, [_p]),
    ("quorvel_xsd_validate", _int, [_p, _p]),
    ("quorvel_parse_string", _p, [ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(_int)]),
    ("quorvel_document_free", None, [_p]),
]:
    function = getattr(LIB, name)
    function.restype, function.argtypes = restype, argtypes

XS = "http://www.w3.org/2001/XMLSchema"
XSI = "http://www.w3.org/2001/XMLSchema-instance"


def schema(body):
    return f"<xs:schema xmlns:xs='{XS}'>\n{body}\n</xs:schema>"


def ours(schema_text, instance=None):
    """'S' when the schema is refused (with the message and position), else
    'V' or 'I' for the instance."""
    status = _int(0)
    data = schema_text.encode()
    handle = LIB.quorvel_xsd_compile(data, len(data), ctypes.byref(status))
    try:
        if status.value != 0:
            message = LIB.quorvel_xsd_error(handle).decode()
            found = re.search(r"\(line (\d+), column (\d+)\)$", message)
            return "S", message, (int(found.group(1)), int(found.group(2))) if found else (0, 0)
        if instance is None:
            return "V", "", (0, 0)
        data = instance.encode()
        doc = LIB.quorvel_parse_string(data, len(data), ctypes.byref(status))
        verdict = LIB.quorvel_xsd_validate(handle, doc)
        LIB.quorvel_document_free(doc)
        return ("V" if verdict == 1 else "I"), "", (0, 0)
    finally:
        LIB.quorvel_xsd_free(handle)


def peers(schema_text, instance=None):
    verdicts = []
    try:
        compiled = xmlschema.XMLSchema10(io.StringIO(schema_text))
        verdicts.append("V" if instance is None or compiled.is_valid(io.StringIO(instance)) else "I")
    except xmlschema.XMLSchemaException:
        verdicts.append("S")
    try:
        compiled = etree.XMLSchema(etree.fromstring(schema_text.encode()))
        verdicts.append("V" if instance is None or compiled.validate(etree.fromstring(instance.encode())) else "I")
    except etree.XMLSchemaParseError:
        verdicts.append("S")
    return verdicts


# Where the peers agree and the library does not, with the reason.
KEPT = {
    # An extension that adds only attributes has its base's content type,
    # mixed here (XML Schema 1.0, 3.4.2, complex content clause 4.2.1);
    # xmlschema makes it element-only, libxml2 keeps it mixed.
}

CONTENTS = {
    "sequence": "<xs:sequence><xs:element name='b' minOccurs='0'/></xs:sequence>",
    "all": "<xs:all><xs:element name='b' minOccurs='0'/></xs:all>",
    "choice": "<xs:choice minOccurs='0'><xs:element name='b'/><xs:element name='c'/></xs:choice>",
    "empty": "",
}
ATTRIBUTES = {
    "none": "",
    "one": "<xs:attribute name='a'/>",
    "wildcard": "<xs:anyAttribute namespace='##other' processContents='skip'/>",
}
INSTANCE_ATTRIBUTES = ["", " a='1'", " x='1'", f" xmlns:xsi='{XSI}' xsi:nil='false'",
                       " xmlns:o='urn:o' o:x='1'"]


def shapes():
    """(label, schema text, element name) for complex types declared
    anonymously, by name, through an extension and a restriction of a
    named base, on the root and on a child element."""
    for (content_name, content), (attribute_name, attributes) in itertools.product(
            CONTENTS.items(), ATTRIBUTES.items()):
        label = f"{content_name}/{attribute_name}"
        anonymous = f"<xs:complexType>{content}{attributes}</xs:complexType>"
        yield f"anonymous {label}", schema(f"<xs:element name='r'>{anonymous}</xs:element>"), "r"
        yield f"named {label}", schema(
            f"<xs:element name='r' type='T'/><xs:complexType name='T'>{content}{attributes}</xs:complexType>"), "r"
        yield f"child {label}", schema(
            "<xs:element name='r'><xs:complexType><xs:sequence>"
            f"<xs:element name='k'>{anonymous}</xs:element></xs:sequence></xs:complexType></xs:element>"), "k"
        if content_name != "all":
            yield f"extension {label}", schema(
                f"<xs:element name='r' type='D'/><xs:complexType name='D'><xs:complexContent>"
                f"<xs:extension base='B'>{content}</xs:extension></xs:complexContent></xs:complexType>"
                f"<xs:complexType name='B'><xs:sequence><xs:element name='z' minOccurs='0'/></xs:sequence>"
                f"{attributes}</xs:complexType>"), "r"
        yield f"restriction {label}", schema(
            f"<xs:complexType name='B'>{content}{attributes}</xs:complexType>"
            f"<xs:element name='r' type='D'/><xs:complexType name='D'><xs:complexContent>"
            f"<xs:restriction base='B'>{content}</xs:restriction></xs:complexContent></xs:complexType>"), "r"


def instance(element, attributes):
    own = f"<{element}{attributes}/>"
    return own if element == "r" else f"<r>{own}</r>"


@unittest.skipIf(xmlschema is None, "python3-xmlschema and lxml are the oracles")
class SchemaOracle(unittest.TestCase):
    def agree(self, cases):
        for label, schema_text, document in cases:
            expected = peers(schema_text, document)
            if expected[0] != expected[1] or label in KEPT:
                continue
            verdict, message, _ = ours(schema_text, document)
            with self.subTest(label=label, document=document):
                self.assertEqual(verdict, expected[0], f"{message}\n{schema_text}")

    def test_undeclared_attributes_across_type_shapes(self):
        cases = [(label, text, instance(element, attributes))
                 for label, text, element in shapes() for attributes in INSTANCE_ATTRIBUTES]
        self.agree(cases)

    def test_schema_errors_carry_the_position_of_the_component(self):
        text = schema("<xs:element name='ok'/>\n  <xs:element name='e' default='1' fixed='2'/>")
        verdict, message, (line, column) = ours(text)
        self.assertEqual(verdict, "S")
        self.assertIn("default", message)
        self.assertEqual(line, 3)
        self.assertGreater(column, 0)

    def test_schema_document_checks(self):
        bodies = [
            # a sequence cannot follow xs:all content
            "<xs:complexType name='B'><xs:all><xs:element name='a'/></xs:all></xs:complexType>"
            "<xs:complexType name='D'><xs:complexContent><xs:extension base='B'><xs:sequence>"
            "<xs:element name='c'/></xs:sequence></xs:extension></xs:complexContent></xs:complexType>",
            # mixed and element-only content, both ways; attributes only keep the base's
            "<xs:complexType name='B' mixed='true'><xs:sequence><xs:element name='a'/></xs:sequence>"
            "</xs:complexType><xs:complexType name='D'><xs:complexContent><xs:extension base='B'><xs:sequence>"
            "<xs:element name='c'/></xs:sequence></xs:extension></xs:complexContent></xs:complexType>",
            "<xs:complexType name='B'><xs:sequence><xs:element name='a'/></xs:sequence></xs:complexType>"
            "<xs:complexType name='D' mixed='true'><xs:complexContent><xs:extension base='B'><xs:sequence>"
            "<xs:element name='c'/></xs:sequence></xs:extension></xs:complexContent></xs:complexType>",
            "<xs:complexType name='B' mixed='true'><xs:sequence><xs:element name='a'/></xs:sequence>"
            "</xs:complexType><xs:complexType name='D'><xs:complexContent><xs:extension base='B'>"
            "<xs:attribute name='x'/></xs:extension></xs:complexContent></xs:complexType>",
            "<xs:element name='e'><xs:complexType><xs:attribute name='a' use='required' default='x'/>"
            "</xs:complexType></xs:element>",
            "<xs:element name='e'><xs:complexType><xs:attribute name='a' use='optional' default='x'/>"
            "</xs:complexType></xs:element>",
        ]
        self.agree([(body, schema(body), None) for body in bodies])


if __name__ == "__main__":
    unittest.main()
