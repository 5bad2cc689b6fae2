// The items of a public evaluation result as their string values, for
// tables of expressions and their expected answers.
#pragma once

#include <string>

#include "quorvel.h"
#include "xpath_fixture.h"

namespace xptest {

// The string values of the items separated by spaces; "error: " and the
// document's message for a failed evaluation.
inline std::string render_items(QuorvelDocument *doc, QuorvelXPathResult *raw) {
  ResultPtr r(raw);
  if (r == nullptr) {
    const char *message = quorvel_document_last_error(doc);
    return std::string("error: ") + (message ? message : "");
  }
  if (quorvel_xpath_result_type(r.get()) != QUORVEL_XPATH_NODESET) {
    char *text = quorvel_xpath_result_string(r.get());
    std::string out = text ? text : "";
    quorvel_free_string(text);
    return out;
  }
  std::string out;
  for (size_t i = 0; i < quorvel_xpath_result_count(r.get()); ++i) {
    const char *value = quorvel_xpath_result_node_value(r.get(), i);
    if (i) out += ' ';
    out += value ? value : "?";
  }
  return out;
}

}  // namespace xptest
