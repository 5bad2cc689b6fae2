// Two imported namespaces that define the same local names (a type T, an
// element E, an attribute A, a group G, an attribute group AG and a simple
// type S each): every reference reaches the component of its own
// namespace, whichever import comes first.
#include <gtest/gtest.h>

#include <string>

#include "xsd/validate_fixture.h"
#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile_file;
using xsdtest::schema;
using xsdtest::ScratchDir;

// The namespace's components; `attr` and `child` tell the types apart, and
// `atomic` is the simple type E, A and S are built on.
std::string side(const char *p, const char *attr, const char *child, const char *atomic) {
  std::string ns = std::string("urn:") + p;
  std::string type = std::string("xs:") + atomic;
  return schema("<xs:complexType name='T'><xs:sequence><xs:element name='" + std::string(child) +
                    "' minOccurs='0'/></xs:sequence><xs:attribute name='" + attr + "'/></xs:complexType>"
                    "<xs:element name='E' type='" + type + "'/><xs:attribute name='A' type='" + type + "'/>"
                    "<xs:group name='G'><xs:sequence><xs:element name='g" + p + "'/></xs:sequence></xs:group>"
                    "<xs:attributeGroup name='AG'><xs:attribute name='ag" + p + "'/></xs:attributeGroup>"
                    "<xs:simpleType name='S'><xs:restriction base='" + type + "'/></xs:simpleType>",
                "targetNamespace='" + ns + "'");
}

// The importing schema: references to both sides, directly and through
// derivations, lists and unions of the simple types.
std::string importer(bool a_first) {
  std::string a = "<xs:import namespace='urn:a' schemaLocation='a.xsd'/>";
  std::string b = "<xs:import namespace='urn:b' schemaLocation='b.xsd'/>";
  return schema(
      (a_first ? a + b : b + a) +
          "<xs:simpleType name='DA'><xs:restriction base='a:S'><xs:maxInclusive value='10'/></xs:restriction>"
          "</xs:simpleType>"
          "<xs:simpleType name='LB'><xs:list itemType='b:S'/></xs:simpleType>"
          "<xs:simpleType name='UA'><xs:union memberTypes='a:S'/></xs:simpleType>"
          "<xs:element name='root'><xs:complexType><xs:sequence>"
          "<xs:element name='ta'><xs:complexType><xs:complexContent><xs:extension base='a:T'/>"
          "</xs:complexContent></xs:complexType></xs:element>"
          "<xs:element name='tb' type='b:T'/>"
          "<xs:element ref='a:E'/><xs:element ref='b:E'/>"
          "<xs:element name='ga'><xs:complexType><xs:group ref='a:G'/><xs:attributeGroup ref='b:AG'/>"
          "<xs:attribute ref='a:A'/></xs:complexType></xs:element>"
          "<xs:element name='gb'><xs:complexType><xs:group ref='b:G'/><xs:attributeGroup ref='a:AG'/>"
          "<xs:attribute ref='b:A'/></xs:complexType></xs:element>"
          "<xs:element name='da' type='DA'/><xs:element name='lb' type='LB'/><xs:element name='ua' type='UA'/>"
          "</xs:sequence></xs:complexType></xs:element>",
      "xmlns:a='urn:a' xmlns:b='urn:b'");
}

constexpr const char *kValid =
    "<root xmlns:a='urn:a' xmlns:b='urn:b'><ta id='1'><x/></ta><tb code='2'><y/></tb><a:E>5</a:E>"
    "<b:E>2020-01-01</b:E><ga agb='1' a:A='3'><ga/></ga><gb aga='1' b:A='2020-01-01'><gb/></gb>"
    "<da>7</da><lb>2020-01-01 2021-02-03</lb><ua>4</ua></root>";

std::string replaced(std::string text, const std::string &from, const std::string &to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(XsdExpandedNames, EachReferenceReachesItsOwnNamespace) {
  ScratchDir dir;
  dir.write("a.xsd", side("a", "id", "x", "int"));
  dir.write("b.xsd", side("b", "code", "y", "date"));
  struct Case {
    const char *from;
    const char *to;  // what makes the valid document invalid
  };
  const Case invalid[] = {
      {"<ta id='1'>", "<ta code='1'>"},            // a:T's attribute, not b:T's
      {"<tb code='2'>", "<tb id='2'>"},
      {"<ta id='1'><x/>", "<ta id='1'><y/>"},      // a:T's child
      {"<tb code='2'><y/>", "<tb code='2'><x/>"},
      {"<a:E>5</a:E>", "<a:E>2020-01-01</a:E>"},  // a:E is an int
      {"<b:E>2020-01-01</b:E>", "<b:E>5</b:E>"},
      {"<ga/></ga>", "<gb/></ga>"},                // a:G's element
      {"<gb/></gb>", "<ga/></gb>"},
      {"agb='1'", "aga='1'"},                      // b:AG's attribute
      {"aga='1'", "agb='1'"},
      {"a:A='3'", "a:A='2020-01-01'"},             // a:A is an int
      {"b:A='2020-01-01'", "b:A='7'"},
      {"<da>7</da>", "<da>2020-01-01</da>"},       // restriction of a:S
      {"<da>7</da>", "<da>11</da>"},
      {"<lb>2020-01-01 2021-02-03</lb>", "<lb>1 2</lb>"},  // list of b:S
      {"<ua>4</ua>", "<ua>2020-01-01</ua>"},       // union of a:S
  };
  for (bool a_first : {true, false}) {
    std::string path = dir.write("main.xsd", importer(a_first));
    auto compiled = compile_file(path);
    ASSERT_EQ(compiled.status, QUORVEL_OK) << compiled.error();
    auto verdict = [&](const std::string &text) {
      auto doc = xsdtest::parse(text);
      return doc ? quorvel_xsd_validate(compiled.xsd.get(), doc.get()) : -9;
    };
    EXPECT_EQ(verdict(kValid), 1) << "a first: " << a_first;
    for (const Case &c : invalid) {
      std::string text = replaced(kValid, c.from, c.to);
      ASSERT_NE(text, kValid) << c.from;
      EXPECT_EQ(verdict(text), 0) << "a first: " << a_first << "\n" << text;
    }
  }
}

// The prefixes "xs" and "xsd" name built-in types only where they are bound
// to the XML Schema namespace: bound to another, they name the schema's own
// types of those local names.
TEST(XsdExpandedNames, BuiltInTypesAreKnownByTheirNamespace) {
  const std::string own = "<xs:simpleType name='string'><xs:restriction base='xs:token'><xs:enumeration value='a'/>"
                          "</xs:restriction></xs:simpleType>";
  const struct {
    std::string schema;
    const char *document;
    int valid;
  } cases[] = {
      {"<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:xsd='urn:m' targetNamespace='urn:m'>" + own +
           "<xs:element name='e' type='xsd:string'/></xs:schema>",
       "<e xmlns='urn:m'>b</e>", 0},
      {"<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:xsd='urn:m' targetNamespace='urn:m'>" + own +
           "<xs:element name='e' type='xsd:string'/></xs:schema>",
       "<e xmlns='urn:m'>a</e>", 1},
      {"<schema xmlns='http://www.w3.org/2001/XMLSchema' xmlns:xs='urn:m' targetNamespace='urn:m'>"
       "<simpleType name='int'><restriction base='token'><enumeration value='a'/></restriction></simpleType>"
       "<element name='e' type='xs:int'/></schema>",
       "<e xmlns='urn:m'>a</e>", 1},
      {"<schema xmlns='http://www.w3.org/2001/XMLSchema' xmlns:xs='urn:m' targetNamespace='urn:m'>"
       "<simpleType name='int'><restriction base='token'><enumeration value='a'/></restriction></simpleType>"
       "<element name='e'><complexType><attribute name='n' type='xs:int'/></complexType></element></schema>",
       "<e xmlns='urn:m' n='7'/>", 0},
      // bound to XML Schema's namespace they keep naming the built-in types
      {"<xsd:schema xmlns:xsd='http://www.w3.org/2001/XMLSchema'><xsd:element name='e' type='xsd:int'/>"
       "</xsd:schema>",
       "<e>7</e>", 1},
  };
  for (const auto &c : cases) {
    auto outcome = xsdtest::validate(c.schema, c.document);
    EXPECT_EQ(outcome.result, c.valid) << c.schema << "\n" << c.document;
  }
}

}  // namespace
