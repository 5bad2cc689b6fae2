// Copies of cases of the W3C XSLT test suite whose malformed stylesheets
// were refused under another code (or none): each must now fail to compile
// with the code the recommendation gives.
#include <gtest/gtest.h>

#include <string>

#include "compile_outcome.h"

namespace {

TEST(SuiteCasesStylesheetCodes, AreRefusedWithTheirCodes) {
  const struct {
    const char *name;
    const char *code;
  } cases[] = {
      {"error-0150a", "XTSE0150"},  // the outermost element is "xsl:stylesheet" in a wrong namespace
      {"error-0150d", "XTSE0150"},  // a literal result element as the whole stylesheet, without xsl:version
      {"error-0260a", "XTSE0260"},  // xsl:include holding text
      {"error-0340c", "XTSE0340"},  // processing-instruction(prefix:name) in a pattern: a QName is no PI name
      {"error-0550a", "XTSE0550"},  // a template mode list with a token that is no QName
      {"copy-0104", "XTSE0260"},    // xsl:copy-of holding a literal result element
      // extension-element-prefixes naming the XML Schema namespace: the suite
      // expects XTSE0800 here and XTSE0085 for the same attribute in
      // math-3702; Saxon-HE gives XTSE0085 for both, and so does the library.
      {"extension-functions-0105", "XTSE0085"},
      {"iterate-023", "XTSE0010"},  // xsl:on-completion inside xsl:if (which also leaves next-iteration out of tail position)
      {"iterate-902", "XTSE3520"},  // an iterate parameter typed xs:decimal with no default
  };
  for (const auto &c : cases) {
    std::string error;
    EXPECT_EQ(xslttest::suite_case_compile_code(c.name, &error), c.code) << c.name << ": " << error;
  }
}

}  // namespace
