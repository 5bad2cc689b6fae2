// Default and fixed values of declarations with a simple type are valid
// for that type, or the schema is refused.
#include <gtest/gtest.h>

#include <string>

#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::schema;

// Compiles one small schema per case and checks whether a default or fixed value that its declared
// type cannot take makes the compiler refuse the whole schema. Each case is a declaration appended
// to a shared set of named types, wrapped by the fixture and compiled without a version; no
// document is ever validated. A refusal counts only if its message names the value constraint
// rule, so a case that breaks for another reason still fails the test.
TEST(XsdValueConstraints, DefaultsAndFixedValuesFitTheirTypes) {
  // These types stand in front of every case's declaration, so a case may refer to them but must
  // not define a type of the same name again: simple and complex types share one set of names. The
  // chain smaller, smallText, small ends in xs:int with a maximum of 9, so a value on an element
  // of type smaller is judged two extensions down: '10' is refused, ' 3 ' collapses to '3' and is
  // accepted.
  const std::string types =
      "<xs:simpleType name='small'><xs:restriction base='xs:int'><xs:maxInclusive value='9'/></xs:restriction>"
      "</xs:simpleType><xs:simpleType name='tokens'><xs:list itemType='xs:token'/></xs:simpleType>"
      "<xs:complexType name='flag'><xs:simpleContent><xs:extension base='xs:boolean'>"
      "<xs:attribute name='why'/></xs:extension></xs:simpleContent></xs:complexType>"
      "<xs:complexType name='smallText'><xs:simpleContent><xs:extension base='small'/></xs:simpleContent>"
      "</xs:complexType>"
      "<xs:complexType name='smaller'><xs:simpleContent><xs:extension base='smallText'/></xs:simpleContent>"
      "</xs:complexType>";
  struct Case {
    // Top-level schema markup, which may bring further types of its own before the declaration
    // under test.
    const char *declaration;
    // True if the schema must compile, false if it must be refused for its value constraint.
    bool accepted;
  };
  // A refused case should have its value as the only fault, or the message check below fails. For
  // the union of small and xs:boolean, '12' is over 9 and no boolean form, so no member takes it,
  // while ' true ' collapses to a boolean. In the local union, '1' is below the minimum of 8 and
  // is not the one enumerated word 'small', which is a literal there and not the type. A list is
  // judged item by item: '3 4' fits, '3 40' fails on 40.
  const Case cases[] = {
      {"<xs:element name='e' type='xs:int' default='12'/>", true},
      {"<xs:element name='e' type='xs:int' default='x'/>", false},
      {"<xs:element name='e' type='xs:int' fixed=' 7 '/>", true},  // white space collapsed
      {"<xs:element name='e' type='xs:boolean' fixed='yes'/>", false},
      {"<xs:element name='e' type='small' default='10'/>", false},
      {"<xs:element name='e' type='small' default='9'/>", true},
      {"<xs:element name='e' type='tokens' default='a b c'/>", true},
      {"<xs:element name='e' type='xs:date' fixed='2020-02-30'/>", false},
      {"<xs:element name='e' type='xs:double' default='+INF'/>", false},  // an XML Schema 1.1 form, not 1.0
      {"<xs:element name='e' type='xs:QName' default='p:x'/>", true},    // names read at validation
      {"<xs:element name='r'><xs:complexType><xs:attribute name='a' type='xs:byte' default='300'/>"
       "</xs:complexType></xs:element>",
       false},
      {"<xs:element name='r'><xs:complexType><xs:attribute name='a' type='xs:byte' fixed='-128'/>"
       "</xs:complexType></xs:element>",
       true},
      {"<xs:attribute name='g' type='xs:positiveInteger' fixed='0'/>", false},
      {"<xs:attribute name='g' type='xs:anyURI' default='a b'/>", true},
      // A complex type with simple content judges by the type of its content.
      {"<xs:element name='e' type='flag' default='Yes'/>", false},
      {"<xs:element name='e' type='flag' fixed='true'/>", true},
      {"<xs:element name='e' type='smallText' default='10'/>", false},
      {"<xs:element name='e' type='smaller' default='10'/>", false},
      {"<xs:element name='e' type='smaller' default=' 3 '/>", true},
      // Element-only and empty content take no value constraint; mixed
      // content takes one as text.
      {"<xs:complexType name='pair'><xs:sequence><xs:element name='a'/></xs:sequence></xs:complexType>"
       "<xs:element name='e' type='pair' default='x'/>",
       false},
      {"<xs:complexType name='none'/><xs:element name='e' type='none' fixed='x'/>", false},
      {"<xs:complexType name='text' mixed='true'><xs:sequence><xs:element name='a' minOccurs='0'/></xs:sequence>"
       "</xs:complexType><xs:element name='e' type='text' default='x'/>",
       true},
      // A type of the declaration's own, global or local.
      {"<xs:element name='e' fixed='x'><xs:complexType><xs:all><xs:element name='a'/></xs:all></xs:complexType>"
       "</xs:element>",
       false},
      {"<xs:element name='e' default='x'><xs:complexType><xs:simpleContent><xs:extension base='xs:decimal'/>"
       "</xs:simpleContent></xs:complexType></xs:element>",
       false},
      {"<xs:element name='e' default='2.5'><xs:complexType><xs:simpleContent><xs:extension base='xs:decimal'/>"
       "</xs:simpleContent></xs:complexType></xs:element>",
       true},
      {"<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='e' default='10'><xs:simpleType>"
       "<xs:restriction base='small'/></xs:simpleType></xs:element></xs:sequence></xs:complexType></xs:element>",
       false},
      {"<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='e' default='x'><xs:complexType "
       "mixed='true'/></xs:element></xs:sequence></xs:complexType></xs:element>",
       true},
      // Unions and lists are judged as a whole, named or of the
      // declaration's own.
      {"<xs:simpleType name='u'><xs:union memberTypes='small xs:boolean'/></xs:simpleType>"
       "<xs:element name='e' type='u' default='12'/>",
       false},
      {"<xs:simpleType name='u'><xs:union memberTypes='small xs:boolean'/></xs:simpleType>"
       "<xs:element name='e' type='u' fixed=' true '/>",
       true},
      {"<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='e' fixed='1'><xs:simpleType>"
       "<xs:union><xs:simpleType><xs:restriction base='xs:int'><xs:minInclusive value='8'/></xs:restriction>"
       "</xs:simpleType><xs:simpleType><xs:restriction base='xs:NMTOKEN'><xs:enumeration value='small'/>"
       "</xs:restriction></xs:simpleType></xs:union></xs:simpleType></xs:element></xs:sequence></xs:complexType>"
       "</xs:element>",
       false},
      {"<xs:element name='e' default='3 4'><xs:simpleType><xs:list itemType='small'/></xs:simpleType></xs:element>",
       true},
      {"<xs:element name='e' default='3 40'><xs:simpleType><xs:list itemType='small'/></xs:simpleType></xs:element>",
       false},
      // A QName member: prefixes are bound only at validation.
      {"<xs:simpleType name='q'><xs:union memberTypes='xs:QName small'/></xs:simpleType>"
       "<xs:element name='e' type='q' default='p:x'/>",
       true},
  };
  for (const Case &c : cases) {
    // A fresh schema for each case, so several cases can declare the same names, such as e, r or
    // u, without clashing.
    auto r = compile(schema(types + c.declaration));
    // Any status other than QUORVEL_OK counts as a refusal here; the reason is checked separately
    // below. The expectation does not stop the loop, so one run reports every case that fails.
    EXPECT_EQ(r.status == QUORVEL_OK, c.accepted) << c.declaration << ": " << r.error();
    if (!c.accepted) {
      // Matched without its prefix because XML Schema names the rule e-props-correct.2 for
      // elements and a-props-correct.2 for attributes, and the cases hold both.
      EXPECT_NE(r.error().find("props-correct.2"), std::string::npos) << r.error();
    }
  }
}

}  // namespace
