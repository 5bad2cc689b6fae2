// matches, replace, tokenize and analyze-string through the public
// interface, and the translation of XPath patterns into POSIX syntax.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "functions/regex_translate.h"
#include "quorvel.h"
#include "xpath_eval_fixture.h"

namespace {

using qvtest::EvalDoc;

struct TextCase {
  const char *expr;
  const char *expected;  // the string value, or "!" and the failure message
};

void check_cases(const EvalDoc &d, const TextCase *cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const TextCase &c = cases[i];
    if (c.expected[0] == '!')
      EXPECT_EQ(d.failure(c.expr), c.expected + 1) << c.expr;
    else
      EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
  }
}

TEST(RegexFunctions, MatchesAndReplace) {
  EvalDoc d("<r/>");
  const TextCase cases[] = {
      {"matches('abracadabra', 'bra')", "true"},
      {"matches('abracadabra', '^a.*a$')", "true"},
      {"matches('abracadabra', '^bra')", "false"},
      {"matches('ABC', 'abc', 'i')", "true"},
      {"matches('a\nb', '^b$', 'm')", "true"},
      {"matches('a\nb', '^b$')", "false"},
      {"matches('a\nb', 'a.b')", "false"},
      {"matches('a\nb', 'a.b', 's')", "true"},
      {"matches('a.b', 'a.b', 'q')", "true"},
      {"matches('axb', 'a.b', 'q')", "false"},
      {"matches('a b', 'a b', 'x')", "false"},
      {"matches('ab', 'a b', 'x')", "true"},
      {"matches('12', '^\\d+$')", "true"},
      {"matches('<a><b>', '<.+?>')", "true"},
      {"replace('abracadabra', 'bra', '*')", "a*cada*"},
      {"replace('abracadabra', 'a(.)', 'a$1$1')", "abbraccaddabbra"},
      {"replace('darted', '^(.*?)d(.*)$', '$1c$2')", "carted"},
      {"replace('AAAA', 'A+', 'b')", "b"},
      {"replace('AAAA', 'A+?', 'b')", "bbbb"},
      {"replace('<a><b>', '<.+?>', '[]')", "[][]"},
      {"replace('abc', 'b', '\\$')", "a$c"},
      {"replace('abc', 'b', '$$')", "a$c"},
      {"replace('abc', 'b', '$0$0')", "abbc"},
      {"replace('a.b', '.', '!', 'q')", "a!b"},
      {"replace('abc', 'b', '$1', 'q')", "a$1c"},
      {"replace('ab', '(?:a)(b)', '[$1]')", "[b]"},
      {"replace('abcdefghijkl', '(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)', '$11$12$1')", "kla"},
      {"replace('abc', 'b', '$2')", "!No group 2 in pattern"},
      {"replace('abc', 'b', '$')", "!Trailing '$' in replacement"},
      {"replace('abc', 'b', '\\')", "!Trailing '\\' in replacement"},
      {"replace('abc', 'b', '$x')", "!Invalid '$' reference in replacement"},
      {"replace('abc', 'x*', '-')", "!Pattern matches zero-length string: x*"},
  };
  check_cases(d, cases, std::size(cases));
}

// A search resumed inside the input must not see a beginning of line
// there, in the lazy emulation as well.
TEST(RegexFunctions, CaretMatchesOnlyAtTheStart) {
  EvalDoc d("<r/>");
  const TextCase cases[] = {
      {"replace('aaa', '^a', 'b')", "baa"},
      {"replace('aaa', '^a+?', 'b')", "baa"},
      {"replace('a\na', '^a', 'b', 'm')", "b\nb"},
      {"string-join(tokenize('aaa', '^a'), '|')", "|aa"},
      {"count(analyze-string('aaa', '^a')/fn:match)", "1"},
  };
  check_cases(d, cases, std::size(cases));
}

// Invalid patterns and flags are errors in every function, never false,
// an empty sequence or an empty result.
TEST(RegexFunctions, InvalidPatternsFail) {
  EvalDoc d("<r/>");
  const TextCase cases[] = {
      {"matches('a', '(')", "!Invalid regular expression: ("},
      {"matches('a', 'a', 'g')", "!Invalid regular expression: a"},
      {"matches('a', '*a')", "!Invalid regular expression: *a"},
      {"matches('a', 'a**')", "!Invalid regular expression: a**"},
      {"matches('a', 'a?" "?')", "!Invalid regular expression: a?" "?"},
      {"matches('a', 'a{2')", "!Invalid regular expression: a{2"},
      {"matches('a', '[abc')", "!Invalid regular expression: [abc"},
      {"matches('a', 'a+?b+?')", "!Invalid regular expression: a+?b+?"},
      {"matches('a', '(a+?')", "!Invalid regular expression: (a+?"},
      {"replace('a', '(', 'x')", "!Invalid regular expression: ("},
      {"tokenize('a', '(')", "!Invalid regular expression: ("},
      {"analyze-string('a', '(')", "!Invalid regular expression: ("},
      {"analyze-string('a', 'a', 'z')", "!Invalid regular expression: a"},
  };
  check_cases(d, cases, std::size(cases));
}

TEST(RegexFunctions, Tokenize) {
  EvalDoc d("<r/>");
  const TextCase cases[] = {
      {"string-join(tokenize('The cat sat', '\\s+'), '|')", "The|cat|sat"},
      {"count(tokenize('1,2,,3,', ','))", "5"},
      {"string-join(tokenize('1,2,,3,', ','), '|')", "1|2||3|"},
      {"count(tokenize('', ','))", "0"},
      {"string-join(tokenize('  a  b c  '), '|')", "a|b|c"},
      {"count(tokenize('abc', 'x*'))", "4"},
      {"string-join(tokenize('a1b22c', '\\d+?'), '|')", "a|b||c"},
  };
  check_cases(d, cases, std::size(cases));
}

// Empty matches step over whole characters, never into a UTF-8 sequence.
TEST(RegexFunctions, EmptyMatchesStepByCharacters) {
  EvalDoc d("<r/>");
  const TextCase cases[] = {
      {"string-join(tokenize('\xC3\xA9\xC3\xA9', 'x*'), '|')", "||"},
      {"string-join(analyze-string('\xC3\xA9z', 'x*')/fn:non-match, '|')", "\xC3\xA9|z"},
  };
  check_cases(d, cases, std::size(cases));
}

TEST(RegexFunctions, AnalyzeString) {
  EvalDoc d("<r/>");
  const TextCase cases[] = {
      {"string-join(for $e in analyze-string('The cat', '\\w+')/* return local-name($e), ' ')",
       "match non-match match"},
      {"string(analyze-string('The cat', '\\w+')/fn:non-match)", " "},
      {"count(analyze-string('2020-05', '(\\d+)-(\\d+)')/*)", "1"},
      {"string(analyze-string('2020-05', '(\\d+)-(\\d+)')/fn:match/fn:group[@nr = 1])", "2020"},
      {"string(analyze-string('2020-05', '(\\d+)-(\\d+)')/fn:match/text())", "-"},
      {"string(analyze-string('2020-05', '(\\d+)-(\\d+)')/fn:match/fn:group[@nr = 2])", "05"},
      {"string(analyze-string('2020-05', '(\\d+)-(\\d+)')/fn:match)", "2020-05"},
      // Only capturing groups are reported, and nested groups nest.
      {"string-join(analyze-string('ab', '(?:a)(b)')//fn:group/@nr, ',')", "1"},
      {"string(analyze-string('ab', '(?:a)(b)')//fn:group)", "b"},
      {"string(analyze-string('abc', '((a)b)c')/fn:match/fn:group/fn:group[@nr = 2])", "a"},
      {"string(analyze-string('abc', '((a)b)c')/fn:match)", "abc"},
      // A group that takes no part does not hide the later ones.
      {"string(analyze-string('ab', 'a(x)?(b)')//fn:group/@nr)", "2"},
      {"string(analyze-string('abcdefghijklm', '(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)(m)')//fn:group[@nr = 13])",
       "m"},
      {"string-join(for $e in analyze-string('abc', 'x*')/* return local-name($e), ' ')",
       "match non-match match non-match match non-match"},
      {"count(analyze-string('', 'a')/*)", "0"},
      {"namespace-uri(analyze-string('a', 'a'))", "http://www.w3.org/2005/xpath-functions"},
  };
  check_cases(d, cases, std::size(cases));
}

// A lazy pattern over a long input finishes at once: the matcher keeps a
// few compiled bounds and finds each match with a logarithmic number of
// searches.
TEST(RegexFunctions, LazyPatternOverLongInput) {
  std::string xml = "<r>" + std::string(3000, 'a') + "d" + std::string(3000, 'b') + "</r>";
  EvalDoc d(xml.c_str());
  EXPECT_EQ(d.str("string-length(replace(/r, '^(.*?)d(.*)$', '$1c$2'))"), "6001");
  EXPECT_EQ(d.str("substring(replace(/r, '^(.*?)d(.*)$', '$1c$2'), 3001, 1)"), "c");
  EXPECT_EQ(d.str("string-length(replace(/r, 'a+?', 'x'))"), "6001");
  EXPECT_EQ(d.str("count(tokenize(/r, 'a*?d'))"), "2");
  // Past the bounds tried, the shortest match at the leftmost position.
  EXPECT_EQ(d.str("replace(concat('[', substring(/r, 1, 300), ']x]'), '\\[.*?\\]', 'T')"), "Tx]");
  EXPECT_EQ(d.str("replace(concat('[', substring(/r, 1, 300), ']x]'), '\\[.+?\\]$', 'T')"), "T");
}

// Patterns read as bytes in the C locale whatever the process locale.
TEST(RegexFunctions, IndependentOfTheProcessLocale) {
  EvalDoc d("<r/>");
  const char *saved = std::setlocale(LC_ALL, nullptr);
  std::string keep = saved ? saved : "C";
  for (const char *locale : {"C", "C.UTF-8"}) {
    if (std::setlocale(LC_ALL, locale) == nullptr) continue;
    EXPECT_EQ(d.str("matches('\xC3\xA9', '^..$')"), "true") << locale;
    EXPECT_EQ(d.str("matches('\xC3\x89', '\xC3\xA9', 'i')"), "false") << locale;
    EXPECT_EQ(d.str("matches('A', 'a', 'i')"), "true") << locale;
  }
  std::setlocale(LC_ALL, keep.c_str());
}

struct TranslateCase {
  const char *pattern;
  const char *flags;
  const char *expected;  // translated pattern; NULL when rejected
};

TEST(RegexTranslate, Table) {
  const TranslateCase cases[] = {
      {"\\d+", "", "[0-9]+"},
      {"a\\.b", "", "a\\.b"},
      {"\\s", "", "[ \t\r\n]"},
      {"[\\d]", "", "[[:digit:]]"},
      {"[a-z\\s]", "", "[a-z[:space:]]"},
      {"a.b*", "q", "a\\.b\\*"},
      {"a b", "qx", "a b"},
      {"a b\tc", "x", "abc"},
      {"[ ]", "x", "[ ]"},
      {"(?:a)(b)", "", "(a)(b)"},
      {"a{2,3}", "", "a{2,3}"},
      {"x{,2}", "", "x{,2}"},
      {"a", "ix", "a"},
      {"*a", "", nullptr},
      {"a**", "", nullptr},
      {"a?" "?", "", nullptr},
      {"a{2", "", nullptr},
      {"[abc", "", nullptr},
      {"a+?b+?c", "", nullptr},
      {"a", "g", nullptr},
      {"", "", nullptr},
      {" ", "x", nullptr},
  };
  for (const TranslateCase &c : cases) {
    XPathRegex r;
    int status = re_translate(c.pattern, c.flags, &r, nullptr, 0);
    if (c.expected == nullptr) {
      EXPECT_EQ(status, -1) << c.pattern;
      EXPECT_EQ(r.pattern, nullptr);
    } else {
      ASSERT_EQ(status, 0) << c.pattern;
      EXPECT_STREQ(r.pattern, c.expected) << c.pattern;
    }
    re_regex_free(&r);
  }
}

TEST(RegexTranslate, GroupMapAndLazySplit) {
  int map[8] = {};
  XPathRegex r;
  ASSERT_EQ(re_translate("(?:a)(b)", "", &r, map, 8), 0);
  EXPECT_EQ(r.groups, 2);
  EXPECT_EQ(map[1], 2);
  re_regex_free(&r);

  ASSERT_EQ(re_translate("a*?b", "", &r, nullptr, 0), 0);
  EXPECT_EQ(r.lazy, 1);
  EXPECT_EQ(r.pattern, nullptr);
  EXPECT_STREQ(r.prefix, "");
  EXPECT_STREQ(r.atom, "a");
  EXPECT_STREQ(r.suffix, "b");
  EXPECT_EQ(r.lazy_min, 0);
  re_regex_free(&r);

  // '.' without s excludes line breaks; with s it takes a line feed but
  // not the byte 0x11.
  ASSERT_EQ(re_translate(".", "s", &r, nullptr, 0), 0);
  EXPECT_EQ(std::strchr(r.pattern, '\x11'), nullptr);
  re_regex_free(&r);
}

TEST(RegexTranslate, LazyMatcherOffsets) {
  struct LazyCase {
    const char *pattern;
    const char *subject;
    size_t start;
    int so, eo;  // relative to start; -1 when there is no match
  };
  const LazyCase cases[] = {
      {"<.+?>", "<a><b>", 0, 0, 3},
      {"a+?", "baaa", 0, 1, 2},
      {"a+?", "baaa", 2, 0, 1},
      {"^a+?", "aaa", 1, -1, -1},
      {"a*?b", "xaab", 0, 1, 4},
      {"x+?", "abc", 0, -1, -1},
  };
  for (const LazyCase &c : cases) {
    XPathRegex r;
    ASSERT_EQ(re_translate(c.pattern, "", &r, nullptr, 0), 0) << c.pattern;
    XPathLazyMatcher m;
    ASSERT_EQ(re_lazy_init(&m, &r, re_compile_flags(""), std::strlen(c.subject)), 0);
    regmatch_t slot[1];
    int status = re_lazy_exec(&m, c.subject, c.start, 1, slot);
    if (c.so < 0) {
      EXPECT_EQ(status, 1) << c.pattern;
    } else {
      ASSERT_EQ(status, 0) << c.pattern;
      EXPECT_EQ(slot[0].rm_so, c.so) << c.pattern;
      EXPECT_EQ(slot[0].rm_eo, c.eo) << c.pattern;
    }
    re_lazy_free(&m);
    re_regex_free(&r);
  }
}

}  // namespace
