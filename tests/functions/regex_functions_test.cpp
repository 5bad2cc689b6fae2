// matches, replace, tokenize and analyze-string through the public
// interface, and the regular-expression engine's search underneath them.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "core/regex/capture_regex.h"
#include "quorvel.h"
#include "support/alloc_failure.h"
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
      {"replace('abc', 'b', '$$')", "!FORX0004: '$' not followed by a digit in replacement"},
      {"replace('abc', 'b', '$0$0')", "abbc"},
      {"replace('a.b', '.', '!', 'q')", "a!b"},
      {"replace('abc', 'b', '$1', 'q')", "a$1c"},
      {"replace('ab', '(?:a)(b)', '[$1]')", "[b]"},
      {"replace('abcdefghijkl', '(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)', '$11$12$1')", "kla"},
      // A group number beyond the pattern's groups gives the empty string.
      {"replace('abc', 'b', '$2')", "ac"},
      {"replace('abc', '(b)', '$2')", "ac"},
      {"replace('abc', '(b)', '$10')", "ab0c"},
      {"replace('abc', 'b', '$')", "!FORX0004: '$' not followed by a digit in replacement"},
      {"replace('abc', 'b', '\\')", "!FORX0004: '\\' not followed by '\\' or '$' in replacement"},
      {"replace('abc', 'b', '\\n')", "!FORX0004: '\\' not followed by '\\' or '$' in replacement"},
      {"replace('abc', 'b', '$x')", "!FORX0004: '$' not followed by a digit in replacement"},
      {"replace('abc', 'b', '\\\\')", "a\\c"},
      {"replace('abc', 'x*', '-')", "!FORX0003: Pattern matches zero-length string: x*"},
      // The empty-string check does not depend on the input.
      {"replace('aaa', '^a*', '-')", "!FORX0003: Pattern matches zero-length string: ^a*"},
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
      {"matches('a', '(')", "!FORX0002: Invalid regular expression: ("},
      {"matches('a', 'a', 'g')", "!FORX0001: Invalid regular expression flags: g"},
      {"matches('a', '*a')", "!FORX0002: Invalid regular expression: *a"},
      {"matches('a', 'a**')", "!FORX0002: Invalid regular expression: a**"},
      {"matches('a', 'a?" "?" "?')", "!FORX0002: Invalid regular expression: a?" "?" "?"},
      {"matches('a', 'a{2')", "!FORX0002: Invalid regular expression: a{2"},
      {"matches('a', 'a{,2}')", "!FORX0002: Invalid regular expression: a{,2}"},
      {"matches('a', '(a))')", "!FORX0002: Invalid regular expression: (a))"},
      {"matches('a', '[abc')", "!FORX0002: Invalid regular expression: [abc"},
      {"matches('a', '(a+?')", "!FORX0002: Invalid regular expression: (a+?"},
      {"replace('a', '(', 'x')", "!FORX0002: Invalid regular expression: ("},
      {"tokenize('a', '(')", "!FORX0002: Invalid regular expression: ("},
      {"analyze-string('a', '(')", "!FORX0002: Invalid regular expression: ("},
      {"analyze-string('a', 'a', 'z')", "!FORX0001: Invalid regular expression flags: z"},
      // Pattern, replacement and flags are single strings; the input may be
      // empty.
      {"matches('a', ())", "!XPTY0004: An empty sequence is not allowed as argument 2"},
      {"matches('a', 'a', ())", "!XPTY0004: An empty sequence is not allowed as argument 3"},
      {"replace('a', 'a', ())", "!XPTY0004: An empty sequence is not allowed as argument 3"},
      {"matches((), 'a')", "false"},
      {"replace((), 'a', 'b')", ""},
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
      {"count(tokenize('abc', 'x*'))", "!FORX0003: Pattern matches zero-length string: x*"},
      {"string-join(tokenize('a1b22c', '\\d+?'), '|')", "a|b||c"},
      {"string-join(tokenize('a1b22c', '\\d+'), '|')", "a|b|c"},
      {"string-join(tokenize('AxbXc', 'x', 'i'), '|')", "A|b|c"},
  };
  check_cases(d, cases, std::size(cases));
}

// Patterns and subjects are read by character, never into a UTF-8
// sequence; a pattern that can match nothing is refused where every match
// must move on.
TEST(RegexFunctions, CharactersNotBytes) {
  EvalDoc d("<r/>");
  const TextCase cases[] = {
      {"matches('\xC3\xA9\xC3\xA9', '^..$')", "true"},
      {"matches('\xF0\x9F\x98\x80', '^.$')", "true"},
      {"matches('\xF0\x9F\x98\x80', '^[\xF0\x9F\x98\x80-\xF0\x9F\x98\x8F]$')", "true"},
      {"string-join(tokenize('a\xC3\xA9" "b\xC3\xA9" "c', '\xC3\xA9'), '|')", "a|b|c"},
      {"replace('\xC3\xA9\xC3\xA9', '.', 'x')", "xx"},
      {"string-join(tokenize('\xC3\xA9\xC3\xA9', 'x*'), '|')", "!FORX0003: Pattern matches zero-length string: x*"},
      {"analyze-string('\xC3\xA9z', 'x*')", "!FORX0003: Pattern matches zero-length string: x*"},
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
      // Groups nest as in the pattern, even where a group is empty.
      {"string-join(analyze-string('ab', '(a)()(b)')//fn:group/@nr, ',')", "1,2,3"},
      {"count(analyze-string('ab', '(a)()(b)')/fn:match/fn:group)", "3"},
      {"string-join(analyze-string('abc', '(a(b)?)(c)')/fn:match/fn:group/@nr, ',')", "1,3"},
      {"string(analyze-string('abcd', '(a(b(c)))d')//fn:group[@nr = 3]/../../@nr)", "1"},
      // A back-reference and an alternative that is not taken.
      {"string-join(analyze-string('xaay', '(a)\\1|(z)')//fn:group/@nr, ',')", "1"},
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

// Patterns read by code point, whatever the process locale.
TEST(RegexFunctions, IndependentOfTheProcessLocale) {
  EvalDoc d("<r/>");
  const char *saved = std::setlocale(LC_ALL, nullptr);
  std::string keep = saved ? saved : "C";
  for (const char *locale : {"C", "C.UTF-8"}) {
    if (std::setlocale(LC_ALL, locale) == nullptr) continue;
    EXPECT_EQ(d.str("matches('\xC3\xA9', '^.$')"), "true") << locale;
    EXPECT_EQ(d.str("matches('\xC3\x89', '\xC3\xA9', 'i')"), "true") << locale;
    EXPECT_EQ(d.str("matches('\xC3\xA9', '^\\w$')"), "true") << locale;
    EXPECT_EQ(d.str("matches('A', 'a', 'i')"), "true") << locale;
  }
  std::setlocale(LC_ALL, keep.c_str());
}

// The engine underneath: a search rendered as "start-end" for the match,
// then "|start-end" or "|-" for each group; "none" without a match.
std::string search_text(const char *pattern, const char *flags, const std::string &subject, size_t from = 0) {
  qv::CaptureRegex regex;
  qv::RegexCompileStatus status = regex.compile(pattern, flags);
  if (status != qv::RegexCompileStatus::kOk) return "invalid";
  std::vector<qv::RegexSpan> spans(regex.groups() + 1);
  switch (regex.search(subject.data(), subject.size(), from, spans.data())) {
    case qv::RegexSearchStatus::kNotFound: return "none";
    case qv::RegexSearchStatus::kTooCostly: return "too costly";
    case qv::RegexSearchStatus::kFound: break;
  }
  std::string out;
  for (size_t k = 0; k < spans.size(); ++k) {
    if (k > 0) out += "|";
    if (spans[k].start < 0)
      out += "-";
    else
      out += std::to_string(spans[k].start) + "-" + std::to_string(spans[k].end);
  }
  return out;
}

struct SearchCase {
  const char *pattern;
  const char *flags;
  const char *subject;
  const char *expected;
};

void check_searches(const SearchCase *cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const SearchCase &c = cases[i];
    EXPECT_EQ(search_text(c.pattern, c.flags, c.subject), c.expected)
        << "/" << c.pattern << "/" << c.flags << " on \"" << c.subject << "\"";
  }
}

TEST(RegexEngine, SyntaxErrors) {
  const char *invalid[] = {
      "a{,2}",     "(a))",      "a{2",       "{",          "}",        "a}",          "a{3,2}",
      "a{1,2}{3}", "[abc",      "(?a)",      "(?=a)",      "(?",       "\\0",         "\\1",
      "(a)\\2",    "(a\\1)",    "a***",      "a?" "?" "?", "a*+",      "a+*",         "[a-\\d]",
      "\\p{Foo}",  "\\p{IsNoSuchBlock}",     "[]",         "a|*",      "\\k",         "[\\1]",
      ")",         "]",         "x{ 1}",     "x{+1}",      "x{1, 2}",  "x{-1}",       "[b-a]",
      "\\",        "a{99999999999}",         "[[a]",       "(a|b",     "\\p{L",       "^*?+",
  };
  for (const char *pattern : invalid) {
    qv::CaptureRegex regex;
    EXPECT_EQ(regex.compile(pattern, ""), qv::RegexCompileStatus::kBadPattern) << pattern;
  }
  const char *valid[] = {
      "",          "a+?b+?",       "a??",          "a{2,3}?",   "(?:a)",         "\\$",       "[$^]",
      "a^",        "[\\$]",        "\\^",          "x{0}",      "x{0,0}",        "[a-z-[aeiou]]",
      "\\p{IsBasicLatin}",         "\\p{L}",       "\\i\\c*",   "[\\i-[:]]",     "a|",        "()",
      "(a)\\1",    "((a))\\2",     "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10",        "x{2,}?",    "[-a]",
      "[a-]",      "^$",           "(a{0,1}){2}",
  };
  for (const char *pattern : valid) {
    qv::CaptureRegex regex;
    EXPECT_EQ(regex.compile(pattern, ""), qv::RegexCompileStatus::kOk) << pattern;
  }
}

TEST(RegexEngine, Flags) {
  for (const char *flags : {"g", "I", "mi g", "-", "S"}) {
    qv::CaptureRegex regex;
    EXPECT_EQ(regex.compile("a", flags), qv::RegexCompileStatus::kBadFlags) << flags;
  }
  for (const char *flags : {"", "s", "m", "i", "x", "q", "smixq", "ii"}) {
    qv::CaptureRegex regex;
    EXPECT_EQ(regex.compile("a", flags), qv::RegexCompileStatus::kOk) << flags;
  }
  const SearchCase cases[] = {
      {"a.c", "", "a\nc", "none"},
      {"a.c", "", "a\rc", "none"},
      {"a.c", "s", "a\nc", "0-3"},
      {"a.c", "s", "a\rc", "0-3"},
      {"a b c", "x", "abc", "0-3"},
      {"[ ]", "x", "a b", "1-2"},
      {"a b", "", "ab", "none"},
      {"a\n\tb", "x", "ab", "0-2"},
      {"a.b*", "q", "xa.b*", "1-5"},
      {"a.b*", "q", "xaab", "none"},
      {"(a)", "q", "(a)", "0-3"},
      {"A.B", "qi", "a.b", "0-3"},
      {"a b", "qx", "a b", "0-3"},
      {"ABC", "i", "xabc", "1-4"},
      {"^b$", "m", "a\nb\nc", "2-3"},
      {"^b$", "", "a\nb\nc", "none"},
  };
  check_searches(cases, std::size(cases));
}

// Leftmost match; at one position the first alternative and the greedy
// (or, marked, reluctant) choice win; captures keep the last iteration.
TEST(RegexEngine, ChoicesAndCaptures) {
  const SearchCase cases[] = {
      {"a|ab", "", "xab", "1-2"},
      {"ab|a", "", "xab", "1-3"},
      {"a+", "", "baaa", "1-4"},
      {"a+?", "", "baaa", "1-2"},
      {"a*?b", "", "xaab", "1-4"},
      {"<.+?>", "", "<a><b>", "0-3"},
      {"<.+>", "", "<a><b>", "0-6"},
      {"a{2,3}", "", "aaaa", "0-3"},
      {"a{2,3}?", "", "aaaa", "0-2"},
      {"a{2,}?", "", "aaaa", "0-2"},
      {"a??b", "", "ab", "0-2"},
      {"a??", "", "a", "0-0"},
      {"(a*)(a*)", "", "aaa", "0-3|0-3|3-3"},
      {"(a*?)(a*)", "", "aaa", "0-3|0-0|0-3"},
      {"(a|ab)(c|bcd)", "", "abcd", "0-4|0-1|1-4"},
      {"(a|b)+", "", "ab", "0-2|1-2"},
      {"(a|b){2}c", "", "abac", "1-4|2-3"},
      {"a(x)?b", "", "ab", "0-2|-"},
      {"(a)|(b)", "", "b", "0-1|-|0-1"},
      {"(?:a(b))+", "", "abab", "0-4|3-4"},
      {"(a*)+b", "", "aab", "0-3|2-2"},
      // An iteration that matches nothing ends its loop, and is the last.
      {"(a*)*b", "", "b", "0-1|0-0"},
      {"x(a?)*y", "", "xaay", "0-4|3-3"},
      {"([ab]*?)(b+)", "", "aabb", "0-4|0-2|2-4"},
      {"(\\d{2})-(\\d{2})", "", "on 12-34", "3-8|3-5|6-8"},
  };
  check_searches(cases, std::size(cases));
}

TEST(RegexEngine, BackReferences) {
  const SearchCase cases[] = {
      {"(a+)b\\1", "", "aabaa", "0-5|0-2"},
      {"(a+)b\\1", "", "aaba", "1-4|1-2"},
      {"(a)?\\1b", "", "b", "0-1|-"},  // a group that took no part matches nothing
      {"(a)\\1", "i", "aA", "0-2|0-1"},
      {"(a)\\1", "", "aA", "none"},
      {"(.)\\1{2}", "", "xyyy", "1-4|1-2"},
      {"(a)\\10", "", "aa0", "0-3|0-1"},  // one group: \1 then the digit 0
      {"(['\"]).*?\\1", "", "x'a\"b'c", "1-6|1-2"},
      {"(\xC3\xA9)\\1", "i", "\xC3\xA9\xC3\x89", "0-4|0-2"},
  };
  check_searches(cases, std::size(cases));
  // \10 names group 10 once ten groups are open.
  EXPECT_EQ(search_text("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10", "", "abcdefghijj").substr(0, 5), "0-11|");
  EXPECT_EQ(search_text("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10", "", "abcdefghija0"), "none");
}

TEST(RegexEngine, Anchors) {
  const SearchCase cases[] = {
      {"^a", "", "ba", "none"},
      {"a$", "", "a\nb", "none"},
      {"a$", "", "ba\n", "none"},  // no line end before a final line feed
      {"a$", "m", "a\nb", "0-1"},
      {"^b", "m", "a\nb", "2-3"},
      {"^$", "m", "a\n", "none"},  // not after a line feed that ends the subject
      {"^$", "m", "a\n\nb", "2-2"},
      {"$", "", "ab", "2-2"},
      {"a^b", "", "ab", "none"},
      {"(^a|b)+", "", "ab", "0-2|1-2"},
      {"\\^\\$", "", "x^$", "1-3"},
      // Repeated anchors still hold only where they hold once.
      {"^{2}alpha", "", "zalpha", "none"},
      {"^{2}alpha", "", "alpha", "0-5"},
      {"alp${2,4}ha", "", "alpha", "none"},
      {"(^a){2}", "", "aa", "none"},
      {"[$^]+", "", "x$^", "1-3"},
  };
  check_searches(cases, std::size(cases));
  // A search that resumes inside the subject sees no start there.
  EXPECT_EQ(search_text("^a", "", "aa", 1), "none");
  EXPECT_EQ(search_text("^a", "m", "a\na", 1), "2-3");
}

TEST(RegexEngine, CaseBlindAndCategories) {
  const SearchCase cases[] = {
      {"k", "i", "\xE2\x84\xAA", "0-3"},  // the Kelvin sign
      {"[A-Z]", "i", "\xE2\x84\xAA", "0-3"},
      {"[a-z]", "i", "Q", "0-1"},
      {"[^q]", "i", "Q", "none"},
      {"\\p{Lu}", "i", "m", "none"},
      {"\\P{Lu}", "i", "m", "0-1"},
      {"[A-Z-[OI]]", "i", "i", "none"},
      {"[A-Z-[OI]]", "i", "x", "0-1"},
      {"\xC3\xA9", "i", "\xC3\x89", "0-2"},
      {"\xCE\xA3", "i", "\xCF\x82", "0-2"},  // capital sigma and final sigma
      {"\\p{Nd}+", "", "x\xD9\xA3\xD9\xA4", "1-5"},
      {"\\d", "", "\xD9\xA3", "0-2"},
      {"\\p{IsGreek}", "", "a\xCE\xB1", "1-3"},
      {"\\p{IsBasicLatin}+", "", "\xC3\xA9" "ab", "2-4"},
      {"\\P{IsBasicLatin}", "", "ab\xC3\xA9", "2-4"},
      {"[\\i-[:]][\\c-[:]]*", "", "1ab:c", "1-3"},
      {"[a-z-[aeiou]]+", "", "aebcd", "2-5"},
      {"\\w+", "", "!\xC3\xA9" "1", "1-4"},
      {"\\s+", "", "a \t\r\nb", "1-5"},
      {"\\S+", "", " \xC2\xA0 ", "1-3"},  // no-break space is not \s
      {"\\p{L}\\p{M}", "", "e\xCC\x81", "0-3"},
      {"\\p{Sc}", "", "5\xE2\x82\xAC", "1-4"},
  };
  check_searches(cases, std::size(cases));
}

// Without back-references an automaton tells in linear time whether a
// search finds anything, so failing searches never backtrack; a search
// that would still take exponential time stops with an error.
TEST(RegexEngine, StepLimit) {
  const std::string subject(40, 'a');
  EXPECT_EQ(search_text("(a*)*b", "", subject), "none");
  EXPECT_EQ(search_text("(a|aa)+b", "", subject), "none");
  EXPECT_EQ(search_text("(a|aa)+c|a$", "", subject), "too costly");  // a match, behind the blow-up
  EXPECT_EQ(search_text("(a*)*\\1b", "", subject), "too costly");   // back-references only backtrack
  EvalDoc d("<r/>");
  EXPECT_EQ(d.str(("matches('" + subject + "', '(a*)*b')").c_str()), "false");
  EXPECT_EQ(d.str(("matches('" + subject + "', '(a|aa)+c|a$')").c_str()), "true");
  EXPECT_EQ(d.failure(("matches('" + subject + "', '(a*)*\\1b')").c_str()), qv::kRegexTooCostlyMessage);
  EXPECT_EQ(d.failure(("replace('" + subject + "', '(a|aa)+c|a$', 'x')").c_str()), qv::kRegexTooCostlyMessage);
  // A search the budget is sized for runs out neither on long subjects.
  const std::string long_subject(200000, 'a');
  EXPECT_EQ(search_text("a*b|a", "", long_subject + "b").substr(0, 9), "0-200001");
  EXPECT_EQ(search_text("(a|b)*c", "", long_subject), "none");
}

TEST(RegexEngine, SurvivesAllocationFailures) {
  EXPECT_GT(qvtest::run_with_alloc_failures([](long failing) {
              qv::CaptureRegex regex;
              qv::RegexCompileStatus status = regex.compile("(a|[b-d]+?)(\\1)x{2,5}\\p{L}", "i");
              if (status != qv::RegexCompileStatus::kOk) {
                EXPECT_EQ(status, qv::RegexCompileStatus::kNoMemory);
                EXPECT_NE(failing, 0);
                return;
              }
              qv::RegexSpan spans[3];
              const std::string subject = "zzbcbcxxxq";
              qv::RegexSearchStatus found = regex.search(subject.data(), subject.size(), 0, spans);
              if (found == qv::RegexSearchStatus::kFound) {
                EXPECT_EQ(spans[0].start, 2);
                EXPECT_EQ(spans[0].end, 10);
              } else {
                EXPECT_EQ(found, qv::RegexSearchStatus::kTooCostly);
                EXPECT_NE(failing, 0);
              }
            }),
            0);
}

// Generated patterns: the backtracking search, anchored at both ends,
// agrees with the automaton of the schema languages on whether a whole
// subject matches, and with its own automaton. Reluctant markers and non-capturing groups change the
// match chosen, never whether one exists.
class PatternGenerator {
 public:
  // With `anchors`, `^` and `$` are drawn too (XPath only) and subjects
  // hold line feeds.
  explicit PatternGenerator(uint32_t seed, bool anchors = false) : state_(seed), anchors_(anchors) {}

  // The schema form and the XPath form of one pattern.
  void pattern(std::string *schema, std::string *xpath, int depth = 0) {
    const int branches = 1 + static_cast<int>(next() % (depth == 0 ? 3 : 2));
    for (int b = 0; b < branches; ++b) {
      if (b > 0) {
        *schema += '|';
        *xpath += '|';
      }
      const int pieces = 1 + static_cast<int>(next() % 3);
      for (int p = 0; p < pieces; ++p) piece(schema, xpath, depth);
    }
  }

  std::string subject() {
    std::string s;
    const size_t length = next() % 7;
    for (size_t i = 0; i < length; ++i) s += "abc\n"[next() % (anchors_ ? 4 : 3)];
    return s;
  }

 private:
  void piece(std::string *schema, std::string *xpath, int depth) {
    static const char *const kAtoms[] = {"a", "b", ".", "[ab]", "[^a]", "\\w", "[a-c-[b]]", "^", "$"};
    const uint32_t pick = next() % (anchors_ ? 11 : 9);
    const bool group = anchors_ ? pick >= 9 : pick >= 7;
    if (!group && pick >= 7) {
      *schema += kAtoms[pick];
      *xpath += kAtoms[pick];
    } else if (group && depth < 3) {
      std::string inner_schema, inner_xpath;
      pattern(&inner_schema, &inner_xpath, depth + 1);
      *schema += "(" + inner_schema + ")";
      *xpath += (next() % 2 ? "(" : "(?:") + inner_xpath + ")";
    } else {
      *schema += kAtoms[pick % 7];
      *xpath += kAtoms[pick % 7];
    }
    static const char *const kQuantifiers[] = {"", "", "?", "*", "+", "{0,2}", "{1}", "{2,}", "{2,3}"};
    const char *quantifier = kQuantifiers[next() % 9];
    *schema += quantifier;
    *xpath += quantifier;
    if (*quantifier != '\0' && next() % 3 == 0) *xpath += '?';
  }

  uint32_t next() {
    state_ = state_ * 1103515245u + 12345u;
    return state_ >> 8;
  }
  uint32_t state_;
  bool anchors_;
};

TEST(RegexEngine, AgreesWithTheSchemaAutomaton) {
  PatternGenerator generator(20261214);
  size_t matched = 0, compared = 0;
  for (int i = 0; i < 1500; ++i) {
    std::string schema, xpath;
    generator.pattern(&schema, &xpath);
    qv::SchemaRegex automaton;
    ASSERT_TRUE(automaton.compile(schema.c_str())) << schema;
    qv::CaptureRegex anchored;
    ASSERT_EQ(anchored.compile(("^(?:" + xpath + ")$").c_str(), ""), qv::RegexCompileStatus::kOk) << xpath;
    for (int s = 0; s < 8; ++s) {
      const std::string subject = generator.subject();
      const bool whole = automaton.matches(subject.data(), subject.size());
      const qv::RegexSearchStatus found = anchored.backtrack(subject.data(), subject.size(), 0, nullptr);
      ASSERT_NE(found, qv::RegexSearchStatus::kTooCostly) << xpath;
      EXPECT_EQ(found == qv::RegexSearchStatus::kFound, whole) << schema << " / " << xpath << " on \"" << subject << "\"";
      // The search's own automaton (behind a loop over any characters)
      // gives the same verdict.
      EXPECT_EQ(anchored.search(subject.data(), subject.size(), 0, nullptr), found) << xpath << " on " << subject;
      matched += whole;
      ++compared;
    }
  }
  // Both answers occur often enough for the comparison to mean something.
  EXPECT_GT(matched, compared / 10);
  EXPECT_LT(matched, compared * 9 / 10);
}

// Generated patterns with anchors, searched anywhere in subjects with line
// feeds, with and without the m flag: the automaton's verdict is the
// backtracking search's.
TEST(RegexEngine, AnchoredSearchesAgree) {
  PatternGenerator generator(1214, true);
  size_t found = 0, compared = 0;
  for (int i = 0; i < 1500; ++i) {
    std::string schema, xpath;
    generator.pattern(&schema, &xpath);
    for (const char *flags : {"", "m"}) {
      qv::CaptureRegex regex;
      ASSERT_EQ(regex.compile(xpath.c_str(), flags), qv::RegexCompileStatus::kOk) << xpath;
      for (int s = 0; s < 4; ++s) {
        const std::string subject = generator.subject();
        const size_t from = subject.empty() ? 0 : i % (subject.size() + 1);
        const qv::RegexSearchStatus backtracked = regex.backtrack(subject.data(), subject.size(), from, nullptr);
        ASSERT_NE(backtracked, qv::RegexSearchStatus::kTooCostly) << xpath;
        EXPECT_EQ(regex.search(subject.data(), subject.size(), from, nullptr), backtracked)
            << xpath << " /" << flags << " on \"" << subject << "\" from " << from;
        found += backtracked == qv::RegexSearchStatus::kFound;
        ++compared;
      }
    }
  }
  EXPECT_GT(found, compared / 10);
  EXPECT_LT(found, compared * 9 / 10);
}

}  // namespace
