// One stylesheet text applied to one source text through the public
// interface: the serialized result, or the code that begins the error
// message after a prefix saying which step failed. The table helpers of
// the transform tests build on it.
#pragma once

#include <string>

#include "quorvel.h"
#include "xslt_fixture.h"

namespace xslttest {

// The whole serialized result; when compiling fails `compile_failed` and
// the error's code, when the run fails `run_failed` and the code (the
// message up to its first colon).
inline std::string stylesheet_outcome(const std::string &stylesheet_text, const std::string &source,
                                      const std::string &compile_failed = "ERR ",
                                      const std::string &run_failed = "ERR ") {
  auto code = [] {
    std::string message = quorvel_last_error() ? quorvel_last_error() : "";
    return message.substr(0, message.find(':'));
  };
  XsltPtr xslt = parse(stylesheet_text);
  if (!xslt) return compile_failed + code();
  DocumentPtr doc = parse_document(source);
  char *result = quorvel_xslt_apply_string(xslt.get(), doc.get());
  if (!result) return run_failed + code();
  std::string whole(result);
  quorvel_free_string(result);
  return whole;
}

// The element `<name ...>...</name>` the result holds (the first start
// tag to the first end tag), or the whole text when there is none.
inline std::string outcome_element(const std::string &whole, const std::string &name) {
  size_t start = whole.find("<" + name);
  if (start == std::string::npos || whole.rfind("ERR ", 0) == 0) return whole;
  size_t end = whole.find("</" + name + ">", start);
  return end == std::string::npos ? whole.substr(start) : whole.substr(start, end + name.size() + 3 - start);
}

}  // namespace xslttest
