// Validation messages name elements and attributes by their expanded names
// in Clark notation ("{uri}local", plain "local" in no namespace), stand in
// document order with their positions, and a rejected schema gives the
// line of the component at fault for every kind of fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xsd/validate_fixture.h"
#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::DocPtr;
using xsdtest::Lines;
using xsdtest::parse;
using xsdtest::schema;
using xsdtest::validate;

// One content model, attribute set and identity constraint, in the schemas
// of the table below.
const char *kBody =
    "<xs:element name='r'><xs:complexType><xs:sequence>"
    "<xs:element name='a' type='xs:int' maxOccurs='unbounded'/>"
    "<xs:element name='b' minOccurs='0'/>"
    "</xs:sequence><xs:attribute name='n' type='xs:int'/><xs:attribute name='q' use='required'/>"
    "</xs:complexType>"
    "<xs:unique name='u'><xs:selector xpath='*'/><xs:field xpath='.'/></xs:unique></xs:element>"
    "<xs:element name='abstract' abstract='true'/>";

// The rows put kBody into schemas with different namespace settings, so the same faults appear
// under different expanded names. Positions stand in the expected messages as the fixed text @L:C;
// real line numbers are the subject of MessagesStandInDocumentOrder.
TEST(XsdMessageNames, ElementsAndAttributesByExpandedName) {
  // One document and its complete list of messages. The lists are compared whole, so an additional
  // message or another order fails the row just as a wrong text does. The schema attributes are
  // what decides which names are qualified.
  struct Case {
    const char *label;
    const char *schema_attributes;
    std::string document;
    Lines messages;
  };
  // Needed for the wildcard schema after the table, not for the rows. With ##other it takes
  // elements of a namespace other than the target namespace.
  const std::string any_child = "<xs:any namespace='##other' processContents='strict' minOccurs='0'/>";
  // A content model fault is placed at the child that does not fit but also names the parent, as
  // with c in r. After one a both a and b are possible, as a repeats and b is optional, so both
  // are listed as expected. In the xsi row the second a gives two messages: the nil is refused,
  // and its empty text is then judged as xs:int. In the last row 1 and 01 differ as text but are
  // equal as xs:int, so the second a is the duplicate.
  const Case cases[] = {
      {"no namespace", "", "<r n='x' q='1' z='1'><a>1</a><c/></r>",
       {"element 'r' @L:C: attribute 'n': lexical value does not match its type: value 'x' is not a valid xs:int",
        "element 'r' @L:C: attribute 'z': not declared (strict)",
        "element 'c' @L:C: element 'r': children do not match the content model (at 'c'): element 'c' is not "
        "allowed in 'r'; expected one of a, b"}},
      {"qualified elements", "targetNamespace='urn:a' elementFormDefault='qualified'",
       "<r xmlns='urn:a' n='x' q='1' z='1'><a>1</a><c/></r>",
       {"element '{urn:a}r' @L:C: attribute 'n': lexical value does not match its type: value 'x' is not a "
        "valid xs:int",
        "element '{urn:a}r' @L:C: attribute 'z': not declared (strict)",
        "element '{urn:a}c' @L:C: element '{urn:a}r': children do not match the content model (at '{urn:a}c'): "
        "element '{urn:a}c' is not allowed in '{urn:a}r'; expected one of {urn:a}a, {urn:a}b"}},
      {"unqualified locals", "targetNamespace='urn:a'", "<p:r xmlns:p='urn:a' q='1'><a>x</a><p:a>1</p:a></p:r>",
       {"element 'a' @L:C: element 'a': lexical value does not match its type: value 'x' is not a valid xs:int",
        "element '{urn:a}a' @L:C: element '{urn:a}r': children do not match the content model (at '{urn:a}a'): "
        "element '{urn:a}a' is not allowed in '{urn:a}r'; expected one of a, b"}},
      {"qualified attributes", "targetNamespace='urn:a' attributeFormDefault='qualified'",
       "<p:r xmlns:p='urn:a' xmlns:o='urn:o' p:n='x' o:z='1'><a>1</a></p:r>",
       {"element '{urn:a}r' @L:C: attribute '{urn:a}n': lexical value does not match its type: value 'x' is not "
        "a valid xs:int",
        "element '{urn:a}r' @L:C: attribute '{urn:a}q': required but absent",
        "element '{urn:a}r' @L:C: attribute '{urn:o}z': not declared (strict)"}},
      {"undeclared root in another namespace", "targetNamespace='urn:a'", "<o:r xmlns:o='urn:o'/>",
       {"element '{urn:o}r' @L:C: element '{urn:o}r': not declared (strict)"}},
      {"abstract declaration", "targetNamespace='urn:a'", "<abstract xmlns='urn:a'/>",
       {"element '{urn:a}abstract' @L:C: element '{urn:a}abstract': cvc-elt.2: the declaration is abstract"}},
      {"xsi:type and xsi:nil", "targetNamespace='urn:a'",
       "<p:r xmlns:p='urn:a' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' q='1'>"
       "<a xsi:type='p:none'>1</a><a xsi:nil='true'/></p:r>",
       {"element 'a' @L:C: element 'a': cvc-elt.4.2: xsi:type 'p:none' names no type definition",
        "element 'a' @L:C: element 'a': cvc-elt.3.1: xsi:nil 'true' on an element that is not nillable",
        "element 'a' @L:C: element 'a': lexical value does not match its type: value '' is not a valid xs:int"}},
      {"identity constraint at the selected node", "targetNamespace='urn:a' elementFormDefault='qualified'",
       "<r xmlns='urn:a' q='1'><a>1</a><a>01</a></r>",
       {"element '{urn:a}a' @L:C: unique 'u': duplicate key tuple"}},
  };
  for (const Case &c : cases) {
    auto outcome = validate(schema(kBody, c.schema_attributes), c.document);
    EXPECT_EQ(outcome.messages, c.messages) << c.label;
  }
  // A strict wildcard names what it expects and the child it cannot take.
  const std::string wild =
      schema("<xs:element name='w'><xs:complexType><xs:sequence><xs:element name='a' minOccurs='0'/>" + any_child +
                 "</xs:sequence></xs:complexType></xs:element>",
             "targetNamespace='urn:a' elementFormDefault='qualified'");
  // The wildcard itself accepts {urn:o}x, since urn:o is not the target namespace. Strict
  // processing then needs a global declaration, and there is none, so the message is about the
  // missing declaration and not about the content model.
  EXPECT_EQ(validate(wild, "<w xmlns='urn:a'><o:x xmlns:o='urn:o'/></w>").messages,
            (Lines{"element '{urn:o}x' @L:C: element '{urn:o}x': cvc-complex-type.2.4.c: no global declaration of "
                   "this element, which the strict wildcard requires"}));
  // The first a uses up the only place for it. The second cannot go to the wildcard, because
  // ##other leaves out urn:a, so the message lists just the wildcard as what could still follow.
  EXPECT_EQ(validate(wild, "<w xmlns='urn:a'><a/><a/></w>").messages,
            (Lines{"element '{urn:a}a' @L:C: element '{urn:a}w': children do not match the content model (at "
                   "'{urn:a}a'): element '{urn:a}a' is not allowed in '{urn:a}w'; expected one of an element of "
                   "##other"}));
}

TEST(XsdMessageNames, MessagesStandInDocumentOrder) {
  // The content model of r is judged before its children are walked, and
  // identity constraints and IDREFs after the whole walk: the messages
  // still come in the order of the nodes they stand at.
  const std::string s = schema(
      "<xs:element name='r'><xs:complexType><xs:sequence>"
      "<xs:element name='i' type='xs:int' maxOccurs='unbounded'/>"
      "<xs:element name='ref' type='xs:IDREF' minOccurs='0'/>"
      "</xs:sequence></xs:complexType>"
      "<xs:key name='k'><xs:selector xpath='i'/><xs:field xpath='.'/></xs:key></xs:element>");
  const std::string document =
      "<r>\n<i>1</i>\n<i>x</i>\n<i>1</i>\n<ref>none</ref>\n<i>2</i>\n<i>y</i>\n</r>";
  // Compiles and validates in separate steps, because lines and columns are read from the compiled
  // schema object after the validation.
  auto c = compile(s);
  ASSERT_EQ(c.status, QUORVEL_OK) << c.error();
  DocPtr doc = parse(document);
  ASSERT_EQ(quorvel_xsd_validate(c.xsd.get(), doc.get()), 0);
  std::vector<int> lines;
  for (uint64_t i = 0; i < quorvel_xsd_error_count(c.xsd.get()); ++i)
    lines.push_back(quorvel_xsd_error_line(c.xsd.get(), i));
  // x at 3, the duplicate 1 at 4, the IDREF at 5, the i after ref at 6, y at 7.
  EXPECT_EQ(lines, (std::vector<int>{3, 4, 5, 6, 7})) << ::testing::PrintToString(xsdtest::messages(c.xsd.get()));
  for (uint64_t i = 0; i < quorvel_xsd_error_count(c.xsd.get()); ++i) {
    std::string text = quorvel_xsd_error_at(c.xsd.get(), i);
    EXPECT_NE(text.find(" @" + std::to_string(lines[i]) + ":"), std::string::npos) << text;
    EXPECT_GT(quorvel_xsd_error_column(c.xsd.get(), i), 0) << text;
  }
}

TEST(XsdMessageNames, EachKindOfSchemaFaultGivesTheLineOfItsComponent) {
  // A fault and the fragment of schema that shows it. The fragment must not contain a line break,
  // or the fault could move off the line that the test expects.
  struct Case {
    const char *label;
    const char *component;  // stands on line 5, after lines that are fine
  };
  // Where a fault lies between two components, as with two global elements of one name or a base
  // and its restriction, both stand in the same fragment. The line is then the same whichever of
  // them is reported. Other rows hide the fault deep inside a component, such as the unclosed '(a'
  // of a pattern or the second way to match a in the ambiguous choice.
  const Case cases[] = {
      {"unresolved type", "<xs:element name='e' type='nosuch'/>"},
      {"unresolved element reference",
       "<xs:element name='r'><xs:complexType><xs:sequence><xs:element ref='nosuch'/></xs:sequence>"
       "</xs:complexType></xs:element>"},
      {"unresolved attribute reference",
       "<xs:attributeGroup name='g'><xs:attribute ref='nosuch'/></xs:attributeGroup>"},
      {"unresolved group", "<xs:complexType name='t'><xs:group ref='nosuch'/></xs:complexType>"},
      {"unresolved attribute group", "<xs:complexType name='t'><xs:attributeGroup ref='nosuch'/></xs:complexType>"},
      {"unresolved base",
       "<xs:complexType name='t'><xs:complexContent><xs:extension base='nosuch'/></xs:complexContent>"
       "</xs:complexType>"},
      {"unresolved member type", "<xs:simpleType name='s'><xs:union memberTypes='xs:int nosuch'/></xs:simpleType>"},
      {"unresolved substitution group head", "<xs:element name='e' substitutionGroup='nosuch'/>"},
      {"two global elements of one name", "<xs:element name='e'/><xs:element name='e'/>"},
      {"default and fixed", "<xs:element name='e' default='1' fixed='1'/>"},
      {"required with default",
       "<xs:complexType name='t'><xs:attribute name='a' use='required' default='2'/></xs:complexType>"},
      {"enumeration outside the base",
       "<xs:simpleType name='s'><xs:restriction base='xs:int'><xs:enumeration value='x'/></xs:restriction>"
       "</xs:simpleType>"},
      {"facet not applicable",
       "<xs:simpleType name='s'><xs:restriction base='xs:int'><xs:maxLength value='2'/></xs:restriction>"
       "</xs:simpleType>"},
      {"minLength above maxLength",
       "<xs:simpleType name='s'><xs:restriction base='xs:string'><xs:minLength value='5'/>"
       "<xs:maxLength value='2'/></xs:restriction></xs:simpleType>"},
      {"pattern", "<xs:simpleType name='s'><xs:restriction base='xs:string'><xs:pattern value='(a'/>"
                  "</xs:restriction></xs:simpleType>"},
      {"ambiguous content model",
       "<xs:element name='r'><xs:complexType><xs:choice><xs:element name='a'/><xs:sequence>"
       "<xs:element name='a'/></xs:sequence></xs:choice></xs:complexType></xs:element>"},
      {"inconsistent declarations",
       "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' type='xs:int'/>"
       "<xs:element name='a' type='xs:string'/></xs:sequence></xs:complexType></xs:element>"},
      {"circular group", "<xs:group name='g'><xs:sequence><xs:group ref='g'/></xs:sequence></xs:group>"},
      {"restriction that is none",
       "<xs:complexType name='b'><xs:sequence><xs:element name='a'/></xs:sequence></xs:complexType>"
       "<xs:complexType name='t'><xs:complexContent><xs:restriction base='b'><xs:sequence>"
       "<xs:element name='z'/></xs:sequence></xs:restriction></xs:complexContent></xs:complexType>"},
      {"two attributes of one name", "<xs:complexType name='t'><xs:attribute name='a'/><xs:attribute name='a'/>"
                                     "</xs:complexType>"},
      {"minOccurs above maxOccurs",
       "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' minOccurs='3' maxOccurs='2'/>"
       "</xs:sequence></xs:complexType></xs:element>"},
      {"selector", "<xs:element name='e'><xs:key name='k'><xs:selector xpath='a['/><xs:field xpath='.'/>"
                   "</xs:key></xs:element>"},
      {"unknown attribute", "<xs:element name='e' bogus='1'/>"},
      {"misplaced child", "<xs:element name='e'><xs:sequence/></xs:element>"},
      {"default outside the type", "<xs:element name='e' type='xs:int' default='x'/>"},
      {"mixed base, element-only extension",
       "<xs:complexType name='B' mixed='true'><xs:sequence><xs:element name='a'/></xs:sequence></xs:complexType>"
       "<xs:complexType name='D'><xs:complexContent><xs:extension base='B'><xs:sequence><xs:element name='c'/>"
       "</xs:sequence></xs:extension></xs:complexContent></xs:complexType>"},
      {"simple content of a complex base",
       "<xs:complexType name='B'><xs:sequence/></xs:complexType><xs:complexType name='D'><xs:simpleContent>"
       "<xs:extension base='B'/></xs:simpleContent></xs:complexType>"},
      {"an XML Schema 1.1 element", "<xs:element name='e'><xs:alternative type='xs:int'/></xs:element>"},
  };
  for (const Case &c : cases) {
    const std::string text = std::string("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n"
                                         "<xs:element name='pad1'/>\n\n<xs:element name='pad2'/>\n") +
                             c.component + "\n<xs:element name='pad3'/>\n</xs:schema>";
    // Elements of 1.1 are refused only when the caller asks for 1.0.
    auto r = compile(text, std::string(c.label).find("1.1") != std::string::npos ? 10 : 0);
    // The schema object is still there after a failed compilation and carries the position of the
    // error, which the next two checks read from it. A row that compiles ends the test here, as it
    // has no error position to look at.
    ASSERT_EQ(r.status, QUORVEL_ERROR_PARSE) << c.label;
    EXPECT_EQ(quorvel_xsd_compile_error_line(r.xsd.get()), 5) << c.label << ": " << r.error();
    EXPECT_GT(quorvel_xsd_compile_error_column(r.xsd.get()), 0) << c.label << ": " << r.error();
  }
}

TEST(XsdMessageNames, UnresolvedReferencesNameTheirExpandedName) {
  // Leaves the schema tag open so that a row can add a targetNamespace. The prefix p is bound in
  // all rows, and q in none.
  const std::string head = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:p='urn:p'";
  struct Case {
    std::string text;
    const char *message;
  };
  // In the first row the name has no prefix and no default namespace is declared, so it is printed
  // without braces. In the second p:nosuch is resolved to urn:p before the lookup fails, and the
  // message shows the URI in place of the prefix. In the third q cannot be resolved, so there is
  // no expanded name and the message quotes the name as written.
  const Case cases[] = {
      {head + "><xs:element name='e' type='nosuch'/></xs:schema>", "names nosuch, which"},
      {head + " targetNamespace='urn:p'><xs:element name='e' type='p:nosuch'/></xs:schema>",
       "names {urn:p}nosuch, which"},
      {head + "><xs:element name='e' type='q:nosuch'/></xs:schema>", "'q:nosuch' has a prefix bound to no namespace"},
  };
  for (const Case &c : cases) {
    auto r = compile(c.text);
    ASSERT_EQ(r.status, QUORVEL_ERROR_PARSE) << c.text;
    // Looks for a part of the message. The words around the name matter: "names nosuch, which" is
    // not found if a namespace is put before the name or something is added after it.
    EXPECT_NE(std::string(r.error()).find(c.message), std::string::npos) << r.error();
  }
}

}  // namespace
