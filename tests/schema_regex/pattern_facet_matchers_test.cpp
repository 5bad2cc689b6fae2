// Pattern facets are matched by the backtracking matcher anchored at both
// ends of the value, with the automaton deciding when backtracking runs
// out of steps. Generated sequences of pieces and alternations are matched
// by the anchored backtracker and by the whole-value automaton, which must
// agree (libxml2 is no oracle here: its automata go wrong where adjacent
// pieces overlap, \w*\d+. refusing "1a"; single pieces are compared with
// it in regex_oracle_test.cpp); then patterns that make backtracking
// exponential are checked through a compiled schema, where the automaton
// must give the answer.
#include <gtest/gtest.h>

#include <string>

#include "core/regex/capture_regex.h"
#include "core/regex/schema_regex.h"
#include "quorvel.h"
#include "support/seeded_rng.h"

namespace {

const char *const kAtoms[] = {"a", "b", "[ab]", "\\d", "[^a]", ".", "(a|ab)", "(ab|b)", "[a-c-[b]]", "\\w"};
const char *const kQuantifiers[] = {"", "", "?", "*", "+", "{2}", "{1,3}"};
const char *const kCharacters[] = {"a", "b", "c", "1", " ", "\xC3\xA9", "\xFF\xB8\xB8\xB8", "\xED\xA0\x80"};

TEST(PatternFacetMatchers, AnchoredBacktrackerAgreesWithTheAutomaton) {
  qv_test::Rng rng{20261214};
  int compared = 0;
  int matched = 0;
  for (int n = 0; n < 400; ++n) {
    std::string pattern;
    for (size_t piece = 0, pieces = 1 + rng.below(3); piece < pieces; ++piece)
      pattern.append(rng.pick(kAtoms)).append(rng.pick(kQuantifiers));
    if (rng.below(4) == 0) pattern.append("|").append(rng.pick(kAtoms));
    qv::SchemaRegex automaton;
    ASSERT_TRUE(automaton.compile(pattern.c_str())) << pattern;
    qv::CaptureRegex backtracker;
    ASSERT_EQ(backtracker.compile_whole(qv::schema_regex_compile(pattern.c_str())), qv::RegexCompileStatus::kOk)
        << pattern;
    for (int s = 0; s < 30; ++s) {
      std::string subject;
      for (size_t i = 0, length = rng.below(6); i < length; ++i) subject.append(rng.pick(kCharacters));
      int whole = automaton.matches(subject.data(), subject.size()) ? 1 : 0;
      qv::RegexSearchStatus found = backtracker.search(subject.data(), subject.size(), 0, nullptr);
      ASSERT_NE(found, qv::RegexSearchStatus::kTooCostly) << pattern;
      int anchored = found == qv::RegexSearchStatus::kFound ? 1 : 0;
      EXPECT_EQ(anchored, whole) << "/" << pattern << "/ on \"" << subject << "\"";
      ++compared;
      matched += whole;
    }
  }
  EXPECT_GT(compared, 10000);
  EXPECT_GT(matched, 500);
}

TEST(PatternFacetMatchers, ExponentialBacktrackingFallsBackToTheAutomaton) {
  struct Case {
    const char *pattern;
    std::string value;
    int valid;
  };
  const std::string as(40, 'a');
  const Case cases[] = {
      {"(a|a)*b", as + "b", 1},     {"(a|a)*b", as, 0},          {"(a|a)*b", as + "c", 0},
      {"(a*)*b", as + "b", 1},      {"(a*)*b", as + "ab", 1},    {"(a*)*b", as, 0},
      {"(a+a+)+c", as + "c", 1},    {"(a+a+)+c", as + "ac", 1},  {"(a+a+)+c", as, 0},
      {"(a|aa)+(a|aa)+b", as, 0},   {"(a|aa)+(a|aa)+b", as + "b", 1},
  };
  for (const Case &c : cases) {
    std::string schema = std::string("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:simpleType name='t'>"
                                     "<xs:restriction base='xs:string'><xs:pattern value='") +
                         c.pattern + "'/></xs:restriction></xs:simpleType></xs:schema>";
    int status = 99;
    QuorvelXsd *xsd = quorvel_xsd_compile(schema.data(), schema.size(), &status);
    ASSERT_EQ(status, QUORVEL_OK) << c.pattern;
    EXPECT_EQ(quorvel_xsd_simple_valid(xsd, "t", c.value.c_str()), c.valid) << c.pattern << " on " << c.value;
    quorvel_xsd_free(xsd);
  }
}

}  // namespace
