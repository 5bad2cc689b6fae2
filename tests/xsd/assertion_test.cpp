// XML Schema 1.1 during validation: assert on complex types, assertion
// facets with $value bound to the whole value, and type alternatives.
#include <gtest/gtest.h>

#include <string>

#include "xsd/validate_fixture.h"

namespace {

using xsdtest::Lines;
using xsdtest::validate;

std::string schema11(const std::string &body) { return xsdtest::schema(body, "version='1.1'"); }

std::string facet_type(const std::string &name, const std::string &base, const std::string &test) {
  return "<xs:simpleType name='" + name + "'><xs:restriction base='" + base + "'><xs:assertion test=\"" + test +
         "\"/></xs:restriction></xs:simpleType>";
}

TEST(XsdAssertions, AssertOnComplexTypes) {
  const std::string s = schema11(
      "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' type='xs:int' "
      "maxOccurs='unbounded'/></xs:sequence><xs:attribute name='n' type='xs:int' use='required'/>"
      "<xs:assert test='count(a) = @n'/><xs:assert test='a[last()] &lt; 5'/></xs:complexType></xs:element>");
  struct Case {
    std::string document;
    Lines messages;
  } cases[] = {
      {"<r n='2'><a>1</a><a>2</a></r>", {}},
      {"<r n='1'><a>1</a><a>2</a></r>", {"element 'r' @L:C: assertion 'r': count(a) = @n"}},
      {"<r n='1'><a>7</a></r>", {"element 'r' @L:C: assertion 'r': a[last()] < 5"}},
      // Messages in document order: those of r (its attribute, then its
      // assertions), then the a whose value is refused, then the b the
      // model cannot take after the a's.
      {"<r><a>x</a><a>9</a><b/></r>",
       {"element 'r' @L:C: attribute 'n': required but absent",
        "element 'r' @L:C: assertion 'r': count(a) = @n",
        "element 'r' @L:C: assertion 'r': a[last()] < 5",
        "element 'a' @L:C: element 'a': lexical value does not match its type: value 'x' is not a valid xs:int",
        "element 'b' @L:C: element 'r': children do not match the content model (at 'b'): element 'b' is not "
        "allowed in 'r'; expected one of a"}},
  };
  for (const Case &c : cases) {
    auto outcome = validate(s, c.document);
    EXPECT_EQ(outcome.messages, c.messages) << c.document;
    EXPECT_EQ(outcome.result, c.messages.empty() ? 1 : 0) << c.document;
  }
}

TEST(XsdAssertions, FacetsBindTheValue) {
  // Numeric roots bind numbers, every other value a string literal; each
  // test tells the two apart.
  const std::string s = schema11(
      facet_type("even", "xs:integer", "$value mod 2 = 0") + facet_type("num", "xs:integer", "$value + 1 = 13") +
      facet_type("inf", "xs:double", "$value = 'INF'") + facet_type("quoted", "xs:string", "$value = &quot;it's&quot;") +
      facet_type("derived", "num", "$value &gt; 0") +
      "<xs:element name='e' type='even'/><xs:element name='v' type='num'/><xs:element name='d' type='inf'/>"
      "<xs:element name='q' type='quoted'/><xs:element name='w' type='derived'/>"
      "<xs:element name='r'><xs:complexType><xs:attribute name='a' type='even'/></xs:complexType></xs:element>");
  struct Case {
    std::string document;
    Lines messages;
  } cases[] = {
      {"<e>4</e>", {}},
      {"<e>3</e>", {"element 'e' @L:C: element 'e': assertion failed"}},
      {"<v>12</v>", {}},
      {"<v>13</v>", {"element 'v' @L:C: element 'v': assertion failed"}},
      {"<d>INF</d>", {}},
      {"<d>1</d>", {"element 'd' @L:C: element 'd': assertion failed"}},
      {"<q>it's</q>", {}},
      {"<w>12</w>", {}},
      {"<r a='3'/>", {"element 'r' @L:C: attribute 'a': assertion failed"}},
      // An invalid value is reported once, without evaluating the facet.
      {"<e>x</e>", {"element 'e' @L:C: element 'e': lexical value does not match its type: value 'x' is not a valid even"}},
  };
  for (const Case &c : cases) {
    auto outcome = validate(s, c.document);
    EXPECT_EQ(outcome.messages, c.messages) << c.document;
  }
}

TEST(XsdAssertions, FacetsSeeTheWholeValueAndTheWholeTest) {
  // A test longer than a kilobyte still compiles and judges; values longer
  // than a few hundred bytes (numbers, and strings of two-byte characters)
  // are bound whole. The number's one significant digit comes last, after
  // three hundred leading zeros (decimals are exact to 37 digits, so a digit
  // three hundred places after the point would round away).
  const std::string long_test = "$value &gt; 10 and string-length('" + std::string(1100, 'x') + "') = 1100";
  std::string long_number = std::string(300, '0') + "1";
  std::string long_text;
  for (int i = 0; i < 200; ++i) long_text += "\xC3\xA9";
  const std::string s = schema11(
      facet_type("big", "xs:integer", long_test) + facet_type("positive", "xs:decimal", "$value &gt; 0") +
      facet_type("count", "xs:string", "string-length($value) = 200") +
      "<xs:element name='b' type='big'/><xs:element name='p' type='positive'/><xs:element name='c' type='count'/>");
  struct Case {
    std::string document;
    Lines messages;
  } cases[] = {
      {"<b>11</b>", {}},
      {"<b>5</b>", {"element 'b' @L:C: element 'b': assertion failed"}},
      {"<p>" + long_number + "</p>", {}},
      {"<p>-" + long_number + "</p>", {"element 'p' @L:C: element 'p': assertion failed"}},
      {"<c>" + long_text + "</c>", {}},
      {"<c>" + long_text + "e</c>", {"element 'c' @L:C: element 'c': assertion failed"}},
  };
  for (const Case &c : cases) {
    auto outcome = validate(s, c.document);
    EXPECT_EQ(outcome.messages, c.messages) << c.document.substr(0, 40);
  }
}

TEST(XsdAssertions, FacetsNeedVersion11) {
  // XML Schema 1.0 has no assertion facet: a schema the caller asks to read
  // as 1.0 is refused at it; asked for nothing, the schema is read as 1.1
  // and the facet holds.
  const std::string text = xsdtest::schema(facet_type("even", "xs:integer", "$value mod 2 = 0") +
                                           "<xs:element name='e' type='even'/>");
  int status = 99;
  xsdtest::XsdPtr as_10(quorvel_xsd_compile_version(text.data(), text.size(), 10, &status));
  EXPECT_EQ(status, QUORVEL_ERROR_PARSE);
  const std::string error = quorvel_xsd_error(as_10.get());
  EXPECT_NE(error.find("xs:assertion belongs to XML Schema 1.1"), std::string::npos) << error;
  EXPECT_EQ(quorvel_xsd_compile_error_line(as_10.get()), 1) << error;
  EXPECT_GT(quorvel_xsd_compile_error_column(as_10.get()), 100) << error;
  auto outcome = validate(text, "<e>3</e>");
  EXPECT_EQ(outcome.result, 0);
}

TEST(XsdAssertions, TypeAlternatives) {
  // Simple content with the attribute the tests read (a simple type takes
  // no attribute).
  auto with_kind = [](const char *name, const char *base) {
    return std::string("<xs:complexType name='") + name + "'><xs:simpleContent><xs:extension base='" + base +
           "'><xs:attribute name='kind'/></xs:extension></xs:simpleContent></xs:complexType>";
  };
  const std::string s = schema11(
      with_kind("K", "xs:string") + with_kind("KI", "xs:int") + with_kind("KB", "xs:boolean") +
      "<xs:element name='m' type='K'>"
      "<xs:alternative test=\"@kind = 'int'\" type='KI'/>"
      "<xs:alternative test=\"@kind = 'int' or @kind = 'bool'\" type='KB'/>"
      "</xs:element>");
  struct Case {
    std::string document;
    Lines messages;
  } cases[] = {
      {"<m kind='int'>5</m>", {}},
      {"<m kind='int'>true</m>",
       {"element 'm' @L:C: element 'm': lexical value does not match its type: value 'true' is not a valid xs:int"}},
      {"<m kind='bool'>true</m>", {}},
      {"<m kind='bool'>5</m>",
       {"element 'm' @L:C: element 'm': lexical value does not match its type: value '5' is not a valid xs:boolean"}},
      {"<m>anything</m>", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(validate(s, c.document).messages, c.messages) << c.document;
}

// An alternative's type is found by its QName's namespace: two documents
// declare `Code` (a number in urn:b, letters in urn:a) and the alternatives
// name either one, through prefixes or the default namespace.
TEST(XsdAssertions, TypeAlternativesFindTypesByExpandedName) {
  xsdtest::ScratchDir dir;
  // Simple content with the attribute the tests read (a simple type takes
  // no attribute).
  auto code = [](const char *pattern) {
    return std::string("<xs:complexType name='Code'><xs:simpleContent><xs:restriction base='K'>"
                       "<xs:pattern value='") +
           pattern + "'/></xs:restriction></xs:simpleContent></xs:complexType>";
  };
  const std::string kind =
      "<xs:complexType name='K'><xs:simpleContent><xs:extension base='xs:string'><xs:attribute name='k'/>"
      "</xs:extension></xs:simpleContent></xs:complexType>";
  const std::string int_kind =
      "<xs:complexType name='KI'><xs:simpleContent><xs:extension base='xs:int'><xs:attribute name='k'/>"
      "</xs:extension></xs:simpleContent></xs:complexType>";
  dir.write("b.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' version='1.1' "
                     "targetNamespace='urn:b' xmlns='urn:b'>" + kind + code("[0-9]+") + "</xs:schema>");
  const std::string a = dir.write(
      "a.xsd",
      "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:xsd='http://www.w3.org/2001/XMLSchema' "
      "version='1.1' targetNamespace='urn:a' xmlns:a='urn:a' xmlns:b='urn:b' xmlns='urn:a'>"
      "<xs:import namespace='urn:b' schemaLocation='b.xsd'/>" + kind + int_kind + code("[a-z]+") +
      "<xs:element name='m' type='K'>"
      "<xs:alternative test=\"@k = 'b'\" type='b:Code'/>"
      "<xs:alternative test=\"@k = 'a'\" type='a:Code'/>"
      "<xs:alternative test=\"@k = 'd'\" type='Code'/>"
      "<xs:alternative test=\"@k = 'n'\" type='Code' xmlns='urn:b'/>"
      "<xs:alternative test=\"@k = 'i'\" type='KI'/>"
      "</xs:element></xs:schema>");
  int status = 99;
  xsdtest::XsdPtr xsd(quorvel_xsd_compile_file(a.c_str(), &status));
  ASSERT_EQ(status, QUORVEL_OK) << (xsd ? quorvel_xsd_error(xsd.get()) : "");
  struct Case {
    const char *kind;
    const char *value;
    int valid;
  } cases[] = {
      {"b", "12", 1}, {"b", "ab", 0}, {"a", "ab", 1}, {"a", "12", 0}, {"d", "ab", 1}, {"d", "12", 0},
      {"n", "12", 1}, {"n", "ab", 0}, {"i", "12", 1}, {"i", "ab", 0}, {"x", "ab", 1}, {"x", "12", 1},
  };
  for (const Case &c : cases) {
    const std::string document =
        std::string("<a:m xmlns:a='urn:a' k='") + c.kind + "'>" + c.value + "</a:m>";
    xsdtest::DocPtr doc = xsdtest::parse(document);
    ASSERT_TRUE(doc);
    EXPECT_EQ(quorvel_xsd_validate(xsd.get(), doc.get()), c.valid) << document;
  }
}

// A caller that asks for XML Schema 1.1 gets assertions, assertion facets
// and type alternatives from a schema without version='1.1', and so does a
// caller that asks for nothing (the schema holds elements only 1.1 has);
// asking for 1.0 refuses those elements.
TEST(XsdAssertions, VersionAskedByTheCaller) {
  const std::string text = xsdtest::schema(
      facet_type("even", "xs:integer", "$value mod 2 = 0") +
      "<xs:element name='r'><xs:complexType><xs:sequence>"
      "<xs:element name='e' type='even' minOccurs='0'/>"
      "<xs:element ref='m' minOccurs='0'/>"
      "</xs:sequence><xs:attribute name='n' type='xs:int'/>"
      "<xs:assert test='not(@n) or @n = 2'/></xs:complexType></xs:element>"
      "<xs:element name='m' type='xs:string'><xs:alternative test=\"@k = 'i'\" type='xs:int'/></xs:element>");
  const char *const kDocuments[] = {"<r n='3'/>", "<r><e>3</e></r>", "<r><m k='i'>x</m></r>", "<r n='2'><e>4</e></r>"};
  const int kValidAs11[] = {0, 0, 0, 1};
  struct Ask {
    int version;
    bool as_11;
  } asks[] = {{-1, true}, {0, true}, {10, false}, {11, true}};
  for (const Ask &ask : asks) {
    int status = 99;
    xsdtest::XsdPtr xsd(ask.version < 0 ? quorvel_xsd_compile(text.data(), text.size(), &status)
                                        : quorvel_xsd_compile_version(text.data(), text.size(), ask.version, &status));
    if (!ask.as_11) {
      EXPECT_EQ(status, QUORVEL_ERROR_PARSE) << ask.version;
      continue;
    }
    ASSERT_EQ(status, QUORVEL_OK) << ask.version << ": " << (xsd ? quorvel_xsd_error(xsd.get()) : "");
    for (size_t i = 0; i < std::size(kDocuments); ++i) {
      xsdtest::DocPtr doc = xsdtest::parse(kDocuments[i]);
      ASSERT_TRUE(doc);
      EXPECT_EQ(quorvel_xsd_validate(xsd.get(), doc.get()), kValidAs11[i])
          << "version " << ask.version << ": " << kDocuments[i];
    }
  }
  // The same from a file; versions that do not exist are refused.
  xsdtest::ScratchDir dir;
  const std::string path = dir.write("v.xsd", text);
  int status = 99;
  xsdtest::XsdPtr from_file(quorvel_xsd_compile_file_version(path.c_str(), 11, &status));
  ASSERT_EQ(status, QUORVEL_OK);
  xsdtest::DocPtr doc = xsdtest::parse(kDocuments[0]);
  EXPECT_EQ(quorvel_xsd_validate(from_file.get(), doc.get()), 0);
  for (int version : {1, 12, -1, 20}) {
    status = 99;
    EXPECT_EQ(quorvel_xsd_compile_version(text.data(), text.size(), version, &status), nullptr);
    EXPECT_EQ(status, QUORVEL_ERROR_INVALID);
    status = 99;
    EXPECT_EQ(quorvel_xsd_compile_file_version(path.c_str(), version, &status), nullptr);
    EXPECT_EQ(status, QUORVEL_ERROR_INVALID);
  }
}

}  // namespace
