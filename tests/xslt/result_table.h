// Tables of small stylesheets with the result a peer (Saxon-HE) gives for
// each: the template matching "/" runs over a two-item source, and its
// serialized result (after the XML declaration) or the code of the error
// it raises is compared; every result must parse again with libxml2,
// namespaces checked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stylesheet_outcome.h"
#include "transform_run.h"
#include "xmllint_check.h"

namespace xslttest {

struct ResultCase {
  const char *label;
  const char *declarations;  // top-level elements
  const char *body;          // of the template matching "/"
  const char *expected;      // the result after the XML declaration, or "ERR " and the error code
};

inline constexpr const char *kResultTableSource = "<r><i>a</i><i>b</i></r>";

// The result after the XML declaration, or "ERR " and the code that begins
// the error message.
inline std::string result_case_outcome(const ResultCase &c, const char *version = "3.0") {
  const std::string text =
      stylesheet(std::string(c.declarations) + "<xsl:template match=\"/\">" + c.body + "</xsl:template>", version);
  std::string whole = stylesheet_outcome(text, kResultTableSource);
  if (whole.rfind("ERR ", 0) == 0) return whole;
  size_t end = whole.find("?>");
  if (end == std::string::npos) return whole;
  end += 2;
  if (end < whole.size() && whole[end] == '\n') ++end;
  return whole.substr(end);
}

inline void expect_result_table(const std::vector<ResultCase> &cases) {
  for (const ResultCase &c : cases) EXPECT_EQ(result_case_outcome(c), c.expected) << c.label;
}

inline void expect_results_parse(const std::vector<ResultCase> &cases) {
  if (!xmllint_installed()) GTEST_SKIP() << "xmllint is not installed";
  ScratchFolder folder;
  for (const ResultCase &c : cases) {
    const std::string text = result_case_outcome(c);
    if (text.rfind("ERR ", 0) == 0) continue;
    std::string errors;
    EXPECT_TRUE(parses_with_xmllint(folder, "<wrap>" + text + "</wrap>", &errors)) << c.label << ": " << errors
                                                                                    << "\n" << text;
  }
}

}  // namespace xslttest
