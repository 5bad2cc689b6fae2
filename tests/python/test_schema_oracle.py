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
import tempfile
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
    ("quorvel_xsd_compile_file", _p, [ctypes.c_char_p, ctypes.POINTER(_int)]),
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


def ours(schema_text, instance=None, path=None):
    """'S' when the schema is refused (with the message and position), else
    'V' or 'I' for the instance. With `path`, the schema is that file."""
    status = _int(0)
    if path:
        handle = LIB.quorvel_xsd_compile_file(path.encode(), ctypes.byref(status))
    else:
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


def peers(schema_text, instance=None, path=None):
    verdicts = []
    try:
        compiled = xmlschema.XMLSchema10(path or io.StringIO(schema_text))
        verdicts.append("V" if instance is None or compiled.is_valid(io.StringIO(instance)) else "I")
    except xmlschema.XMLSchemaException:
        verdicts.append("S")
    try:
        compiled = etree.XMLSchema(etree.parse(path) if path else etree.fromstring(schema_text.encode()))
        verdicts.append("V" if instance is None or compiled.validate(etree.fromstring(instance.encode())) else "I")
    except etree.XMLSchemaParseError:
        verdicts.append("S")
    return verdicts


# Where the peers agree and the library does not, with the reason. None
# is kept today: every generated case the peers agree on is given their
# answer.
KEPT = {}

# Where only one peer refuses a schema, the XML Schema recommendation
# decides: (label, schema body, whether it compiles, the reason).
RECOMMENDED = [
    ("EDC in a sequence",
     "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' type='xs:int'/>"
     "<xs:element name='a' type='xs:string'/></xs:sequence></xs:complexType></xs:element>", False,
     "cos-element-consistent: one name, two types in one content model (libxml2 accepts)"),
    ("EDC through a group",
     "<xs:group name='g'><xs:sequence><xs:element name='a' type='xs:long'/></xs:sequence></xs:group>"
     "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' type='xs:int'/>"
     "<xs:group ref='g'/></xs:sequence></xs:complexType></xs:element>", False,
     "cos-element-consistent reaches into model groups (libxml2 accepts)"),
    ("whiteSpace loosened", "<xs:simpleType name='s'><xs:restriction base='xs:token'>"
     "<xs:whiteSpace value='preserve'/></xs:restriction></xs:simpleType>", False,
     "whiteSpace valid restriction: collapse cannot become preserve (libxml2 accepts)"),
    ("attribute redeclared by an extension",
     "<xs:complexType name='B'><xs:attribute name='a'/></xs:complexType><xs:complexType name='D'>"
     "<xs:complexContent><xs:extension base='B'><xs:attribute name='a'/></xs:extension></xs:complexContent>"
     "</xs:complexType>", False,
     "ct-props-correct.4: two declarations of 'a' (python3-xmlschema accepts)"),
    ("one attribute group in base and extension",
     "<xs:attributeGroup name='AG'><xs:attribute name='a'/></xs:attributeGroup><xs:complexType name='B'>"
     "<xs:attributeGroup ref='AG'/></xs:complexType><xs:complexType name='D'><xs:complexContent>"
     "<xs:extension base='B'><xs:attributeGroup ref='AG'/></xs:extension></xs:complexContent></xs:complexType>",
     True, "one declaration reached twice is one attribute use (libxml2 refuses)"),
    ("two anonymous types of one element",
     "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a'><xs:complexType/></xs:element>"
     "<xs:element name='a'><xs:complexType/></xs:element></xs:sequence></xs:complexType></xs:element>", False,
     "cos-element-consistent: two anonymous types are two types (libxml2 accepts)"),
]

# Enumeration values against the value spaces of base types; the peers
# decide each pair they agree on.
ENUMERATION_BASES = [
    "xs:int", "xs:decimal", "xs:double", "xs:float", "xs:gYear", "xs:date", "xs:dateTime", "xs:QName",
    "xs:boolean", "xs:hexBinary", "xs:base64Binary", "xs:duration", "xs:language", "xs:NCName", "small",
    "ints", "int-or-date",
]
ENUMERATION_VALUES = [
    "1", "-5", "1.5", "+INF", "INF", "NaN", "0000", "2001", "2001-01-01", "0000-01-01T00:00:00", ":a", "1a",
    "a:b", "true", "yes", "AB", "QUJD", "P1D", "en-US", "1 2", "7",
]
ENUMERATION_TYPES = (
    "<xs:simpleType name='small'><xs:restriction base='xs:int'><xs:maxInclusive value='5'/></xs:restriction>"
    "</xs:simpleType><xs:simpleType name='ints'><xs:list itemType='xs:int'/></xs:simpleType>"
    "<xs:simpleType name='int-or-date'><xs:union memberTypes='xs:int xs:date'/></xs:simpleType>")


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

    def test_enumeration_values_against_their_base(self):
        cases = []
        for base, value in itertools.product(ENUMERATION_BASES, ENUMERATION_VALUES):
            body = (ENUMERATION_TYPES + f"<xs:simpleType name='s'><xs:restriction base='{base}'>"
                    f"<xs:enumeration value='{value}'/></xs:restriction></xs:simpleType>")
            cases.append((f"{base} '{value}'", schema(body), None))
        self.agree(cases)

    def test_cases_the_recommendation_decides(self):
        for label, body, compiles, reason in RECOMMENDED:
            verdict, message, (line, _) = ours(schema(body))
            with self.subTest(label=label, reason=reason):
                self.assertEqual(verdict != "S", compiles, message)
                self.assertTrue(compiles or line > 0, message)
                # The peers disagree here; that is why the recommendation decides.
                self.assertEqual(len(set(peers(schema(body)))), 2)

    def test_references_across_two_namespaces_with_the_same_local_names(self):
        kinds = {
            # kind: (reference in the importing schema, valid content for a, for b)
            "type": ("<xs:element name='k' type='{p}:T'/>", "<k {attr}='1'/>"),
            "element": ("<xs:element ref='{p}:E'/>", "<{p}:E xmlns:{p}='urn:{p}'>{value}</{p}:E>"),
            "attribute": ("<xs:element name='k'><xs:complexType><xs:attribute ref='{p}:A'/></xs:complexType>"
                          "</xs:element>", "<k xmlns:{p}='urn:{p}' {p}:A='{value}'/>"),
            "group": ("<xs:element name='k'><xs:complexType><xs:group ref='{p}:G'/></xs:complexType></xs:element>",
                      "<k><g{p}/></k>"),
            "attribute group": ("<xs:element name='k'><xs:complexType><xs:attributeGroup ref='{p}:AG'/>"
                                "</xs:complexType></xs:element>", "<k ag{p}='1'/>"),
            "simple type": ("<xs:element name='k'><xs:simpleType><xs:restriction base='{p}:S'/></xs:simpleType>"
                            "</xs:element>", "<k>{value}</k>"),
        }
        sides = {"a": {"attr": "id", "value": "5"}, "b": {"attr": "code", "value": "2020-01-01"}}
        with tempfile.TemporaryDirectory() as folder:
            for p, atomic in (("a", "int"), ("b", "date")):
                with open(os.path.join(folder, f"{p}.xsd"), "w") as out:
                    out.write(schema(
                        f"<xs:complexType name='T'><xs:attribute name='{sides[p]['attr']}'/></xs:complexType>"
                        f"<xs:element name='E' type='xs:{atomic}'/><xs:attribute name='A' type='xs:{atomic}'/>"
                        f"<xs:group name='G'><xs:sequence><xs:element name='g{p}'/></xs:sequence></xs:group>"
                        f"<xs:attributeGroup name='AG'><xs:attribute name='ag{p}'/></xs:attributeGroup>"
                        f"<xs:simpleType name='S'><xs:restriction base='xs:{atomic}'/></xs:simpleType>"
                    ).replace("<xs:schema ", f"<xs:schema targetNamespace='urn:{p}' ", 1))
            cases = []
            for (kind, (reference, content)), p, first, document_side in itertools.product(
                    kinds.items(), "ab", "ab", "ab"):
                imports = [f"<xs:import namespace='urn:{q}' schemaLocation='{q}.xsd'/>" for q in (first, "ba"[
                    "ab".index(first)])]
                body = "".join(imports) + reference.format(p=p)
                path = os.path.join(folder, f"main-{kind.replace(' ', '-')}-{p}-{first}.xsd")
                with open(path, "w") as out:
                    out.write(schema(body).replace("<xs:schema ", "<xs:schema xmlns:a='urn:a' xmlns:b='urn:b' ", 1))
                # The document written for one side; valid only where the reference names that side.
                values = dict(sides[document_side], p=document_side)
                document = content.format(**values)
                if kind in ("element",):
                    document = content.format(p=p, value=sides[document_side]["value"])
                if kind == "attribute":
                    document = content.format(p=p, value=sides[document_side]["value"])
                cases.append((f"{kind} {p}: (import {first} first, content for {document_side})", path, document))
            for label, path, document in cases:
                expected = peers(None, document, path=path)
                if expected[0] != expected[1]:
                    continue
                verdict, message, _ = ours(None, document, path=path)
                with self.subTest(label=label, document=document):
                    self.assertEqual(verdict, expected[0], message)


if __name__ == "__main__":
    unittest.main()
