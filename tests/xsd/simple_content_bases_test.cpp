// Simple content and its base (XML Schema src-ct.2): a complex type with
// simple content for either derivation, a simple type for an extension, a
// mixed emptiable type (xs:anyType among them) for a restriction that gives
// its own simpleType; facets of a restriction are values of the base's
// simple content type, and a simpleType child types the content.
#include <gtest/gtest.h>

#include <string>

#include "xsd/validate_fixture.h"
#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::schema;

// The complex base that both derivations may use: its content is an int, and u shows that it is a
// complex type and not xs:int itself.
const std::string kIntWithAttribute =
    "<xs:complexType name='B'><xs:simpleContent><xs:extension base='xs:int'><xs:attribute name='u'/>"
    "</xs:extension></xs:simpleContent></xs:complexType>";
// Mixed and emptiable, because its one child is optional; this is what lets a restriction with its
// own simpleType turn it into simple content.
const std::string kMixedEmptiable =
    "<xs:complexType name='M' mixed='true'><xs:sequence><xs:element name='a' minOccurs='0'/></xs:sequence>"
    "</xs:complexType>";
// Differs from M only in that a is required, so the content cannot be empty and the type is no
// base for simple content.
const std::string kMixedRequired =
    "<xs:complexType name='N' mixed='true'><xs:sequence><xs:element name='a'/></xs:sequence></xs:complexType>";
const std::string kElementOnly =
    "<xs:complexType name='O'><xs:sequence><xs:element name='a'/></xs:sequence></xs:complexType>";
// Empty content that is not mixed, so there is no text for simple content to build on.
const std::string kEmpty = "<xs:complexType name='P'><xs:attribute name='u'/></xs:complexType>";
const std::string kOwnInt = "<xs:simpleType><xs:restriction base='xs:int'/></xs:simpleType>";

// The new type is always named D, so one schema can hold only one result of this function. The
// inside text must keep schema order: an own simpleType first, then facets, then attributes.
std::string derived(const char *derivation, const std::string &base, const std::string &inside = "") {
  return "<xs:complexType name='D'><xs:simpleContent><xs:" + std::string(derivation) + " base='" + base + "'>" +
         inside + "</xs:" + derivation + "></xs:simpleContent></xs:complexType>";
}

TEST(XsdSimpleContentBases, WhichBasesEachDerivationTakes) {
  // All bases stand in each schema, so a row differs from the others only in its D and a refusal
  // cannot come from a missing base.
  const std::string bases = kIntWithAttribute + kMixedEmptiable + kMixedRequired + kElementOnly + kEmpty;
  struct Case {
    std::string body;
    bool compiles;
  };
  // Rows come in near pairs that differ in one condition. xs:int can be extended but not
  // restricted, because a restriction needs a complex base. M is accepted with its own simpleType
  // and refused without one; N is refused even with one, since its a is required. An enumeration
  // on xs:anyType does not stand in for the simpleType.
  const Case cases[] = {
      {derived("extension", "xs:int"), true},
      {derived("restriction", "xs:int"), false},
      {derived("extension", "B"), true},
      {derived("restriction", "B", "<xs:maxInclusive value='5'/>"), true},
      {derived("extension", "xs:anyType"), false},
      {derived("restriction", "xs:anyType"), false},
      {derived("restriction", "xs:anyType", "<xs:enumeration value='a'/>"), false},
      {derived("restriction", "xs:anyType", kOwnInt), true},
      {derived("restriction", "M", kOwnInt), true},
      {derived("restriction", "M"), false},
      {derived("extension", "M"), false},
      {derived("restriction", "N", kOwnInt), false},
      {derived("extension", "O"), false},
      {derived("restriction", "O", kOwnInt), false},
      {derived("extension", "P"), false},
  };
  for (const Case &c : cases) {
    auto r = compile(schema(bases + c.body));
    EXPECT_EQ(r.status == QUORVEL_OK, c.compiles) << c.body << "\n" << r.error();
    if (!c.compiles) {
      // Each refused row must fail for this rule; a schema refused for some other reason would
      // otherwise look like a pass.
      EXPECT_EQ(r.error().rfind("src-ct.2: ", 0), 0u) << r.error();
      // A line above 0 means that the error carries a position in the schema.
      EXPECT_GT(quorvel_xsd_compile_error_line(r.xsd.get()), 0);
    }
  }
  // An anonymous type is checked as a named one.
  auto anonymous = compile(schema("<xs:element name='r'><xs:complexType><xs:simpleContent>"
                                  "<xs:extension base='xs:anyType'/></xs:simpleContent></xs:complexType></xs:element>"));
  // Here the base is written inside an element declaration, and only the status is compared.
  EXPECT_EQ(anonymous.status, QUORVEL_ERROR_PARSE);
}

TEST(XsdSimpleContentBases, FacetValuesBelongToTheBasesContentType) {
  // D narrows the int content of B to 1 and 2; the last two rows derive E from it.
  const std::string enumerated = derived("restriction", "B", "<xs:enumeration value='1'/><xs:enumeration value='2'/>");
  struct Case {
    std::string body;
    bool compiles;
  };
  // 5 is an int, while x and 1.5 are not, so they cannot be facet values over B although they
  // would do for a string or a decimal. For E the limit is D and not int: 2 is one of its values,
  // 3 is a good int but not among them.
  const Case cases[] = {
      {derived("restriction", "B", "<xs:enumeration value='5'/>"), true},
      {derived("restriction", "B", "<xs:enumeration value='x'/>"), false},
      {derived("restriction", "B", "<xs:enumeration value='1.5'/>"), false},
      {derived("restriction", "B", "<xs:maxInclusive value='x'/>"), false},
      // a restriction of a restriction: the values the first one allows
      {enumerated + "<xs:complexType name='E'><xs:simpleContent><xs:restriction base='D'>"
                    "<xs:enumeration value='2'/></xs:restriction></xs:simpleContent></xs:complexType>",
       true},
      {enumerated + "<xs:complexType name='E'><xs:simpleContent><xs:restriction base='D'>"
                    "<xs:enumeration value='3'/></xs:restriction></xs:simpleContent></xs:complexType>",
       false},
  };
  for (const Case &c : cases) {
    auto r = compile(schema(kIntWithAttribute + c.body));
    EXPECT_EQ(r.status == QUORVEL_OK, c.compiles) << c.body << "\n" << r.error();
  }
}

// A restriction's own simpleType is checked against the simple type the
// base's content reaches through any number of complex types with simple
// content that extend or restrict one another (the shape of the OVAL
// definitions schema: an abstract base over xs:anySimpleType, an extension
// adding attributes, restrictions of it with their own simpleType).
TEST(XsdSimpleContentBases, OwnSimpleTypeAgainstAChainOfComplexBases) {
  // Builds one link of a chain. Each link takes its own attribute name, because attributes are
  // inherited along the chain and a repeated name would clash.
  const auto extension = [](const char *name, const char *base, const char *attribute) {
    return "<xs:complexType name='" + std::string(name) + "'><xs:simpleContent><xs:extension base='" + base +
           "'><xs:attribute name='" + attribute + "'/></xs:extension></xs:simpleContent></xs:complexType>";
  };
  // own_base is the base of the anonymous simpleType inside the restriction, which is the type
  // compared with the content type reached through base.
  const auto restricted = [](const char *base, const char *own_base) {
    return "<xs:complexType name='D'><xs:simpleContent><xs:restriction base='" + std::string(base) +
           "'><xs:simpleType><xs:restriction base='" + own_base +
           "'/></xs:simpleType></xs:restriction></xs:simpleContent></xs:complexType>";
  };
  // Three links, C over B over A, with the simple type named only at A; from C the check has to
  // pass through two complex types before it meets one.
  const std::string any = extension("A", "xs:anySimpleType", "u") + extension("B", "A", "v") + extension("C", "B", "w");
  const std::string ints = extension("A", "xs:int", "u") + extension("B", "A", "v") + extension("C", "B", "w");
  // A base that restricts with facets has an anonymous content type no
  // named type derives from.
  const std::string narrowed = ints +
                               "<xs:complexType name='N'><xs:simpleContent><xs:restriction base='B'>"
                               "<xs:maxInclusive value='9'/></xs:restriction></xs:simpleContent></xs:complexType>";
  struct Case {
    std::string body;
    bool compiles;
  };
  // Over xs:anySimpleType each own type fits, whichever link it starts from. Over xs:int, short
  // derives from int and int is the type itself, but string is unrelated and decimal is an
  // ancestor of int, not a descendant. For N even byte is refused: it derives from int, but not
  // from the anonymous type that the facet creates.
  const Case cases[] = {
      {any + restricted("B", "xs:string"), true},    {any + restricted("C", "xs:boolean"), true},
      {any + restricted("A", "xs:int"), true},       {ints + restricted("C", "xs:short"), true},
      {ints + restricted("B", "xs:int"), true},      {ints + restricted("C", "xs:string"), false},
      {ints + restricted("B", "xs:decimal"), false}, {narrowed + restricted("N", "xs:byte"), false},
      {narrowed + restricted("N", "xs:string"), false},
  };
  for (const Case &c : cases) {
    auto r = compile(schema(c.body));
    EXPECT_EQ(r.status == QUORVEL_OK, c.compiles) << c.body << "\n" << r.error();
    if (!c.compiles) {
      // The code differs from that of the earlier tests: the kind of base is acceptable here, and
      // it is the simpleType given for the content that does not fit.
      EXPECT_EQ(r.error().rfind("derivation-ok-restriction.5.1: ", 0), 0u) << r.error();
    }
  }
  // The same with the types in a target namespace, referred to by prefix.
  const std::string text =
      "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:o='urn:o' targetNamespace='urn:o'>"
      "<xs:complexType name='A' abstract='true'><xs:simpleContent><xs:extension base='xs:anySimpleType'>"
      "<xs:attribute name='datatype'/></xs:extension></xs:simpleContent></xs:complexType>"
      "<xs:complexType name='B' abstract='true'><xs:simpleContent><xs:extension base='o:A'>"
      "<xs:attribute name='check'/></xs:extension></xs:simpleContent></xs:complexType>"
      "<xs:complexType name='S'><xs:simpleContent><xs:restriction base='o:B'><xs:simpleType>"
      "<xs:restriction base='xs:string'/></xs:simpleType><xs:attribute name='datatype' fixed='string'/>"
      "</xs:restriction></xs:simpleContent></xs:complexType>"
      "<xs:element name='s' type='o:S'/></xs:schema>";
  // Compiled once on its own, so that a refusal shows its error before the validations below,
  // which start from the text again.
  auto r = compile(text);
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  // check is declared on B, so accepting it shows that S keeps the attributes of its base while
  // replacing the content type.
  EXPECT_EQ(xsdtest::validate(text, "<s xmlns='urn:o' check='x'>text</s>").result, 1);
  // The content 1 is a valid string; the document fails because datatype is fixed to string and
  // holds int.
  EXPECT_EQ(xsdtest::validate(text, "<s xmlns='urn:o' datatype='int'>1</s>").result, 0);
}

// Goes beyond compiling: the documents show that the own simpleType, and not the content of the
// base, decides what an element may hold.
TEST(XsdSimpleContentBases, AnOwnSimpleTypeTypesTheContent) {
  const std::string element = "<xs:element name='r' type='D'/>";
  struct Case {
    std::string schema_text;
    const char *document;
    int valid;
  };
  const std::string any_type = schema(element + derived("restriction", "xs:anyType", kOwnInt));
  const std::string mixed = schema(kMixedEmptiable + element + derived("restriction", "M", kOwnInt));
  // Two limits from different places apply together: the own simpleType demands at least 3, the
  // facet after it at most 8. So 5 passes, 2 fails the first, 9 fails the second, and x is no int
  // at all.
  const std::string narrowed =
      schema(kIntWithAttribute + element +
             derived("restriction", "B",
                     "<xs:simpleType><xs:restriction base='xs:int'><xs:minInclusive value='3'/></xs:restriction>"
                     "</xs:simpleType><xs:maxInclusive value='8'/>"));
  // The mixed row with a child element is refused although M allows a: once D has simple content,
  // it takes text and no elements.
  const Case cases[] = {
      {any_type, "<r>5</r>", 1},   {any_type, "<r>x</r>", 0},  {mixed, "<r>5</r>", 1},
      {mixed, "<r>x</r>", 0},      {mixed, "<r><a/></r>", 0},  {narrowed, "<r u='1'>5</r>", 1},
      {narrowed, "<r>2</r>", 0},   {narrowed, "<r>9</r>", 0},  {narrowed, "<r>x</r>", 0},
  };
  for (const Case &c : cases) {
    xsdtest::Outcome out = xsdtest::validate(c.schema_text, c.document);
    EXPECT_EQ(out.result, c.valid) << c.document << "\n" << c.schema_text;
  }
}

}  // namespace

namespace {

// anyURI: XML Schema 1.0 reads a URI reference, 1.1 any string; the same
// schema read both ways, in element content, lists, unions, enumerations
// and defaults.
TEST(XsdAnyUriVersions, EscapesAreCheckedIn10Only) {
  // Puts anyURI in three places: directly in u, as the item type of a list in l, and as the second
  // member of a union in n.
  const std::string body =
      "<xs:simpleType name='L'><xs:list itemType='xs:anyURI'/></xs:simpleType>"
      "<xs:simpleType name='U'><xs:union memberTypes='xs:int xs:anyURI'/></xs:simpleType>"
      "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='u' type='xs:anyURI'/>"
      "<xs:element name='l' type='L'/><xs:element name='n' type='U'/></xs:sequence></xs:complexType>"
      "</xs:element>";
  // The version is an argument of the compile call, and the schema text is built from the same
  // body both times, so a difference in verdict comes from that argument.
  for (int version : {10, 11}) {
    const std::string text = schema(body);
    int status = 0;
    xsdtest::XsdPtr xsd(quorvel_xsd_compile_version(text.data(), text.size(), version, &status));
    ASSERT_EQ(status, QUORVEL_OK) << quorvel_xsd_error(xsd.get());
    // In %zz the percent sign is not followed by two hexadecimal digits, and a#b#c has a second
    // number sign, which a URI reference cannot contain.
    for (const char *value : {"%zz", "a#b#c"}) {
      // One place at a time gets the bad value while the other two hold ok, so a failure points to
      // a single place.
      for (int field = 0; field < 3; ++field) {
        std::string values[3] = {"ok", "ok", "ok"};
        values[field] = value;
        // In the list the bad value follows a good item, so items after the first must be checked
        // too. In the union neither value is an int, so anyURI decides.
        std::string document = "<r><u>" + values[0] + "</u><l>a " + values[1] + "</l><n>" + values[2] + "</n></r>";
        xsdtest::DocPtr doc = xsdtest::parse(document);
        EXPECT_EQ(quorvel_xsd_validate(xsd.get(), doc.get()), version == 11 ? 1 : 0) << version << " " << document;
      }
    }
    // Here the bad value stands in the schema itself, as an enumeration value or a default, so
    // version 1.0 must refuse at compile time. In a%2 the escape has one digit where two are
    // needed.
    for (const char *facet : {"<xs:simpleType name='e'><xs:restriction base='xs:anyURI'>"
                              "<xs:enumeration value='%zz'/></xs:restriction></xs:simpleType>",
                              "<xs:element name='d' type='xs:anyURI' default='a%2'/>"}) {
      const std::string other = schema(facet);
      xsdtest::XsdPtr compiled(quorvel_xsd_compile_version(other.data(), other.size(), version, &status));
      // status was overwritten by the compile just above, so it belongs to this small schema and
      // not to the one used for the documents.
      EXPECT_EQ(status == QUORVEL_OK, version == 11) << version << " " << facet;
    }
  }
}

}  // namespace
