// Strings handed in as values (string variables, string parameters of a
// transform) must be UTF-8 made of XML characters: anything else is refused
// where it enters, with a message that names the value and the byte, and
// nothing is bound. Text that passes reaches every function whole.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"

namespace {

// Feeds one table of texts to two kinds of entry: the setter of an XPath string variable, and the
// two string-parameter calls of a transform. A row gives the offset at which its text must be
// refused, or kAccepted, and both tests branch on that field. A refused row must give an error
// status or null results and a message naming the value; an accepted row is read back and compared
// with what went in. The tests share only the table, and each parses its own document once for its
// whole loop.
struct Value {
  const char *what;
  std::string text;
  size_t bad_byte;  // offset of the first refused byte; npos when accepted
};

constexpr size_t kAccepted = std::string::npos;

// The offset is that of the first byte of the bad sequence, not of the byte where decoding gets
// stuck: in "ab\xE2\x82" the text ends too early at offset 4, but the row expects 2. Some literals
// are split because a hex escape takes in every hex digit after it, so \x01 followed directly by c
// would be read as \x01c.
const Value kValues[] = {
    {"ASCII", "abc", kAccepted},
    {"tab, line feed and carriage return", "a\tb\nc\rd", kAccepted},
    {"two-, three- and four-byte sequences", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", kAccepted},
    {"the last code points", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF", kAccepted},
    {"DEL and the C1 controls", "\x7F\xC2\x85", kAccepted},
    {"a control character", "ab\x01" "c", 2},
    {"escape", "\x1B[0m", 0},
    {"a lone continuation byte", "ab\x80", 2},
    {"a lead byte before ASCII", "a\xC3" "b", 1},
    {"a lead byte at the end", "ab\xE2\x82", 2},
    {"an overlong form", "\xC0\xAF", 0},
    {"a surrogate", "x\xED\xA0\x80", 1},
    {"U+FFFE", "\xEF\xBF\xBE", 0},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
    {"byte FF", "a\xFF", 1},
};

TEST(ExternalStrings, VariableSetterRefusesWhatIsNotXmlText) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string("<r/>", 4, &status);
  ASSERT_NE(doc, nullptr);
  for (const Value &v : kValues) {
    SCOPED_TRACE(v.what);
    QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
    // A known value goes in first, so that a refused call can be shown to leave it in place.
    ASSERT_EQ(quorvel_xpath_variable_set_string(vars, "s", "old"), QUORVEL_OK);
    const QuorvelStatus set = quorvel_xpath_variable_set_string(vars, "s", v.text.c_str());
    if (v.bad_byte != kAccepted) {
      EXPECT_EQ(set, QUORVEL_ERROR_INVALID);
      const std::string message = quorvel_last_error();
      EXPECT_NE(message.find("string variable $s"), std::string::npos) << message;
      // The space after the number keeps "byte 2" from matching a message about byte 20.
      EXPECT_NE(message.find("byte " + std::to_string(v.bad_byte) + " "), std::string::npos) << message;
      // The variable keeps its value.
      QuorvelXPathResult *r = quorvel_xpath_eval_with_vars(doc, "$s", vars);
      ASSERT_NE(r, nullptr);
      char *text = quorvel_xpath_result_string(r);
      EXPECT_STREQ(text, "old");
      quorvel_free_string(text);
      quorvel_xpath_result_free(r);
      quorvel_xpath_variable_set_free(vars);
      continue;
    }
    EXPECT_EQ(set, QUORVEL_OK);
    // Every regular-expression function answers, and analyze-string gives
    // the text back whole.
    for (const char *expr : {"string(analyze-string($s, 'b'))", "string-join(tokenize($s, 'b'), 'b')",
                             "replace($s, 'q', 'z')", "$s"}) {
      SCOPED_TRACE(expr);
      QuorvelXPathResult *r = quorvel_xpath_eval_with_vars(doc, expr, vars);
      ASSERT_NE(r, nullptr) << quorvel_last_error();
      char *text = quorvel_xpath_result_string(r);
      // The four expressions are chosen to return their input: "abc" is cut at b into a and c and
      // joined by b again, and no accepted text holds a q to replace. A null result becomes
      // "(null)", since a std::string cannot be built from a null pointer.
      EXPECT_EQ(std::string(text ? text : "(null)"), v.text);
      quorvel_free_string(text);
      quorvel_xpath_result_free(r);
    }
    // The answer differs by row, true for "abc" and false for the C1 text, so only the fact that
    // it evaluates is checked.
    QuorvelXPathResult *r = quorvel_xpath_eval_with_vars(doc, "matches($s, 'b')", vars);
    EXPECT_NE(r, nullptr);
    quorvel_xpath_result_free(r);
    quorvel_xpath_variable_set_free(vars);
  }
  quorvel_document_free(doc);
}

TEST(ExternalStrings, StringParametersRefuseWhatIsNotXmlText) {
  constexpr char kStylesheet[] =
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
      "<xsl:output method='text'/><xsl:param name='p'/>"
      "<xsl:template match='/'>[<xsl:value-of select='$p'/>]</xsl:template></xsl:stylesheet>";
  QuorvelXslt *xslt = quorvel_xslt_parse(kStylesheet, sizeof kStylesheet - 1);
  ASSERT_NE(xslt, nullptr);
  int status = 0;
  QuorvelDocument *source = quorvel_parse_string("<r/>", 4, &status);
  ASSERT_NE(source, nullptr);
  for (const Value &v : kValues) {
    SCOPED_TRACE(v.what);
    const char *params[] = {"p", v.text.c_str()};
    char *text = quorvel_xslt_apply_string_stringparams(xslt, source, params, 1);
    QuorvelDocument *tree = quorvel_xslt_apply_stringparams(xslt, source, params, 1);
    if (v.bad_byte == kAccepted) {
      ASSERT_NE(text, nullptr) << quorvel_last_error();
      // The brackets show that nothing was lost or added at either end: "abc" must come out as
      // "[abc]".
      EXPECT_EQ(std::string(text), "[" + v.text + "]");
      EXPECT_NE(tree, nullptr);
    } else {
      EXPECT_EQ(text, nullptr);
      EXPECT_EQ(tree, nullptr);
      const std::string message = quorvel_last_error();
      EXPECT_NE(message.find("string parameter $p"), std::string::npos) << message;
    }
    quorvel_free_string(text);
    quorvel_document_free(tree);
  }
  quorvel_document_free(source);
  quorvel_xslt_free(xslt);
}

}  // namespace
