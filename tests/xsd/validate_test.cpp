// Instance validation: the interface, attributes, content models, text and
// the order of the messages.
#include <gtest/gtest.h>

#include <string>

#include "xsd/validate_fixture.h"

namespace {

using xsdtest::DocPtr;
using xsdtest::Lines;
using xsdtest::parse;
using xsdtest::schema;
using xsdtest::validate;

TEST(XsdValidate, Interface) {
  auto c = xsdtest::compile(schema("<xs:element name='r' type='xs:string'/>"));
  QuorvelXsd *xsd = c.xsd.get();
  DocPtr valid = parse("<r>text</r>");
  DocPtr undeclared = parse("<a>\n  <x/></a>");
  DocPtr empty(quorvel_document_create());
  EXPECT_EQ(quorvel_xsd_error_count(xsd), 0u);
  EXPECT_EQ(quorvel_xsd_error_at(xsd, 0), nullptr);
  EXPECT_EQ(quorvel_xsd_validate(nullptr, valid.get()), -1);
  EXPECT_EQ(quorvel_xsd_validate(xsd, nullptr), -1);
  EXPECT_EQ(quorvel_xsd_error_count(nullptr), 0u);
  EXPECT_EQ(quorvel_xsd_error_at(nullptr, 0), nullptr);

  // The undeclared root: one message at the root's own position.
  QuorvelSourcePosition at{};
  quorvel_node_source_position(quorvel_element_as_node(quorvel_document_root(undeclared.get())), &at);
  EXPECT_EQ(quorvel_xsd_validate(xsd, undeclared.get()), 0);
  ASSERT_EQ(quorvel_xsd_error_count(xsd), 1u);
  EXPECT_EQ(std::string(quorvel_xsd_error_at(xsd, 0)),
            "element 'a' @1:" + std::to_string(at.column) + ": element 'a': not declared (strict)");
  EXPECT_EQ(quorvel_xsd_error_at(xsd, 1), nullptr);

  // A second run drops the first one's messages, also when it cannot run.
  EXPECT_EQ(quorvel_xsd_validate(xsd, empty.get()), -1);
  EXPECT_EQ(quorvel_xsd_error_count(xsd), 0u);
  EXPECT_EQ(quorvel_xsd_validate(xsd, undeclared.get()), 0);
  EXPECT_EQ(quorvel_xsd_validate(xsd, valid.get()), 1);
  EXPECT_EQ(quorvel_xsd_error_count(xsd), 0u);
  EXPECT_EQ(quorvel_xsd_error_at(xsd, 0), nullptr);
}

TEST(XsdValidate, MessagesWithoutSourcePosition) {
  auto c = xsdtest::compile(schema("<xs:element name='r' type='xs:int'/>"));
  DocPtr doc(quorvel_document_create());
  QuorvelElement *root = quorvel_element_create(doc.get(), "r");
  ASSERT_EQ(quorvel_document_set_root(doc.get(), root), 0);
  ASSERT_EQ(quorvel_element_set_text(root, "x"), 0);
  EXPECT_EQ(quorvel_xsd_validate(c.xsd.get(), doc.get()), 0);
  EXPECT_EQ(xsdtest::messages(c.xsd.get()), Lines{"element 'r': element 'r': lexical value does not match its type: value 'x' is not a valid xs:int"});
}

TEST(XsdValidate, LongMessagesAreCutAtCharacterBoundaries) {
  // Names of two-byte characters, in a namespace: the names and the whole
  // message are cut before a character that would straddle their end.
  std::string name = "e";
  for (int i = 0; i < 400; ++i) name += "\xC3\xA9";
  auto whole_characters = [](const std::string &text) {
    for (size_t i = 0; i < text.size(); ++i)
      if (static_cast<unsigned char>(text[i]) == 0xC3 &&
          (i + 1 == text.size() || static_cast<unsigned char>(text[i + 1]) != 0xA9))
        return false;
    return true;
  };
  auto c = xsdtest::compile(schema("<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='" + name +
                                   "'/></xs:sequence></xs:complexType></xs:element>"));
  const std::string documents[] = {"<" + name + " xmlns='urn:long'/>", "<r><x/></r>",
                                   "<r><" + name + "/><" + name + "/></r>"};
  for (const std::string &document : documents) {
    DocPtr doc = parse(document);
    EXPECT_EQ(quorvel_xsd_validate(c.xsd.get(), doc.get()), 0);
    ASSERT_GE(quorvel_xsd_error_count(c.xsd.get()), 1u);
    std::string message = quorvel_xsd_error_at(c.xsd.get(), 0);
    EXPECT_LE(message.size(), 639u);
    EXPECT_GE(message.size(), 200u);
    EXPECT_TRUE(whole_characters(message)) << message;
  }
}

const char *kAttributeSchema =
    "<xs:complexType name='T'><xs:attribute name='id' type='xs:int' use='required'/>"
    "<xs:attribute name='f' fixed='a'/></xs:complexType>"
    "<xs:complexType name='P'><xs:sequence><xs:element name='s' minOccurs='0'/></xs:sequence></xs:complexType>"
    "<xs:complexType name='Other'><xs:anyAttribute namespace='##other'/></xs:complexType>"
    "<xs:complexType name='Listed'><xs:anyAttribute namespace='##local\turn:q'/></xs:complexType>"
    "<xs:complexType name='Any'><xs:attribute name='k'/><xs:anyAttribute/></xs:complexType>"
    "<xs:element name='r' type='T'/><xs:element name='p' type='P'/><xs:element name='o' type='Other'/>"
    "<xs:element name='l' type='Listed'/><xs:element name='y' type='Any'/>";

TEST(XsdValidate, Attributes) {
  const std::string xsi = " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:schemaLocation='u v'";
  struct Case {
    std::string document;
    Lines messages;
  } cases[] = {
      {"<r id='1' f='a'/>", {}},
      {"<r f='a'/>", {"element 'r' @L:C: attribute 'id': required but absent"}},
      {"<r id='1' f='b'/>", {"element 'r' @L:C: attribute 'f': value does not match the fixed value"}},
      {"<r id='1' x='2'/>", {"element 'r' @L:C: attribute 'x': not declared (strict)"}},
      {"<r id='12a'/>", {"element 'r' @L:C: attribute 'id': lexical value does not match its type: value '12a' is not a valid xs:int"}},
      // Attributes meet their declarations by expanded name: q:id is not id.
      {"<r xmlns:q='urn:q' q:id='1'/>",
       {"element 'r' @L:C: attribute 'id': required but absent",
        "element 'r' @L:C: attribute '{urn:q}id': not declared (strict)"}},
      // Schema-instance attributes stand on any element.
      {"<r id='1'" + xsi + "/>", {}},
      {"<r id='1' xmlns:i='http://www.w3.org/2001/XMLSchema-instance' i:noNamespaceSchemaLocation='v'/>", {}},
      {"<p" + xsi + "/>", {}},
      // "##other" without a target namespace admits every qualified
      // attribute and no unqualified one.
      {"<o xmlns:q='urn:q' q:a='1' b='2'/>", {"element 'o' @L:C: attribute 'b': not declared (strict)"}},
      {"<l xmlns:q='urn:q' xmlns:z='urn:z' q:a='1' b='2' z:c='3'/>",
       {"element 'l' @L:C: attribute '{urn:z}c': not declared (strict)"}},
      {"<y xmlns:q='urn:q' q:a='1' b='2' k='3'/>", {}},
  };
  for (const Case &c : cases) {
    auto outcome = validate(schema(kAttributeSchema), c.document);
    EXPECT_EQ(outcome.messages, c.messages) << c.document;
    EXPECT_EQ(outcome.result, c.messages.empty() ? 1 : 0) << c.document;
  }
}

TEST(XsdValidate, AttributeWildcardsInATargetNamespace) {
  const std::string s = schema(
      "<xs:complexType name='O'><xs:anyAttribute namespace='##other'/></xs:complexType>"
      "<xs:complexType name='N'><xs:anyAttribute namespace='##targetNamespace'/></xs:complexType>"
      "<xs:element name='o' type='t:O'/><xs:element name='n' type='t:N'/>",
      "targetNamespace='urn:t' xmlns:t='urn:t'");
  struct Case {
    std::string document;
    Lines messages;
  } cases[] = {
      {"<o xmlns='urn:t' xmlns:q='urn:q' q:a='1'/>", {}},
      {"<o xmlns='urn:t' xmlns:t='urn:t' t:a='1'/>", {"element '{urn:t}o' @L:C: attribute '{urn:t}a': not declared (strict)"}},
      {"<n xmlns='urn:t' xmlns:t='urn:t' t:a='1'/>", {}},
      {"<n xmlns='urn:t' b='1'/>", {"element '{urn:t}n' @L:C: attribute 'b': not declared (strict)"}},
  };
  for (const Case &c : cases) EXPECT_EQ(validate(s, c.document).messages, c.messages) << c.document;
}

TEST(XsdValidate, ContentModels) {
  const std::string s = schema(
      "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' type='xs:int'/>"
      "<xs:element name='b' type='xs:int'/></xs:sequence></xs:complexType></xs:element>"
      "<xs:element name='c'><xs:complexType><xs:choice><xs:element name='a' type='xs:int'/>"
      "<xs:element name='b' type='xs:int'/></xs:choice></xs:complexType></xs:element>"
      "<xs:group name='g'><xs:sequence><xs:element name='deep' type='xs:int'/></xs:sequence></xs:group>"
      "<xs:element name='n'><xs:complexType><xs:sequence><xs:element name='m'><xs:complexType><xs:choice>"
      "<xs:group ref='g'/></xs:choice></xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element>"
      "<xs:element name='w'><xs:complexType><xs:sequence><xs:any namespace='##other' processContents='lax' "
      "maxOccurs='unbounded'/></xs:sequence></xs:complexType></xs:element>"
      "<xs:element name='g' type='xs:int'/>");
  // Messages name the child the model cannot take where it stands (or say
  // the content ended too early) with what the model expected there.
  const std::string mismatch = "element 'r' @L:C: element 'r': children do not match the content model";
  // A child that cannot stand where it is carries the message.
  auto not_allowed = [](const std::string &child) {
    return "element '" + child + "' @L:C: element 'r': children do not match the content model (at '" + child + "'): ";
  };
  struct Case {
    std::string document;
    Lines messages;
  } cases[] = {
      {"<r><a>1</a><b>2</b></r>", {}},
      // c is checked too: its choice needs a or b.
      {"<r><a>1</a><c/><b>2</b></r>",
       {not_allowed("c") + "element 'c' is not allowed in 'r'; expected one of b",
        "element 'c' @L:C: element 'c': children do not match the content model: content of 'c' is incomplete; "
        "expected one of a, b"}},
      {"<r><b>2</b></r>", {not_allowed("b") + "element 'b' is not allowed in 'r'; expected one of a"}},
      {"<r><a>1</a><b>2</b><b>3</b></r>",
       {not_allowed("b") + "element 'b' is not allowed in 'r'; expected no more children"}},
      // An element without child elements is checked against its model too,
      // and character data has no place in element-only content.
      {"<r/>", {mismatch + ": content of 'r' is incomplete; expected one of a"}},
      {"<r>text only</r>",
       {"element 'r' @L:C: element 'r': character data is not allowed in element-only content",
        mismatch + ": content of 'r' is incomplete; expected one of a"}},
      {"<r>\n <a>1</a> <b>2</b>\n</r>", {}},
      {"<c><a>1</a><b>2</b></c>",
       {"element 'b' @L:C: element 'c': children do not match the content model (at 'b'): element 'b' is not "
        "allowed in 'c'; expected no more children"}},
      // Children are checked after a failed content check, in document order.
      {"<r><b>x</b><a>y</a></r>",
       {not_allowed("b") + "element 'b' is not allowed in 'r'; expected one of a",
        "element 'b' @L:C: element 'b': lexical value does not match its type: value 'x' is not a valid xs:int",
        "element 'a' @L:C: element 'a': lexical value does not match its type: value 'y' is not a valid xs:int"}},
      // A local declaration found through a compositor and a group reference.
      {"<n><m><deep>z</deep></m></n>",
       {"element 'deep' @L:C: element 'deep': lexical value does not match its type: value 'z' is not a valid "
        "xs:int"}},
      // Wildcard children: checked only through the global declaration of
      // their expanded name; g is declared in no namespace, not in urn:q.
      {"<w xmlns:q='urn:q'><q:u>z</q:u><q:g>z</q:g></w>", {}},
  };
  for (const Case &c : cases) {
    auto outcome = validate(s, c.document);
    EXPECT_EQ(outcome.messages, c.messages) << c.document;
    EXPECT_EQ(outcome.result, c.messages.empty() ? 1 : 0) << c.document;
  }
}

TEST(XsdValidate, ContentModelsOfManyLengthsInOneDocument) {
  // One model checked for child lists shorter and longer than any before,
  // in one run: each verdict as if the model were checked on its own.
  const std::string s = schema(
      "<xs:element name='r'><xs:complexType><xs:sequence><xs:element ref='g' maxOccurs='unbounded'/>"
      "</xs:sequence></xs:complexType></xs:element>"
      "<xs:element name='g'><xs:complexType><xs:sequence><xs:element name='a' minOccurs='3' maxOccurs='10'/>"
      "</xs:sequence></xs:complexType></xs:element>");
  std::string document = "<r>";
  Lines expected;
  for (int n : {3, 2, 12, 10, 11, 4, 30, 9}) {
    document += "<g>";
    for (int i = 0; i < n; ++i) document += "<a/>";
    document += "</g>";
    // Too few: the content ends early; too many: the eleventh a is refused.
    if (n < 3)
      expected.push_back("element 'g' @L:C: element 'g': children do not match the content model: content of 'g' "
                         "is incomplete; expected one of a");
    if (n > 10)
      expected.push_back("element 'a' @L:C: element 'g': children do not match the content model (at 'a'): "
                         "element 'a' is not allowed in 'g'; expected no more children");
  }
  document += "</r>";
  auto outcome = validate(s, document);
  EXPECT_EQ(outcome.messages, expected);
}

TEST(XsdValidate, ContentModelsTellNamespacesApartInOneDocument) {
  // One model met many times in one run with children of the same local
  // name in and out of a namespace: what one pair was found to do never
  // answers for the other.
  const std::string s = schema(
      "<xs:element name='top'><xs:complexType><xs:sequence><xs:element ref='w' maxOccurs='unbounded'/>"
      "</xs:sequence></xs:complexType></xs:element>"
      "<xs:element name='w'><xs:complexType><xs:sequence><xs:any namespace='##other' processContents='skip'/>"
      "<xs:element name='b' minOccurs='0'/></xs:sequence></xs:complexType></xs:element>");
  const std::string mismatch =
      "element 'b' @L:C: element 'w': children do not match the content model (at 'b'): element 'b' is not allowed "
      "in 'w'; expected one of an element of ##other";
  const std::string bodies[] = {"<q:b/><b/>", "<b/><b/>", "<q:b/>", "<b/>", "<r:b/><b/>", "<b/><q:b/>", "<q:b/><b/>"};
  const bool valid[] = {true, false, true, false, true, false, true};
  std::string document = "<top xmlns:q='urn:q' xmlns:r='urn:r'>";
  Lines expected;
  for (size_t i = 0; i < std::size(bodies); ++i) {
    document += "<w>" + bodies[i] + "</w>";
    if (!valid[i]) expected.push_back(mismatch);
  }
  document += "</top>";
  auto outcome = validate(s, document);
  EXPECT_EQ(outcome.messages, expected);
  EXPECT_EQ(outcome.result, 0);
}

TEST(XsdValidate, Text) {
  const std::string s = schema(
      "<xs:simpleType name='small'><xs:restriction base='xs:int'><xs:maxInclusive value='9'/></xs:restriction>"
      "</xs:simpleType>"
      "<xs:complexType name='priced'><xs:simpleContent><xs:extension base='small'>"
      "<xs:attribute name='cur'/></xs:extension></xs:simpleContent></xs:complexType>"
      "<xs:element name='i' type='xs:int'/><xs:element name='s' type='small'/>"
      "<xs:element name='p' type='priced'/><xs:element name='f' type='xs:string' fixed='a'/>");
  struct Case {
    std::string document;
    Lines messages;
  } cases[] = {
      {"<i>12</i>", {}},
      {"<i>12a</i>", {"element 'i' @L:C: element 'i': lexical value does not match its type: value '12a' is not a valid xs:int"}},
      // The value's white space is collapsed before it is checked, as
      // xs:int's whiteSpace facet says (this case was refused before).
      {"<i> 5</i>", {}},
      {"<i>5 6</i>", {"element 'i' @L:C: element 'i': lexical value does not match its type: value '5 6' is not a valid xs:int"}},
      {"<s> 7\n</s>", {}},
      // Empty content is checked like any other value.
      {"<i/>", {"element 'i' @L:C: element 'i': lexical value does not match its type: value '' is not a valid xs:int"}},
      {"<s></s>", {"element 's' @L:C: element 's': lexical value does not match its type: value '' is not a valid small"}},
      {"<s>7</s>", {}},
      {"<s>10</s>", {"element 's' @L:C: element 's': lexical value does not match its type: value '10' is not a valid small"}},
      {"<p cur='e'>3</p>", {}},
      {"<p>30</p>",
       {"element 'p' @L:C: element 'p': lexical value does not match its type: value '30' is not a valid xs:int"}},
      {"<f>a</f>", {}},
      {"<f/>", {}},
      {"<f>b</f>", {"element 'f' @L:C: element 'f': content does not match the fixed value"}},
  };
  for (const Case &c : cases) {
    auto outcome = validate(s, c.document);
    EXPECT_EQ(outcome.messages, c.messages) << c.document;
    EXPECT_EQ(outcome.result, c.messages.empty() ? 1 : 0) << c.document;
  }
}

// Fixed values of union types compare as values of the member type that
// takes each form (its first, as its whiteSpace facet normalizes the form).
TEST(XsdValidate, FixedValuesOfUnions) {
  struct Case {
    const char *members;
    const char *fixed;
    const char *content;
    bool valid;
  };
  const Case cases[] = {
      {"xs:boolean xs:int xs:string", "1", "true", true},
      {"xs:boolean xs:int xs:string", "1", "01", false},  // xs:int takes "01"
      {"xs:int xs:boolean", "1", "01", true},
      {"xs:int xs:boolean", "1", "true", false},
      {"xs:gYearMonth xs:token xs:normalizedString", "ab  cd ", " ab cd", true},
      {"xs:normalizedString xs:token", "ab  cd", "ab cd", false},
      {"xs:decimal xs:string", "1.0", "1", true},
      {"xs:date xs:decimal", "2.50", "2.5", true},
  };
  for (const Case &c : cases) {
    const std::string s = schema(std::string("<xs:element name='r' fixed='") + c.fixed +
                                 "'><xs:simpleType><xs:union memberTypes='" + c.members +
                                 "'/></xs:simpleType></xs:element>");
    auto outcome = validate(s, std::string("<r>") + c.content + "</r>");
    EXPECT_EQ(outcome.result, c.valid ? 1 : 0) << c.members << " " << c.fixed << " " << c.content;
  }
}

// A prohibited attribute use declares nothing: the attribute is refused
// unless a wildcard takes it.
TEST(XsdValidate, ProhibitedAttributeUses) {
  const std::string s = schema(
      "<xs:attributeGroup name='g'><xs:attribute name='p' use='prohibited'/></xs:attributeGroup>"
      "<xs:element name='r'><xs:complexType><xs:attribute name='p' use='prohibited'/></xs:complexType></xs:element>"
      "<xs:element name='q'><xs:complexType><xs:attributeGroup ref='g'/></xs:complexType></xs:element>"
      "<xs:element name='w'><xs:complexType><xs:attribute name='p' use='prohibited'/>"
      "<xs:anyAttribute processContents='skip'/></xs:complexType></xs:element>");
  EXPECT_EQ(validate(s, "<r/>").result, 1);
  EXPECT_EQ(validate(s, "<r p='1'/>").messages, Lines{"element 'r' @L:C: attribute 'p': not declared (strict)"});
  EXPECT_EQ(validate(s, "<q p='1'/>").messages, Lines{"element 'q' @L:C: attribute 'p': not declared (strict)"});
  EXPECT_EQ(validate(s, "<w p='1'/>").result, 1);
}

TEST(XsdValidate, UnknownSimpleTypeName) {
  // A local element whose type name names nothing in the schema.
  auto c = xsdtest::compile(schema(
      "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='e' type='nosuch'/></xs:sequence>"
      "</xs:complexType></xs:element>"));
  if (c.status != QUORVEL_OK) GTEST_SKIP() << "the compiler refuses the reference: " << c.error();
  DocPtr doc = parse("<r><e/></r>");
  EXPECT_EQ(quorvel_xsd_validate(c.xsd.get(), doc.get()), 0);
  EXPECT_EQ(xsdtest::masked(c.xsd.get()), Lines{"element 'e' @L:C: element 'e': type not found in the schema"});
}

TEST(XsdValidate, DeepDocumentsAreWalkedIteratively) {
  const int depth = 5000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<d>";
  // The innermost element is empty: its type has element-only content.
  text += "<d/>";
  for (int i = 0; i < depth; ++i) text += "</d>";
  int saved = quorvel_get_max_depth();
  quorvel_set_max_depth(depth + 10);
  auto outcome = validate(schema("<xs:complexType name='D'><xs:sequence><xs:element ref='d' minOccurs='0'/>"
                                 "</xs:sequence></xs:complexType><xs:element name='d' type='D'/>"),
                          text);
  quorvel_set_max_depth(saved);
  EXPECT_EQ(outcome.result, 1);
}

}  // namespace

namespace {

TEST(XsdValidate, AnyTypeContentAndSimpleTypesWithMarkup) {
  // xs:anyType takes any content laxly: a descendant with a global
  // declaration is assessed by it, at any depth, through a lax wildcard
  // too. A simple type takes neither attributes (other than xsi:*) nor
  // element children.
  const std::string s = xsdtest::schema(
      "<xs:element name='any'/><xs:element name='i' type='xs:int'/>"
      "<xs:element name='lax'><xs:complexType><xs:sequence><xs:any processContents='lax' minOccurs='0'/>"
      "</xs:sequence></xs:complexType></xs:element>"
      "<xs:element name='skip'><xs:complexType><xs:sequence><xs:any processContents='skip' minOccurs='0'/>"
      "</xs:sequence></xs:complexType></xs:element>");
  struct Case {
    const char *document;
    Lines messages;
  } cases[] = {
      {"<any><q a='1'><i>1</i></q></any>", {}},
      {"<any><q><z><i>x</i></z></q></any>",
       {"element 'i' @L:C: element 'i': lexical value does not match its type: value 'x' is not a valid xs:int"}},
      {"<lax><q><i>x</i></q></lax>",
       {"element 'i' @L:C: element 'i': lexical value does not match its type: value 'x' is not a valid xs:int"}},
      {"<lax><i>y</i></lax>",
       {"element 'i' @L:C: element 'i': lexical value does not match its type: value 'y' is not a valid xs:int"}},
      {"<skip><q><i>x</i></q></skip>", {}},
      {"<i k='1'>1</i>", {"element 'i' @L:C: attribute 'k': not declared (strict)"}},
      {"<i xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:xs='http://www.w3.org/2001/XMLSchema' "
       "xsi:type='xs:int'>1</i>",
       {}},
      {"<i>1<q/></i>",
       {"element 'q' @L:C: element 'i': cvc-type.3.1.2: its type is simple: no element may stand in it"}},
  };
  for (const Case &c : cases) EXPECT_EQ(validate(s, c.document).messages, c.messages) << c.document;
}

}  // namespace
