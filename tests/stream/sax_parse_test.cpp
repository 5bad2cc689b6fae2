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

// Feeds the whole text to the one-shot entry point and hands back the log the handlers filled. The
// text goes by pointer and length, so it needs no terminating NUL. The parser's return value, 0
// for a complete document and -1 for a refused one, is stored only when the caller passes
// `result`.
SaxLog parse(std::string_view text, int *result = nullptr) {
  SaxLog log;
  const int r = quorvel_sax_parse(text.data(), text.size(), &sax_log_handlers(), &log);
  if (result) *result = r;
  return log;
}

TEST(SaxParse, ReportsEventsInDocumentOrder) {
  // Starts at -2, which is neither success nor failure, so a result that was never stored fails
  // the check below.
  int result = -2;
  const SaxLog log = parse(
      "<?xml version=\"1.0\"?>\n<p:root xmlns:p=\"urn:p\" a=\"1\" b='x&amp;y'>t &lt; u<!--c--><?go now?></p:root>",
      &result);
  EXPECT_EQ(result, 0);
  // A namespace declaration shows up twice: as a map event before the start of its element and
  // again among the attributes. The line feed between the XML declaration and the root gives no
  // text event.
  const std::vector<std::string> expected = {
      "start-document", "map p=urn:p", "start p:root [xmlns:p=urn:p a=1 b=x&y]",
      "text t < u",     "comment c",   "pi go|now",
      "end p:root",     "unmap p",     "end-document"};
  EXPECT_EQ(log.events, expected);
}

TEST(SaxParse, SelfClosingElementWithDeclaration) {
  const SaxLog log = parse("<r><e xmlns=\"urn:d\" xmlns:q=\"urn:q\"/><f/></r>");
  // A self-closing element still gives both a start and an end. Its mappings end after the end
  // event, in the order they were declared, not reversed. The default namespace has an empty
  // prefix, hence "map =urn:d" and "unmap " with its trailing space.
  const std::vector<std::string> expected = {
      "start-document", "start r []", "map =urn:d", "map q=urn:q", "start e [xmlns=urn:d xmlns:q=urn:q]",
      "end e",          "unmap ",     "unmap q",    "start f []",  "end f",
      "end r",          "end-document"};
  EXPECT_EQ(log.events, expected);
}

TEST(SaxParse, NullArgumentsAndEmptyInputCallNothing) {
  SaxLog log;
  // Length 0 is refused here before any handler runs, unlike an empty final feed to a created
  // parser, which logs start-document and then an error.
  EXPECT_EQ(quorvel_sax_parse("<a/>", 0, &sax_log_handlers(), &log), -1);
  EXPECT_EQ(quorvel_sax_parse(nullptr, 4, &sax_log_handlers(), &log), -1);
  EXPECT_EQ(quorvel_sax_parse("<a/>", 4, nullptr, &log), -1);
  // The three calls above share this log, so one check covers them all.
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(quorvel_sax_parser_create(nullptr, nullptr), nullptr);
  EXPECT_EQ(quorvel_sax_parser_feed(nullptr, "x", 1, 1), -1);
  EXPECT_EQ(quorvel_sax_parser_set_streaming(nullptr, 1), -1);
  quorvel_sax_parser_free(nullptr);
}

// `message` holds the text without the leading "error " and without the position.
struct ErrorCase {
  const char *text;
  const char *message;
};

TEST(SaxParse, FatalErrorsCarryTheirMessage) {
  const ErrorCase cases[] = {
      {"<a></b>", "end tag does not match: expected </a>, got </b>"},
      {"x<a/>", "no root element: '<' expected"},
      {"<a/>tail", "content after the root element"},
      {"</a>", "start tag: invalid element name"},
      {"<!DOCTYPE a", "DOCTYPE improperly terminated"},
      {"<?xml version='1.0'", "parsing XML declaration: '?>' expected"},
      {"<!-- x", "Comment not terminated"},
      {"<a><!-- x", "Comment not terminated"},
      {"<?pi x", "ParsePI: PI not terminated"},
      {"<a><?pi x", "ParsePI: PI not terminated"},
      {"<a><![CDATA[x", "CData section not finished"},
      {"<!x/>", "start tag: invalid element name"},
      {"<a><1/></a>", "start tag: invalid element name"},
      {"<a", "start tag not closed"},
      {"<a 1=''/>", "malformed attribute"},
      {"<a b/>", "attribute without a value"},
      {"<a b=c/>", "attribute value: \" or ' expected"},
      {"<a b=", "start tag not closed"},
      {"<a b='x", "attribute value: ' expected"},
      {"<a>text", "input ends inside element a"},
      {"<a>", "input ends inside element a"},
      {"<a><!DOCTYPE b></a>", "Misplaced DOCTYPE declaration"},
      {"<a></ a>", "end tag: '</' not found"},
      {"<a></a", "expected '>'"},
      {"<a></a x>", "expected '>'"},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.text);
    int result = 0;
    const SaxLog log = parse(c.text, &result);
    EXPECT_EQ(result, -1);
    // Stops here on an empty log, because back() on an empty vector is undefined.
    ASSERT_FALSE(log.events.empty());
    // rfind with start position 0 can only match at the beginning, so this is a prefix test. The "
    // @" after the message makes it match to its full length while leaving line and column open.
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
  // The declaration leaves no event of its own: start-document is followed directly by the root.
  const std::vector<std::string> expected = {"start-document", "start r []", "text &", "end r", "end-document"};
  EXPECT_EQ(log.events, expected);
}

TEST(SaxParse, AcceptsTheNamesTheTreeParserAccepts) {
  int result = -2;
  const SaxLog log = parse("<\xC3\xA9l\xC3\xA9ment _x=\"1\" \xE2\x82\xAC='2'><_r/></\xC3\xA9l\xC3\xA9ment>", &result);
  EXPECT_EQ(result, 0);
  const std::vector<std::string> expected = {
      "start-document", "start \xC3\xA9l\xC3\xA9ment [_x=1 \xE2\x82\xAC=2]", "start _r []", "end _r",
      "end \xC3\xA9l\xC3\xA9ment", "end-document"};
  EXPECT_EQ(log.events, expected);
  // A name with a leading colon is no qualified name: refused like the
  // tree parser refuses it.
  EXPECT_EQ(parse("<a :x='1'/>", &result).events.back(), "error Failed to parse QName ':x' @1:4");
}

TEST(SaxParse, ReferencesToNoCharacterOrNoEntityAreFatal) {
  // NUL, surrogates, code points beyond Unicode and undeclared entities
  // are well-formedness errors, reported at the reference.
  const struct {
    const char *text;
    // The whole event, position included; columns count from 1. The number is printed in decimal,
    // so xD800 reads 55296. A value too large for Unicode is reported as 1114112, one past the
    // last code point 0x10FFFF, however many digits were written.
    const char *expected;
  } cases[] = {
      {"<a>x&#0;y</a>", "error character reference to a character XML does not allow: 0 @1:5"},
      {"<a>x&#99999999999;y</a>", "error character reference to a character XML does not allow: 1114112 @1:5"},
      {"<a>x&#xD800;y&amp;</a>", "error character reference to a character XML does not allow: 55296 @1:5"},
      {"<a>&#65;&#x42;&unknown;</a>", "error Entity 'unknown' not defined @1:15"},
      {"<a v='x&#0;y'/>", "error character reference to a character XML does not allow: 0 @1:8"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    int result = 0;
    const SaxLog log = parse(c.text, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(log.events.back(), c.expected);
  }
}

TEST(SaxParse, DuplicateAttributeIsFatalUnlessUnchecked) {
  int result = -2;
  const SaxLog log = parse("<r>\n  <e a='1'\n     a='2'/></r>", &result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(log.events.back(), "error Attribute a redefined @3:6");
  const SaxLog quiet = sax_feed_pieces("<e a='1' a='2'/>", {}, &result, QUORVEL_PARSE_NO_DUP_ATTR_CHECK);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(quiet.events[1], "start e [a=1 a=2]");
  // start-document, start, end and end-document: a fifth event would mean that the duplicate was
  // still reported.
  EXPECT_EQ(quiet.events.size(), 4u);
}

TEST(SaxParse, ErrorsStandWhereTheTreeParserPutsThem) {
  // Every line feed counts, in text and in tags alike.
  EXPECT_EQ(parse("<a>\n\n<b\n></c>").events.back(),
            "error end tag does not match: expected </b>, got </c> @4:2");
  EXPECT_EQ(parse("<a\n  x='1'>").events.back(), "error input ends inside element a @2:9");
  int result = 0;
  // Turning positions off does not take them from errors: line and column are the same as above.
  EXPECT_EQ(sax_feed_pieces("<a\n  x='1'>", {}, &result, QUORVEL_PARSE_NO_POSITIONS).events.back(),
            "error input ends inside element a @2:9");
}

// 256 elements may be open at once, and the 257th start tag is refused. The deep text is never
// closed, so the check also shows that the depth error comes before the one for input ending
// inside an element.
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
  // A second root is refused after the first one's events.
  const std::vector<std::string> two = {"start-document", "start a []", "end a",
                                        "error content after the root element @1:5"};
  // Comparing the full list shows that no start event for b precedes the error.
  EXPECT_EQ(parse("<a/><b/>").events, two);
  // No root at all: the misc is read (the empty comment too), then refused
  // at the end.
  const std::vector<std::string> misc = {"start-document", "comment x", "comment ", "pi p|",
                                         "error no root element: '<' expected @2:1"};
  // White space at top level gives no text event, and an instruction without data logs nothing
  // after the '|'. The error stands at 2:1 because the final line feed has already moved the
  // position to the next line.
  EXPECT_EQ(parse("  <!--x--><!----> <?p?>\n").events, misc);
  // A declaration other than DOCTYPE is not skipped at top level.
  EXPECT_EQ(parse("<!ELEMENT a ANY><a/>").events.back().rfind("error start tag: invalid element name", 0), 0u);
}

}  // namespace
