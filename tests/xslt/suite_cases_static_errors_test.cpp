// Copies of cases of the W3C XSLT test suite that must fail and once ran
// through: each folder entry is a stylesheet and its source, and the case
// names the error code its message must begin with and whether the
// stylesheet already fails to compile or only the run fails.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "xslt_fixture.h"

namespace {

struct ErrorCase {
  const char *name;
  const char *code;
  bool at_compile;
};

std::string outcome(const ErrorCase &c) {
  const std::string folder = std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/suite_cases/";
  auto code = [] {
    std::string message = quorvel_last_error() ? quorvel_last_error() : "";
    return message.substr(0, message.find(':'));
  };
  xslttest::XsltPtr xslt(quorvel_xslt_parse_file((folder + c.name + ".xsl").c_str()));
  if (!xslt) return "compile " + code();
  int status = 0;
  xslttest::DocumentPtr source(quorvel_parse_file((folder + c.name + ".xml").c_str(), &status));
  if (!source) return "no source";
  testing::internal::CaptureStderr();  // xsl:message lines
  char *result = quorvel_xslt_apply_string(xslt.get(), source.get());
  testing::internal::GetCapturedStderr();
  if (result == nullptr) return "run " + code();
  quorvel_free_string(result);
  return "no error";
}

TEST(SuiteCasesStaticErrors, AreRaisedWithTheirCodes) {
  const ErrorCase cases[] = {
      {"use-when-0123", "XPDY0002", true},  // use-when reading the context item, which a static expression lacks
      {"use-when-0419", "XPDY0002", true},  // a use-when on xsl:fallback is evaluated though the fallback is not
      {"use-when-0429", "XPDY0002", true},  // the same for xsl:use-when on a literal element inside xsl:fallback
      {"use-when-0227", "XTSE0110", true},  // version="'2.0'" on the stylesheet element is no xs:decimal
      {"evaluate-024", "XPDY0002", false},  // xsl:evaluate without context-item: fn:position() has no focus
      {"evaluate-025", "XPDY0002", false},  // context-item="()" leaves the focus absent
      {"evaluate-025a", "XPDY0002", false},  // a context-item path selecting nothing leaves it absent too
      {"error-0350a", "XTSE0350", true},     // an attribute value template with a "{" that is never closed
      {"error-0670b", "XTSE0670", true},     // two with-params whose prefixes differ but name one expanded name
      {"error-0810a", "XTSE0810", true},     // two namespace aliases of one precedence disagree
      {"error-1280a", "FODF1280", false},    // format-number naming a decimal format nothing declares
      {"analyze-string-042", "XTSE1130", true},  // xsl:analyze-string with neither substring branch
      {"version-010", "Terminating as requested", false},  // xsl:message terminate given as a value template
  };
  for (const ErrorCase &c : cases)
    EXPECT_EQ(outcome(c), std::string(c.at_compile ? "compile " : "run ") + c.code) << c.name;
}

}  // namespace
