// Tables of stylesheet bodies run from files: each body is the content of
// <out> in the 3.0 template for "/", run over a source file (with other
// files beside it) in a scratch folder; the result holds <out> with the
// expected content, or the run fails with the expected error code.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "case_result_check.h"
#include "xsltproc_oracle.h"

namespace xslttest {

struct OutCase {
  const char *body;      // inside <out> of the template for "/"
  const char *expected;  // content of <out>, or an error code ("XTDE1030")
};

inline std::string out_case_stylesheet(const OutCase &c) {
  return std::string(
             "<xsl:stylesheet version=\"3.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\""
             " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" exclude-result-prefixes=\"xs\">"
             "<xsl:template match=\"/\"><out>") +
         c.body + "</out></xsl:template></xsl:stylesheet>";
}

// Runs the cases over `source` (written as in.xml, the stylesheet as
// style.xsl, the other files by their names).
inline void expect_out_cases(const OutCase *cases, size_t count, const char *source,
                             std::initializer_list<std::pair<const char *, const char *>> files = {}) {
  ScratchFolder folder;
  std::string source_path = folder.write("in.xml", source);
  for (const auto &[name, text] : files) folder.write(name, text);
  for (size_t i = 0; i < count; ++i) {
    const OutCase &c = cases[i];
    std::string path = folder.write("style.xsl", out_case_stylesheet(c));
    std::string result = library_result(path, source_path, folder.path());
    std::string expected = is_error_code(c.expected) ? c.expected
                           : *c.expected             ? std::string("<out>") + c.expected + "</out>"
                                                     : "<out/>";
    expect_case_result(result, expected, c.body);
  }
}

}  // namespace xslttest
