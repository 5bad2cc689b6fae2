// Schema regular expressions matched by code point, compared with
// libxml2's XML Schema regular expressions in the same run (both the
// schema automaton and the XPath search, anchored at both ends): generated
// patterns of categories, blocks, class escapes, classes with ranges,
// negation and subtraction, and quantifiers, over subjects of letters,
// digits, punctuation, symbols, separators and marks from several scripts.
//
// Each pattern is one piece: libxml2 builds automata that go wrong where
// adjacent pieces overlap (\p{P}*\P{L} refuses "."), and on chains of
// counted repetitions; sequences of pieces are tested on their own in
// tests/schema_regex.
// Kept differences, left out of the generated material: libxml2 reads a
// negated category inside a negated class ([^\P{Ll}]) as something else
// than the category, and a range bounded by an escape ([\--/]) as not
// containing its middle; its category tables predate characters added after
// Unicode 3.2, and its \i and \c follow the name classes of XML 1.0 before
// the fifth edition, so neither newer characters nor \i \c are drawn.
#include <gtest/gtest.h>
#include <libxml/xmlregexp.h>

#include <string>
#include <vector>

#include "core/regex/capture_regex.h"
#include "core/regex/schema_regex.h"
#include "support/seeded_rng.h"

namespace {

const char *const kAtoms[] = {
    "\\p{L}",  "\\p{Lu}", "\\p{Ll}", "\\p{Lt}", "\\p{Lm}", "\\p{Lo}",  "\\p{N}",  "\\p{Nd}", "\\p{No}",
    "\\p{P}",  "\\p{Pd}", "\\p{Po}", "\\p{S}",  "\\p{Sc}", "\\p{Sm}",  "\\p{Z}",  "\\p{Zs}", "\\p{M}",
    "\\p{Mn}", "\\p{C}",  "\\P{L}",  "\\P{N}",  "\\P{P}",  "\\d",      "\\D",     "\\s",     "\\S",
    "\\w",     "\\W",     ".",       "a",       "\xC3\xA9", "\xCE\xB1", "[a-z\xC3\xA9]", "[^a-z]",
    "[\\p{L}-[\\p{Lu}]]", "[\\w-[\\d]]", "[\xCE\xB1-\xCF\x89]", "[^\\p{IsBasicLatin}]", "\\p{IsBasicLatin}",
    "\\p{IsGreek}", "\\p{IsLatin-1Supplement}", "\\p{IsCJKUnifiedIdeographs}", "[\\p{N}\\p{Sc}]",
    "[^\\d\\s]", "[a-\\}]", "[^a-z-[aeiou]]", "(a|\xC3\xA9)",
};
const char *const kQuantifiers[] = {"", "", "", "?", "*", "+", "{2}", "{1,2}", "{0,3}"};
// Letters (upper, lower, title, modifier, other), digits of other scripts,
// other numbers, punctuation, symbols, separators, a mark, ASCII.
const char *const kCharacters[] = {
    "a", "Z", "5", "_", "-", ".", ":", " ", "\t", "}", "/",
    "\xC3\xA9",          // é Ll
    "\xC3\x89",          // É Lu
    "\xC3\x9F",          // ß Ll
    "\xCE\xB1",          // α Ll
    "\xCE\xA9",          // Ω Lu
    "\xC7\x85",          // ǅ Lt
    "\xCA\xB0",          // ʰ Lm
    "\xE4\xB8\x80",      // 一 Lo
    "\xD9\xA3",          // ٣ Nd
    "\xC2\xB2",          // ² No
    "\xE2\x82\xAC",      // € Sc
    "\xC2\xB1",          // ± Sm
    "\xE2\x80\x94",      // — Pd
    "\xC2\xBF",          // ¿ Po
    "\xC2\xA0",          // no-break space Zs
    "\xCC\x81",          // combining acute Mn
};

std::string generate_pattern(qv_test::Rng &rng) {
  return std::string(rng.pick(kAtoms)) + rng.pick(kQuantifiers);
}

std::string generate_subject(qv_test::Rng &rng) {
  std::string subject;
  size_t length = rng.below(4);
  for (size_t i = 0; i < length; ++i) subject += rng.pick(kCharacters);
  return subject;
}

TEST(SchemaRegexOracle, VerdictsMatchLibxml2) {
  qv_test::Rng rng{20261213};
  int compared = 0;
  std::vector<std::string> differences;
  for (int n = 0; n < 800; ++n) {
    std::string pattern = generate_pattern(rng);
    xmlRegexpPtr oracle = xmlRegexpCompile(reinterpret_cast<const xmlChar *>(pattern.c_str()));
    qv::SchemaRegex ours;
    bool compiled = ours.compile(pattern.c_str());
    EXPECT_EQ(compiled, oracle != nullptr) << pattern;
    if (!compiled || !oracle) {
      if (oracle) xmlRegFreeRegexp(oracle);
      continue;
    }
    for (int s = 0; s < 25; ++s) {
      std::string subject = generate_subject(rng);
      int expected = xmlRegexpExec(oracle, reinterpret_cast<const xmlChar *>(subject.c_str()));
      int got = ours.matches(subject.data(), subject.size()) ? 1 : 0;
      ++compared;
      if (expected != got && differences.size() < 20)
        differences.push_back("/" + pattern + "/ on \"" + subject + "\": libxml2 " + std::to_string(expected));
    }
    xmlRegFreeRegexp(oracle);
  }
  EXPECT_GT(compared, 15000);
  for (const std::string &d : differences) ADD_FAILURE() << d;
}

// The XPath functions' search reads the same language (plus its own
// additions): anchored at both ends it must give libxml2's verdict, with
// the quantifiers reluctant or not.
TEST(SchemaRegexOracle, XPathSearchMatchesLibxml2) {
  qv_test::Rng rng{20261214};
  int compared = 0;
  std::vector<std::string> differences;
  for (int n = 0; n < 800; ++n) {
    const std::string quantifier = rng.pick(kQuantifiers);
    const std::string pattern = rng.pick(kAtoms) + quantifier;
    xmlRegexpPtr oracle = xmlRegexpCompile(reinterpret_cast<const xmlChar *>(pattern.c_str()));
    if (oracle == nullptr) continue;
    const bool reluctant = !quantifier.empty() && rng.below(2) == 1;
    const std::string anchored = "^(?:" + pattern + (reluctant ? "?" : "") + ")$";
    qv::CaptureRegex ours;
    ASSERT_EQ(ours.compile(anchored.c_str(), ""), qv::RegexCompileStatus::kOk) << anchored;
    for (int s = 0; s < 25; ++s) {
      std::string subject = generate_subject(rng);
      int expected = xmlRegexpExec(oracle, reinterpret_cast<const xmlChar *>(subject.c_str()));
      // Both ways of searching: the automaton and backtracking.
      int searched = ours.search(subject.data(), subject.size(), 0, nullptr) == qv::RegexSearchStatus::kFound;
      int backtracked = ours.backtrack(subject.data(), subject.size(), 0, nullptr) == qv::RegexSearchStatus::kFound;
      ++compared;
      if ((expected != searched || expected != backtracked) && differences.size() < 20)
        differences.push_back(anchored + " on \"" + subject + "\": libxml2 " + std::to_string(expected) +
                              ", search " + std::to_string(searched) + ", backtracking " + std::to_string(backtracked));
    }
    xmlRegFreeRegexp(oracle);
  }
  EXPECT_GT(compared, 15000);
  for (const std::string &d : differences) ADD_FAILURE() << d;
}

}  // namespace
