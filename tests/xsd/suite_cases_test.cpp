// Cases of the W3C XML Schema test suite, copied into tests/data/xsd_suite,
// with the suite's expected verdicts; then small schemas for the content
// model rules those cases exercise.
#include <gtest/gtest.h>

#include <string>

#include "xsd/validate_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::compile_file;
using xsdtest::schema;
using xsdtest::validate;

const std::string kSuite = std::string(QUORVEL_TEST_DATA_DIR) + "/xsd_suite/";

struct SuiteCase {
  const char *schema;
  const char *instance;  // NULL: the schema test alone
  int valid;
};

TEST(XsdSuiteCases, ExpectedVerdicts) {
  const SuiteCase cases[] = {
      // an optional `all` group accepts no children
      {"test69277.xsd", "test69277.xml", 1},
      // maxOccurs of 10^8 nested in one another
      {"particlesZ036_c.xsd", "particlesZ036_c.xml", 1},
      // simple content restricting a complex type that extends xs:int
      {"baseTD00101m1.xsd", "baseTD00101m1_n.xml", 0},
      {"baseTD00101m1.xsd", "baseTD00101m1_p.xml", 1},
      // xsi:schemaLocation on an element whose type declares no attribute
      {"AD_name00102m1.xsd", "AD_name00102m1_p.xml", 1},
      // an xs:integer of 20 digits
      {"particles00301m1.xsd", "particles00301m1_p.xml", 1},
      // a global element without a type
      {"AG_attrUseNS00101m1_p.xsd", "AG_attrUseNS00101m1.xml", 1},
      // length of a restricted list counts items
      {"NISTSchema-SV-IV-list-ID-length-1.xsd", "NISTXML-SV-IV-list-ID-length-1-1.xml", 1},
      // a date above maxInclusive
      {"NISTSchema-SV-II-atomic-date-maxInclusive-1.xsd", "NISTXML-SV-II-atomic-date-maxInclusive-1-1.xml", 0},
      // references to xpns:xiid and xpns1:xiid are different elements
      {"idI002.xsd", nullptr, 1},
      // an annotation after the attributes of a complexContent extension
      {"ctH002.xsd", nullptr, 0},
      // a restriction's sequence out of the base's order
      {"test74966.xsd", nullptr, 0},
      // an element that may not occur restricts nothing
      {"particlesJq010.xsd", nullptr, 1},
      // a list type where the base has a union of float and integer
      {"particlesIk008.xsd", nullptr, 0},
      // a pattern outside the regular-expression grammar
      {"reB62.xsd", nullptr, 0},
      // a class subtraction after a trailing '-'
      {"reF56.xsd", nullptr, 1},
      // a '-' between ranges of a class: XML Schema 1.0 takes it only
      // first or last, 1.1 and a compile without a version anywhere
      {"reF20.xsd", nullptr, 1},
      {"reG26.xsd", nullptr, 1},
      // minLength above maxLength
      {"string_minLength006.xsd", nullptr, 0},
      // a redefined simple type, group, complex type and attribute group,
      // each referring to its old self, seen from the redefined document
      {"xsd003b.xsd", nullptr, 1},
      {"xsd003b.xsd", "xsd003b.n00.xml", 0},
      {"xsd003b.xsd", "xsd003b.n01.xml", 0},
      {"xsd003b.xsd", "xsd003b.v00.xml", 1},
      {"xsd003b.xsd", "xsd003b.v01.xml", 1},
      // an overridden global attribute, and an overridden element that
      // refers to itself
      {"over005.xsd", "over005.v01.xml", 1},
      {"over005.xsd", "over005.n01.xml", 0},
      {"over006.xsd", "over006.v01.xml", 1},
      {"over006.xsd", "over006.n01.xml", 0},
      // xsi:nil on an element that is not nillable
      {"nillable00101m2.xsd", "nillable00101m2_n.xml", 0},
      // xsi:type with white space around the QName
      {"typeDef00601m.xsd", "typeDef00601m1_p.xml", 1},
      // xsi:type naming an extension of a type that blocks extension
      {"combined002.xsd", "combined002.1.v.xml", 1},
      {"combined002.xsd", "combined002.2.n.xml", 0},
      // xsi:type naming extensions of a type of an imported namespace
      {"ipo5/ipo.xsd", "ipo5/ipo_1.xml", 1},
      {"ipo5/ipo.xsd", "ipo5/ipo_2.xml", 1},
      // xsi:type naming members of the unions a union is made of
      {"s3_16_2v07.xsd", "s3_16_2v07.xml", 1},
      // xsi:nil on elements a wildcard that skips takes: not checked
      {"QFE1700a.xsd", "QFE1700a2.xml", 1},
      {"QFE1700b.xsd", "QFE1700b1.xml", 1},
      // a strict wildcard taking an element declared in no namespace by an
      // imported document without a target namespace
      {"wildG006.xsd", "wildG006.xml", 1},
      // an empty enumeration value for xs:decimal
      {"decimal_enumeration001.xsd", nullptr, 0},
      // a foreign attribute on a local attribute declaration (the lax
      // wildcard is inherited through two extensions)
      {"attG001.xsd", nullptr, 1},
      // conditional inclusion: an unknown facet left out in an included
      // document; two formulations for XML Schema 1.0 and 1.1; a type
      // that is available or not
      {"vc004.xsd", "vc003.v1.xml", 1},
      {"vc002.xsd", "vc002.v1.xml", 1},
      {"vc002.xsd", "vc002.n1.xml", 0},
      {"vc014.xsd", "vc014.v1.xml", 1},
      {"vc014.xsd", "vc014.n1.xml", 0},
      // a pattern of a complemented category, matched by code point
      {"reK10.xsd", "reK10.xml", 1},
      // an empty selector path
      {"idD012.xsd", nullptr, 0},
      // minOccurs above maxOccurs on a group reference
      {"groupE002.xsd", nullptr, 0},
      // a bound below the base's, and fractionDigits on an integer
      {"decimal_minInclusive003.xsd", nullptr, 0},
      {"integer_fractionDigits004.xsd", nullptr, 0},
      // the same id on two schema components
      {"test72530.xsd", nullptr, 0},
      // derivations a base's final list forbids: extension and restriction
      // of complex types, restriction, list and union of simple types
      {"final00101m2.xsd", nullptr, 0},
      {"ctI006.xsd", nullptr, 0},
      {"ctI007.xsd", nullptr, 0},
      {"ST_final00101m1.xsd", nullptr, 0},
      {"ST_final00102m1.xsd", nullptr, 0},
      {"ST_final00103m1.xsd", nullptr, 0},
      // substitution group members whose types derive in a way the head's
      // final list excludes
      {"substGrpExcl00202m2.xsd", nullptr, 0},
      {"elemS001.xsd", nullptr, 0},
      {"elemS004.xsd", nullptr, 0},
      // references to global declarations carrying the declaration's own
      // properties or an inline type
      {"name00501m10.xsd", nullptr, 0},
      {"elemP007.xsd", nullptr, 0},
      {"attKb011.xsd", nullptr, 0},
      {"attKb013.xsd", nullptr, 0},
      // fixed values of local elements and attributes, compared in the
      // value space of their types; two same-named particles with
      // different fixed values
      {"valueConstraint00201m.xsd", "valueConstraint00201m1_n.xml", 0},
      {"valueConstraint00201m.xsd", "valueConstraint00201m1_p.xml", 1},
      {"isdefault002.xsd", "isdefault011.xml", 0},
      {"addB104.xsd", "addB104.xml", 1},
      {"attO011.xsd", "attO011.xml", 1},
      {"isdefault079.xsd", "isdefault079.xml", 1},
      // a value constraint on a declaration of type xs:ID or one derived
      // from it (XML Schema 1.0 refuses it)
      {"valueConstraint01001m5.xsd", nullptr, 0},
      {"valueConstraint01001m3.xsd", nullptr, 0},
      {"attZ013a.xsd", nullptr, 0},
      // a reference into a namespace the document does not import, though
      // an imported document imports it; a keyref's refer in no namespace
      // from a document with a target namespace
      {"elemZ006.xsd", nullptr, 0},
      {"idC019.xsd", nullptr, 0},
      // imports of the document's own namespace, of no namespace from a
      // document without one, of a document whose namespace differs
      {"schZ010.xsd", nullptr, 0},
      {"schZ014_a.xsd", nullptr, 0},
      {"test65472.xsd", nullptr, 0},
      {"schG13.xsd", nullptr, 0},
      // a member of a substitution group whose head blocks it; a member
      // standing for a local declaration of the head's name; a member whose
      // type does not derive from the head's
      {"elemT059.xsd", "elemT059.xml", 0},
      {"test115044_1.xsd", "test115044_b.xml", 0},
      {"particlesZ014.xsd", nullptr, 0},
      // attribute groups referring to themselves, directly and through
      // another
      {"attgC010.xsd", nullptr, 0},
      {"attgD015.xsd", nullptr, 0},
      // an attribute whose type is a complex type (of simple content)
      {"attD002.xsd", nullptr, 0},
      // a list of a complex type, a list of a list, a simple restriction of
      // xs:anyType
      {"stJ003.xsd", nullptr, 0},
      {"stJ019.xsd", nullptr, 0},
      {"stC003.xsd", nullptr, 0},
      // references to a head and to members of its substitution group in
      // one xs:all
      {"elemZ028c.xsd", nullptr, 0},
      // a reference to an attribute with a fixed value giving another
      {"addB108.xsd", nullptr, 0},
      // a restriction giving a default, or nothing, for an attribute the
      // base fixes
      {"attZ008_f.xsd", nullptr, 0},
      {"attZ008_h.xsd", nullptr, 0},
      // a notation with neither a public nor a system identifier
      {"notatB001.xsd", nullptr, 0},
      // identity constraints: a keyref naming no key, naming a keyref,
      // with another number of fields; a path prefix no namespace is
      // declared for; a unique without selector and fields
      {"idc002.e.xsd", nullptr, 0},
      {"idc003.e.xsd", nullptr, 0},
      {"idH013.xsd", nullptr, 0},
      {"idI010.xsd", nullptr, 0},
      {"idA037.xsd", nullptr, 0},
      // types deriving from themselves, directly and through another, and
      // elements standing in each other's substitution groups
      {"addB101.xsd", nullptr, 0},
      {"elemM003.xsd", nullptr, 0},
      {"xsd007.e.xsd", nullptr, 0},
      {"test111869.xsd", nullptr, 0},
      // a keyref referring to another by 'ref' that still gives 'refer'
      {"s2_2_4si07.xsd", nullptr, 0},
      // restrictions that make a required attribute optional
      {"attZ006.xsd", nullptr, 0},
      {"particlesZ017.xsd", nullptr, 0},
      // a default on a prohibited attribute; an attribute with a type and
      // an inline type
      {"attKb005.xsd", nullptr, 0},
      {"attKa011.xsd", nullptr, 0},
      // a schema-instance target namespace without attribute declarations
      {"attKb018.xsd", nullptr, 1},
      // a restriction with a base and an inline type; a union of nothing
      {"stC031.xsd", nullptr, 0},
      {"stE012.xsd", nullptr, 0},
      // complex content extending a simple type, restricting simple content
      {"ctJ002.xsd", nullptr, 0},
      {"particlesZ039.xsd", nullptr, 0},
      // local types extending an element-only base with mixed content and
      // a mixed base with element-only content
      {"ctZ010a.xsd", nullptr, 0},
      {"complex026.bad.xsd", nullptr, 0},
      // attributes a strict wildcard takes, assessed by their global
      // declarations: a duration of no component, a dateTime of a year
      // with a '+'
      {"datatypes.xsd", "duration028.xml", 0},
      {"datatypes.xsd", "dateTime013.xml", 0},
      // default and fixed values for element-only content and for a type
      // of the declaration's own
      {"elemD004.xsd", nullptr, 0},
      {"elemZ012.xsd", nullptr, 0},
      // all groups that do not stand alone or occur more than once
      {"mgA020.xsd", nullptr, 0},
      {"particlesEa025.xsd", nullptr, 0},
      {"mgAb003.xsd", nullptr, 0},
      // simple types of the schema's own restricting xs:anySimpleType
      {"stZ005.xsd", nullptr, 0},
      {"test65911_2.xsd", nullptr, 0},
      // a restriction of simple content declaring an attribute its base's
      // wildcard admits
      {"ctD029.xsd", "ctD029.xml", 1},
      // simple content extending a simple type whose final list names
      // extension; a fixed value no member of a local union takes; an
      // xml:lang of white space alone; an include of a document that is
      // not well-formed
      {"stZ041.xsd", nullptr, 0},
      {"stZ070.xsd", nullptr, 0},
      {"annotF003.xsd", nullptr, 0},
      {"schB4_a.xsd", nullptr, 0},
      // attributes only XML Schema 1.1 has: a schema that uses them is read
      // as 1.1 (an element declaration takes precedence over a wildcard),
      // with the constraints that come with them
      {"s3_10_1ii08.xsd", nullptr, 1},
      {"s3_10_1si02.xsd", nullptr, 0},
      {"s3_2_3si05.xsd", nullptr, 0},
      // a keyref referring into the XML Schema namespace; a key whose
      // name an included document's key has; an enumeration of a NOTATION
      // restriction naming no notation; a facet on simple content whose
      // type is xs:anySimpleType
      {"idc002b.e.xsd", nullptr, 0},
      {"targetNS00101m2.xsd", nullptr, 0},
      {"name00101m2.xsd", nullptr, 0},
      {"stZ010.xsd", nullptr, 0},
      // an extension starting with a wildcard that its base's repeated
      // wildcard also takes
      {"particlesZ022.xsd", nullptr, 0},
      // a restriction giving an attribute a union type where the base has
      // xs:integer
      {"particlesZ013.xsd", nullptr, 0},
      // attribute wildcards of restrictions: ##any for the base's ##other,
      // skip for the base's strict
      {"ctO007.xsd", nullptr, 0},
      {"errC009.xsd", nullptr, 0},
      // included documents redefining a group as no restriction of it
      {"schN4.xsd", nullptr, 0},
      // a required reference to xml:base, the XML namespace imported
      // without a schema document
      {"adhocAddC001.xsd", "adhocAddC001.xml", 1},
  };
  for (const SuiteCase &c : cases) {
    // xs:override belongs to XML Schema 1.1: those schemas are read as 1.1.
    const std::string path = kSuite + c.schema;
    xsdtest::Compiled compiled;
    if (std::string(c.schema).rfind("over", 0) == 0)
      compiled.xsd.reset(quorvel_xsd_compile_file_version(path.c_str(), 11, &compiled.status));
    else
      compiled = compile_file(path);
    if (!c.instance) {
      EXPECT_EQ(compiled.status == QUORVEL_OK ? 1 : 0, c.valid) << c.schema << ": " << compiled.error();
      continue;
    }
    ASSERT_EQ(compiled.status, QUORVEL_OK) << c.schema << ": " << compiled.error();
    int status = 0;
    QuorvelDocument *doc = quorvel_parse_file((kSuite + c.instance).c_str(), &status);
    ASSERT_NE(doc, nullptr) << c.instance;
    EXPECT_EQ(quorvel_xsd_validate(compiled.xsd.get(), doc), c.valid) << c.instance;
    quorvel_document_free(doc);
  }
}

TEST(XsdSuiteCases, UniqueParticleAttributionByExpandedName) {
  const std::string in_a = "targetNamespace='urn:a' xmlns:a='urn:a'";
  const std::string global_x = "<xs:element name='x'/>";
  struct Case {
    std::string body;
    std::string attributes;
    bool deterministic;
  } cases[] = {
      // a reference to {urn:a}x and an unqualified local x
      {global_x + "<xs:complexType name='t'><xs:sequence><xs:element ref='a:x' maxOccurs='2'/>"
                  "<xs:element name='x'/></xs:sequence></xs:complexType>",
       in_a, true},
      {global_x + "<xs:complexType name='t'><xs:sequence><xs:element ref='a:x' maxOccurs='2'/>"
                  "<xs:element name='x' form='qualified'/></xs:sequence></xs:complexType>",
       in_a, false},
      // an unqualified local element and a qualified one of the same name
      {"<xs:complexType name='t'><xs:choice><xs:element name='x'/><xs:element name='x' form='qualified'/>"
       "</xs:choice></xs:complexType>",
       "targetNamespace='urn:t'", true},
      {"<xs:complexType name='t'><xs:choice><xs:element name='x'/><xs:element name='x'/>"
       "</xs:choice></xs:complexType>",
       "targetNamespace='urn:t' elementFormDefault='qualified'", false},
      // a wildcard for another namespace than an unqualified element's
      {"<xs:complexType name='t'><xs:choice><xs:element name='x'/><xs:any namespace='##targetNamespace'/>"
       "</xs:choice></xs:complexType>",
       "targetNamespace='urn:t'", true},
      {"<xs:complexType name='t'><xs:choice><xs:element name='x'/><xs:any namespace='##local'/>"
       "</xs:choice></xs:complexType>",
       "targetNamespace='urn:t'", false},
      // a named group is a content model where a complex type refers to it
      {"<xs:group name='g'><xs:choice><xs:element name='x'/><xs:element name='x'/></xs:choice></xs:group>", "",
       true},
      {"<xs:group name='g'><xs:choice><xs:element name='x'/><xs:element name='x'/></xs:choice></xs:group>"
       "<xs:complexType name='t'><xs:group ref='g'/></xs:complexType>",
       "", false},
      // a choice between an element and a group that starts with it
      {"<xs:group name='g'><xs:sequence><xs:element name='x'/></xs:sequence></xs:group>"
       "<xs:complexType name='t'><xs:choice><xs:element name='x'/><xs:group ref='g'/></xs:choice></xs:complexType>",
       "", false},
      {"<xs:group name='g'><xs:sequence><xs:element name='y'/></xs:sequence></xs:group>"
       "<xs:complexType name='t'><xs:choice><xs:element name='x'/><xs:group ref='g'/></xs:choice></xs:complexType>",
       "", true},
      // attributes of other namespaces on an annotation
      {"<xs:annotation f:note='1' xmlns:f='urn:f'/>", "", true},
  };
  for (const Case &c : cases) {
    auto r = compile(schema(c.body, c.attributes));
    EXPECT_EQ(r.status == QUORVEL_OK, c.deterministic) << c.body << ": " << r.error();
  }
  // Groups that refer to the next one twice, 40 deep: following every
  // reference would take 2^40 steps.
  std::string nested = "<xs:group name='g40'><xs:sequence/></xs:group>";
  for (int i = 0; i < 40; ++i) {
    const std::string next = xsdtest::cat({"g", std::to_string(i + 1)});
    nested.append("<xs:group name='g").append(std::to_string(i)).append("'><xs:sequence><xs:group ref='");
    nested.append(next).append("'/><xs:group ref='").append(next).append("'/></xs:sequence></xs:group>");
  }
  nested += "<xs:complexType name='t'><xs:choice><xs:group ref='g0'/><xs:element name='x'/></xs:choice>"
            "</xs:complexType>";
  EXPECT_EQ(compile(schema(nested)).status, QUORVEL_OK) << compile(schema(nested)).error();
}

TEST(XsdSuiteCases, ContentModelFaults) {
  const std::string s = schema(
      "<xs:element name='opt'><xs:complexType><xs:all minOccurs='0'><xs:element name='a'/><xs:element name='b'/>"
      "</xs:all></xs:complexType></xs:element>"
      "<xs:element name='many'><xs:complexType><xs:choice maxOccurs='unbounded'>"
      "<xs:sequence maxOccurs='100000000'><xs:element name='a' maxOccurs='100000000'/></xs:sequence>"
      "<xs:element name='b'/></xs:choice></xs:complexType></xs:element>"
      "<xs:element name='few'><xs:complexType><xs:sequence maxOccurs='3'><xs:element name='a' maxOccurs='2'/>"
      "</xs:sequence></xs:complexType></xs:element>"
      "<xs:complexType name='base'><xs:simpleContent><xs:extension base='xs:int'/></xs:simpleContent>"
      "</xs:complexType>"
      "<xs:element name='num'><xs:complexType><xs:simpleContent><xs:restriction base='base'>"
      "<xs:maxInclusive value='5'/></xs:restriction></xs:simpleContent></xs:complexType></xs:element>");
  struct Case {
    std::string document;
    int valid;
  } cases[] = {
      {"<opt/>", 1},
      {"<opt><b/><a/></opt>", 1},
      {"<opt><a/></opt>", 0},
      {"<many>" + std::string(300, ' ') + "<a/><a/><b/><a/></many>", 1},
      {"<many><c/></many>", 0},
      {"<few><a/><a/><a/><a/><a/><a/></few>", 1},
      {"<few><a/><a/><a/><a/><a/><a/><a/></few>", 0},
      {"<num>5</num>", 1},
      {"<num>6</num>", 0},
      {"<num>b</num>", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(validate(s, c.document).result, c.valid) << c.document;
}

}  // namespace

namespace {

TEST(XsdSuiteCases, MessagesStandAtTheOffendingChild) {
  auto compiled = xsdtest::compile(xsdtest::schema(
      "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' type='xs:int'/></xs:sequence>"
      "</xs:complexType></xs:element>"));
  ASSERT_EQ(compiled.status, QUORVEL_OK);
  auto doc = xsdtest::parse("<r>\n  <a>1</a>\n  <b/>\n</r>");
  ASSERT_TRUE(doc);
  EXPECT_EQ(quorvel_xsd_validate(compiled.xsd.get(), doc.get()), 0);
  ASSERT_EQ(quorvel_xsd_error_count(compiled.xsd.get()), 1u);
  EXPECT_EQ(quorvel_xsd_error_line(compiled.xsd.get(), 0), 3);
  EXPECT_GT(quorvel_xsd_error_column(compiled.xsd.get(), 0), 0);
  EXPECT_EQ(quorvel_xsd_error_line(compiled.xsd.get(), 1), 0);
  EXPECT_EQ(quorvel_xsd_error_line(nullptr, 0), 0);
  // several values wrong: each reported with its own line
  auto values = xsdtest::compile(xsdtest::schema(
      "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' type='xs:int' maxOccurs='3'/>"
      "</xs:sequence></xs:complexType></xs:element>"));
  auto bad = xsdtest::parse("<r>\n<a>x</a>\n<a>1</a>\n<a>y</a></r>");
  EXPECT_EQ(quorvel_xsd_validate(values.xsd.get(), bad.get()), 0);
  ASSERT_EQ(quorvel_xsd_error_count(values.xsd.get()), 2u);
  EXPECT_EQ(quorvel_xsd_error_line(values.xsd.get(), 0), 2);
  EXPECT_EQ(quorvel_xsd_error_line(values.xsd.get(), 1), 4);
}

TEST(XsdSchemaForSchemas, InvalidSchemaDocumentsAreRefusedAtTheirPlace) {
  struct Case {
    const char *body;
    const char *message;  // part of the first message
    int line;
  };
  const Case cases[] = {
      {"<xs:notation name='a:b' public='p'/>", "attribute 'name'", 2},
      {"<xs:element name='e' bogus='1'/>", "attribute 'bogus': not declared", 2},
      {"<xs:element name='e' block='nothing'/>", "attribute 'block'", 2},
      {"<xs:complexType name='t'><xs:attribute name='a'/>\n<xs:sequence/></xs:complexType>", "'xs:sequence'", 3},
      {"<xs:complexType name='t'><xs:sequence/><xs:attribute name='a'/>\n<xs:annotation/></xs:complexType>",
       "'xs:annotation'", 3},
      {"<xs:element name='e'><xs:key name='k'><xs:field xpath='@a'/>\n<xs:selector xpath='.'/></xs:key>"
       "</xs:element>",
       "'xs:field'", 2},
      {"<xs:element name='e'/>\n<xs:element name='e'/>", "duplicate key", 0},
      {"<xs:attribute name='a' use='required'/>", "", 2},
  };
  for (const Case &c : cases) {
    std::string text = std::string("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n") + c.body +
                       "</xs:schema>";
    auto r = compile(text);
    ASSERT_EQ(r.status, QUORVEL_ERROR_PARSE) << c.body;
    EXPECT_NE(std::string(r.error()).find(c.message), std::string::npos) << c.body << "\n" << r.error();
    if (std::string(r.error()).rfind("s4s:", 0) != 0) continue;  // an earlier, more specific check
    ASSERT_GE(quorvel_xsd_error_count(r.xsd.get()), 1u) << c.body;
    if (c.line) {
      EXPECT_EQ(quorvel_xsd_error_line(r.xsd.get(), 0), c.line) << c.body;
    }
  }
}

TEST(XsdSchemaForSchemas, EveryBreachIsListed) {
  auto r = compile(
      "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n<xs:element name='a' bogus='1'/>\n"
      "<xs:element name='b' final='never'/>\n<xs:simpleType name='c'><xs:list/><xs:union/></xs:simpleType>\n"
      "</xs:schema>");
  ASSERT_EQ(r.status, QUORVEL_ERROR_PARSE);
  ASSERT_GE(quorvel_xsd_error_count(r.xsd.get()), 3u) << r.error();
  EXPECT_EQ(quorvel_xsd_error_line(r.xsd.get(), 0), 2);
  EXPECT_EQ(quorvel_xsd_error_line(r.xsd.get(), 1), 3);
  EXPECT_EQ(quorvel_xsd_error_line(r.xsd.get(), 2), 4);
  EXPECT_GT(quorvel_xsd_error_column(r.xsd.get(), 0), 0);
}

}  // namespace

namespace {

TEST(XsdIdentityPaths, PrefixesReadAsTheSchemaBindsThem) {
  // The schema names the children a:item; the documents write the same
  // namespace under other prefixes, or as the default namespace.
  const std::string text =
      "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:a='urn:x' targetNamespace='urn:x' "
      "elementFormDefault='qualified'><xs:element name='list'><xs:complexType><xs:sequence>"
      "<xs:element name='item' maxOccurs='unbounded'><xs:complexType><xs:attribute name='id'/></xs:complexType>"
      "</xs:element></xs:sequence></xs:complexType><xs:unique name='u'><xs:selector xpath='a:item'/>"
      "<xs:field xpath='@id'/></xs:unique></xs:element></xs:schema>";
  struct Case {
    const char *document;
    int valid;
  };
  const Case cases[] = {
      {"<b:list xmlns:b='urn:x'><b:item id='1'/><b:item id='1'/></b:list>", 0},
      {"<list xmlns='urn:x'><item id='1'/><item id='1'/></list>", 0},
      {"<a:list xmlns:a='urn:x'><a:item id='1'/><a:item id='1'/></a:list>", 0},
      {"<list xmlns='urn:x'><item id='1'/><item id='2'/></list>", 1},
  };
  for (const Case &c : cases) EXPECT_EQ(xsdtest::validate(text, c.document).result, c.valid) << c.document;
}

}  // namespace

namespace {

TEST(XsdSuiteCases, IdTypedDeclarationsTakeNoValueConstraintIn10) {
  const std::string id_types =
      "<xs:simpleType name='myId'><xs:restriction base='xs:ID'><xs:maxLength value='9'/></xs:restriction>"
      "</xs:simpleType><xs:simpleType name='ids'><xs:list itemType='xs:ID'/></xs:simpleType>"
      "<xs:complexType name='idText'><xs:simpleContent><xs:extension base='myId'/></xs:simpleContent>"
      "</xs:complexType>";
  struct Case {
    const char *declaration;
    bool refused_in_10;
  } cases[] = {
      {"<xs:element name='e' type='xs:ID' fixed='a'/>", true},
      {"<xs:element name='e' type='myId' default='a'/>", true},
      {"<xs:element name='e' type='idText' fixed='a'/>", true},
      {"<xs:element name='e' fixed='a'><xs:simpleType><xs:restriction base='myId'/></xs:simpleType></xs:element>",
       true},
      {"<xs:attribute name='a' type='xs:ID' default='a'/>", true},
      {"<xs:complexType name='c'><xs:attribute name='a' type='myId' fixed='a'/></xs:complexType>", true},
      // a list of IDs and an ID without a value constraint are fine
      {"<xs:element name='e' type='ids' fixed='a b'/>", false},
      {"<xs:element name='e' type='xs:NCName' fixed='a'/>", false},
      {"<xs:attribute name='a' type='myId'/>", false},
  };
  for (const Case &c : cases) {
    const std::string text = schema(id_types + c.declaration);
    EXPECT_EQ(compile(text).status != QUORVEL_OK, c.refused_in_10) << c.declaration;
    // XML Schema 1.1 lifts the rule
    EXPECT_EQ(compile(text, 11).status, QUORVEL_OK) << c.declaration << ": " << compile(text, 11).error();
  }
}

TEST(XsdSuiteCases, ReferencesReachOnlyImportedNamespaces) {
  const std::string xs = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:b='urn:b' ";
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      // a type of another namespace, of the document's own, and an attribute
      // group of another
      {xs + "targetNamespace='urn:a'><xs:element name='e' type='b:t'/></xs:schema>", false},
      {xs + "targetNamespace='urn:a' xmlns:a='urn:a'><xs:element name='e' type='a:t'/><xs:simpleType name='t'>"
            "<xs:restriction base='xs:int'/></xs:simpleType></xs:schema>",
       true},
      {xs + "targetNamespace='urn:a'><xs:complexType name='c'><xs:attributeGroup ref='b:g'/></xs:complexType>"
            "</xs:schema>",
       false},
      // no namespace from a document that has one, without an import
      {xs + "targetNamespace='urn:a'><xs:element name='e' type='t'/><xs:simpleType name='t'>"
            "<xs:restriction base='xs:int'/></xs:simpleType></xs:schema>",
       false},
      // the XML namespace needs no import for its attributes
      {xs + "xmlns:xml='http://www.w3.org/XML/1998/namespace'><xs:complexType name='c'>"
            "<xs:attribute ref='xml:lang'/></xs:complexType></xs:schema>",
       true},
      // imports of the document's own namespace, of no namespace without a
      // target namespace of its own, and of no namespace with one
      {xs + "targetNamespace='urn:a'><xs:import namespace='urn:a'/></xs:schema>", false},
      {xs + "><xs:import namespace=''/></xs:schema>", false},
      {xs + "><xs:import/></xs:schema>", false},
      {xs + "targetNamespace='urn:a'><xs:import/></xs:schema>", true},
      {xs + "><xs:import namespace='urn:b'/></xs:schema>", true},
  };
  for (const Case &c : cases) {
    auto r = compile(c.text);
    EXPECT_EQ(r.status == QUORVEL_OK, c.accepted) << c.text << ": " << r.error();
  }
}

}  // namespace

namespace {

TEST(XsdSuiteCases, SubstitutionGroupMembersTheHeadBlocks) {
  // Expectations agree with python3-xmlschema (XSD 1.0). The head's type
  // is `base`; members have it, an extension of it, or a restriction of
  // it; `sealed` blocks extension on the type itself.
  const std::string types =
      "<xs:complexType name='base'><xs:sequence><xs:element name='a' minOccurs='0'/></xs:sequence>"
      "</xs:complexType><xs:complexType name='ext'><xs:complexContent><xs:extension base='base'>"
      "<xs:sequence><xs:element name='b' minOccurs='0'/></xs:sequence></xs:extension></xs:complexContent>"
      "</xs:complexType><xs:complexType name='res'><xs:complexContent><xs:restriction base='base'/>"
      "</xs:complexContent></xs:complexType><xs:complexType name='sealed' block='extension'>"
      "<xs:complexContent><xs:extension base='base'/></xs:complexContent></xs:complexType>"
      "<xs:complexType name='sealedExt'><xs:complexContent><xs:extension base='sealed'/></xs:complexContent>"
      "</xs:complexType>";
  struct Case {
    const char *head_type;
    const char *head_block;  // NULL: none written
    const char *member_type;  // NULL: the head's
    const char *block_default;
    int valid;
  } cases[] = {
      {"base", nullptr, nullptr, nullptr, 1},
      {"base", nullptr, "ext", nullptr, 1},
      {"base", "substitution", nullptr, nullptr, 0},
      {"base", "#all", "res", nullptr, 0},
      {"base", "extension", "ext", nullptr, 0},
      {"base", "extension", "res", nullptr, 1},
      {"base", "restriction", "res", nullptr, 0},
      {"base", "restriction", "ext", nullptr, 1},
      {"base", nullptr, "ext", "extension", 0},
      // blockDefault reaches the type `base` too; the head's own empty
      // block list overrides it
      {"base", "", "ext", "extension", 0},
      {"base", "", nullptr, "substitution", 1},
      {"base", nullptr, nullptr, "substitution", 0},
      // the head's type blocks extension: an extension two steps down too
      {"sealed", nullptr, "sealedExt", nullptr, 0},
      {"sealed", nullptr, nullptr, nullptr, 1},
  };
  for (const Case &c : cases) {
    std::string head = std::string("<xs:element name='head' type='") + c.head_type + "'";
    if (c.head_block) head += std::string(" block='") + c.head_block + "'";
    head += "/>";
    std::string member = "<xs:element name='member' substitutionGroup='head'";
    if (c.member_type) member += std::string(" type='") + c.member_type + "'";
    member += "/>";
    const std::string root =
        "<xs:element name='root'><xs:complexType><xs:sequence><xs:element ref='head' maxOccurs='2'/>"
        "</xs:sequence></xs:complexType></xs:element>";
    const std::string attributes = c.block_default ? std::string("blockDefault='") + c.block_default + "'" : "";
    const std::string text = schema(types + head + member + root, attributes);
    EXPECT_EQ(validate(text, "<root><head/><member/></root>").result, c.valid)
        << c.head_type << " " << (c.head_block ? c.head_block : "-") << " " << (c.member_type ? c.member_type : "-")
        << " " << (c.block_default ? c.block_default : "-");
    // the head itself is always fine
    EXPECT_EQ(validate(text, "<root><head/></root>").result, 1);
  }
}

}  // namespace

namespace {

TEST(XsdSuiteCases, CircularAttributeGroupsIn10) {
  struct Case {
    const char *groups;
    bool circular;
  } cases[] = {
      {"<xs:attributeGroup name='a'><xs:attributeGroup ref='a'/></xs:attributeGroup>", true},
      {"<xs:attributeGroup name='a'><xs:attribute name='x'/><xs:attributeGroup ref='b'/></xs:attributeGroup>"
       "<xs:attributeGroup name='b'><xs:attributeGroup ref='c'/></xs:attributeGroup>"
       "<xs:attributeGroup name='c'><xs:attributeGroup ref='a'/></xs:attributeGroup>",
       true},
      // a diamond is no cycle
      {"<xs:attributeGroup name='a'><xs:attributeGroup ref='b'/><xs:attributeGroup ref='c'/></xs:attributeGroup>"
       "<xs:attributeGroup name='b'><xs:attributeGroup ref='d'/></xs:attributeGroup>"
       "<xs:attributeGroup name='c'><xs:attributeGroup ref='d'/></xs:attributeGroup>"
       "<xs:attributeGroup name='d'><xs:attribute name='x'/></xs:attributeGroup>",
       false},
  };
  for (const Case &c : cases) {
    const std::string text =
        schema(std::string(c.groups) + "<xs:complexType name='t'><xs:attributeGroup ref='a'/></xs:complexType>");
    EXPECT_EQ(compile(text).status != QUORVEL_OK, c.circular) << c.groups;
  }
  // a long chain closed at its end, read without recursion
  std::string chain;
  for (int i = 0; i < 5000; ++i)
    chain += "<xs:attributeGroup name='g" + std::to_string(i) + "'><xs:attributeGroup ref='g" +
             std::to_string((i + 1) % 5000) + "'/></xs:attributeGroup>";
  EXPECT_NE(compile(schema(chain)).status, QUORVEL_OK);
}

}  // namespace

namespace {

// libxml2 gives each verdict below; python3-xmlschema accepts a list of
// xs:NMTOKENS (a list: XML Schema 1.0 §3.14.6 wants an atomic or union item
// type) and counts only direct members of a substitution group, not
// members of members (§3.3.6 makes the group transitive).
TEST(XsdSuiteCases, SimpleTypesBuildOnSimpleTypes) {
  const std::string types =
      "<xs:complexType name='c'><xs:simpleContent><xs:extension base='xs:int'/></xs:simpleContent>"
      "</xs:complexType><xs:simpleType name='ints'><xs:list itemType='xs:int'/></xs:simpleType>"
      "<xs:simpleType name='u'><xs:union memberTypes='xs:int xs:date'/></xs:simpleType>";
  struct Case {
    const char *definition;
    bool accepted;
  } cases[] = {
      {"<xs:simpleType name='t'><xs:restriction base='c'/></xs:simpleType>", false},
      {"<xs:simpleType name='t'><xs:restriction base='xs:anyType'/></xs:simpleType>", false},
      {"<xs:simpleType name='t'><xs:list itemType='c'/></xs:simpleType>", false},
      {"<xs:simpleType name='t'><xs:list itemType='ints'/></xs:simpleType>", false},
      {"<xs:simpleType name='t'><xs:list itemType='xs:NMTOKENS'/></xs:simpleType>", false},
      {"<xs:simpleType name='t'><xs:union memberTypes='xs:int c'/></xs:simpleType>", false},
      {"<xs:simpleType name='t'><xs:list itemType='u'/></xs:simpleType>", true},
      {"<xs:simpleType name='t'><xs:list itemType='xs:NMTOKEN'/></xs:simpleType>", true},
      {"<xs:simpleType name='t'><xs:union memberTypes='ints u'/></xs:simpleType>", true},
      {"<xs:simpleType name='t'><xs:restriction base='ints'><xs:maxLength value='2'/></xs:restriction>"
       "</xs:simpleType>",
       true},
      // a complex type restricting one with simple content names it as base
      {"<xs:complexType name='t'><xs:simpleContent><xs:restriction base='c'/></xs:simpleContent>"
       "</xs:complexType>",
       true},
  };
  for (const Case &c : cases) {
    auto r = compile(schema(types + c.definition));
    EXPECT_EQ(r.status == QUORVEL_OK, c.accepted) << c.definition << ": " << r.error();
  }
}

// An extension's content follows its base's: it competes with what the
// base may end with, or with all of the base when the base may be empty.
TEST(XsdSuiteCases, ParticleAttributionAcrossAnExtension) {
  const struct {
    const char *base;
    const char *added;
    bool deterministic;
  } cases[] = {
      {"<xs:sequence><xs:element name='a' minOccurs='0'/></xs:sequence>",
       "<xs:sequence><xs:element name='a'/></xs:sequence>", false},
      {"<xs:sequence><xs:element name='b'/><xs:element name='a' maxOccurs='3'/></xs:sequence>",
       "<xs:choice><xs:element name='c'/><xs:element name='a'/></xs:choice>", false},
      {"<xs:sequence><xs:element name='a' maxOccurs='3'/><xs:element name='b'/></xs:sequence>",
       "<xs:sequence><xs:element name='a'/></xs:sequence>", true},
      {"<xs:sequence><xs:element name='a' minOccurs='2' maxOccurs='2'/></xs:sequence>",
       "<xs:sequence><xs:element name='a'/></xs:sequence>", true},
      {"<xs:sequence><xs:any namespace='##other' minOccurs='0'/></xs:sequence>",
       "<xs:sequence><xs:element name='b'/></xs:sequence>", true},
      {"<xs:sequence><xs:any namespace='urn:o' maxOccurs='unbounded'/></xs:sequence>",
       "<xs:sequence><xs:any namespace='urn:o urn:p'/></xs:sequence>", false},
  };
  for (const auto &c : cases) {
    const std::string text = schema(std::string("<xs:complexType name='b'>") + c.base +
                                    "</xs:complexType><xs:complexType name='e'><xs:complexContent>"
                                    "<xs:extension base='b'>" + c.added +
                                    "</xs:extension></xs:complexContent></xs:complexType>");
    auto r = compile(text);
    EXPECT_EQ(r.status == QUORVEL_OK, c.deterministic) << c.base << c.added << ": " << r.error();
  }
}

TEST(XsdSuiteCases, ParticleAttributionCountsSubstitutionGroups) {
  // `m` stands in for `h` unless `h` blocks it; `n` for `m` and so for `h`.
  const std::string members = "<xs:element name='m' substitutionGroup='h'/><xs:element name='n' substitutionGroup='m'/>"
                              "<xs:element name='x'/>";
  struct Case {
    const char *head;
    const char *content;
    bool deterministic;
  } cases[] = {
      {"<xs:element name='h'/>", "<xs:choice><xs:element ref='h'/><xs:element ref='m'/></xs:choice>", false},
      {"<xs:element name='h'/>", "<xs:choice><xs:element ref='h'/><xs:element ref='n'/></xs:choice>", false},
      {"<xs:element name='h'/>",
       "<xs:sequence><xs:element ref='h' minOccurs='0'/><xs:element ref='n'/></xs:sequence>", false},
      {"<xs:element name='h' block='substitution'/>",
       "<xs:choice><xs:element ref='h'/><xs:element ref='m'/></xs:choice>", true},
      {"<xs:element name='h'/>", "<xs:choice><xs:element ref='h'/><xs:element ref='x'/></xs:choice>", true},
      // a local declaration named like a member is another element
      {"<xs:element name='h'/>", "<xs:choice><xs:element name='y'/><xs:element ref='x'/></xs:choice>", true},
  };
  for (const Case &c : cases) {
    const std::string text =
        schema(members + c.head + "<xs:complexType name='t'>" + c.content + "</xs:complexType>");
    auto r = compile(text);
    EXPECT_EQ(r.status == QUORVEL_OK, c.deterministic) << c.head << c.content << ": " << r.error();
  }
}

}  // namespace

namespace {

// XML Schema 1.0 §3.5.6 au-props-correct.2: a use of a declaration with a
// fixed value is fixed to the same value. Kept differences: libxml2 accepts
// another fixed value on the use (it checks only that a default is
// refused); python3-xmlschema compares the lexical forms, so it refuses
// ' 01' for 1 of xs:int and ' x y' for 'x  y' of xs:token, equal values.
TEST(XsdSuiteCases, AttributeReferencesKeepTheFixedValue) {
  struct Case {
    const char *declaration;
    const char *use;
    bool accepted;
  } cases[] = {
      {"<xs:attribute name='a' fixed='x'/>", "<xs:attribute ref='a' fixed='y'/>", false},
      {"<xs:attribute name='a' fixed='x'/>", "<xs:attribute ref='a' default='x'/>", false},
      {"<xs:attribute name='a' fixed='x'/>", "<xs:attribute ref='a' fixed='x'/>", true},
      {"<xs:attribute name='a' fixed='x'/>", "<xs:attribute ref='a'/>", true},
      // compared as values of the declaration's type
      {"<xs:attribute name='a' type='xs:int' fixed='1'/>", "<xs:attribute ref='a' fixed=' 01'/>", true},
      {"<xs:attribute name='a' type='xs:int' fixed='1'/>", "<xs:attribute ref='a' fixed='2'/>", false},
      {"<xs:attribute name='a' type='xs:string' fixed='1'/>", "<xs:attribute ref='a' fixed='01'/>", false},
      {"<xs:attribute name='a' type='xs:token' fixed='x  y'/>", "<xs:attribute ref='a' fixed=' x y'/>", true},
      // without a fixed value on the declaration the use may fix its own
      {"<xs:attribute name='a' default='x'/>", "<xs:attribute ref='a' fixed='y'/>", true},
  };
  for (const Case &c : cases) {
    auto r = compile(schema(std::string(c.declaration) + "<xs:complexType name='t'>" + c.use + "</xs:complexType>"));
    EXPECT_EQ(r.status == QUORVEL_OK, c.accepted) << c.declaration << c.use << ": " << r.error();
  }
  // A restriction keeps the fixed value of the base's use
  // (derivation-ok-restriction.2.1.3), compared as a value of its type.
  // Kept differences: libxml2 accepts every row; python3-xmlschema compares
  // lexical forms and refuses 1 for 1.0 of xs:decimal.
  struct Restriction {
    const char *base_use;
    const char *restricted_use;
    bool accepted;
  } restrictions[] = {
      {"<xs:attribute name='a' type='xs:decimal' fixed='1.0'/>", "<xs:attribute name='a' type='xs:decimal' fixed='1'/>",
       true},
      {"<xs:attribute name='a' type='xs:decimal' fixed='1.0'/>", "<xs:attribute name='a' type='xs:decimal' fixed='2'/>",
       false},
      {"<xs:attribute name='a' fixed='x'/>", "<xs:attribute name='a' default='x'/>", false},
      {"<xs:attribute name='a' fixed='x'/>", "<xs:attribute name='a'/>", false},
      {"<xs:attribute name='a' default='x'/>", "<xs:attribute name='a' fixed='y'/>", true},
      // lists compare item by item, as values of the item type
      {"<xs:attribute name='a' type='ints' fixed='1  2 3'/>", "<xs:attribute name='a' type='ints' fixed=' 01 2 3 '/>",
       true},
      {"<xs:attribute name='a' type='ints' fixed='1 2 3'/>", "<xs:attribute name='a' type='ints' fixed='1 2'/>", false},
      // not written again: the base's use is kept as it is
      {"<xs:attribute name='a' fixed='x'/>", "", true},
  };
  for (const Restriction &c : restrictions) {
    auto r = compile(schema(std::string("<xs:simpleType name='ints'><xs:list itemType='xs:int'/></xs:simpleType>"
                                        "<xs:complexType name='b'>") +
                            c.base_use +
                            "</xs:complexType><xs:complexType name='t'><xs:complexContent><xs:restriction base='b'>" +
                            c.restricted_use + "</xs:restriction></xs:complexContent></xs:complexType>"));
    EXPECT_EQ(r.status == QUORVEL_OK, c.accepted) << c.base_use << c.restricted_use << ": " << r.error();
  }
}

}  // namespace

namespace {

// python3-xmlschema gives each verdict; kept difference: libxml2 accepts a
// notation without either identifier, which the suite's cases refuse.
TEST(XsdSuiteCases, NotationsNameAnIdentifier) {
  struct Case {
    const char *notation;
    bool accepted;
  } cases[] = {
      {"<xs:notation name='n'/>", false},
      {"<xs:notation name='n' public=''/>", true},
      {"<xs:notation name='n' public='-//A//B'/>", true},
      {"<xs:notation name='n' system='n.txt'/>", true},
      {"<xs:notation name='n' public='p' system='n.txt'/>", true},
  };
  for (const Case &c : cases) EXPECT_EQ(compile(schema(c.notation)).status == QUORVEL_OK, c.accepted) << c.notation;
}

}  // namespace
