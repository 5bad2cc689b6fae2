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
    ("quorvel_xsd_compile_version", _p, [ctypes.c_char_p, ctypes.c_size_t, _int, ctypes.POINTER(_int)]),
    ("quorvel_xsd_error", ctypes.c_char_p, [_p]),
    ("quorvel_xsd_free", None, [_p]),
    ("quorvel_xsd_validate", _int, [_p, _p]),
    ("quorvel_xsd_error_count", ctypes.c_uint64, [_p]),
    ("quorvel_xsd_error_at", ctypes.c_char_p, [_p, ctypes.c_uint64]),
    ("quorvel_xsd_error_line", _int, [_p, ctypes.c_uint64]),
    ("quorvel_parse_string", _p, [ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(_int)]),
    ("quorvel_document_free", None, [_p]),
]:
    function = getattr(LIB, name)
    function.restype, function.argtypes = restype, argtypes

XS = "http://www.w3.org/2001/XMLSchema"
XSI = "http://www.w3.org/2001/XMLSchema-instance"


def schema(body):
    return f"<xs:schema xmlns:xs='{XS}'>\n{body}\n</xs:schema>"


def ours(schema_text, instance=None, path=None, version=None):
    """'S' when the schema is refused (with the message and position), else
    'V' or 'I' for the instance. With `path`, the schema is that file; with
    `version` (10 or 11), the schema is read as that XML Schema version."""
    status = _int(0)
    if path:
        handle = LIB.quorvel_xsd_compile_file(path.encode(), ctypes.byref(status))
    elif version:
        data = schema_text.encode()
        handle = LIB.quorvel_xsd_compile_version(data, len(data), version, ctypes.byref(status))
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


def our_messages(schema_text, instance):
    """The verdict ('V', 'I', or 'S' when the schema is refused) and the
    messages of a validation with their lines."""
    status = _int(0)
    data = schema_text.encode()
    handle = LIB.quorvel_xsd_compile(data, len(data), ctypes.byref(status))
    try:
        if status.value != 0:
            return "S", [(LIB.quorvel_xsd_error(handle).decode(), 0)]
        data = instance.encode()
        doc = LIB.quorvel_parse_string(data, len(data), ctypes.byref(status))
        verdict = LIB.quorvel_xsd_validate(handle, doc)
        LIB.quorvel_document_free(doc)
        messages = [(LIB.quorvel_xsd_error_at(handle, i).decode(), LIB.quorvel_xsd_error_line(handle, i))
                    for i in range(LIB.quorvel_xsd_error_count(handle))]
        return ("V" if verdict == 1 else "I"), messages
    finally:
        LIB.quorvel_xsd_free(handle)


_PEER_SCHEMAS = {}


def _peer_schemas(schema_text, path):
    """Both peers' compiled schemas (None where refused), compiled once
    for the many instances of one schema."""
    key = (schema_text, path)
    if path or key not in _PEER_SCHEMAS:  # files change between tests
        try:
            first = xmlschema.XMLSchema10(path or io.StringIO(schema_text))
        except xmlschema.XMLSchemaException:
            first = None
        try:
            second = etree.XMLSchema(etree.parse(path) if path else etree.fromstring(schema_text.encode()))
        except etree.XMLSchemaParseError:
            second = None
        _PEER_SCHEMAS[key] = (first, second)
    return _PEER_SCHEMAS[key]


def peers(schema_text, instance=None, path=None):
    first, second = _peer_schemas(schema_text, path)
    return ["S" if first is None else "V" if instance is None or first.is_valid(io.StringIO(instance)) else "I",
            "S" if second is None else
            "V" if instance is None or second.validate(etree.fromstring(instance.encode())) else "I"]


# Where the peers agree and the library does not, with the reason.
_ONE_USE = ("the {attribute uses} of a complex type or attribute group are a union of sets: one "
            "declaration reached through several attribute group references is one attribute use, and "
            "ct-props-correct.4 / ag-props-correct.2 forbid only two distinct declarations of one name "
            "(both peers refuse the schema)")
KEPT = {
    "twice in one type": _ONE_USE,
    "twice in a group": _ONE_USE,
    "one global through two groups": _ONE_USE,
    "base and restriction": _ONE_USE,
}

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

    def test_attribute_group_references(self):
        cases = []
        for (label, body), attributes in itertools.product(ATTRIBUTE_GROUP_SHAPES.items(), ATTRIBUTE_VALUES):
            cases.append((label, schema(ATTRIBUTE_GROUPS + body), f"<r{attributes}/>"))
        self.agree(cases)

    def test_simple_content_derivations(self):
        cases = []
        for (base_label, base), (derived_label, derived), value in itertools.product(
                SIMPLE_CONTENT_BASES.items(), SIMPLE_CONTENT_DERIVATIONS.items(), SIMPLE_CONTENT_VALUES):
            text = schema(base + "<xs:element name='r' type='D'/>" + derived)
            cases.append((f"{base_label} {derived_label} '{value}'", text, f"<r u='1'>{value}</r>"))
        self.agree(cases)

    def test_particles_match_by_expanded_name(self):
        cases = []
        for (shape, body), form, document in itertools.product(
                NAMESPACED_SHAPES.items(), ("qualified", "unqualified"), NAMESPACED_DOCUMENTS):
            text = schema(NAMESPACED_GLOBALS + body).replace(
                "<xs:schema ", f"<xs:schema targetNamespace='urn:t' xmlns='urn:t' elementFormDefault='{form}' "
                f"attributeFormDefault='{form}' ", 1)
            cases.append((f"{shape} {form}: {document}", text, document))
        self.agree(cases)

    def test_particles_of_two_imported_namespaces_with_one_local_name(self):
        with tempfile.TemporaryDirectory() as folder:
            for p in "ab":
                with open(os.path.join(folder, f"{p}.xsd"), "w") as out:
                    out.write(schema("<xs:element name='E' type='xs:string'/>"
                                     "<xs:attribute name='A' type='xs:int'/>").replace(
                        "<xs:schema ", f"<xs:schema targetNamespace='urn:{p}' ", 1))
            path = os.path.join(folder, "main.xsd")
            with open(path, "w") as out:
                out.write(schema(
                    "<xs:import namespace='urn:a' schemaLocation='a.xsd'/>"
                    "<xs:import namespace='urn:b' schemaLocation='b.xsd'/>"
                    "<xs:element name='r'><xs:complexType><xs:sequence><xs:element ref='a:E'/>"
                    "<xs:element ref='b:E' minOccurs='0'/></xs:sequence><xs:attribute ref='b:A'/>"
                    "</xs:complexType></xs:element>").replace(
                    "<xs:schema ", "<xs:schema xmlns:a='urn:a' xmlns:b='urn:b' ", 1))
            head = "<r xmlns:a='urn:a' xmlns:b='urn:b'"
            documents = [f"{head}><a:E/><b:E/></r>", f"{head}><b:E/><a:E/></r>", f"{head}><b:E/></r>",
                         f"{head}><a:E/><a:E/></r>", f"{head} b:A='1'><a:E/></r>", f"{head} a:A='1'><a:E/></r>",
                         f"{head} A='1'><a:E/></r>", f"{head} b:A='x'><a:E/></r>"]
            for document in documents:
                expected = peers(None, document, path=path)
                self.assertEqual(expected[0], expected[1], document)
                verdict, message, _ = ours(None, document, path=path)
                with self.subTest(document=document):
                    self.assertEqual(verdict, expected[0], message)

    def test_instance_values_the_recommendation_decides(self):
        for label, body, document, valid, reason in RECOMMENDED_INSTANCES:
            verdict, message, _ = ours(schema(body), document)
            with self.subTest(label=label, reason=reason):
                self.assertEqual(verdict, "V" if valid else "I", message)
                self.assertEqual(len(set(peers(schema(body), document))), 2)


# Attribute groups referenced more than once: one declaration reached
# twice is one attribute use, two declarations of one name are a clash.
ATTRIBUTE_GROUPS = (
    "<xs:attributeGroup name='AG'><xs:attribute name='a' type='xs:int'/></xs:attributeGroup>"
    "<xs:attributeGroup name='Outer'><xs:attributeGroup ref='AG'/><xs:attribute name='b'/></xs:attributeGroup>"
    "<xs:attribute name='g' type='xs:int'/>"
    "<xs:attributeGroup name='G1'><xs:attribute ref='g'/></xs:attributeGroup>"
    "<xs:attributeGroup name='G2'><xs:attribute ref='g'/></xs:attributeGroup>")
ATTRIBUTE_GROUP_SHAPES = {
    "twice in one type": "<xs:element name='r'><xs:complexType><xs:attributeGroup ref='AG'/>"
                         "<xs:attributeGroup ref='AG'/></xs:complexType></xs:element>",
    "directly and through a group": "<xs:element name='r'><xs:complexType><xs:attributeGroup ref='AG'/>"
                                    "<xs:attributeGroup ref='Outer'/></xs:complexType></xs:element>",
    "twice in a group": "<xs:attributeGroup name='Twice'><xs:attributeGroup ref='AG'/>"
                        "<xs:attributeGroup ref='AG'/></xs:attributeGroup><xs:element name='r'><xs:complexType>"
                        "<xs:attributeGroup ref='Twice'/></xs:complexType></xs:element>",
    "one global through two groups": "<xs:element name='r'><xs:complexType><xs:attributeGroup ref='G1'/>"
                                     "<xs:attributeGroup ref='G2'/></xs:complexType></xs:element>",
    "in a sequence type": "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='c' minOccurs='0'/>"
                          "</xs:sequence><xs:attributeGroup ref='Outer'/><xs:attributeGroup ref='AG'/>"
                          "</xs:complexType></xs:element>",
    "base and restriction": "<xs:complexType name='B'><xs:attributeGroup ref='Outer'/></xs:complexType>"
                            "<xs:element name='r'><xs:complexType><xs:complexContent><xs:restriction base='B'>"
                            "<xs:attributeGroup ref='AG'/><xs:attributeGroup ref='AG'/></xs:restriction>"
                            "</xs:complexContent></xs:complexType></xs:element>",
    "two local declarations of one name": "<xs:attributeGroup name='AG3'><xs:attribute name='a' type='xs:int'/>"
                                          "</xs:attributeGroup><xs:element name='r'><xs:complexType>"
                                          "<xs:attributeGroup ref='AG'/><xs:attributeGroup ref='AG3'/>"
                                          "</xs:complexType></xs:element>",
}
ATTRIBUTE_VALUES = ["", " a='1'", " a='x'", " b='1'", " g='2'", " g='y'", " c='1'"]

# Simple content: bases with an attribute, restricted with facets whose
# values must be in the base's simple content type, or extended.
SIMPLE_CONTENT_BASES = {
    "int": "<xs:complexType name='B'><xs:simpleContent><xs:extension base='xs:int'><xs:attribute name='u'/>"
           "</xs:extension></xs:simpleContent></xs:complexType>",
    "small int": "<xs:simpleType name='S'><xs:restriction base='xs:int'><xs:maxInclusive value='10'/>"
                 "</xs:restriction></xs:simpleType><xs:complexType name='B'><xs:simpleContent>"
                 "<xs:extension base='S'><xs:attribute name='u'/></xs:extension></xs:simpleContent>"
                 "</xs:complexType>",
    "date": "<xs:complexType name='B'><xs:simpleContent><xs:extension base='xs:date'><xs:attribute name='u'/>"
            "</xs:extension></xs:simpleContent></xs:complexType>",
    "enumerated token": "<xs:complexType name='B'><xs:simpleContent><xs:restriction base='Top'>"
                        "<xs:enumeration value='5'/><xs:enumeration value='x'/></xs:restriction></xs:simpleContent>"
                        "</xs:complexType><xs:complexType name='Top'><xs:simpleContent>"
                        "<xs:extension base='xs:token'><xs:attribute name='u'/></xs:extension></xs:simpleContent>"
                        "</xs:complexType>",
}
SIMPLE_CONTENT_DERIVATIONS = {
    f"restriction {facet} '{value}'": "<xs:complexType name='D'><xs:simpleContent><xs:restriction base='B'>"
                                      f"<xs:{facet} value='{value}'/></xs:restriction></xs:simpleContent>"
                                      "</xs:complexType>"
    for facet, value in [("enumeration", "5"), ("enumeration", "x"), ("enumeration", "11"),
                         ("enumeration", "2001-01-01"), ("maxInclusive", "7"), ("maxInclusive", "x"),
                         ("minLength", "1"), ("pattern", "[0-9]")]
}
SIMPLE_CONTENT_DERIVATIONS["extension with an attribute"] = (
    "<xs:complexType name='D'><xs:simpleContent><xs:extension base='B'><xs:attribute name='v'/></xs:extension>"
    "</xs:simpleContent></xs:complexType>")
SIMPLE_CONTENT_DERIVATIONS["restriction with its own simple type"] = (
    "<xs:complexType name='D'><xs:simpleContent><xs:restriction base='B'><xs:simpleType>"
    "<xs:restriction base='xs:int'><xs:minInclusive value='3'/></xs:restriction></xs:simpleType>"
    "</xs:restriction></xs:simpleContent></xs:complexType>")
SIMPLE_CONTENT_VALUES = ["5", "x", "11", "2001-01-01"]

# Elements and attributes of one local name in several namespaces.
NAMESPACED_GLOBALS = "<xs:element name='g' type='xs:int'/>"
NAMESPACED_SHAPES = {
    "local element": "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' type='xs:int'/>"
                     "</xs:sequence></xs:complexType></xs:element>",
    "reference": "<xs:element name='r'><xs:complexType><xs:sequence><xs:element ref='g'/></xs:sequence>"
                 "</xs:complexType></xs:element>",
    "all": "<xs:element name='r'><xs:complexType><xs:all><xs:element name='a' type='xs:int'/></xs:all>"
           "</xs:complexType></xs:element>",
    "choice": "<xs:element name='r'><xs:complexType><xs:choice><xs:element name='a' type='xs:int'/>"
              "<xs:element ref='g'/></xs:choice></xs:complexType></xs:element>",
    "attribute": "<xs:element name='r'><xs:complexType><xs:attribute name='a' type='xs:int'/></xs:complexType>"
                 "</xs:element>",
    "required attribute": "<xs:element name='r'><xs:complexType><xs:attribute name='a' type='xs:int' "
                          "use='required'/></xs:complexType></xs:element>",
}
NAMESPACED_SHAPES.update({
    f"any '{namespaces}'": "<xs:element name='r'><xs:complexType><xs:sequence>"
                           f"<xs:any namespace='{namespaces}' processContents='lax'/></xs:sequence>"
                           "</xs:complexType></xs:element>"
    for namespaces in ("##other", "##local", "##targetNamespace", "urn:o", "urn:o ##local")
})
NAMESPACED_DOCUMENTS = [
    f"<t:r xmlns:t='urn:t'{attributes}>{child}</t:r>"
    for attributes in ("", " a='1'", " t:a='1'", " xmlns:o='urn:o' o:a='1'", " t:a='x'", " a='x'")
    for child in ("<a>1</a>", "<t:a>1</t:a>", "<o:a xmlns:o='urn:o'>1</o:a>", "<t:g>1</t:g>", "<g>1</g>",
                  "<o:g xmlns:o='urn:o'>1</o:g>", "<t:a>x</t:a>", "<t:g>x</t:g>")
]

# Instance values where only one peer refuses and the XML Schema
# recommendation decides: (label, schema body, document, valid, reason).
RECOMMENDED_INSTANCES = [
    (f"anyURI '{value}'", "<xs:element name='r' type='xs:anyURI'/>", f"<r>{value}</r>", False,
     "XML Schema 1.0 takes an anyURI as an RFC 2396 URI reference once XLink's escaping is applied, "
     "which leaves '%' and '#' as they stand (libxml2 refuses, python3-xmlschema accepts)")
    for value in ("%zz", "a%2", "%g0", "a#b#c")
]


# Messages name the element at fault by its expanded name: schemas with and
# without a target namespace, local elements qualified or not, and one
# fault each in documents spread over several lines.
MESSAGE_FORMS = {
    "no namespace": ("", ""),
    "qualified": ("targetNamespace='urn:m' xmlns:m='urn:m' elementFormDefault='qualified'", "urn:m"),
    "unqualified": ("targetNamespace='urn:m' xmlns:m='urn:m'", "urn:m"),
}
MESSAGE_BODY = (
    "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='c' maxOccurs='3'>"
    "<xs:complexType><xs:simpleContent><xs:extension base='xs:int'><xs:attribute name='a' type='xs:int'/>"
    "</xs:extension></xs:simpleContent></xs:complexType></xs:element>"
    "<xs:element name='d' type='xs:date' minOccurs='0'/></xs:sequence>"
    "<xs:attribute name='need' use='required'/></xs:complexType></xs:element>")
# (fault, children of r, the element the first message names: 'r' or a child)
MESSAGE_FAULTS = [
    ("value of a child", "<c>1</c>\n<c>x</c>", "c"),
    ("attribute value", "<c a='y'>1</c>", "c"),
    ("undeclared attribute", "<c b='1'>1</c>", "c"),
    ("child out of place", "<d>2001-01-01</d>\n<c>1</c>", "d"),
    ("unknown child", "<c>1</c>\n<e/>", "e"),
    ("too many", "<c>1</c><c>2</c>\n<c>3</c><c>4</c>", "c"),
    ("missing child", "", "r"),
    ("two faults", "<c>z</c>\n<d>no date</d>", "c"),
]


def clark(ns, local):
    return f"{{{ns}}}{local}" if ns else local


# XML Schema 1.1 elements in schema documents read as XML Schema 1.0.
ELEMENTS_OF_11 = {
    "assert": "<xs:element name='r'><xs:complexType><xs:sequence/><xs:assert{vc} test='true()'/>"
              "</xs:complexType></xs:element>",
    "assertion": "<xs:simpleType name='s'><xs:restriction base='xs:int'><xs:assertion{vc} test='$value gt 0'/>"
                 "</xs:restriction></xs:simpleType><xs:element name='r' type='s'/>",
    "openContent": "<xs:element name='r'><xs:complexType><xs:openContent{vc}><xs:any/></xs:openContent>"
                   "<xs:sequence/></xs:complexType></xs:element>",
    "defaultOpenContent": "<xs:defaultOpenContent{vc}><xs:any/></xs:defaultOpenContent><xs:element name='r'/>",
    "alternative": "<xs:element name='r'><xs:alternative{vc} type='xs:int'/></xs:element>",
    "override": "<xs:override{vc} schemaLocation='none.xsd'/><xs:element name='r'/>",
    "a 1.1 element in a 1.1-only declaration": "<xs:element name='r'/><xs:element name='q'{vc}>"
                                                "<xs:alternative type='xs:int'/></xs:element>",
}
VC = "http://www.w3.org/2007/XMLSchema-versioning"

# Identity constraints whose fields fall on content a wildcard took.
IDENTITY_WILDCARDS = {
    "skip": "<xs:any processContents='skip' minOccurs='0' maxOccurs='unbounded'/>",
    "lax": "<xs:any processContents='lax' minOccurs='0' maxOccurs='unbounded'/>",
    "lax, declared": "<xs:any processContents='lax' minOccurs='0' maxOccurs='unbounded'/>",
    "strict": "<xs:any processContents='strict' minOccurs='0' maxOccurs='unbounded'/>",
    "other, skip": "<xs:element name='i' type='xs:int' minOccurs='0' maxOccurs='unbounded'/>"
                   "<xs:any namespace='##other' processContents='skip' minOccurs='0' maxOccurs='unbounded'/>",
}
IDENTITY_FIELDS = {"text": ("i", "."), "attribute": ("i", "@k"), "deeper": (".//i", "@k")}
IDENTITY_DOCUMENTS = [
    "<r><i k='1'>1</i><i k='1'>1</i></r>",
    "<r><i k='1'>1</i><i k='2'>2</i></r>",
    "<r><w><i k='1'>1</i></w><w><i k='1'>1</i></w></r>",
    "<r xmlns:o='urn:o'><o:w><i k='1'>1</i><i k='1'>1</i></o:w></r>",
    "<r><i k='1'>1</i></r>",
    "<r/>",
]


@unittest.skipIf(xmlschema is None, "python3-xmlschema and lxml are the oracles")
class SchemaOracleFamilies(unittest.TestCase):
    def test_messages_name_elements_by_expanded_name_in_document_order(self):
        for (form, (attributes, ns)), (fault, children, named) in itertools.product(
                MESSAGE_FORMS.items(), MESSAGE_FAULTS):
            text = schema(MESSAGE_BODY).replace("<xs:schema ", f"<xs:schema {attributes} ", 1)
            root_ns = f" xmlns='{ns}'" if form == "qualified" else f" xmlns:m='{ns}'" if ns else ""
            root = "m:r" if form == "unqualified" else "r"
            document = f"<{root}{root_ns} need='1'>\n{children}\n</{root}>"
            expected = peers(text, document)
            if expected[0] != expected[1]:
                continue
            verdict, messages = our_messages(text, document)
            with self.subTest(form=form, fault=fault):
                self.assertEqual(verdict, expected[0], messages)
                if verdict != "I":
                    continue
                # Children are in the target namespace only when qualified.
                child_ns = ns if form == "qualified" else ""
                name = clark(ns, "r") if named == "r" else clark(child_ns, named)
                self.assertIn(f"element '{name}'", messages[0][0])
                lines = [line for _, line in messages]
                self.assertEqual(lines, sorted(lines), messages)
                self.assertTrue(all(line > 0 for line in lines), messages)

    def test_elements_of_xml_schema_11_under_10(self):
        for (label, body), vc in itertools.product(ELEMENTS_OF_11.items(), ["", " vc:minVersion='1.1'",
                                                                            " vc:maxVersion='1.1'"]):
            text = schema(body.format(vc=vc)).replace("<xs:schema ", f"<xs:schema xmlns:vc='{VC}' ", 1)
            verdict, message, (line, _) = ours(text, version=10)
            expected = peers(text)
            with self.subTest(label=label, vc=vc):
                # Without a version from the caller, a schema that holds
                # elements of 1.1 is read as 1.1: nothing is refused or
                # dropped unseen.
                self.assertEqual(ours(text)[0], ours(text, version=11)[0], label)
                if expected[0] == expected[1]:
                    self.assertEqual(verdict, expected[0], message)
                # libxml2 reads no vc: attribute, so the peers part on the
                # guarded elements: XML Schema 1.1 section 4.2.1 (conditional
                # inclusion) decides, as python3-xmlschema does: minVersion
                # 1.1 takes the element out for a 1.0 processor, maxVersion
                # 1.1 (exclusive) keeps it in.
                self.assertEqual(verdict, "V" if "minVersion" in vc else "S", message)
                if verdict == "S":
                    self.assertGreater(line, 0, message)

    def test_identity_constraints_over_wildcard_content(self):
        cases = []
        for (wildcard, particle), (field_label, (selector, field)), kind in itertools.product(
                IDENTITY_WILDCARDS.items(), IDENTITY_FIELDS.items(), ("unique", "key")):
            declared = "<xs:element name='i' type='xs:int'/>" if wildcard in ("lax, declared", "strict") else ""
            body = (f"<xs:element name='r'><xs:complexType><xs:sequence>{particle}</xs:sequence></xs:complexType>"
                    f"<xs:{kind} name='k'><xs:selector xpath='{selector}'/><xs:field xpath='{field}'/>"
                    f"</xs:{kind}></xs:element>{declared}"
                    "<xs:element name='w'><xs:complexType><xs:sequence><xs:any processContents='skip' "
                    "minOccurs='0' maxOccurs='unbounded'/></xs:sequence></xs:complexType></xs:element>")
            for document in IDENTITY_DOCUMENTS:
                cases.append((f"{wildcard} {field_label} {kind}", schema(body), document))
        self.agree(cases)

    agree = SchemaOracle.agree


if __name__ == "__main__":
    unittest.main()
