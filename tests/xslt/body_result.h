// The result of a 3.0 stylesheet whose rule for "/" writes <out>body</out>
// over a source: the serialized <out> element, or "error " and the code of
// a compile error, or "run error" with the code of a failed run.
#pragma once

#include <string>

#include "stylesheet_outcome.h"
#include "xslt_fixture.h"

namespace xslttest {

inline std::string body_result(const std::string &body, const std::string &source,
                               const std::string &declarations = "") {
  std::string out = stylesheet_outcome(
      stylesheet("<xsl:template match='/'><out>" + body + "</out></xsl:template>" + declarations, "3.0"), source,
      "error ", "run error ");
  if (out.rfind("error ", 0) == 0 || out.rfind("run error ", 0) == 0) return out;
  size_t start = out.find("<out");
  return start == std::string::npos ? out : out.substr(start);
}

}  // namespace xslttest
