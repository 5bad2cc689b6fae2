// The schema regular-expression engine: syntax accepted and refused,
// whole-string matching with every way of matching kept, classes by code point,
// large counts, very long patterns and subjects, and memory exhaustion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/regex/regex_case.h"
#include "core/regex/regex_code_set.h"
#include "core/regex/schema_regex.h"
#include "core/regex/whole_match.h"
#include "support/alloc_failure.h"

namespace {

using qv::rng_regex_matches;
using qv::rng_regex_supported;

struct MatchCase {
  const char *pattern;
  const char *subject;
  int expected;
};

// Patterns that compile, with subjects that must match (1) or not (0).
const MatchCase kMatches[] = {
    // An empty branch (or group) matches the empty string.
    {"a|", "", 1},
    {"a|", "a", 1},
    {"|a", "a", 1},
    {"a||b", "", 1},
    {"a||b", "b", 1},
    {"a||b", "ab", 0},
    {"()", "", 1},
    {"()", "a", 0},
    {"x()y", "xy", 1},
    // Every way of matching an iteration stays open.
    {"(a|ab)*c", "abc", 1},
    {"(a|ab)(c|bcd)", "abcd", 1},
    {"(a?){3}", "", 1},
    {"(a|ab)*c", "aac", 1},
    // Backtracking over the number of iterations and outer alternatives.
    {"a*a", "aaa", 1},
    {"a*ab", "aaab", 1},
    {"(ab|a)(bc|c)", "abc", 1},
    {"a{2,}", "aa", 1},
    {"a{2,}", "aaaaa", 1},
    {"a{2,}", "a", 0},
    {"a{0}", "", 1},
    {"a{0}", "a", 0},
    {"a{2,3}", "aaaa", 0},
    {"a{2,3}", "aaa", 1},
    {"a{1}b{1,1}", "ab", 1},
    {"a{2,-1}", "aa", 1},
    {"a{2,-1}", "aaa", 0},
    {"a{ 2}", "aa", 1},
    {"a{+2}", "aa", 1},
    // A brace that is no quantifier is a literal.
    {"a{3,1}", "a{3,1}", 1},
    {"a{3,1}", "aaa", 0},
    {"a{,3}", "a{,3}", 1},
    {"a{x}", "a{x}", 1},
    {"a{-1}", "a{-1}", 1},
    {"a{99999999999}", "a{99999999999}", 1},
    {"a{2}{", "aa{", 1},
    // Whole-string matching.
    {"abc", "abcd", 0},
    {"abc", "ab", 0},
    {"a|b|c", "c", 1},
    {"a|b|c", "", 0},
    // Classes and subtraction.
    {"[a-z-[aeiou]]", "b", 1},
    {"[a-z-[aeiou]]", "a", 0},
    {"[a-z-[aeiou]]", "[", 0},
    {"[a-z-[^b]]", "b", 1},
    {"[a-z-[^b]]", "c", 0},
    {"[a-[b-[b]]]", "b", 0},
    {"[a-c-[b-[b]]]", "b", 1},
    // A negated group is complemented before the subtraction.
    {"[^a-z-[m]]", "m", 0},
    {"[^a-z-[m]]", "n", 0},
    {"[^a-z-[m]]", "A", 1},
    {"[^a-z-[A]]", "A", 0},
    {"[]a]", "]", 1},
    {"[]a]", "a", 1},
    {"[a-]", "-", 1},
    {"[-a]", "-", 1},
    {"[\\D]", "a", 1},
    {"[\\D]", "5", 0},
    {"[0\\D]", "0", 1},
    {"[\\p{IsBasicLatin}]+", "abc", 1},
    {"[\\p{IsBasicLatin}]", "\xC3\xA9", 0},
    {"[\\p{IsLatin-1Supplement}]", "\xC3\xA9", 1},
    {"[\\p{IsLatin-1Supplement}]{2}", "\xC3\xA9", 0},
    {"\\p{IsGreek}\\p{IsGreekandCoptic}", "\xCE\xB1\xCE\xB2", 1},
    {"\\P{IsBasicLatin}", "\xE2\x82\xAC", 1},
    {"\\p{L}\\p{Lu}\\p{Nd}", "\xC3\xA9\xC3\x89\xD9\xA3", 1},
    {"\\p{Lu}", "\xC3\xA9", 0},
    {"[\\p{L}-[\\p{Ll}]]+", "AB\xC3\x89", 1},
    {"[\\p{L}-[\\p{Ll}]]", "b", 0},
    {"\\P{L}", "1", 1},
    {"\\P{L}", "x", 0},
    {"[\\P{Nd}\\d]+", "a1\xD9\xA3", 1},
    {"\\p{Sc}", "\xE2\x82\xAC", 1},
    {"\\p{Zs}", "\xC2\xA0", 1},
    {"\\p{Cs}|\\p{Co}", "\xEE\x80\x80", 1},
    {"[\\p{Cc}]", "\x7F", 1},
    {"[\\n\\t]+", "\n\t", 1},
    {"[^a]", "b", 1},
    {"[^a]", "a", 0},
    // Escapes.
    {"\\s+", " \t\n\r", 1},
    {"\\s", "\v", 0},
    {"\\s", "\f", 0},
    {"\\s", "\xC2\xA0", 0},
    {"\\S", " ", 0},
    // \w leaves out punctuation (the underscore too), separators and others.
    {"\\w+", "aZ9\xC3\xA9\xD9\xA3", 1},
    {"\\w", "_", 0},
    {"\\w", "\xE2\x80\x94", 0},
    {"\\w", " ", 0},
    {"\\W", "_", 1},
    {"\\d", "\xD9\xA3", 1},
    {"\\d", "\xC2\xB2", 0},
    {"\\d\\D", "1x", 1},
    {"\\i\\c*", "\xC3\xA9t\xC3\xA9-1", 1},
    {"\\i", "-", 0},
    {"\\i", "\xE4\xB8\x80", 1},
    {"\\c", "\xC2\xB7", 1},
    {"\\i", "\xC2\xB7", 0},
    {"\\C", "\xE2\x80\x94", 1},
    {"[\\i-[:]]", ":", 0},
    {"\\.", ".", 1},
    {"\\.", "x", 0},
    {"\\{\\}", "{}", 1},
    {"a\\", "a\\", 1},
    {"\\n\\r\\t", "\n\r\t", 1},
    // Characters, not bytes; `.` is any character but line feed and
    // carriage return.
    {".{1}", "\xC3\xA9", 1},
    {".{2}", "\xC3\xA9", 0},
    {".", "\xF0\x90\x80\x80", 1},
    {".", "\n", 0},
    {".", "\r", 0},
    {".", "\t", 1},
    {"\xC3\xA9", "\xC3\xA9", 1},
    {"\xC3\xA9?x", "x", 1},
    {"\xC3\xA9+", "\xC3\xA9\xC3\xA9", 1},
    {"\xC3\xA9+", "\xC3\xA9\xC3", 0},
    {"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", 1},
    {"[\xC3\xA0-\xC3\xBF]", "\xC3\x80", 0},
    {"[^\xC3\xA9]", "\xC3\xA8", 1},
    {"[^\xC3\xA9]", "\xC3\xA9", 0},
    {"[a-\\}]+", "a}|", 1},
    {"[1-\\]]+", "1]\\", 1},
    {"[\\--/]", ".", 1},
    {"^x$", "^x$", 1},
};

// An iteration, or an alternative, that matched one way may have to match
// another way for what follows to match: every way stays open.
const MatchCase kAlternativesUnderRepetition[] = {
    {"(a|ab)*c", "abc", 1},
    {"(a|ab)*c", "ababaabc", 1},
    {"(a|ab)*c", "abbc", 0},
    {"(ab|a)*b", "ab", 1},
    {"(ab|a)*b", "aab", 1},
    {"(ab|a)*b", "abab", 1},
    {"(ab|a)*b", "b", 1},
    {"(ab|a)*b", "ba", 0},
    {"(a|ab)(c|bcd)", "abcd", 1},
    {"(a|ab)(c|bcd)(d*)", "abcd", 1},
    {"(a|ab)(c|bcd)", "abc", 1},
    {"(a|ab)(c|bcd)", "abbcd", 1},
    {"(a|ab)(c|bcd)", "abd", 0},
    {"(a{2,3}){2}", "aaaa", 1},
    {"(a{2,3}){2}", "aaaaa", 1},
    {"(a{2,3}){2}", "aaaaaa", 1},
    {"(a{2,3}){2}", "aaa", 0},
    {"(a{2,3}){2}", "aaaaaaa", 0},
    {"(a{2}|b){2,3}c", "aabc", 1},
    {"(a{2}|b){2,3}c", "abc", 0},
    {"((a|b)(b|c)){2}", "abbc", 1},
    {"(a|bc|b)+c", "bcbc", 1},
    {"(a|bc|b)+c", "bbc", 1},
    {"(aa|a)(aa|a)a", "aaaa", 1},
    {"(a*|b)*b", "aab", 1},
    {"(a?){3}", "aa", 1},
    {"(a?){3}", "aaaa", 0},
    {"(a?){2,}b", "aaab", 1},
    {"(a*){2,3}", "", 1},
    {"((a|ab)(c|bcd))*d", "abcdacd", 1},
    {"(x{1,2}y?){3}", "xxyxx", 1},
    {"(x{1,2}y?){3}", "xxxxxxx", 0},
    {"([a-c]|ab)*\\p{Lu}", "abcabA", 1},
    {"(Ã©|Ã©t)*Ã©", "Ã©tÃ©", 1},
};

TEST(SchemaRegex, AlternativesUnderRepetitionStayOpen) {
  for (const MatchCase &c : kAlternativesUnderRepetition)
    EXPECT_EQ(rng_regex_matches(c.pattern, c.subject), c.expected) << c.pattern << " on \"" << c.subject << "\"";
}

// Patterns that send a backtracking matcher through exponentially many
// ways of splitting a subject answer from one pass over it.
TEST(SchemaRegex, NestedRepetitionsOnLongSubjects) {
  const std::string xs(5000, 'x');
  EXPECT_EQ(rng_regex_matches("(x+x+)+y", xs.c_str()), 0);
  EXPECT_EQ(rng_regex_matches("(x+x+)+y", (xs + "y").c_str()), 1);
  EXPECT_EQ(rng_regex_matches("(x|xx)+y", (xs + "z").c_str()), 0);
  EXPECT_EQ(rng_regex_matches("((x*)*)*y", xs.c_str()), 0);
  // Counted loops keep one state per reachable count.
  const std::string some(600, 'x');
  EXPECT_EQ(rng_regex_matches("(x?){600}x{600}", some.c_str()), 1);
  EXPECT_EQ(rng_regex_matches("(x?){597}x{2}", some.c_str()), 0);
  EXPECT_EQ(rng_regex_matches("(x{2,3}){201,250}", some.c_str()), 1);
  EXPECT_EQ(rng_regex_matches("(x{2,3}){301,400}", some.c_str()), 0);
  EXPECT_EQ(rng_regex_matches("(x|xx){300}", some.c_str()), 1);
  EXPECT_EQ(rng_regex_matches("(x|xx){299}", some.c_str()), 0);
}

TEST(SchemaRegex, MatchesWholeSubjects) {
  for (const MatchCase &c : kMatches) {
    EXPECT_EQ(rng_regex_supported(c.pattern), 1) << c.pattern;
    EXPECT_EQ(rng_regex_matches(c.pattern, c.subject), c.expected) << c.pattern << " on \"" << c.subject << "\"";
  }
}

TEST(SchemaRegex, RefusesUnsupportedSyntax) {
  const char *refused[] = {
      "", "(a", "a)", "a**", "a*?", "a+*", "a{2}*", "a{1}+", "*a", "+", "?", "]", ")",
      "\\p{Xy}", "\\pL", "\\q", "\\1", "[a", "[a-z-[aeiou]x]", "[\\p{Q}]", "[\\p{Cc]", "[\\pC]", "[\\", "[a-z-[a]",
      "\\p{IsNoSuchBlock}", "[z-a]", "[\\P]", "[\\u]", "[a-\\d]",
  };
  for (const char *pattern : refused) {
    EXPECT_EQ(rng_regex_supported(pattern), 0) << pattern;
    EXPECT_EQ(rng_regex_matches(pattern, ""), 0) << pattern;
    EXPECT_EQ(rng_regex_matches(pattern, "a"), 0) << pattern;
  }
  EXPECT_EQ(rng_regex_supported(nullptr), 0);
  EXPECT_EQ(rng_regex_matches(nullptr, "a"), 0);
  EXPECT_EQ(rng_regex_matches("a", nullptr), 0);
}

// Groups nest as deep as the thread's stack allows: no fixed count, so
// the schema facet and the XPath functions take the same patterns.
TEST(SchemaRegex, GroupsNestAsDeepAsTheStackAllows) {
  auto nested = [](int depth) { return std::string(depth, '(') + "a" + std::string(depth, ')'); };
  for (int depth : {1, 32, 33, 100, 3000}) {
    EXPECT_EQ(rng_regex_supported(nested(depth).c_str()), 1) << depth;
    EXPECT_EQ(rng_regex_matches(nested(depth).c_str(), "a"), 1) << depth;
    EXPECT_EQ(rng_regex_matches(nested(depth).c_str(), "b"), 0) << depth;
  }
  // Sequential groups do not count against the limit.
  std::string siblings;
  for (int i = 0; i < 100; ++i) siblings += "(a)";
  EXPECT_EQ(rng_regex_matches(siblings.c_str(), std::string(100, 'a').c_str()), 1);
}

TEST(SchemaRegex, ContinuationChains) {
  qv::SchemaRegex regex;
  ASSERT_TRUE(regex.compile("a*"));
  // Without a chain the repeat takes as many iterations as it can.
  EXPECT_STREQ(qv::rre_match(regex.tree(), "aab", nullptr), "b");
  qv::SchemaRegex tail;
  ASSERT_TRUE(tail.compile("ab"));
  const qv::SchemaRegexContinuation link{tail.tree(), nullptr};
  EXPECT_STREQ(qv::rre_match(regex.tree(), "aaabx", &link), "x");
  EXPECT_EQ(qv::rre_match(regex.tree(), "b", &link), nullptr);
}

// Large counts grow the position record as iterations are made instead of
// reserving the upper bound in advance.
TEST(SchemaRegex, LargeRepeatCounts) {
  EXPECT_EQ(rng_regex_matches("a{2147483647}", "aaa"), 0);
  EXPECT_EQ(rng_regex_matches("a{0,2147483647}", "aaa"), 1);
  EXPECT_EQ(rng_regex_matches("a{0,100000000}", "aaaa"), 1);
  EXPECT_EQ(rng_regex_matches("a{3,100000000}b", "aaab"), 1);
}

// Reading, matching and freeing keep the machine stack flat however long the
// pattern or the subject is.
TEST(SchemaRegex, VeryLongPatternsAndSubjects) {
  std::string alternatives;
  for (int i = 0; i < 50000; ++i) {
    if (i != 0) alternatives += '|';
    alternatives += 'b';
    alternatives += std::to_string(i);
  }
  EXPECT_EQ(rng_regex_matches(alternatives.c_str(), "b49999"), 1);
  EXPECT_EQ(rng_regex_matches(alternatives.c_str(), "b50000"), 0);

  std::string literal(200000, 'x');
  EXPECT_EQ(rng_regex_matches(literal.c_str(), literal.c_str()), 1);
  EXPECT_EQ(rng_regex_matches(literal.c_str(), literal.substr(1).c_str()), 0);

  std::string subject(1 << 17, 'a');
  EXPECT_EQ(rng_regex_matches("a*", subject.c_str()), 1);
  EXPECT_EQ(rng_regex_matches("(a|b)*a", subject.c_str()), 1);
  EXPECT_EQ(rng_regex_matches("a*b", subject.c_str()), 0);
  std::string pairs;
  for (int i = 0; i < (1 << 16); ++i) pairs += "ab";
  EXPECT_EQ(rng_regex_matches("(ab)*", pairs.c_str()), 1);
  EXPECT_EQ(rng_regex_matches("(a(b))+", pairs.c_str()), 1);
  std::string classes;
  for (int i = 0; i < 20000; ++i) classes += "[a-[b-[c]]]";
  EXPECT_EQ(rng_regex_supported(classes.c_str()), 1);
}

// Adjacent repeats over the same bytes backtrack over every split of the
// subject; failures already seen are not tried again, so such patterns
// finish on long subjects.
TEST(SchemaRegex, AdjacentRepeatsStayPolynomial) {
  std::string subject(1, 'a');  // built in steps: g++ 12 misreads "a" + std::string(...) here
  subject.append(300, '\xFF');
  subject += "Sc";
  EXPECT_EQ(rng_regex_matches("\\i\\c*\\c*\xFF+\\i\\c*\\c*\xFF", subject.c_str()), 0);
  EXPECT_EQ(rng_regex_matches("a*a*a*a*a*a*b", std::string(400, 'a').c_str()), 0);
  EXPECT_EQ(rng_regex_matches("a*a*a*a*a*a*b", (std::string(400, 'a') + "b").c_str()), 1);
  EXPECT_EQ(rng_regex_matches("(x|a*a*a*a*)*b", (std::string(60, 'a') + "c").c_str()), 0);
}

TEST(SchemaRegex, CompiledOnceTestsManyValues) {
  qv::SchemaRegex regex;
  EXPECT_FALSE(regex.compile("a**"));
  EXPECT_FALSE(regex.matches("a", 1));
  ASSERT_TRUE(regex.compile("[0-9]{3}-[0-9]{4}"));
  EXPECT_TRUE(regex.matches("555-1234", 8));
  EXPECT_FALSE(regex.matches("555-1234x", 9));
  EXPECT_TRUE(regex.matches("555-1234x", 8));  // only the given length counts
  qv::SchemaRegex moved(std::move(regex));
  EXPECT_TRUE(moved.matches("000-0000", 8));
  EXPECT_FALSE(regex.compiled());
  bool out_of_memory = true;
  EXPECT_EQ(qv::schema_regex_compile("a**", &out_of_memory), nullptr);
  EXPECT_FALSE(out_of_memory);
}

TEST(SchemaRegex, AllocationFailures) {
  const char *patterns[] = {"(a|ab)*c", "[a-z-[aeiou]]+x{2,5}", "((a)|b(c))*d?", "a{0,100}b*"};
  for (const char *pattern : patterns) {
    EXPECT_GT(qvtest::run_with_alloc_failures([&](long failing) {
      bool out_of_memory = false;
      qv::SchemaRegexNode *tree = qv::schema_regex_compile(pattern, &out_of_memory);
      if (failing == 0 || !qvtest::alloc_failure_fired()) {
        ASSERT_NE(tree, nullptr) << pattern;
      } else {
        EXPECT_EQ(tree == nullptr, out_of_memory) << pattern;
      }
      qv::node_free(tree);
    }), 0) << pattern;
  }
  // A match that runs out of memory reports no match and leaks nothing.
  std::string subject(5000, 'a');
  subject += "bc";
  qv::SchemaRegex regex;
  ASSERT_TRUE(regex.compile("(a|ab)*(b)c"));
  EXPECT_GT(qvtest::run_with_alloc_failures([&](long failing) {
    bool matched = regex.matches(subject.data(), subject.size());
    if (failing == 0 || !qvtest::alloc_failure_fired()) {
      EXPECT_TRUE(matched);
    }
  }), 0);
}

}  // namespace

TEST(SchemaRegexSyntax, TheGrammarAloneDecides) {
  // Valid whether or not the matcher supports them.
  for (const char *pattern : {"", "a|", "()", "a{0}", "a{2,}", "a{2,10}", "a{007,7}", "\\p{IsBasicLatin}+",
                              "[\\p{Lu}\\d]", "[a-z-[aeiou]]", "[a-z--[b-z]]", "[^a]", "[-a]", "[a-]", "\\P{Nd}",
                              "[\\-\\[\\]]", "^$", "\xC3\xA9{3}", "[\xC3\xA0-\xC3\xBF]", "(a(b(c)))*", "\\.\\?\\{\\}"})
    EXPECT_TRUE(qv::schema_regex_syntax_valid(pattern)) << pattern;
  for (const char *pattern : {"a**", "a{2,1}", "a{,3}", "a{}", "{1}", "a{1", "*a", "(a", "a)", "]", "a}", "[]",
                              "[^]", "[a", "[z-a]", "[\\d-z]", "[a-z-[b]c]", "[[a]]", "\\q", "\\1", "\\p{Foo}",
                              "\\p{L", "\\pL", "[\xC3\xBF-\xC3\xA0]", "(*)", "a|*"})
    EXPECT_FALSE(qv::schema_regex_syntax_valid(pattern)) << pattern;
  EXPECT_FALSE(qv::schema_regex_syntax_valid(nullptr));
}

// A pattern is a string of XML characters: bytes that are not UTF-8, or
// characters XML leaves out, make no pattern for the grammar check, the
// compiler, the support check or the whole-value matcher alike.
TEST(SchemaRegexSyntax, PatternsAreXmlCharacters) {
  for (const char *pattern : {"a\xFF", "\xC3", "[\x01]", "a\xED\xA0\x80", "\xF4\x90\x80\x80", "(b\xFF\xB8\xB8\xB8)|\\D",
                              "\xC0\xAF", "\xEF\xBF\xBE"}) {
    EXPECT_FALSE(qv::regex_syntax_valid(pattern, false)) << pattern;
    EXPECT_FALSE(qv::regex_syntax_valid(pattern, true)) << pattern;
    EXPECT_EQ(qv::schema_regex_compile(pattern), nullptr) << pattern;
    EXPECT_EQ(qv::rng_regex_supported(pattern), 0) << pattern;
    bool out_of_memory = true;
    EXPECT_EQ(qv::regex_whole_compile(pattern, &out_of_memory), nullptr) << pattern;
    EXPECT_FALSE(out_of_memory) << pattern;
  }
}

// A subject's bytes that open no well-formed UTF-8 sequence read one by
// one, each as itself; no code point leaves the Unicode range, so every
// matcher sees the same characters.
TEST(SchemaRegex, MalformedSubjectBytesReadOneByOne) {
  const struct {
    const char *bytes;
    std::vector<uint32_t> codes;
  } cases[] = {
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
      {"\xED\x9F\xBF", {0xD7FF}},
      {"\xC2\x80", {0x80}},
      {"\xFF\xB8\xB8\xB8", {0xFF, 0xB8, 0xB8, 0xB8}},  // no sequence starts with 0xFF
      {"\xF4\x90\x80\x80", {0xF4, 0x90, 0x80, 0x80}},  // past U+10FFFF
      {"\xED\xA0\x80", {0xED, 0xA0, 0x80}},             // a surrogate
      {"\xC0\xAF", {0xC0, 0xAF}},                         // overlong
      {"\xE0\x9F\xBF", {0xE0, 0x9F, 0xBF}},              // overlong
      {"\xE2\x82", {0xE2, 0x82}},                         // cut short by the end
      {"\xE2\x82" "a", {0xE2, 0x82, 'a'}},                   // cut short by another character
  };
  for (const auto &c : cases) {
    const std::string subject = c.bytes;
    std::vector<uint32_t> read;
    for (const char *p = subject.data(), *end = p + subject.size(); p < end;) read.push_back(qv::regex_next_code_point(p, end));
    EXPECT_EQ(read, c.codes) << subject;
    // Every matcher counts as many characters.
    const std::string counted = ".{" + std::to_string(c.codes.size()) + "}";
    qv::SchemaRegex regex(qv::schema_regex_compile(counted.c_str()));
    EXPECT_TRUE(regex.matches(subject.data(), subject.size())) << subject;
    bool out_of_memory = false;
    qv::RegexWholeMatch *whole = qv::regex_whole_compile(counted.c_str(), &out_of_memory);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(qv::regex_whole_matches(whole, subject.data(), subject.size()), 1) << subject;
    qv::regex_whole_free(whole);
    qv::SchemaRegex not_digits(qv::schema_regex_compile("[\\D]+"));
    bool any_digit = false;
    for (uint32_t code : c.codes) any_digit |= code >= '0' && code <= '9';
    EXPECT_EQ(not_digits.matches(subject.data(), subject.size()), !any_digit) << subject;
  }
}

// XPath's additions are grammar only when asked for; the schema language
// reads `^` and `$` as characters and has no back-references, reluctant
// quantifiers or `(?:`.
TEST(SchemaRegexSyntax, XPathAdditions) {
  struct Case {
    const char *pattern;
    bool schema;
    bool xpath;
  };
  const Case cases[] = {
      {"^a$", true, true},      {"a*?", false, true},     {"a{2,3}?", false, true}, {"a?" "?", false, true},
      {"a?" "?" "?", false, false}, {"a*?+", false, false}, {"(?:a)", false, true},   {"(?=a)", false, false},
      {"(?", false, false},     {"(a)\\1", false, true},  {"\\12", false, true},    {"\\0", false, false},
      {"\\$", false, true},     {"[\\$]", false, true},   {"[\\1]", false, false},  {"\\^", true, true},
      {"a{,2}", false, false},  {"(a))", false, false},   {"a{2", false, false},    {"x{1, 2}", false, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(qv::regex_syntax_valid(c.pattern, false), c.schema) << c.pattern;
    EXPECT_EQ(qv::regex_syntax_valid(c.pattern, true), c.xpath) << c.pattern;
  }
}

// Case-blind matching relates characters through simple case mappings,
// transitively, and a class takes the variants of its characters and
// ranges before it is negated or subtracted from.
TEST(SchemaRegexCase, OrbitsAndClasses) {
  struct Pair {
    uint32_t a, b;
    bool equal;
  };
  const Pair pairs[] = {
      {'k', 'K', true},        {'k', 0x212A, true},     {'K', 0x212A, true},   {'s', 0x17F, true},
      {0x3A3, 0x3C2, true},    {0x3C3, 0x3C2, true},    {0xE9, 0xC9, true},    {0x130, 'i', true},
      {'a', 'b', false},       {'1', '1', true},        {0xDF, 0x1E9E, true},  {'i', 0x131, true},
      {0x10428, 0x10400, true}, {'a', 0xE0, false},
  };
  for (const Pair &p : pairs) {
    EXPECT_EQ(qv::regex_case_equal(p.a, p.b), p.equal) << std::hex << p.a << " " << p.b;
    EXPECT_EQ(qv::regex_case_equal(p.b, p.a), p.equal) << std::hex << p.b << " " << p.a;
  }
  // Every orbit closes: following `next` from a member comes back to it.
  for (size_t i = 0; i < qv::kRegexCaseLinkCount; ++i) {
    const uint32_t start = qv::kRegexCaseLinks[i].code_point;
    uint32_t c = qv::regex_case_next(start);
    int steps = 1;
    for (; c != start && steps < 8; ++steps) c = qv::regex_case_next(c);
    EXPECT_EQ(c, start) << std::hex << start;
    EXPECT_GE(steps, 2);
  }
  qv::RegexCodeSet set;
  ASSERT_TRUE(set.add('A', 'Z'));
  ASSERT_TRUE(set.add_case_variants('A', 'Z'));
  set.normalize();
  for (uint32_t c : {uint32_t{'a'}, uint32_t{'z'}, uint32_t{0x212A}, uint32_t{0x17F}, uint32_t{0x131}})
    EXPECT_TRUE(qv::regex_ranges_contain(set.ranges(), set.size(), c)) << std::hex << c;
  EXPECT_FALSE(qv::regex_ranges_contain(set.ranges(), set.size(), 0xE0));
}
