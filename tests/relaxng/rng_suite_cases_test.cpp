// Grammars and documents taken from the RELAX NG test suite: grammars
// that break the syntax, the simplification rules or the restrictions of
// RELAX NG are refused with the line of the fault; the others are read
// and judge their documents as the suite says.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rng_fixture.h"

namespace {

struct SuiteCase {
  std::string title;
  bool correct = false;
  std::string grammar;
  std::vector<std::pair<bool, std::string>> documents;  // (valid, text)
};

std::vector<SuiteCase> read_cases() {
  std::ifstream in(std::string(QUORVEL_TEST_DATA_DIR) + "/relaxng/suite_cases.txt");
  std::vector<SuiteCase> cases;
  std::string line;
  std::string *into = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("#", 0) == 0 && line.rfind("### ", 0) != 0) continue;
    if (line.rfind("### ", 0) == 0) {
      cases.push_back(SuiteCase{line.substr(4), line.rfind("### correct", 0) == 0, "", {}});
      into = &cases.back().grammar;
      continue;
    }
    if (line.rfind("--- ", 0) == 0 && !cases.empty()) {
      cases.back().documents.emplace_back(line == "--- valid", "");
      into = &cases.back().documents.back().second;
      continue;
    }
    if (into != nullptr) *into += line + "\n";
  }
  return cases;
}

TEST(RngSuiteCases, VerdictsAsTheSuiteGives) {
  const std::vector<SuiteCase> cases = read_cases();
  ASSERT_GT(cases.size(), 60u);
  for (const SuiteCase &c : cases) {
    int status = 99;
    rngtest::RngPtr rng = rngtest::parse(c.grammar, &status);
    if (!c.correct) {
      EXPECT_EQ(rng, nullptr) << c.title << "\n" << c.grammar;
      // A refused grammar names the line of its fault.
      if (rng == nullptr) {
        EXPECT_EQ(std::string(quorvel_last_error()).rfind("line ", 0), 0u) << c.grammar;
      }
      continue;
    }
    ASSERT_NE(rng, nullptr) << c.title << "\n" << c.grammar << quorvel_last_error();
    for (const auto &[valid, text] : c.documents)
      EXPECT_EQ(rngtest::validate(rng.get(), text).valid, valid ? 1 : 0) << c.title << "\n" << c.grammar << text;
  }
}

}  // namespace
