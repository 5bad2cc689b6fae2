// Rows of expressions with their string values, for tables whose answers
// include error codes: each expression is evaluated inside try/catch and
// an error shows as "error:" and its code.
#pragma once

#include <string>

#include "forms_fixture.h"

namespace valuerows {

struct Row {
  const char *expression;
  const char *expected;  // the string value, or "error:" and the error code
};

inline std::string value_of(QuorvelDocument *doc, const std::string &expression) {
  std::string wrapped = "try { string(" + expression + ") } catch * { 'error:' || $err:code }";
  return formstest::eval(doc, wrapped.c_str());
}

template <size_t N>
void expect_rows(const Row (&rows)[N]) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  for (const Row &row : rows) EXPECT_EQ(value_of(doc.get(), row.expression), row.expected) << row.expression;
}

}  // namespace valuerows
