// Schema regular expressions of several pieces (alternations inside
// repetitions, nested groups, counted repetitions of groups), generated
// over a small alphabet and compared in the same run with two oracles:
// libxml2's XML Schema regular expressions, linked in, and Python's `re`
// with fullmatch, run as a subprocess on the same patterns and subjects.
//
// Kept differences with libxml2, where it answers wrongly and so is given
// none of such material: counted repetitions beside or inside overlapping
// pieces (`.{2}|(a{1,3})` accepts "baa"); loops around operands that can
// match nothing (`ca*(a*)*|b?` accepts "a"); classes overlapping letters
// (`.c+((a)+c(.+|.a+)+)*` accepts "acbcaca"); `+` on groups and groups in
// groups (`b(c+a(a)+)*` accepts "ba"); alternatives at the top of a
// pattern holding loops (`(c+)*|b` accepts "bc").
// Python's `re` agrees with XML Schema on this ASCII subset and is compared
// on everything generated, counted repetitions included.
#include <gtest/gtest.h>
#include <libxml/xmlregexp.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/regex/schema_regex.h"
#include "support/seeded_rng.h"

namespace {

const char *const kLetters[] = {"a", "a", "b", "b", "c", "[ab]", "[^a]", "."};
const char *const kPlainLetters[] = {"a", "a", "b", "b", "c"};
const char *const kQuantifiers[] = {"", "", "", "?", "*", "+", "{2}", "{1,2}", "{0,2}", "{2,}", "{1,3}"};
const char *const kUncountedQuantifiers[] = {"", "", "?", "*", "+"};
const char *const kSolidQuantifiers[] = {"", "", "+"};
const char *const kSubjectLetters[] = {"a", "a", "a", "b", "b", "c"};

// Everything (`full`), or only what libxml2 gets right: single letters,
// `?` `*` `+`, alternatives only inside groups, groups one level deep,
// repeated with `*` and holding only pieces that match something.
struct Shape {
  bool full;
  bool top;
  bool solid;
};

// A pattern of up to three branches of up to three pieces, groups nesting
// up to `depth` more levels.
std::string generate_pattern(qv_test::Rng &rng, int depth, Shape shape) {
  std::string pattern;
  const size_t branches = shape.top && !shape.full ? 1 : 1 + (rng.below(3) == 0 ? rng.below(3) : 0);
  for (size_t b = 0; b < branches; ++b) {
    if (b != 0) pattern += '|';
    const size_t pieces = 1 + rng.below(3);
    for (size_t p = 0; p < pieces; ++p) {
      const char *quantifier = shape.full    ? rng.pick(kQuantifiers)
                               : shape.solid ? rng.pick(kSolidQuantifiers)
                                             : rng.pick(kUncountedQuantifiers);
      if (depth > 0 && rng.below(3) == 0) {
        if (!shape.full && quantifier[0] == '+') quantifier = "*";
        pattern += '(';
        pattern += generate_pattern(rng, depth - 1, Shape{shape.full, false, quantifier[0] == '*'});
        pattern += ')';
      } else {
        pattern += shape.full ? rng.pick(kLetters) : rng.pick(kPlainLetters);
      }
      pattern += quantifier;
    }
  }
  return pattern;
}

std::string generate_subject(qv_test::Rng &rng) {
  std::string subject;
  const size_t length = rng.below(8);
  for (size_t i = 0; i < length; ++i) subject += rng.pick(kSubjectLetters);
  return subject;
}

struct Case {
  std::string pattern;
  std::string subject;
  int ours;
};

std::vector<Case> generate_cases(uint64_t seed, int patterns, int subjects, bool full) {
  qv_test::Rng rng{seed};
  std::vector<Case> cases;
  for (int n = 0; n < patterns; ++n) {
    std::string pattern = generate_pattern(rng, full ? 2 : 1, Shape{full, true, false});
    qv::SchemaRegex ours;
    EXPECT_TRUE(ours.compile(pattern.c_str())) << pattern;
    for (int s = 0; s < subjects; ++s) {
      std::string subject = generate_subject(rng);
      cases.push_back(Case{pattern, subject, ours.matches(subject.data(), subject.size()) ? 1 : 0});
    }
  }
  return cases;
}

// Python's verdicts, one per case, or an empty vector when it cannot run.
std::vector<int> python_verdicts(const std::vector<Case> &cases) {
  char path[] = "/tmp/quorvel_regex_cases_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  {
    std::ofstream out(path, std::ios::binary);
    for (const Case &c : cases) out << c.pattern << '\t' << c.subject << '\n';
  }
  const std::string command = std::string("/usr/bin/python3 -c '") +
                              "import re, sys\n"
                              "for line in open(sys.argv[1]):\n"
                              "    p, s = line.rstrip(\"\\n\").split(\"\\t\")\n"
                              "    print(1 if re.fullmatch(p, s) else 0)\n"
                              "' " + path;
  std::vector<int> verdicts;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    int c;
    while ((c = std::fgetc(pipe)) != EOF) {
      if (c == '0' || c == '1') verdicts.push_back(c - '0');
    }
    pclose(pipe);
  }
  std::remove(path);
  return verdicts;
}

TEST(SchemaRegexSequenceOracle, VerdictsMatchPythonFullmatch) {
  const std::vector<Case> cases = generate_cases(20261214, 600, 20, true);
  const std::vector<int> expected = python_verdicts(cases);
  ASSERT_EQ(expected.size(), cases.size()) << "python3 did not answer for every case";
  int matched = 0;
  int reported = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    matched += expected[i];
    if (expected[i] != cases[i].ours && ++reported <= 20)
      ADD_FAILURE() << "/" << cases[i].pattern << "/ on \"" << cases[i].subject << "\": python " << expected[i];
  }
  // The material must exercise both verdicts.
  EXPECT_GT(matched, 1000);
  EXPECT_GT(static_cast<int>(cases.size()) - matched, 1000);
}

TEST(SchemaRegexSequenceOracle, VerdictsMatchLibxml2) {
  const std::vector<Case> cases = generate_cases(20261215, 600, 20, false);
  int compared = 0;
  std::vector<std::string> differences;
  xmlRegexpPtr oracle = nullptr;
  std::string compiled_pattern;
  for (const Case &c : cases) {
    if (c.pattern != compiled_pattern || oracle == nullptr) {
      if (oracle) xmlRegFreeRegexp(oracle);
      oracle = xmlRegexpCompile(reinterpret_cast<const xmlChar *>(c.pattern.c_str()));
      compiled_pattern = c.pattern;
      EXPECT_NE(oracle, nullptr) << c.pattern;
      if (!oracle) continue;
    }
    int expected = xmlRegexpExec(oracle, reinterpret_cast<const xmlChar *>(c.subject.c_str()));
    ++compared;
    if (expected != c.ours && differences.size() < 40)
      differences.push_back("/" + c.pattern + "/ on \"" + c.subject + "\": libxml2 " + std::to_string(expected));
  }
  if (oracle) xmlRegFreeRegexp(oracle);
  EXPECT_GT(compared, 10000);
  for (const std::string &d : differences) ADD_FAILURE() << d;
}

}  // namespace
