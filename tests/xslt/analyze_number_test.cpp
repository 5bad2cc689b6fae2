// xsl:analyze-string and xsl:number run end to end.
#include <gtest/gtest.h>

#include <string>

#include "transform_run.h"

namespace {

using xslttest::run_out;

// Builds small stylesheets around xsl:analyze-string and xsl:number, runs them and compares the
// serialized content, where "<null>" marks a run that must fail. The analyze helper writes a
// matching part as M(text:group 0) and other text as N(text), so order, boundaries and empty
// matches all show in one string. It pastes its subject between apostrophes and its regex between
// double quotes, so neither may hold its own delimiter. The number helper covers formatting of a
// given value, while the tests that count nodes bring their own templates and source trees.
std::string analyze(const std::string &subject, const std::string &regex, const std::string &flags = "") {
  return run_out("<xsl:analyze-string select=\"'" + subject + "'\" regex=\"" + regex + "\"" +
                     (flags.empty() ? "" : " flags=\"" + flags + "\"") +
                     "><xsl:matching-substring>M(<xsl:value-of select=\".\"/>:<xsl:value-of "
                     "select=\"regex-group(0)\"/>)</xsl:matching-substring><xsl:non-matching-substring>N(<xsl:value-of "
                     "select=\".\"/>)</xsl:non-matching-substring></xsl:analyze-string>",
                 "<r/>");
}

TEST(XsltAnalyzeString, SplitsIntoMatchingAndNonMatchingParts) {
  // In the row for "ab" and x*, an empty match is found before a, before b and at the end, and
  // each character passed over becomes a non-matching part. With "a1" and [0-9]* the match of 1
  // reaches the end, where one more empty match follows. An empty subject yields no part at all.
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  struct Case {
    const char *subject;
    const char *regex;
    const char *expected;
  } cases[] = {
      {"a1b22", "[0-9]+", "N(a)M(1:1)N(b)M(22:22)"},
      {"abc", "[0-9]+", "N(abc)"},
      {"ab", "x*", "M(:)N(a)M(:)N(b)M(:)"},
      {"a1", "[0-9]*", "M(:)N(a)M(1:1)M(:)"},
      {"12", "[0-9]", "M(1:1)M(2:2)"},
      {"", "a", ""},
      // After the first search the rest of the text is not its beginning.
      {"aaa", "^a", "M(a:a)N(aa)"},
      {"ab", "^", "M(:)N(ab)"},
      {"ab", "b$", "N(a)M(b:b)"},
  };
  for (const Case &c : cases) EXPECT_EQ(analyze(c.subject, c.regex), c.expected) << c.subject << " " << c.regex;
}

TEST(XsltAnalyzeString, EmptyMatchesStepWholeCharacters) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  // After an empty match the search moves on by one character, never a
  // part of one, and no text is lost.
  EXPECT_EQ(analyze("\xC3\xA9\xE2\x82\xAC", "x*"), "M(:)N(\xC3\xA9)M(:)N(\xE2\x82\xAC)M(:)");
  // The first character takes two bytes and must come out whole in N. The match of z reaches the
  // end of the text, and an empty match is still reported there.
  EXPECT_EQ(analyze("\xC3\xA9z", "z*"), "M(:)N(\xC3\xA9)M(z:z)M(:)");
}

TEST(XsltAnalyzeString, GroupsFlagsAndBadPatterns) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  // Groups are written in the order 2, 1, 3: k=v gives "vk" and x=y gives "yx". Group 3 does not
  // exist and adds an empty string. The semicolon vanishes because there is no
  // xsl:non-matching-substring.
  EXPECT_EQ(run_out("<xsl:analyze-string select=\"'k=v;x=y'\" regex=\"([a-z])=([a-z])\"><xsl:matching-substring>"
                    "<xsl:value-of select=\"regex-group(2)\"/><xsl:value-of select=\"regex-group(1)\"/>"
                    "<xsl:value-of select=\"regex-group(3)\"/></xsl:matching-substring></xsl:analyze-string>",
                    "<r/>"),
            "vkyx");
  EXPECT_EQ(run_out("<xsl:analyze-string select=\"'aAb'\" regex=\"a\" flags=\"i\"><xsl:matching-substring>"
                    "[<xsl:value-of select=\".\"/>]</xsl:matching-substring></xsl:analyze-string>",
                    "<r/>"),
            "[a][A]");
  // A regex that does not compile makes the whole run fail instead of counting as no match.
  EXPECT_EQ(analyze("abc", "(unclosed"), "<null>");
  // XPath has no g flag, so it is refused; successive matches are found without it.
  EXPECT_EQ(analyze("abc", "a", "g"), "<null>");
  // The XPath language, not POSIX: reluctant quantifiers, back-references,
  // categories.
  EXPECT_EQ(analyze("aab", "a+?"), "M(a:a)M(a:a)N(b)");
  EXPECT_EQ(analyze("xyyz", "(y)\\1"), "N(x)M(yy:yy)N(z)");
  // The regex attribute is a value template: braces are doubled.
  EXPECT_EQ(analyze("a\xC3\xA9!", "\\p{{L}}+"), "M(a\xC3\xA9:a\xC3\xA9)N(!)");
  // The value template turns a{{2}} into a{2}. That takes the first two letters, and the single a
  // left over joins b in one non-matching part.
  EXPECT_EQ(analyze("aaab", "a{{2}}"), "M(aa:aa)N(ab)");
  // Outside any matching substring there are no captured groups, so the result is empty, not an
  // error.
  EXPECT_EQ(run_out("<xsl:value-of select=\"regex-group(1)\"/>", "<r/>"), "");
}

std::string number(const std::string &attributes) { return run_out("<xsl:number " + attributes + "/>", "<r/>"); }

TEST(XsltNumber, ValuesAndFormats) {
  // Some rows show fallbacks: 0 has no letter or roman form and 4000 is past the roman range, so
  // decimal digits are written. Grouping takes effect only when both size and separator are given,
  // and it also covers padding zeros, as 7 under 0001 shows. With one value, "(1.a)" uses its
  // first number token and keeps the outer punctuation, giving "(3)".
  struct Case {
    const char *attributes;
    const char *expected;
  } cases[] = {
      {"value=\"2.5\"", "3"},
      {"value=\"0\"", "0"},
      {"value=\"0\" format=\"a\"", "0"},
      {"value=\"0\" format=\"i\"", "0"},
      {"value=\"-4\"", "<null>"},            // below zero: XTDE0980 from 2.0 on
      {"value=\"number('x')\"", "<null>"},  // NaN: XTDE0980 from 2.0 on
      {"value=\"1\" format=\"A\"", "A"},
      {"value=\"26\" format=\"A\"", "Z"},
      {"value=\"27\" format=\"A\"", "AA"},
      {"value=\"28\" format=\"a\"", "ab"},
      {"value=\"4\" format=\"i\"", "iv"},
      {"value=\"3999\" format=\"i\"", "mmmcmxcix"},
      {"value=\"4000\" format=\"i\"", "4000"},
      {"value=\"14\" format=\"I\"", "XIV"},
      {"value=\"1234567\" grouping-size=\"3\" grouping-separator=\",\"", "1,234,567"},
      {"value=\"5\" format=\"01\"", "05"},
      {"value=\"12\" format=\"01\"", "12"},
      {"value=\"3\" format=\"(1)\"", "(3)"},
      {"value=\"5\" format=\"x\"", "5"},
      {"value=\"12345\" format=\"0001\" grouping-size=\"2\" grouping-separator=\"\xC2\xB7\"", "1\xC2\xB7""23\xC2\xB7""45"},
      {"value=\"7\" format=\"0001\" grouping-size=\"2\" grouping-separator=\"\xF0\x90\x84\x80\"", "00\xF0\x90\x84\x80""07"},
      {"value=\"1234\" grouping-separator=\",\"", "1234"},
      {"value=\"1234\" grouping-size=\"2\"", "1234"},
      {"value=\"3\" format=\"1.1.\"", "3."},
      {"value=\"3\" format=\"(1.a)\"", "(3)"},
      {"value=\"3\" format=\"A \"", "C "},
      {"value=\"3\" format=\"\xC3\xA9\xC3\xA9" "1\"", "3"},
      {"value=\"7\" format=\"\xD9\xA0\xD9\xA1\"", "\xD9\xA0\xD9\xA7"},
      {"value=\"42\" format=\"\xD9\xA1\"", "\xD9\xA4\xD9\xA2"},
      {"value=\"1\" format=\"i\" letter-value=\"alphabetic\"", "a"},
      {"value=\"1\" format=\"I\" letter-value=\"alphabetic\"", "I"},
      {"value=\"1 div 0\"", "<null>"},  // integer division by zero: FOAR0001
  };
  for (const Case &c : cases) EXPECT_EQ(number(c.attributes), c.expected) << c.attributes;
  // Values from 2^64 up are written with all their digits, as Saxon-HE does.
  EXPECT_EQ(number("value=\"100000000000000000000\""), "100000000000000000000");
  EXPECT_EQ(number("value=\"18446744073709551616\""), "18446744073709551616");
  // A double cannot hold 10^25 exactly, so the digits expected are those of the nearest double.
  EXPECT_EQ(number("value=\"1e25\""), "10000000000000000905969664");
}

TEST(XsltNumber, LongFormatsAndOutputsStayWhole) {
  // A format text well over 127 bytes with letter-value alphabetic.
  std::string format = std::string(200, '-') + "i" + std::string(20, '+');
  // Of the 200 hyphens only 47 bytes survive, while the suffix of 20 stays whole. The b shows that
  // letter-value still applies, since roman numbering would give ii.
  EXPECT_EQ(number("value=\"2\" letter-value=\"alphabetic\" format=\"" + format + "\""),
            std::string(47, '-') + "b" + std::string(20, '+'));
  // A prefix of two-byte punctuation characters is cut before a character,
  // not inside.
  std::string wide;
  for (int i = 0; i < 30; ++i) wide += "\xC2\xB7";
  // The prefix is 60 bytes long. A cut at 47 would split the 24th character, so 46 bytes remain,
  // which is 23 characters.
  EXPECT_EQ(number("value=\"3\" format=\"" + wide + "1\""), wide.substr(0, 46) + "3");
  // 32 levels of numbers, each followed by 46 bytes of separator, run past
  // the 510-byte output limit; the cut keeps whole characters.
  std::string separator;
  // 23 two-byte characters make 46 bytes, so each level with its digit adds 47 bytes.
  for (int i = 0; i < 23; ++i) separator += "\xC2\xB7";
  std::string long_format;
  for (int i = 0; i < 32; ++i) long_format += "1" + separator;
  std::string nested;
  // Only the innermost s has no s child, so the template runs once and numbers all 32
  // ancestors-or-self, each as 1. Uncut, that would be about 1,500 bytes.
  for (int i = 0; i < 32; ++i) nested += "<s>";
  for (int i = 0; i < 32; ++i) nested += "</s>";
  std::string text = xslttest::out_text(xslttest::apply_text(
      xslttest::stylesheet("<xsl:template match=\"/\"><out><xsl:apply-templates select=\"//s[not(s)]\"/></out>"
                           "</xsl:template><xsl:template match=\"s\"><xsl:number level=\"multiple\" format=\"" +
                               long_format + "\"/></xsl:template>",
                           "3.0"),
      nested));
  EXPECT_LE(text.size(), 510u);
  EXPECT_GE(text.size(), 500u);
  // Past the full 47-byte levels, the remainder is one digit plus two-byte characters, so it must
  // be odd. For example, 509 leaves 39: a digit and 19 characters. A length of 510 would leave 40,
  // meaning half a character.
  EXPECT_EQ(text.size() % 47 % 2, 1u) << "a digit then whole two-byte characters";
}

TEST(XsltNumber, LevelsSingleMultipleAndAny) {
  std::string items = "<r><i/>t<!--c--><i/><x/><i/>t</r>";
  std::string numbered =
      "<xsl:template match=\"/\"><out><xsl:apply-templates select=\"r/i\"/></out></xsl:template>"
      "<xsl:template match=\"i\"><xsl:number ";
  auto with = [&](const std::string &attributes) {
    std::string text = numbered + attributes + "/>,</xsl:template>";
    return xslttest::out_text(xslttest::apply_text(xslttest::stylesheet(text, "3.0"), items));
  };
  // Without count, only nodes of the same kind and name are counted, so the text, comment and x
  // between the items change nothing.
  EXPECT_EQ(with(""), "1,2,3,");
  EXPECT_EQ(with("start-at=\"10\""), "10,11,12,");
  // Counting x as well makes the last i the fourth.
  EXPECT_EQ(with("count=\"i|x\""), "1,2,4,");

  std::string sections = "<doc><sec><sec/></sec><sec><sec><p/><sec/><sec/><sec><p/></sec></sec></sec></doc>";
  auto multiple = [&](const std::string &from) {
    return xslttest::out_text(xslttest::apply_text(
        xslttest::stylesheet("<xsl:template match=\"/\"><out><xsl:apply-templates select=\"//p\"/></out>"
                             "</xsl:template><xsl:template match=\"p\"><xsl:number level=\"multiple\" "
                             "count=\"sec\" format=\"1.1\" " + from + "/>;</xsl:template>",
                             "3.0"),
        sections));
  };
  // The first p lies in the first child of the second top-level sec, hence 2.1. The other is one
  // level deeper, in a third sec, and the last format token is reused for that level.
  EXPECT_EQ(multiple(""), "2.1;2.1.3;");
  // For both p elements the nearest ancestor matching from is the sec numbered 2.1 above.
  // Numbering starts with that element itself, so the outer 2 is dropped.
  EXPECT_EQ(multiple("from=\"sec[sec/p]\""), "1;1.3;");

  std::string any = xslttest::stylesheet(
      "<xsl:template match=\"/\"><out><xsl:apply-templates select=\"//p\"/></out></xsl:template>"
      "<xsl:template match=\"p\"><xsl:number level=\"any\" count=\"p|sec\" from=\"nothing\"/>;</xsl:template>",
      "3.0");
  // Here p and sec share one count in document order. Four sec elements precede the first p,
  // making it 5, and three more make the second 9. The from pattern matches no element, so the
  // count never restarts.
  EXPECT_EQ(xslttest::out_text(xslttest::apply_text(any, sections)), "5;9;");
}

// Count and from patterns are tested by their steps where they have them
// and by their expression where they do not (a variable, a union inside a
// predicate): each shape numbers the sections as the patterns say.
TEST(XsltNumber, CountAndFromPatternsOfEveryShape) {
  std::string doc = "<doc><ch n=\"a\"><sec/><sec k=\"1\"/><sec/></ch><ch n=\"b\"><sec k=\"1\"/><sec/></ch></doc>";
  struct Case {
    const char *attributes;
    const char *expected;
  } cases[] = {
      {"count=\"ch/sec\"", "1,2,3,1,2,"},
      {"count=\"/doc/ch/sec\"", "1,2,3,1,2,"},
      {"count=\"sec[$all or @k]\"", "1,2,3,1,2,"},
      {"count=\"sec[@k or not(@k)]\"", "1,2,3,1,2,"},
      {"count=\"doc/ch | sec\" level=\"multiple\" format=\"1.1\"", "1.1,1.2,1.3,2.1,2.2,"},
      {"count=\"*[@n]|sec\" level=\"multiple\" format=\"1.1\"", "1.1,1.2,1.3,2.1,2.2,"},
      {"count=\"sec\" from=\"ch[@n='b']\" level=\"any\"", "1,2,3,1,2,"},
      {"count=\"sec\" from=\"ch[$all and @n='b']\" level=\"any\"", "1,2,3,1,2,"},
      {"count=\"sec\" from=\"/doc\" level=\"any\"", "1,2,3,4,5,"},
      {"count=\"sec\" from=\"ch\" level=\"any\"", "1,2,3,1,2,"},
      {"count=\"sec\" from=\"ch\" level=\"multiple\"", "1,2,3,1,2,"},
  };
  for (const Case &c : cases) {
    // The global $all is true, so sec[$all or @k] selects each sec and ch[$all and @n='b'] just
    // the second chapter. Those rows must therefore agree with the plain patterns.
    std::string sheet = xslttest::stylesheet(
        "<xsl:variable name=\"all\" select=\"true()\"/>"
        "<xsl:template match=\"/\"><out><xsl:apply-templates select=\"//sec\"/></out></xsl:template>"
        "<xsl:template match=\"sec\"><xsl:number " + std::string(c.attributes) + "/>,</xsl:template>",
        "3.0");
    EXPECT_EQ(xslttest::out_text(xslttest::apply_text(sheet, doc)), c.expected) << c.attributes;
  }
}

}  // namespace
