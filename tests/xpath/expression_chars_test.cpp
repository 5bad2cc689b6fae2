// An expression is text of XML characters. Bytes that are not UTF-8, and
// characters XML leaves out, are refused as a syntax error (XPST0003) with
// their position by every entry point that reads an expression, never
// decoded loosely into a string that later differs from what was written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quorvel.h"

namespace {

struct Bad {
  const char *expression;
  int line, column;
};

constexpr Bad kBad[] = {
    {"'a\xFF'", 1, 3},                    // a byte no UTF-8 sequence starts with
    {"concat('x', \"\xC3\")", 1, 14},     // a lead byte with nothing after it
    {"'\x7F' ||\n '\x01'", 2, 3},         // U+007F is allowed, U+0001 is not
    {"1 (: \xED\xA0\x80 :)", 1, 6},       // a surrogate in a comment
    {"'\xEF\xBF\xBF'", 1, 2},             // U+FFFF
    {"string-length('\xE0\x80\xAF')", 1, 16},  // an overlong form
};

std::string position_text() {
  int line = 0, column = 0;
  quorvel_last_error_position(&line, &column);
  return std::to_string(line) + ":" + std::to_string(column);
}

TEST(ExpressionChars, EveryEntryRefusesWithThePosition) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string("<r/>", 4, &status);
  ASSERT_NE(doc, nullptr);
  for (const Bad &c : kBad) {
    const std::string where = std::to_string(c.line) + ":" + std::to_string(c.column);
    EXPECT_EQ(quorvel_xpath_eval(doc, nullptr, c.expression), nullptr) << where;
    const char *message = quorvel_document_last_error(doc);
    ASSERT_NE(message, nullptr);
    EXPECT_NE(std::strstr(message, "XPST0003"), nullptr) << message;
    EXPECT_NE(std::strstr(message, "not part of an XML character"), nullptr) << message;

    const std::string at = "at line " + std::to_string(c.line) + ", column " + std::to_string(c.column);
    EXPECT_NE(std::strstr(message, at.c_str()), nullptr) << message;

    EXPECT_EQ(quorvel_xpath_compile(c.expression), nullptr) << where;
    EXPECT_NE(std::strstr(quorvel_last_error(), "XPST0003"), nullptr) << quorvel_last_error();
    EXPECT_NE(std::strstr(quorvel_last_error(), at.c_str()), nullptr) << quorvel_last_error();

    int version_status = 0;
    EXPECT_EQ(quorvel_xpath_eval_versioned(doc, nullptr, c.expression, 1, &version_status), nullptr) << where;
    EXPECT_NE(version_status, 0) << where;

    EXPECT_EQ(quorvel_xquery_parse(c.expression, std::strlen(c.expression)), nullptr) << where;
    EXPECT_EQ(position_text(), where) << quorvel_last_error();
    EXPECT_NE(std::strstr(quorvel_last_error(), "XPST0003"), nullptr) << quorvel_last_error();
  }
  quorvel_document_free(doc);
}

// Characters XML allows are read as written: U+007F, a tab, the last
// code point, the replacement character.
TEST(ExpressionChars, AllowedCharactersReadAsWritten) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string("<r/>", 4, &status);
  ASSERT_NE(doc, nullptr);
  const struct {
    const char *expression;
    const char *value;
  } cases[] = {
      {"'a\x7F" "b'", "a\x7F" "b"},
      {"string-length('\xF4\x8F\xBF\xBF\x7F')", "2"},
      {"string-join(for $c in string-to-codepoints('\x7F\t') return string($c), ' ')", "127 9"},
      {"'\xEF\xBF\xBD'", "\xEF\xBF\xBD"},
  };
  for (const auto &c : cases) {
    QuorvelXPathResult *r = quorvel_xpath_eval(doc, nullptr, c.expression);
    ASSERT_NE(r, nullptr) << c.expression << ": " << quorvel_document_last_error(doc);
    char *text = quorvel_xpath_result_string(r);
    EXPECT_STREQ(text, c.value) << c.expression;
    quorvel_free_string(text);
    quorvel_xpath_result_free(r);
  }
  quorvel_document_free(doc);
}

}  // namespace
