// Compiles and evaluates a query through the public interface and reads
// the answer back as its string value.
#pragma once

#include <cstring>
#include <string>

#include "quorvel.h"

namespace xqtest {

// The string value of the result, "PARSE NULL: message" or "NULL: message"
// with the thread's last-error text.
inline std::string string_eval(QuorvelDocument *doc, const std::string &text) {
  QuorvelXQuery *query = quorvel_xquery_parse(text.data(), text.size());
  if (query == nullptr) return std::string("PARSE NULL: ") + (quorvel_last_error() ? quorvel_last_error() : "<none>");
  QuorvelXPathResult *r = quorvel_xquery_eval(query, doc, nullptr);
  quorvel_xquery_free(query);
  if (r == nullptr) return std::string("NULL: ") + (quorvel_last_error() ? quorvel_last_error() : "<none>");
  char *s = quorvel_xpath_result_string(r);
  std::string out = s ? s : "";
  quorvel_free_string(s);
  quorvel_xpath_result_free(r);
  return out;
}

}  // namespace xqtest
