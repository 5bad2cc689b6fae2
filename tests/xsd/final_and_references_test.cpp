// Schema documents the recommendation refuses for what a final list or a
// reference forbids: a derivation by a method the base's {final} holds
// (its own final attribute or the schema's finalDefault), a substitution
// group member whose type derives by a method the head excludes, and a
// reference to a global element or attribute declaration that carries the
// declaration's own properties. Each table also holds the neighbours that
// must still compile.
#include <gtest/gtest.h>

#include <string>

#include "xsd/validate_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::schema;

// One row for all the tests below that check whether a schema compiles. The text is a std::string
// because the rows put it together from the helpers; the label identifies the row in a failure.
struct Case {
  const char *label;
  std::string text;
  const char *code;  // the error code a refusal names; NULL: accepted
};

// Checks both outcomes with one row: the schema must compile exactly when no code is given, and a
// refusal must also mention the code. A schema refused under another rule therefore fails the
// test, which matters here because most rows differ from an accepted neighbour by a single
// attribute.
void expect(const Case &c) {
  auto r = compile(c.text);
  EXPECT_EQ(r.status == QUORVEL_OK, c.code == nullptr) << c.label << ": " << r.error();
  if (c.code) {
    EXPECT_NE(r.error().find(c.code), std::string::npos) << c.label << ": " << r.error();
  }
}

// Base and derived type use the same content. Repeating it is a valid restriction, and appending
// it in an extension gives two `a` elements of the same type in a row, which is valid too. That
// leaves the final list to decide the outcome.
const std::string kSeq = "<xs:sequence><xs:element name='a'/></xs:sequence>";

// The argument is placed right after the name, so it must be empty or begin with a space. An empty
// string means no final attribute, so finalDefault applies; " final=''" is an empty list, which
// forbids nothing and shuts finalDefault out.
std::string complex_base(const std::string &final_attr) {
  return "<xs:complexType name='B'" + final_attr + ">" + kSeq + "</xs:complexType>";
}

// `method` becomes the element name, so it must be "extension" or "restriction". The base is
// written without a prefix and finds `B` in a schema without a target namespace; the row with a
// target namespace writes its own `D` for that reason.
std::string complex_derived(const char *method) {
  std::string m(method);
  return "<xs:complexType name='D'><xs:complexContent><xs:" + m + " base='B'>" + kSeq + "</xs:" + m +
         "></xs:complexContent></xs:complexType>";
}

TEST(XsdFinal, ComplexTypeDerivations) {
  // A final list blocks just the methods it names: final='extension' refuses the extension and
  // lets the restriction through, and the other way round. An anonymous type is held to it like a
  // named one, even when its extension adds nothing. The annotation row has an xs:extension
  // element inside appinfo, which is free content, so derivations must be found by their place in
  // the schema and not by element name alone.
  const Case cases[] = {
      {"extension of final=extension", schema(complex_base(" final='extension'") + complex_derived("extension")),
       "cos-ct-extends.1.1"},
      {"extension of final=#all", schema(complex_base(" final='#all'") + complex_derived("extension")),
       "cos-ct-extends.1.1"},
      {"restriction of final=restriction",
       schema(complex_base(" final='restriction'") + complex_derived("restriction")), "derivation-ok-restriction.1"},
      {"restriction under finalDefault=#all", schema(complex_base("") + complex_derived("restriction"), "finalDefault='#all'"),
       "derivation-ok-restriction.1"},
      {"extension under finalDefault='restriction extension'",
       schema(complex_base("") + complex_derived("extension"), "finalDefault='restriction extension'"),
       "cos-ct-extends.1.1"},
      {"own empty final overrides finalDefault",
       schema(complex_base(" final=''") + complex_derived("extension"), "finalDefault='#all'"), nullptr},
      {"restriction of final=extension", schema(complex_base(" final='extension'") + complex_derived("restriction")),
       nullptr},
      {"extension of final=restriction", schema(complex_base(" final='restriction'") + complex_derived("extension")),
       nullptr},
      {"finalDefault of simple-type methods only",
       schema(complex_base("") + complex_derived("extension"), "finalDefault='list union'"), nullptr},
      {"anonymous type extending a final base",
       schema(complex_base(" final='extension'") +
              "<xs:element name='e'><xs:complexType><xs:complexContent><xs:extension base='B'/>"
              "</xs:complexContent></xs:complexType></xs:element>"),
       "cos-ct-extends.1.1"},
      {"simple content extending a final complex type",
       schema("<xs:complexType name='S' final='extension'><xs:simpleContent><xs:extension base='xs:int'/>"
              "</xs:simpleContent></xs:complexType><xs:complexType name='T'><xs:simpleContent>"
              "<xs:extension base='S'><xs:attribute name='x'/></xs:extension></xs:simpleContent></xs:complexType>"),
       "cos-ct-extends.1.1"},
      {"final base in a target namespace",
       schema(complex_base(" final='extension'") +
                  "<xs:complexType name='D'><xs:complexContent><xs:extension base='t:B'/></xs:complexContent>"
                  "</xs:complexType>",
              "targetNamespace='urn:t' xmlns:t='urn:t'"),
       "cos-ct-extends.1.1"},
      {"an annotation holding a derivation is no derivation",
       schema(complex_base(" final='#all'") +
              "<xs:annotation><xs:appinfo><xs:extension base='B'/></xs:appinfo></xs:annotation>"),
       nullptr},
  };
  for (const Case &c : cases) expect(c);
}

// The simple counterpart of complex_base, with the same rule for the argument: empty, or starting
// with a space.
std::string simple_base(const std::string &final_attr) {
  return "<xs:simpleType name='B'" + final_attr + "><xs:restriction base='xs:int'/></xs:simpleType>";
}

// A complex type that extends the simple type `B` by simple content. It is the one way to derive
// from a simple type by extension, and so the case in which "extension" in the final list of a
// simple type matters.
const char kSimpleExtension[] =
    "<xs:complexType name='C'><xs:simpleContent><xs:extension base='B'><xs:anyAttribute/></xs:extension>"
    "</xs:simpleContent></xs:complexType>";

TEST(XsdFinal, SimpleTypeDerivations) {
  // The three derivations share the name `D`, so a schema can hold just one of them.
  const std::string restriction = "<xs:simpleType name='D'><xs:restriction base='B'/></xs:simpleType>";
  const std::string list = "<xs:simpleType name='D'><xs:list itemType='B'/></xs:simpleType>";
  // `B` is the second member, after a built-in type that forbids nothing, so checking the first
  // member alone would miss it. The trailing underscore is needed because `union` is a C++
  // keyword.
  const std::string union_ = "<xs:simpleType name='D'><xs:union memberTypes='xs:string B'/></xs:simpleType>";
  // Each method is refused under a code of its own, so the rows also show that the right method
  // was recognized. #all covers list and union as well as restriction, while 'list union' leaves
  // restriction open.
  const Case cases[] = {
      {"restriction of final=restriction", schema(simple_base(" final='restriction'") + restriction),
       "st-props-correct.3"},
      {"list of final=list", schema(simple_base(" final='list'") + list), "cos-st-restricts.2.1"},
      {"union of final=union", schema(simple_base(" final='union'") + union_), "cos-st-restricts.3.1"},
      {"list of final=#all", schema(simple_base(" final='#all'") + list), "cos-st-restricts.2.1"},
      {"union under finalDefault", schema(simple_base("") + union_, "finalDefault='union'"), "cos-st-restricts.3.1"},
      {"restriction of final='list union'", schema(simple_base(" final='list union'") + restriction), nullptr},
      {"list of final=restriction", schema(simple_base(" final='restriction'") + list), nullptr},
      {"union of final=list", schema(simple_base(" final='list'") + union_), nullptr},
      {"complex-type finalDefault tokens", schema(simple_base("") + restriction, "finalDefault='extension'"), nullptr},
      // A simple type's own final list may forbid extension by simple
      // content; finalDefault's extension does not reach simple types in a
      // document read as 1.0.
      {"simple content extending final=extension", schema(simple_base(" final='extension'") + kSimpleExtension),
       "cos-ct-extends.1.1"},
      {"simple content extending final=#all", schema(simple_base(" final='#all'") + kSimpleExtension),
       "cos-ct-extends.1.1"},
      {"simple content under finalDefault=#all", schema(simple_base("") + kSimpleExtension, "finalDefault='#all'"),
       nullptr},
      {"simple content extending final='restriction list'",
       schema(simple_base(" final='restriction list'") + kSimpleExtension), nullptr},
      {"restriction inside an element",
       schema(simple_base(" final='restriction'") +
              "<xs:element name='e'><xs:simpleType><xs:restriction base='B'/></xs:simpleType></xs:element>"),
       "st-props-correct.3"},
  };
  for (const Case &c : cases) expect(c);
}

TEST(XsdFinal, SubstitutionGroupExclusions) {
  // The types cover each path from `B`: `D` is one extension step, `R` one restriction step, and
  // `RE` an extension of `R`. `RE` shows that the whole path counts: its last step is an
  // extension, but a head with final='restriction' still refuses it because of the step below.
  const std::string types = complex_base("") + complex_derived("extension") +
                            "<xs:complexType name='R'><xs:complexContent><xs:restriction base='B'>" + kSeq +
                            "</xs:restriction></xs:complexContent></xs:complexType>" +
                            "<xs:complexType name='RE'><xs:complexContent><xs:extension base='R'/>"
                            "</xs:complexContent></xs:complexType>";
  // Declares the head `h` with type `B`. The argument follows the type attribute directly, so it
  // too is empty or starts with a space.
  auto head = [](const char *final_attr) {
    return std::string("<xs:element name='h' type='B'") + final_attr + "/>";
  };
  // The finalDefault row can't use `types`: under '#all' the restriction of `B` would itself be
  // refused, with a different code. It gives `B` and `R` an empty final, so the default reaches
  // just the head. A member with the head's own type has no derivation step, so even #all excludes
  // nothing. A head without a type has xs:anyType. `B` restricts that implicitly, so the path to
  // `R` holds restrictions alone and final='extension' accepts it, while `D` adds an extension
  // step and is refused.
  const Case cases[] = {
      {"extended type, head final=extension",
       schema(types + head(" final='extension'") + "<xs:element name='m' type='D' substitutionGroup='h'/>"),
       "e-props-correct.4"},
      {"restricted type, head final=restriction",
       schema(types + head(" final='restriction'") + "<xs:element name='m' type='R' substitutionGroup='h'/>"),
       "e-props-correct.4"},
      {"restriction then extension, head final=restriction",
       schema(types + head(" final='restriction'") + "<xs:element name='m' type='RE' substitutionGroup='h'/>"),
       "e-props-correct.4"},
      {"under finalDefault=#all",
       schema(complex_base(" final=''") +
                  "<xs:complexType name='R' final=''><xs:complexContent><xs:restriction base='B'>" + kSeq +
                  "</xs:restriction></xs:complexContent></xs:complexType>" + head("") +
                  "<xs:element name='m' type='R' substitutionGroup='h'/>",
              "finalDefault='#all'"),
       "e-props-correct.4"},
      {"anonymous extension, head final=#all",
       schema(types + head(" final='#all'") +
              "<xs:element name='m' substitutionGroup='h'><xs:complexType><xs:complexContent>"
              "<xs:extension base='B'/></xs:complexContent></xs:complexType></xs:element>"),
       "e-props-correct.4"},
      {"restricted type, head final=extension",
       schema(types + head(" final='extension'") + "<xs:element name='m' type='R' substitutionGroup='h'/>"), nullptr},
      {"the head's own type, head final=#all",
       schema(types + head(" final='#all'") + "<xs:element name='m' type='B' substitutionGroup='h'/>"), nullptr},
      {"no type: the head's, head final=#all",
       schema(types + head(" final='#all'") + "<xs:element name='m' substitutionGroup='h'/>"), nullptr},
      {"head without a type, member extending, head final=extension",
       schema(types + "<xs:element name='h' final='extension'/><xs:element name='m' type='D' substitutionGroup='h'/>"),
       "e-props-correct.4"},
      {"head without a type, member restricting, head final=extension",
       schema(types + "<xs:element name='h' final='extension'/><xs:element name='m' type='R' substitutionGroup='h'/>"),
       nullptr},
  };
  for (const Case &c : cases) expect(c);
}

TEST(XsdReferences, ReferencesCarryNoDeclarationProperties) {
  // Puts the reference into a type beside valid global declarations `g` and `ga`, so the reference
  // is the one thing in question. The attribute markup comes after the sequence, as the content of
  // a complex type requires. Element rows omit the second argument; attribute rows pass an empty
  // particle, which leaves an empty and still valid sequence.
  auto in_type = [](const std::string &particle, const std::string &attribute = "") {
    return schema("<xs:element name='g' type='xs:string'/><xs:attribute name='ga' type='xs:string'/>"
                  "<xs:complexType name='T'><xs:sequence>" +
                  particle + "</xs:sequence>" + attribute + "</xs:complexType>");
  };
  // What belongs to the declaration is refused even where it would change nothing: the inline
  // types restrict xs:string, the type `g` and `ga` already have. What belongs to the single use
  // is allowed: occurrences, an id and an annotation on an element, and use, default and an
  // annotation on an attribute. The two kinds differ on default, which an element reference may
  // not carry and an attribute reference may.
  const Case cases[] = {
      {"element ref with type", in_type("<xs:element ref='g' type='xs:int'/>"), "src-element"},
      {"element ref with block", in_type("<xs:element ref='g' block='#all'/>"), "src-element"},
      {"element ref with nillable", in_type("<xs:element ref='g' nillable='true'/>"), "src-element"},
      {"element ref with default", in_type("<xs:element ref='g' default='x'/>"), "src-element"},
      {"element ref with fixed", in_type("<xs:element ref='g' fixed='x'/>"), "src-element"},
      {"element ref with form", in_type("<xs:element ref='g' form='qualified'/>"), "src-element"},
      {"element ref with an inline type",
       in_type("<xs:element ref='g'><xs:simpleType><xs:restriction base='xs:string'/></xs:simpleType></xs:element>"),
       "src-element"},
      {"element ref with an identity constraint",
       in_type("<xs:element ref='g'><xs:key name='k'><xs:selector xpath='.'/><xs:field xpath='.'/></xs:key>"
               "</xs:element>"),
       "src-element"},
      {"element ref with occurrences and an annotation",
       in_type("<xs:element ref='g' minOccurs='0' maxOccurs='3' id='i'><xs:annotation/></xs:element>"), nullptr},
      {"attribute ref with type", in_type("", "<xs:attribute ref='ga' type='xs:int'/>"), "src-attribute"},
      {"attribute ref with form", in_type("", "<xs:attribute ref='ga' form='qualified'/>"), "src-attribute"},
      {"attribute ref with an inline type",
       in_type("", "<xs:attribute ref='ga'><xs:simpleType><xs:restriction base='xs:string'/></xs:simpleType>"
                   "</xs:attribute>"),
       "src-attribute"},
      {"attribute ref with use, default and an annotation",
       in_type("", "<xs:attribute ref='ga' use='optional' default='x'><xs:annotation/></xs:attribute>"), nullptr},
  };
  for (const Case &c : cases) expect(c);
}

}  // namespace

namespace {

// Fixed values are one value of the declared type: white space normalized
// as the type says, numbers and booleans compared by value; strings keep
// their spaces; empty content takes the fixed value; mixed content matches
// character by character.
TEST(XsdFixedValues, ComparedInTheValueSpace) {
  // Each row is tried in three places: a local element, an attribute and a global element. `valid`
  // is compared with the validation result itself, so a result other than 1 or 0 fails the row.
  struct Row {
    const char *type;
    const char *fixed;
    const char *value;  // element content and attribute value
    int valid;
  };
  // Both sides are normalized before they are compared. xs:token turns "a  b" and " a b " into "a
  // b"; xs:string keeps its spaces, so " abc" is not "abc". Equal values may be spelled
  // differently: 0123 is 123, 1e2 is 100, the boolean 0 is false, and the time zones Z and +00:00
  // are the same. "XII" is not 12, because strings are compared as characters.
  const Row rows[] = {
      {"xs:integer", "123", "  123 ", 1},     {"xs:integer", "  123 ", "123", 1},
      {"xs:integer", "123", "124", 0},        {"xs:integer", "123", "0123", 1},
      {"xs:decimal", "1.0", "1", 1},          {"xs:decimal", "1.5", "1.50", 1},
      {"xs:decimal", "1.5", "1.4", 0},        {"xs:double", "1e2", "100", 1},
      {"xs:boolean", "true", "1", 1},         {"xs:boolean", "true", "false", 0},
      {"xs:boolean", "0", " false ", 1},      {"xs:string", "abc", " abc", 0},
      {"xs:string", "abc", "abc", 1},         {"xs:token", "a  b", " a b ", 1},
      {"xs:NMTOKENS", "X\tY", "X Y", 1},      {"xs:date", "2002-10-10Z", "2002-10-10+00:00", 1},
      {"xs:string", "12", "XII", 0},          {"xs:anyURI", "a", "b", 0},
  };
  for (const Row &r : rows) {
    // The checks below name just the place that failed; the trace adds the row.
    SCOPED_TRACE(std::string(r.type) + " fixed '" + r.fixed + "' value '" + r.value + "'");
    // The attribute `a` is optional, so the instance that checks the element can leave it out. The
    // element `g` is global and can therefore be the root of a document.
    const std::string text = schema(
        std::string("<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='e' type='") + r.type +
        "' fixed='" + r.fixed + "'/></xs:sequence><xs:attribute name='a' type='" + r.type + "' fixed='" + r.fixed +
        "'/></xs:complexType></xs:element><xs:element name='g' type='" + r.type + "' fixed='" + r.fixed + "'/>");
    const std::string value(r.value);
    EXPECT_EQ(xsdtest::validate(text, "<r><e>" + value + "</e></r>").result, r.valid) << "local element";
    // The element `e` is left empty and takes its fixed value, so the attribute alone decides the
    // result.
    EXPECT_EQ(xsdtest::validate(text, "<r a='" + value + "'><e/></r>").result, r.valid) << "attribute";
    EXPECT_EQ(xsdtest::validate(text, "<g>" + value + "</g>").result, r.valid) << "global element";
    // This holds for every row, including those whose value is refused, since neither the element
    // nor the attribute has a value here that could differ.
    EXPECT_EQ(xsdtest::validate(text, "<r><e/></r>").result, 1) << "empty content takes the fixed value";
  }
  // Mixed content has no simple type to normalize it, so the second space in "a  b" makes it
  // differ from the fixed "a b".
  const std::string mixed = schema(
      "<xs:element name='m' fixed='a b'><xs:complexType mixed='true'><xs:sequence/></xs:complexType></xs:element>");
  EXPECT_EQ(xsdtest::validate(mixed, "<m>a b</m>").result, 1);
  EXPECT_EQ(xsdtest::validate(mixed, "<m>a  b</m>").result, 0);
  // With simple content the comparison goes by the type that is extended: " 5 " is collapsed and
  // read as the xs:int 5, and the attribute `u` plays no part in it.
  const std::string simple_content = schema(
      "<xs:element name='s' fixed='5'><xs:complexType><xs:simpleContent><xs:extension base='xs:int'>"
      "<xs:attribute name='u'/></xs:extension></xs:simpleContent></xs:complexType></xs:element>");
  EXPECT_EQ(xsdtest::validate(simple_content, "<s u='x'> 5 </s>").result, 1);
  EXPECT_EQ(xsdtest::validate(simple_content, "<s>6</s>").result, 0);
}

}  // namespace
