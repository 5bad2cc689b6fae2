// Schematron firings beside lxml's ISO skeleton (the oracle): docbook.sch
// of docbook5-xml over DocBook documents that fire its rules, and a schema
// of our own with variables, value-of in messages, diagnostics, abstract
// patterns and rules and phases. tests/data/schematron_oracle/compare.py
// runs both sides on the library this program links and lists every firing
// found on one side only; there are no kept differences. Skipped, saying
// so, when lxml or the DocBook schema is absent, and in sanitized builds
// (Python cannot load a sanitized library without its runtime).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>


namespace {

const std::string kData = std::string(QUORVEL_TEST_DATA_DIR) + "/schematron_oracle";
const std::string kDocbookSch = "/usr/share/xml/docbook/schema/schematron/5.0/docbook.sch";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct Comparison {
  int status = -1;
  std::string output;
};

Comparison compare(const std::string &schema, const std::string &phase, const std::string &documents) {
  std::string command = "/usr/bin/python3 '" + kData + "/compare.py' '" QUORVEL_SHARED_LIBRARY "' '" + schema + "' '" +
                        phase + "' " + documents + " 2>&1";
  Comparison out;
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out.output += buffer;
  int status = pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// Checks one comparison: no firing on one side only, and at least `least`
// firings alike (the material fires what it is meant to).
void expect_alike(const std::string &schema, const std::string &phase, const std::string &documents, int least) {
  if (kSanitized) GTEST_SKIP() << "a sanitized library needs its runtime loaded first";
  Comparison got = compare(schema, phase, documents);
  if (got.status == 77) GTEST_SKIP() << "python3-lxml is not installed: no oracle";
  ASSERT_EQ(got.status, 0) << got.output;
  int same = -1, only_lxml = -1, only_library = -1;
  size_t last = got.output.rfind("same ");
  ASSERT_NE(last, std::string::npos) << got.output;
  ASSERT_EQ(std::sscanf(got.output.c_str() + last, "same %d only-lxml %d only-library %d", &same, &only_lxml,
                        &only_library),
            3)
      << got.output;
  EXPECT_EQ(only_lxml, 0) << schema << " phase " << phase << "\n" << got.output;
  EXPECT_EQ(only_library, 0) << schema << " phase " << phase << "\n" << got.output;
  EXPECT_GE(same, least) << got.output;
}

TEST(SchematronOracle, DocbookSchOverDocbookDocuments) {
  if (!std::filesystem::exists(kDocbookSch)) GTEST_SKIP() << "docbook5-xml is not installed: no docbook.sch";
  expect_alike(kDocbookSch, "-", "'" + kData + "/docbook/'*.xml '" + std::string(QUORVEL_TEST_DATA_DIR) +
                                     "/docbook5/'*.xml", 40);
}

TEST(SchematronOracle, VariablesMessagesDiagnosticsAbstractPatternsAndPhases) {
  const std::string schema = kData + "/orders/orders.sch";
  const std::string documents = "'" + kData + "/orders/'*.xml";
  const struct {
    const char *phase;
    int least;
  } phases[] = {{"-", 10}, {"all", 10}, {"ids-only", 4}, {"#ALL", 10}};
  for (const auto &p : phases) expect_alike(schema, p.phase, documents, p.least);
}

}  // namespace
