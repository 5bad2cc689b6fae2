// Schema documents refused where one peer accepts them and the XML Schema
// recommendation refuses: Element Declarations Consistent
// (cos-element-consistent), a whiteSpace facet looser than its base's and
// two declarations of one attribute in a type (ct-props-correct.4).
// Each error names the line of the component at fault.
#include <gtest/gtest.h>

#include <string>

#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::schema;

// Wraps content in an anonymous complex type under a global element r, so content has to be
// something that may stand directly inside xs:complexType, such as one xs:sequence. Rows that need
// named types, groups or schema attributes call schema() themselves.
std::string root_with(const std::string &content) {
  return schema("<xs:element name='r'><xs:complexType>" + content + "</xs:complexType></xs:element>");
}

// One schema document with its expected fate. The text is a whole document, ready for compile(),
// and the label appears in failure messages so that a failing row can be told from its neighbours.
struct Case {
  const char *label;
  std::string text;
  bool accepted;
};

// Compiles one case and checks the verdict, then, for a refused case, the wording of the error.
// code is matched as a substring and is ignored for accepted cases, which lets a table mix both
// kinds and pass a single code for all its rows.
void expect(const Case &c, const char *code) {
  auto r = compile(c.text);
  // Comparing two booleans covers both directions: a refused schema that compiles fails here, and
  // so does an accepted one that gives an error. The error text is printed either way, which shows
  // why a row meant to compile did not.
  EXPECT_EQ(r.status == 0, c.accepted) << c.label << ": " << r.error();
  if (!c.accepted) {
    // Without this a schema refused for some unrelated reason, such as a typing slip in the row,
    // would count as a pass.
    EXPECT_NE(r.error().find(code), std::string::npos) << c.label << ": " << r.error();
    // Looks for the opening of the position note and leaves the number open, so rows can be
    // reflowed without touching expectations.
    EXPECT_NE(r.error().find("(line "), std::string::npos) << c.label << ": " << r.error();
  }
}

TEST(XsdConsistencyChecks, ElementDeclarationsConsistent) {
  // The refused rows put two elements of one name and namespace but different types into one
  // content model, directly, in a nested choice, through a group reference or through the base of
  // an extension. Two anonymous types differ even when both are empty, since each is a type of its
  // own. In the row with a reference, t:a and the local a with form='qualified' are both a in
  // urn:t, typed int and long. The accepted rows share the type, differ in namespace or belong to
  // separate content models.
  const Case cases[] = {
      {"sequence", root_with("<xs:sequence><xs:element name='a' type='xs:int'/><xs:element name='a' type='xs:string'/>"
                             "</xs:sequence>"), false},
      {"nested", root_with("<xs:sequence><xs:element name='a' type='xs:int'/><xs:choice>"
                           "<xs:element name='a' type='xs:long'/><xs:element name='b'/></xs:choice></xs:sequence>"), false},
      {"two anonymous types", root_with("<xs:sequence><xs:element name='a'><xs:complexType/></xs:element>"
                                        "<xs:element name='a'><xs:complexType/></xs:element></xs:sequence>"), false},
      {"through a group",
       schema("<xs:group name='g'><xs:sequence><xs:element name='a' type='xs:long'/></xs:sequence></xs:group>"
              "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' type='xs:int'/>"
              "<xs:group ref='g'/></xs:sequence></xs:complexType></xs:element>"), false},
      {"through an extension",
       schema("<xs:complexType name='B'><xs:sequence><xs:element name='a' type='xs:int'/></xs:sequence>"
              "</xs:complexType><xs:complexType name='D'><xs:complexContent><xs:extension base='B'><xs:sequence>"
              "<xs:element name='a' type='xs:long'/></xs:sequence></xs:extension></xs:complexContent></xs:complexType>"),
       false},
      {"reference and local", schema("<xs:element name='a' type='xs:int'/><xs:element name='r'><xs:complexType>"
                                     "<xs:sequence><xs:element ref='t:a'/><xs:element name='a' form='qualified' "
                                     "type='xs:long'/></xs:sequence></xs:complexType></xs:element>",
                                     "targetNamespace='urn:t' xmlns:t='urn:t'"), false},
      {"same type", root_with("<xs:sequence><xs:element name='a' type='xs:int'/><xs:element name='a' type='xs:int'/>"
                              "</xs:sequence>"), true},
      {"same built-in through another prefix",
       root_with("<xs:sequence><xs:element name='a' type='xs:int'/><xs:element name='a' "
                 "xmlns:q='http://www.w3.org/2001/XMLSchema' type='q:int'/></xs:sequence>"), true},
      {"default type twice", root_with("<xs:sequence><xs:element name='a'/><xs:element name='a' type='xs:anyType'/>"
                                       "</xs:sequence>"), true},
      {"different namespaces",
       schema("<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' type='xs:int'/>"
              "<xs:element name='a' form='qualified' type='xs:long'/></xs:sequence></xs:complexType></xs:element>",
              "targetNamespace='urn:t'"), true},
      {"separate content models", schema("<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' "
                                         "type='xs:int'/><xs:element name='k'><xs:complexType><xs:sequence>"
                                         "<xs:element name='a' type='xs:date'/></xs:sequence></xs:complexType>"
                                         "</xs:element></xs:sequence></xs:complexType></xs:element>"), true},
  };
  // Type names have to be compared after prefixes are resolved for the accepted rows to pass:
  // q:int and xs:int name one type, and an element without a type equals one typed xs:anyType.
  for (const Case &c : cases) expect(c, "cos-element-consistent");
}

TEST(XsdConsistencyChecks, WhiteSpaceMayNotLoosen) {
  // Builds two types: c, a string that collapses white space, and s, which restricts the given
  // base with the given facet value. Passing "c" as the base tests a facet inherited from a user
  // type, while an xs: name tests the one built into that type.
  auto white = [](const char *base, const char *value) {
    return schema("<xs:simpleType name='c'><xs:restriction base='xs:string'><xs:whiteSpace value='collapse'/>"
                  "</xs:restriction></xs:simpleType><xs:simpleType name='s'><xs:restriction base='" +
                  std::string(base) + "'><xs:whiteSpace value='" + value + "'/></xs:restriction></xs:simpleType>");
  };
  // The facet may move from preserve to replace to collapse but not back. xs:string starts at
  // preserve, xs:normalizedString at replace, and xs:token and xs:int at collapse. So replace
  // under xs:int is a step back and is refused, collapse under xs:string is a step forward, and
  // repeating the base's own value is allowed.
  const Case cases[] = {
      {"token to preserve", white("xs:token", "preserve"), false},
      {"normalizedString to preserve", white("xs:normalizedString", "preserve"), false},
      {"int to replace", white("xs:int", "replace"), false},
      {"user collapse to replace", white("c", "replace"), false},
      {"string to collapse", white("xs:string", "collapse"), true},
      {"token kept", white("xs:token", "collapse"), true},
      {"user collapse kept", white("c", "collapse"), true},
  };
  for (const Case &c : cases) expect(c, "whiteSpace");
}

TEST(XsdConsistencyChecks, OneDeclarationPerAttributeName) {
  // Shared by two rows with opposite verdicts: the group next to an own declaration of a clashes,
  // while the same group used in base and extension gives the same declaration twice.
  const std::string ag = "<xs:attributeGroup name='AG'><xs:attribute name='a'/></xs:attributeGroup>";
  // Derives D from B by extension, with one attribute list in the base and another in the derived
  // type. An extension keeps the attributes of its base, so both lists meet in D.
  auto extended = [](const char *base_attributes, const char *own) {
    return schema(std::string("<xs:complexType name='B'>") + base_attributes + "</xs:complexType>"
                  "<xs:complexType name='D'><xs:complexContent><xs:extension base='B'>" + own +
                  "</xs:extension></xs:complexContent></xs:complexType>");
  };
  // What counts is whether two different declarations share a name and namespace within one type.
  // Reaching one declaration twice, by a group or a global reference, is accepted, and t:a in
  // urn:t does not clash with a local a in no namespace. A prohibited use adds no attribute to an
  // extension, and a restriction replaces the inherited attribute instead of adding a second. The
  // row with a later base places D before B, so the clash cannot be found by looking just at the
  // types read so far.
  const Case cases[] = {
      {"redeclared in an extension", extended("<xs:attribute name='a'/>", "<xs:attribute name='a'/>"), false},
      {"redeclared in an extension of a later base",
       schema("<xs:complexType name='D'><xs:complexContent><xs:extension base='B'><xs:attribute name='a'/>"
              "</xs:extension></xs:complexContent></xs:complexType>"
              "<xs:complexType name='B'><xs:attribute name='a'/></xs:complexType>"), false},
      {"redeclared in a simple content extension",
       schema("<xs:complexType name='B'><xs:simpleContent><xs:extension base='xs:int'><xs:attribute name='a'/>"
              "</xs:extension></xs:simpleContent></xs:complexType><xs:complexType name='D'><xs:simpleContent>"
              "<xs:extension base='B'><xs:attribute name='a'/></xs:extension></xs:simpleContent></xs:complexType>"),
       false},
      {"group and own declaration",
       schema(ag + "<xs:complexType name='B'><xs:attributeGroup ref='AG'/><xs:attribute name='a'/></xs:complexType>"),
       false},
      {"one group in base and extension", schema(ag + "<xs:complexType name='B'><xs:attributeGroup ref='AG'/>"
                                                      "</xs:complexType><xs:complexType name='D'><xs:complexContent>"
                                                      "<xs:extension base='B'><xs:attributeGroup ref='AG'/>"
                                                      "</xs:extension></xs:complexContent></xs:complexType>"), true},
      {"one global in base and extension",
       schema("<xs:attribute name='a'/><xs:complexType name='B'><xs:attribute ref='t:a'/></xs:complexType>"
              "<xs:complexType name='D'><xs:complexContent><xs:extension base='t:B'><xs:attribute ref='t:a'/>"
              "</xs:extension></xs:complexContent></xs:complexType>",
              "targetNamespace='urn:t' xmlns:t='urn:t'"), true},
      {"qualified and unqualified",
       schema("<xs:attribute name='a'/><xs:complexType name='B'><xs:attribute ref='t:a'/><xs:attribute name='a'/>"
              "</xs:complexType>", "targetNamespace='urn:t' xmlns:t='urn:t'"), true},
      {"prohibited in an extension", extended("<xs:attribute name='a'/>", "<xs:attribute name='a' use='prohibited'/>"),
       true},
      {"redeclared in a restriction",
       schema("<xs:complexType name='B'><xs:attribute name='a'/></xs:complexType><xs:complexType name='D'>"
              "<xs:complexContent><xs:restriction base='B'><xs:attribute name='a' type='xs:int'/></xs:restriction>"
              "</xs:complexContent></xs:complexType>"), true},
  };
  // The code is given without its first letters, so the match accepts any constraint name with
  // this ending, ct-props-correct among them.
  for (const Case &c : cases) expect(c, "-props-correct");
}

}  // namespace
