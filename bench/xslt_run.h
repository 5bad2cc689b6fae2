// One whole run of a stylesheet text over a source text in this library:
// compile, parse, apply and serialize, as the XSLT benchmarks time it.
#pragma once

#include <string>

#include "quorvel.h"

namespace qvbench {

// The compiled stylesheet applied to the source, serialized; both are
// taken and freed. Empty when either is NULL or the run fails.
inline std::string quorvel_apply_and_free(QuorvelXslt *xslt, QuorvelDocument *source) {
  char *output = xslt && source ? quorvel_xslt_apply_string(xslt, source) : nullptr;
  std::string result = output ? output : "";
  quorvel_free_string(output);
  quorvel_document_free(source);
  quorvel_xslt_free(xslt);
  return result;
}

// The serialized result; empty when any step fails.
inline std::string quorvel_transform_text(const std::string &sheet, const std::string &source_text) {
  QuorvelXslt *xslt = quorvel_xslt_parse(sheet.data(), sheet.size());
  QuorvelDocument *source = xslt ? quorvel_parse_string(source_text.data(), source_text.size(), nullptr) : nullptr;
  return quorvel_apply_and_free(xslt, source);
}

}  // namespace qvbench
