// Whole-value matching through the deterministic table: generated patterns
// (nested groups, counted repeats, classes with categories and subtraction,
// characters beyond ASCII) must give the simulating automaton's answer on
// generated values, including multi-byte, four-byte and malformed UTF-8;
// the patterns schemas commonly use must get a table; patterns too large
// for one must still be answered; and running out of memory while building
// the table leaves a matcher that answers right.
#include <gtest/gtest.h>

#include <string>

#include "core/regex/regex_dfa.h"
#include "core/regex/regex_nfa.h"
#include "core/regex/schema_regex.h"
#include "core/regex/whole_match.h"
#include "support/alloc_failure.h"
#include "support/seeded_rng.h"

namespace {

// Static storage keeps this node's address good for each Table whose continuation points at it.
constexpr qv::SchemaRegexNode kEnd{};

// A table for `pattern`, laid out as whole-value matching lays it out.
struct Table {
  // A refused pattern gives a null tree, and the short-circuit then skips both builds. The default
  // initialiser of built runs before this body, so the assignment here is what stands.
  explicit Table(const char *pattern) : tree(qv::schema_regex_compile(pattern)) {
    const qv::SchemaRegexContinuation end{&kEnd, nullptr};
    if (tree != nullptr && program.build(tree, &end)) built = dfa.build(program);
  }
  // The Table owns its tree, so make it in place and don't copy it: a copy would free the same
  // tree again.
  ~Table() { qv::node_free(tree); }
  qv::SchemaRegexNode *tree;
  qv::RegexProgram program;
  qv::RegexDfa dfa;
  // False for a refused pattern, a failed program or a refused table alike; a test that cares
  // which must check the pattern separately.
  bool built = false;
};

// Atoms with inner counts or repeats are parenthesised, so a quantifier can follow any entry.
// Overlapping branches such as (a|ab) let one prefix match in two ways.
const char *const kAtoms[] = {"a",      "b",          "[ab]",         "\\d",          "[^a]",    ".",
                              "(a|ab)", "(ab|b)",     "[a-c-[b]]",    "\\w",          "\\p{Lu}", "\\P{L}",
                              "\xC3\xA9", "[\xCE\xB1-\xCF\x89]", "\\s", "(a{2}|b)", "(\\i\\c*)", "[\\p{IsGreek}b]"};
// The empty entry is repeated to leave more pieces unquantified: 3 of the 11 entries add nothing.
const char *const kQuantifiers[] = {"", "", "", "?", "*", "+", "{2}", "{1,3}", "{0,2}", "{2,}", "{3}"};
// No entry starts with a continuation byte, so a sequence cut short stays malformed whatever entry
// is appended after it.
const char *const kCharacters[] = {"a",        "b",        "c",          "1",   " ",    "A",
                                   "\xC3\xA9", "\xCE\xB2", "\xE4\xB8\x80", "\xF0\x9F\x98\x80", "\xFF", "\n",
                                   "\xC3\x89", "_",        "-",
                                   // malformed: past U+10FFFF, a surrogate, overlong, cut short
                                   "\xFF\xB8\xB8\xB8", "\xF4\x90\x80\x80", "\xED\xA0\x80", "\xC0\xAF", "\xE2\x82"};

// Depth limits the nesting of groups, not the number of branches. Starting from 2, groups nest at
// most two deep; below 1 only atoms are picked, while further branches may still be added, so that
// recursion ends by the draw and not by depth.
std::string generated_pattern(qv_test::Rng &rng, int depth) {
  std::string pattern;
  for (size_t piece = 0, pieces = 1 + rng.below(3); piece < pieces; ++piece) {
    if (depth > 0 && rng.below(4) == 0) {
      pattern.append("(").append(generated_pattern(rng, depth - 1)).append(")");
    } else {
      pattern.append(rng.pick(kAtoms));
    }
    // Each piece, group or atom, gets one quantifier at most, because doubled ones such as a{2}*
    // are refused and would fail the compile assertion in the test.
    pattern.append(rng.pick(kQuantifiers));
  }
  if (rng.below(4) == 0) pattern.append("|").append(generated_pattern(rng, depth - 1));
  return pattern;
}

TEST(PatternTable, AgreesWithTheAutomatonOnGeneratedPatterns) {
  // A fixed seed repeats the same patterns and subjects on each run, which the minimum counts at
  // the end rely on.
  qv_test::Rng rng{20261215};
  int tables = 0;
  int compared = 0;
  int matched = 0;
  for (int n = 0; n < 600; ++n) {
    const std::string pattern = generated_pattern(rng, 2);
    qv::SchemaRegex automaton;
    ASSERT_TRUE(automaton.compile(pattern.c_str())) << pattern;
    Table table(pattern.c_str());
    // Having no table is allowed here; the count of tables below keeps such skips rare.
    if (!table.built) continue;
    ++tables;
    for (int s = 0; s < 40; ++s) {
      std::string subject;
      for (size_t i = 0, length = rng.below(8); i < length; ++i) subject.append(rng.pick(kCharacters));
      const int expected = automaton.matches(subject.data(), subject.size()) ? 1 : 0;
      ASSERT_EQ(table.dfa.matches(subject.data(), subject.size()), expected)
          << "/" << pattern << "/ on \"" << subject << "\"";
      ++compared;
      matched += expected;
    }
  }
  // At least 551 of the 600 patterns must get a table, so at most 49 may be skipped. 551 tables
  // with 40 subjects each make 22040 comparisons, which clears the next bound too.
  EXPECT_GT(tables, 550);
  EXPECT_GT(compared, 20000);
  // Guards against agreement that comes only from both sides refusing nearly everything.
  EXPECT_GT(matched, 1000);
}

TEST(PatternTable, CommonPatternsGetATable) {
  struct Case {
    const char *pattern;
    const char *value;
    int valid;
  };
  const Case cases[] = {
      {"\\d{3}-[A-Z]{2}", "123-AB", 1},
      {"\\d{3}-[A-Z]{2}", "123-ABC", 0},
      {"[\\w.]+@\\w+(\\.\\w+)+", "user.1@example.org", 1},
      {"[\\w.]+@\\w+(\\.\\w+)+", "user@example", 0},
      {"\\+?\\d{1,3}( \\d{2,4}){2,3}", "+44 20 1234 5678", 1},
      {"\\+?\\d{1,3}( \\d{2,4}){2,3}", "+44 20", 0},
      {"[A-Z]{1,2}\\d[A-Z\\d]? \\d[A-Z]{2}", "SW1A 1AA", 1},
      {"\\p{Lu}\\p{Ll}+( \\p{Lu}\\p{Ll}+)*", "Ada Lovelace", 1},
      {"\\p{Lu}\\p{Ll}+( \\p{Lu}\\p{Ll}+)*", "\xC3\x89mile Zola", 1},
      {"\\p{Lu}\\p{Ll}+( \\p{Lu}\\p{Ll}+)*", "ada", 0},
      {"[A-Z]{2}-\\d{4}(-[a-z]+)?", "XY-0001-draft", 1},
      {"[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}",
       "123e4567-e89b-12d3-a456-426614174000", 1},
      {"(\\d{1,3}\\.){3}\\d{1,3}", "192.168.0.1", 1},
      {"(\\d{1,3}\\.){3}\\d{1,3}", "192.168.0", 0},
      {"\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+\\-]\\d{2}:\\d{2})?", "2024-02-29T12:30:15.25Z", 1},
      {"[a-z]{0,10}", "", 1},
      {"(a|b)*abb", "babaabb", 1},
      {".*", "\xF0\x9F\x98\x80 any", 1},
      {".*", "line\nbreak", 0},
      {"[\xE4\xB8\x80-\xE9\xBE\xA5]+", "\xE4\xB8\x80\xE4\xB8\x81", 1},
      {"[\xE4\xB8\x80-\xE9\xBE\xA5]+", "\xE4\xB8\x80x", 0},
  };
  for (const Case &c : cases) {
    Table table(c.pattern);
    ASSERT_TRUE(table.built) << c.pattern;
    // Getting a table is not enough: one that grows to 200 states fails even if its answers are
    // right.
    EXPECT_LT(table.dfa.states(), 200u) << c.pattern;
    EXPECT_EQ(table.dfa.matches(c.value, std::char_traits<char>::length(c.value)), c.valid)
        << c.pattern << " on " << c.value;
  }
}

// Patterns whose tables would be too large are matched another way.
TEST(PatternTable, LargePatternsAreStillMatched) {
  std::string alternation;
  // The first branch has no bar before it, since a leading bar would add an empty branch that
  // matches the empty string. The last branch is w2999, so w3000 is the nearest value to refuse.
  for (int i = 0; i < 3000; ++i) alternation += (i ? "|w" : "w") + std::to_string(i);
  struct Case {
    std::string pattern;
    std::string value;
    int valid;
  };
  // Refused values miss by one character where a count decides: 100001 against a limit of 100000,
  // 4999 against 5000, and 19 characters after the a where 20 are needed.
  const Case cases[] = {
      {"a{1,100000}", std::string(99999, 'a'), 1},
      {"a{1,100000}", std::string(100001, 'a'), 0},
      {"(a|b){5000}c", std::string(5000, 'b') + "c", 1},
      {"(a|b){5000}c", std::string(4999, 'b') + "c", 0},
      {"[ab]*a[ab]{20}", "a" + std::string(20, 'b'), 1},
      {"[ab]*a[ab]{20}", "a" + std::string(19, 'b'), 0},
      {alternation, "w2999", 1},
      {alternation, "w3000", 0},
  };
  for (const Case &c : cases) {
    bool out_of_memory = false;
    qv::RegexWholeMatch *match = qv::regex_whole_compile(c.pattern.c_str(), &out_of_memory);
    ASSERT_NE(match, nullptr) << c.pattern.substr(0, 40);
    // A non-fatal check, so a wrong answer still reaches the free below.
    EXPECT_EQ(qv::regex_whole_matches(match, c.value.data(), c.value.size()), c.valid) << c.pattern.substr(0, 40);
    qv::regex_whole_free(match);
  }
  EXPECT_FALSE(Table("a{1,100000}").built);
  // A table would have to remember which of the last 21 characters were an a, as each could turn
  // out to be the one with exactly 20 after it.
  EXPECT_FALSE(Table("[ab]*a[ab]{20}").built);  // 2^21 subsets
}

TEST(PatternTable, AllocationFailuresLeaveAMatcherThatAnswers) {
  const char *const patterns[] = {"\\p{Lu}\\p{Ll}+( \\p{Lu}\\p{Ll}+)*", "(\\d{1,3}\\.){3}\\d{1,3}"};
  // Row p belongs to patterns[p]: the first value must match and the second must not.
  const char *const values[][2] = {{"Ada Lovelace", "ada"}, {"10.0.0.1", "10.0.0"}};
  for (size_t p = 0; p < 2; ++p) {
    EXPECT_GT(qvtest::run_with_alloc_failures([&](long failing) {
      bool out_of_memory = false;
      qv::RegexWholeMatch *match = qv::regex_whole_compile(patterns[p], &out_of_memory);
      // Compilation may fail only when an injected failure really went off; otherwise a matcher is
      // required.
      if (failing == 0 || !qvtest::alloc_failure_fired()) {
        ASSERT_NE(match, nullptr);
      }
      if (match == nullptr) {
        // A null result must be reported as lack of memory, not as a refused pattern.
        EXPECT_TRUE(out_of_memory);
        return;
      }
      // With the failure spent while compiling (or none armed), matching
      // must answer right whether the table was built or not.
      if (failing != 0 && !qvtest::alloc_failure_fired()) {
        qv::regex_whole_free(match);
        return;
      }
      EXPECT_EQ(qv::regex_whole_matches(match, values[p][0], std::char_traits<char>::length(values[p][0])), 1);
      EXPECT_EQ(qv::regex_whole_matches(match, values[p][1], std::char_traits<char>::length(values[p][1])), 0);
      qv::regex_whole_free(match);
    }), 0) << patterns[p];
  }
}

}  // namespace
