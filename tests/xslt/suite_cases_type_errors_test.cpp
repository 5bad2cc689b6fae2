// Copies of W3C XSLT suite cases that must fail with an XPath type error at
// run time, and the same expressions under the three rule sets a stylesheet
// can ask for: XSLT 1.0 (XPath 1.0 rules), XSLT 2.0 and later, and a 2.0
// stylesheet with version="1.0" on an instruction (XPath 1.0
// compatibility mode: numeric parameters take number() of their argument,
// the path operator keeps its XPath 2.0 rule).
#include <gtest/gtest.h>

#include <string>

#include "compile_outcome.h"
#include "suite_error_case.h"
#include "xslt_fixture.h"

namespace {

TEST(SuiteCasesTypeErrors, AreRaisedWithTheirCodes) {
  struct Case {
    const char *name;
    const char *outcome;
  };
  const Case cases[] = {
      {"error-XPTY0004b", "run XPTY0004"},  // round('a'): a string is no numeric argument in XSLT 2.0
      {"error-XPTY0019a", "run XPTY0019"},  // $i/@val with $i bound to a number: a step over an atomic value
  };
  for (const Case &c : cases) EXPECT_EQ(xslttest::suite_error_outcome(c.name), c.outcome) << c.name;
}

// The text the body writes inside <out>, or "ERR " and the code the
// error message begins with.
std::string run(const char *version, const char *body) {
  xslttest::XsltPtr xslt = xslttest::parse(xslttest::stylesheet_with(version, "", body));
  if (!xslt) return "compile " + xslttest::last_error_code();
  xslttest::DocumentPtr doc = xslttest::parse_document("<doc><n>2.5</n></doc>");
  char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
  if (text == nullptr) return "ERR " + xslttest::last_error_code();
  const std::string out = text;
  quorvel_free_string(text);
  const size_t start = out.find("<out>"), end = out.find("</out>");
  if (start == std::string::npos || end == std::string::npos) return "no <out>: " + out;
  return out.substr(start + 5, end - start - 5);
}

TEST(SuiteCasesTypeErrors, PerStylesheetVersion) {
  struct Row {
    const char *select;
    const char *version1;
    const char *version2;
    const char *compatible;  // version="1.0" on the instruction of a 2.0 stylesheet
  };
  const Row rows[] = {
      {"round('a')", "NaN", "ERR XPTY0004", "NaN"},
      {"floor(true())", "1", "ERR XPTY0004", "1"},
      {"round(/doc/n)", "3", "3", "3"},
      {"abs(string(/doc/n))", "2.5", "ERR XPTY0004", "2.5"},
      {"count(1/x)", "0", "ERR XPTY0019", "ERR XPTY0019"},
      {"count('s'/foo)", "0", "ERR XPTY0019", "ERR XPTY0019"},
      {"count(/doc/n/x)", "0", "0", "0"},
  };
  for (const Row &row : rows) {
    const std::string plain = std::string("<out><xsl:value-of select=\"") + row.select + "\"/></out>";
    const std::string compatible =
        std::string("<out><xsl:value-of version=\"1.0\" select=\"") + row.select + "\"/></out>";
    EXPECT_EQ(run("1.0", plain.c_str()), row.version1) << "1.0: " << row.select;
    EXPECT_EQ(run("2.0", plain.c_str()), row.version2) << "2.0: " << row.select;
    EXPECT_EQ(run("2.0", compatible.c_str()), row.compatible) << "compatible: " << row.select;
  }
}

}  // namespace
