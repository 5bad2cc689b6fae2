// Copies of cases of the W3C XSLT test suite that must fail and once ran
// through: each folder entry is a stylesheet and its source, and the case
// names the error code its message must begin with and whether the
// stylesheet already fails to compile or only the run fails.
#include <gtest/gtest.h>

#include <string>

#include "suite_error_case.h"

namespace {

struct ErrorCase {
  const char *name;
  const char *code;
  bool at_compile;
};

std::string outcome(const ErrorCase &c) { return xslttest::suite_error_outcome(c.name); }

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
      {"version-010", "XTMM9000", false},  // xsl:message terminate given as a value template
  };
  for (const ErrorCase &c : cases)
    EXPECT_EQ(outcome(c), std::string(c.at_compile ? "compile " : "run ") + c.code) << c.name;
}

}  // namespace
