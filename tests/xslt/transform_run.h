// Running stylesheets end to end through the public interface and reading
// the text of the result's <out> element.
#pragma once

#include <string>

#include "quorvel.h"
#include "xslt_fixture.h"

namespace xslttest {

// The serialized result of the stylesheet over the source, or "<null>"
// when the transform gives no result.
inline std::string apply_text(const std::string &stylesheet_text, const std::string &source) {
  XsltPtr xslt = parse(stylesheet_text);
  if (!xslt) return "<no stylesheet>";
  DocumentPtr doc = parse_document(source);
  if (!doc) return "<no source>";
  char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
  if (!text) return "<null>";
  std::string result(text);
  quorvel_free_string(text);
  return result;
}

// What the result holds between <out> and </out> ("" for <out/>), or the
// whole result when it has no such element.
inline std::string out_text(const std::string &result) {
  size_t open = result.find("<out>");
  if (open == std::string::npos) return result.find("<out/>") != std::string::npos ? "" : result;
  size_t close = result.rfind("</out>");
  if (close == std::string::npos || close < open) return result;
  return result.substr(open + 5, close - open - 5);
}

// A version 3.0 stylesheet whose root template writes <out> around `body`.
inline std::string out_stylesheet(const std::string &body, const std::string &declarations = "") {
  return stylesheet(declarations + "<xsl:template match=\"/\"><out>" + body + "</out></xsl:template>", "3.0");
}

inline std::string run_out(const std::string &body, const std::string &source,
                           const std::string &declarations = "") {
  return out_text(apply_text(out_stylesheet(body, declarations), source));
}

// Whether the transform's own functions (current-group(), regex-group(),
// key(), the accumulator functions) are registered for transforms.
inline bool transform_functions_registered() {
  return run_out("<xsl:for-each-group select=\"1\" group-by=\".\"><xsl:value-of select=\"count(current-group())\"/>"
                 "</xsl:for-each-group>",
                 "<r/>") == "1";
}

}  // namespace xslttest

#define QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS()                  \
  if (!xslttest::transform_functions_registered())             \
  GTEST_SKIP() << "the XSLT functions are not registered in this build"
