// Push SAX parser: event order, errors, positions and feeding in pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvel.h"
#include "stream/sax_event_log.h"

namespace {

using qvtest::SaxLog;
using qvtest::sax_feed_pieces;
using qvtest::sax_log_handlers;

SaxLog parse(std::string_view text, int *result = nullptr) {
  SaxLog log;
  const int r = quorvel_sax_parse(text.data(), text.size(), &sax_log_handlers(), &log);
  if (result) *result = r;
  return log;
}

TEST(SaxParse, ReportsEventsInDocumentOrder) {
  int result = -2;
  const SaxLog log = parse(
      "<?xml version=\"1.0\"?>\n<p:root xmlns:p=\"urn:p\" a=\"1\" b='x&amp;y'>t &lt; u<!--c--><?go now?></p:root>",
      &result);
  EXPECT_EQ(result, 0);
  const std::vector<std::string> expected = {
      "start-document", "map p=urn:p", "start p:root [xmlns:p=urn:p a=1 b=x&y]",
      "text t < u",     "comment c",   "pi go|now",
      "end p:root",     "unmap p",     "end-document"};
  EXPECT_EQ(log.events, expected);
}

TEST(SaxParse, SelfClosingElementWithDeclaration) {
  const SaxLog log = parse("<r><e xmlns=\"urn:d\" xmlns:q=\"urn:q\"/><f/></r>");
  const std::vector<std::string> expected = {
      "start-document", "start r []", "map =urn:d", "map q=urn:q", "start e [xmlns=urn:d xmlns:q=urn:q]",
      "end e",          "unmap ",     "unmap q",    "start f []",  "end f",
      "end r",          "end-document"};
  EXPECT_EQ(log.events, expected);
}

TEST(SaxParse, NullArgumentsAndEmptyInputCallNothing) {
  SaxLog log;
  EXPECT_EQ(quorvel_sax_parse("<a/>", 0, &sax_log_handlers(), &log), -1);
  EXPECT_EQ(quorvel_sax_parse(nullptr, 4, &sax_log_handlers(), &log), -1);
  EXPECT_EQ(quorvel_sax_parse("<a/>", 4, nullptr, &log), -1);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(quorvel_sax_parser_create(nullptr, nullptr), nullptr);
  EXPECT_EQ(quorvel_sax_parser_feed(nullptr, "x", 1, 1), -1);
  EXPECT_EQ(quorvel_sax_parser_set_streaming(nullptr, 1), -1);
  quorvel_sax_parser_free(nullptr);
}

struct ErrorCase {
  const char *text;
  const char *message;
};

TEST(SaxParse, FatalErrorsCarryTheirMessage) {
  const ErrorCase cases[] = {
      {"<a></b>", "Mismatched closing tag"},
      {"x<a/>", "Expected '<' at top level"},
      {"<a/>tail", "Expected '<' at top level"},
      {"</a>", "Unexpected character after '<'"},
      {"<!DOCTYPE a", "Unterminated DOCTYPE"},
      {"<?xml version='1.0'", "Unterminated XML declaration"},
      {"<!-- x", "Unterminated comment"},
      {"<a><!-- x", "Unterminated comment"},
      {"<?pi x", "Unterminated PI"},
      {"<a><?pi x", "Unterminated PI"},
      {"<a><![CDATA[x", "Unterminated CDATA"},
      {"<!x/>", "Expected element name"},
      {"<a><1/></a>", "Expected element name"},
      {"<a", "Unterminated opening tag"},
      {"<a 1=''/>", "Expected attribute name"},
      {"<a b/>", "Expected '=' after attribute name"},
      {"<a b=c/>", "Expected quote for attribute value"},
      {"<a b=", "Expected attribute value"},
      {"<a b='x", "Unterminated attribute value"},
      {"<a>text", "Unterminated element"},
      {"<a>", "Unterminated element"},
      {"<a><!DOCTYPE b></a>", "Unexpected '<!' in content"},
      {"<a></ a>", "Expected closing tag name"},
      {"<a></a", "Unterminated closing tag"},
      {"<a></a x>", "Expected '>' after closing tag name"},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.text);
    int result = 0;
    const SaxLog log = parse(c.text, &result);
    EXPECT_EQ(result, -1);
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events.back().rfind(std::string("error ") + c.message + " @", 0), 0u) << log.events.back();
  }
}

TEST(SaxParse, DoctypeWithInternalSubsetIsSkippedWhole) {
  // '>' and ']' inside quoted values and comments do not end the subset.
  const char *text =
      "<!DOCTYPE r [\n<!ENTITY e \"a>b]c\">\n<!-- ] > -->\n<!ATTLIST r x CDATA 'y>'>\n]>\n<r>&amp;</r>";
  int result = -2;
  const SaxLog log = parse(text, &result);
  EXPECT_EQ(result, 0);
  const std::vector<std::string> expected = {"start-document", "start r []", "text &", "end r", "end-document"};
  EXPECT_EQ(log.events, expected);
}

TEST(SaxParse, AcceptsTheNamesTheTreeParserAccepts) {
  int result = -2;
  const SaxLog log = parse("<\xC3\xA9l\xC3\xA9ment :x=\"1\" \xE2\x82\xAC='2'><:r/></\xC3\xA9l\xC3\xA9ment>", &result);
  EXPECT_EQ(result, 0);
  const std::vector<std::string> expected = {
      "start-document", "start \xC3\xA9l\xC3\xA9ment [:x=1 \xE2\x82\xAC=2]", "start :r []", "end :r",
      "end \xC3\xA9l\xC3\xA9ment", "end-document"};
  EXPECT_EQ(log.events, expected);
}

TEST(SaxParse, UndecodableReferencesKeepTheWholeText) {
  // NUL and code points beyond Unicode are refused by the decoder: the
  // text is reported as written, neither cut at a NUL nor wrapped around.
  const struct {
    const char *text;
    const char *expected;
  } cases[] = {
      {"<a>x&#0;y</a>", "text x&#0;y"},
      {"<a>x&#99999999999;y</a>", "text x&#99999999999;y"},
      {"<a>x&#xD800;y&amp;</a>", "text x&#xD800;y&amp;"},
      {"<a>&#65;&#x42;&unknown;</a>", "text AB&unknown;"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const SaxLog log = parse(c.text);
    ASSERT_EQ(log.events.size(), 5u);
    EXPECT_EQ(log.events[2], c.expected);
  }
  const SaxLog attr = parse("<a v='x&#0;y' w='&#99999999999;'/>");
  EXPECT_EQ(attr.events[1], "start a [v=x&#0;y w=&#99999999999;]");
}

TEST(SaxParse, DuplicateAttributeIsReportedButNotFatal) {
  // Text does not advance the line, so the second 'a' stands on line 2.
  int result = -2;
  const SaxLog log = parse("<r>\n  <e a='1'\n     a='2'/></r>", &result);
  EXPECT_EQ(result, 0);
  const std::vector<std::string> expected = {"start-document", "start r []",  "text \n  ", "error Attribute a redefined @2:6",
                                             "start e [a=1 a=2]", "end e", "end r", "end-document"};
  EXPECT_EQ(log.events, expected);
  const SaxLog quiet = sax_feed_pieces("<e a='1' a='2'/>", {}, &result, QUORVEL_PARSE_NO_DUP_ATTR_CHECK);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(quiet.events[1], "start e [a=1 a=2]");
  EXPECT_EQ(quiet.events.size(), 4u);
}

TEST(SaxParse, LinesCountInsideTagsOnly) {
  // Text does not advance the line; whitespace inside a start tag does.
  EXPECT_EQ(parse("<a>\n\n<b\n></c>").events.back(), "error Mismatched closing tag @2:1");
  EXPECT_EQ(parse("<a\n  x='1'>").events.back(), "error Unterminated element @2:7");
  int result = 0;
  EXPECT_EQ(sax_feed_pieces("<a\n  x='1'>", {}, &result, QUORVEL_PARSE_NO_POSITIONS).events.back(),
            "error Unterminated element @1:1");
}

TEST(SaxParse, NestingLimit) {
  std::string ok, deep;
  for (int i = 0; i < 256; ++i) ok += "<e>";
  for (int i = 0; i < 256; ++i) ok += "</e>";
  SaxLog log;
  EXPECT_EQ(quorvel_sax_parse(ok.data(), ok.size(), &sax_log_handlers(), &log), 0);
  for (int i = 0; i < 257; ++i) deep += "<e>";
  EXPECT_EQ(parse(deep).events.back().rfind("error Element nesting too deep", 0), 0u);
}

TEST(SaxParse, TopLevelOddities) {
  const std::vector<std::string> two = {"start-document", "start a []", "end a", "start b []", "end b", "end-document"};
  EXPECT_EQ(parse("<a/><b/>").events, two);
  const std::vector<std::string> misc = {"start-document", "comment x", "pi p|", "end-document"};
  EXPECT_EQ(parse("  <!--x--><!----> <?p?>\n").events, misc);
  // A declaration other than DOCTYPE is not skipped at top level.
  EXPECT_EQ(parse("<!ELEMENT a ANY><a/>").events.back().rfind("error Expected element name", 0), 0u);
}

}  // namespace
