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

// The items strict XPath 3.1 (version 31) gives for the expression in the adaptive
// form, separated by ", " ("[1,[2]]", "map{}"); "ERR " and the first eight
// characters of the message (the error code) for a failed evaluation.
inline std::string adaptive_items(QuorvelDocument *doc, const std::string &expr) {
  ResultPtr r(quorvel_xpath_eval_versioned(doc, nullptr, expr.c_str(), 31, nullptr));
  if (r == nullptr) {
    const char *message = quorvel_document_last_error(doc);
    return "ERR " + std::string(message != nullptr ? message : "").substr(0, 8);
  }
  std::string out;
  for (size_t i = 0; i < quorvel_xpath_result_item_count(r.get()); ++i) {
    char *text = quorvel_xpath_result_item_text(doc, r.get(), i);
    if (i) out += ", ";
    out += text != nullptr ? text : "?";
    quorvel_free_string(text);
  }
  return out;
}

}  // namespace xptest
