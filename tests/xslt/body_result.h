// The result of a 3.0 stylesheet whose rule for "/" writes <out>body</out>
// over a source: the serialized <out> element, or "error " and the code of
// a compile error, or "run error" with the code of a failed run.
#pragma once

#include <string>

#include "xslt_fixture.h"

namespace xslttest {

inline std::string body_result(const std::string &body, const std::string &source,
                               const std::string &declarations = "") {
  XsltPtr xslt = compile("<xsl:template match='/'><out>" + body + "</out></xsl:template>" + declarations, "3.0");
  auto code = [] {
    std::string error = quorvel_last_error() ? quorvel_last_error() : "";
    return error.substr(0, 8);
  };
  if (!xslt) return "error " + code();
  DocumentPtr doc = parse_document(source);
  char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
  if (!text) return "run error " + code();
  std::string out = text;
  quorvel_free_string(text);
  size_t start = out.find("<out");
  return start == std::string::npos ? out : out.substr(start);
}

}  // namespace xslttest
