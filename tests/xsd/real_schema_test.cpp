// Constructs of real schemas (the schema for schemas, DocBook, XHTML) in
// small fixtures: references inside the XML Schema namespace, local
// declarations of one name in different places, content checked also for
// elements without children, and messages that name what is wrong.
#include <gtest/gtest.h>

#include "xsd/validate_fixture.h"

namespace {

using xsdtest::Lines;
using xsdtest::schema;
using xsdtest::validate;

// An instance document and the messages validation must give for it. An empty list states that the
// document is valid, so no separate verdict is stored.
struct Case {
  std::string document;
  Lines messages;
};

// Validates each document against the same schema text. Messages are compared whole, so wording,
// number and order all count. The expected messages contain a literal @L:C where a position would
// stand, which spares the rows from tracking lines and columns.
void check(const std::string &s, const Case *cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    auto outcome = validate(s, cases[i].document);
    EXPECT_EQ(outcome.messages, cases[i].messages) << cases[i].document;
    // Ties the verdict to the messages: 1 must come with none, 0 with at least one. A document
    // refused without an explanation fails here.
    EXPECT_EQ(outcome.result, cases[i].messages.empty() ? 1 : 0) << cases[i].document;
  }
}

// The prefix xs is bound both to the schema's markup and to its target namespace, so one prefix
// serves two kinds of name. xs:word and xs:T are declared here and must be found; xs:token and
// xs:int are not, and must fall back to the built-in types.
TEST(XsdRealSchemas, TheXmlSchemaNamespaceAsTargetNamespace) {
  // "xs:" names the schema's own components; built-in datatypes keep their
  // meaning where the schema does not define the name.
  const std::string s = schema(
      "<xs:element name='a'/>"
      "<xs:simpleType name='word'><xs:restriction base='xs:token'><xs:enumeration value='w'/>"
      "</xs:restriction></xs:simpleType>"
      "<xs:attributeGroup name='g'><xs:attribute name='k' type='xs:word'/></xs:attributeGroup>"
      "<xs:group name='pair'><xs:sequence><xs:element ref='xs:a'/><xs:element ref='xs:a' minOccurs='0'/>"
      "</xs:sequence></xs:group>"
      "<xs:complexType name='T'><xs:group ref='xs:pair'/><xs:attributeGroup ref='xs:g'/>"
      "<xs:attribute name='n' type='xs:int'/></xs:complexType>"
      "<xs:element name='root'><xs:complexType><xs:sequence><xs:element ref='xs:a'/></xs:sequence>"
      "</xs:complexType></xs:element>"
      "<xs:element name='t' type='xs:T'/>",
      "targetNamespace='http://www.w3.org/2001/XMLSchema' elementFormDefault='qualified'");
  // The group `pair` takes one `a` and an optional second, so both one and two children are valid
  // in `t`. The last row has two bad attributes on one element and expects a message for each: a
  // bad `k` must not hide the bad `n`.
  const Case cases[] = {
      {"<xs:root xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:a/></xs:root>", {}},
      {"<xs:root xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:b/></xs:root>",
       {"element '{http://www.w3.org/2001/XMLSchema}b' @L:C: element '{http://www.w3.org/2001/XMLSchema}root': children do not match the content model "
        "(at '{http://www.w3.org/2001/XMLSchema}b'): element '{http://www.w3.org/2001/XMLSchema}b' is not allowed in "
        "'{http://www.w3.org/2001/XMLSchema}root'; expected one of {http://www.w3.org/2001/XMLSchema}a"}},
      {"<xs:t xmlns:xs='http://www.w3.org/2001/XMLSchema' k='w' n='3'><xs:a/><xs:a/></xs:t>", {}},
      {"<xs:t xmlns:xs='http://www.w3.org/2001/XMLSchema' k='v' n='x'><xs:a/></xs:t>",
       {"element '{http://www.w3.org/2001/XMLSchema}t' @L:C: attribute 'k': lexical value does not match its type: value "
        "'v' is not one of w",
        "element '{http://www.w3.org/2001/XMLSchema}t' @L:C: attribute 'n': lexical value does not match its type: value 'x' is not a valid xs:int"}},
  };
  check(s, cases, std::size(cases));
}

// `item` has three declarations: under `doc` with `n`, under `list` with `class`, and inside that
// item with `deep`. `class` likewise has different values on `tag` and on `item`. A lookup by name
// alone would mix them up; the type has to come from the place where the element occurs.
TEST(XsdRealSchemas, LocalDeclarationsOfOneNameKeepTheirOwnTypes) {
  const std::string s = schema(
      "<xs:element name='doc'><xs:complexType><xs:sequence>"
      "<xs:element ref='tag' minOccurs='0'/><xs:element ref='list' minOccurs='0'/>"
      "<xs:element name='item' minOccurs='0'><xs:complexType><xs:attribute name='n' type='xs:int'/>"
      "</xs:complexType></xs:element>"
      "</xs:sequence></xs:complexType></xs:element>"
      "<xs:element name='tag'><xs:complexType><xs:attribute name='class'><xs:simpleType>"
      "<xs:restriction base='xs:token'><xs:enumeration value='element'/><xs:enumeration value='attribute'/>"
      "</xs:restriction></xs:simpleType></xs:attribute></xs:complexType></xs:element>"
      "<xs:element name='list'><xs:complexType><xs:sequence>"
      "<xs:element name='item' maxOccurs='unbounded'><xs:complexType><xs:sequence>"
      "<xs:element name='item' minOccurs='0'><xs:complexType><xs:attribute name='deep' type='xs:boolean'/>"
      "</xs:complexType></xs:element></xs:sequence>"
      "<xs:attribute name='class'><xs:simpleType><xs:restriction base='xs:token'>"
      "<xs:enumeration value='bullet'/></xs:restriction></xs:simpleType></xs:attribute>"
      "</xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element>"
      // A restriction keeps the attributes of its base that it does not name.
      "<xs:complexType name='base'><xs:attribute name='id' type='xs:int'/><xs:attribute name='x'/>"
      "</xs:complexType>"
      "<xs:complexType name='narrow'><xs:complexContent><xs:restriction base='base'>"
      "<xs:attribute name='x' use='prohibited'/></xs:restriction></xs:complexContent></xs:complexType>"
      "<xs:element name='r' type='narrow'/>");
  // In the fourth row the innermost item accepts deep='1', a valid boolean, but not `n`, which
  // belongs to the item under `doc`; that outer item in turn refuses `deep`. For `r`, the
  // inherited `id` is still checked as xs:int, while the prohibited `x` is reported as not
  // declared.
  const Case cases[] = {
      {"<doc><tag class='element'/><list><item class='bullet'><item deep='true'/></item></list><item n='1'/></doc>",
       {}},
      {"<doc><tag class='bullet'/></doc>",
       {"element 'tag' @L:C: attribute 'class': lexical value does not match its type: value 'bullet' is not one "
        "of element, attribute"}},
      {"<doc><list><item class='element'/></list></doc>",
       {"element 'item' @L:C: attribute 'class': lexical value does not match its type: value 'element' is not "
        "one of bullet"}},
      {"<doc><list><item><item deep='1' n='2'/></item></list><item deep='true'/></doc>",
       {"element 'item' @L:C: attribute 'n': not declared (strict)",
        "element 'item' @L:C: attribute 'deep': not declared (strict)"}},
      {"<r id='4'/>", {}},
      {"<r id='a' x='1'/>",
       {"element 'r' @L:C: attribute 'id': lexical value does not match its type: value 'a' is not a valid xs:int",
        "element 'r' @L:C: attribute 'x': not declared (strict)"}},
  };
  check(s, cases, std::size(cases));
}

// A content model has to be checked when an element ends, not only when a child arrives; otherwise
// an empty `ul` or `head` would slip through. Incomplete content is reported at the parent, an
// unexpected child at the child itself, as with `p` inside `div`.
TEST(XsdRealSchemas, EveryElementMeetsItsContentModel) {
  const std::string s = schema(
      "<xs:element name='html'><xs:complexType><xs:sequence><xs:element ref='head'/><xs:element ref='body'/>"
      "</xs:sequence></xs:complexType></xs:element>"
      "<xs:element name='head'><xs:complexType><xs:sequence><xs:element name='title' type='xs:string'/>"
      "</xs:sequence></xs:complexType></xs:element>"
      "<xs:element name='body'><xs:complexType><xs:choice minOccurs='0' maxOccurs='unbounded'>"
      "<xs:element ref='ul'/><xs:element ref='div'/><xs:element name='p' type='inline'/></xs:choice>"
      "</xs:complexType></xs:element>"
      "<xs:element name='ul'><xs:complexType><xs:sequence><xs:element name='li' maxOccurs='unbounded'/>"
      "</xs:sequence></xs:complexType></xs:element>"
      "<xs:element name='div'><xs:complexType/></xs:element>"
      "<xs:complexType name='inline' mixed='true'><xs:sequence><xs:element name='b' minOccurs='0'/>"
      "</xs:sequence></xs:complexType>");
  // A valid head shared by the rows about `body`, so that any message they yield comes from the
  // body. The row testing an incomplete head writes its own.
  const std::string head = "<head><title>t</title></head>";
  // `body` may be empty because its choice has minOccurs='0', whereas `ul` needs at least one
  // `li`. `div` has an empty type and refuses both text and children. `inline` is mixed, so text
  // may surround its optional `b`.
  const Case cases[] = {
      {"<html>" + head + "<body><ul><li/></ul><p>text <b/> more</p><div/></body></html>", {}},
      {"<html>" + head + "<body/></html>", {}},
      {"<html>" + head + "<body><ul></ul></body></html>",
       {"element 'ul' @L:C: element 'ul': children do not match the content model: content of 'ul' is incomplete; "
        "expected one of li"}},
      {"<html><head></head><body/></html>",
       {"element 'head' @L:C: element 'head': children do not match the content model: content of 'head' is "
        "incomplete; expected one of title"}},
      {"<html>" + head + "<body>text <div/></body></html>",
       {"element 'body' @L:C: element 'body': character data is not allowed in element-only content"}},
      {"<html>" + head + "<body><div>x</div><div><p/></div></body></html>",
       {"element 'div' @L:C: element 'div': character data is not allowed in element-only content",
        "element 'p' @L:C: element 'div': children do not match the content model (at 'p'): the content is "
        "empty"}},
      // White space and CDATA: only the CDATA is character data.
      {"<html>" + head + "<body>\n  <div/>\n</body></html>", {}},
      {"<html>" + head + "<body><![CDATA[x]]></body></html>",
       {"element 'body' @L:C: element 'body': character data is not allowed in element-only content"}},
  };
  check(s, cases, std::size(cases));
}

TEST(XsdRealSchemas, MessagesNameTheDefectAndItsLine) {
  const std::string s = schema(
      "<xs:element name='para'><xs:complexType mixed='true'><xs:choice minOccurs='0' maxOccurs='unbounded'>"
      "<xs:element ref='emphasis'/><xs:element ref='tag'/></xs:choice></xs:complexType></xs:element>"
      "<xs:element name='emphasis' type='xs:string'/><xs:element name='tag' type='xs:string'/>"
      "<xs:element name='orderedlist'><xs:complexType><xs:sequence><xs:element ref='para' maxOccurs='unbounded'/>"
      "</xs:sequence><xs:attribute name='numeration'><xs:simpleType><xs:restriction base='xs:token'>"
      "<xs:enumeration value='arabic'/><xs:enumeration value='upperalpha'/><xs:enumeration value='loweralpha'/>"
      "</xs:restriction></xs:simpleType></xs:attribute></xs:complexType></xs:element>");
  // `blink` is not among the choices of `para`. The text around it is fine because the type is
  // mixed, so one message is expected, listing the permitted names in declaration order.
  auto outcome = validate(s, "<para>a <blink/> b</para>");
  EXPECT_EQ(outcome.messages,
            Lines{"element 'blink' @L:C: element 'para': children do not match the content model (at 'blink'): "
                  "element 'blink' is not allowed in 'para'; expected one of emphasis, tag"});
  // The line is the instance's.
  xsdtest::Compiled c = xsdtest::compile(s);
  xsdtest::DocPtr doc = xsdtest::parse("<!-- list -->\n<orderedlist numeration='greek'>\n<para/></orderedlist>");
  // Both handles are passed on below, so the test stops if either the schema or the document could
  // not be built.
  ASSERT_TRUE(c.xsd && doc);
  EXPECT_EQ(quorvel_xsd_validate(c.xsd.get(), doc.get()), 0);
  // Read from the schema handle after validation, without the fixture's validate(), so the real
  // position 2:33 appears in place of @L:C.
  EXPECT_EQ(xsdtest::messages(c.xsd.get()),
            Lines{"element 'orderedlist' @2:33: attribute 'numeration': lexical value does not match its type: "
                  "value 'greek' is not one of arabic, upperalpha, loweralpha"});
  // A value too long to quote whole is cut.
  outcome = validate(s, "<orderedlist numeration='" + std::string(100, 'z') + "'><para/></orderedlist>");
  // Guards the index below, since an empty list has no first message.
  ASSERT_EQ(outcome.messages.size(), 1u);
  // Of the 100 characters 44 are kept, followed by three dots inside the quotes. The opening and
  // closing quotes in the pattern fix the length exactly: 43 or 45 would not match.
  EXPECT_NE(outcome.messages[0].find("value '" + std::string(44, 'z') + "...' is not one of"), std::string::npos)
      << outcome.messages[0];
}

}  // namespace
