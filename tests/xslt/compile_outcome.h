// How a stylesheet fares at compile time, as a short text to compare:
// "compiles", or "CODE" (the error code at the start of the message) with
// the message after it.
#pragma once

#include <string>

#include "quorvel.h"
#include "xslt_fixture.h"

namespace xslttest {

// A row of a table of stylesheets built by stylesheet_with.
struct StylesheetCase {
  const char *declarations;  // top-level content besides the template matching "/"
  const char *body;          // the content of the template matching "/"
  const char *code;          // expected code at the start of the message; NULL: compiles
};

// A stylesheet of that version: the declarations, then a template matching
// "/" with the body.
inline std::string stylesheet_with(const char *version, const char *declarations, const char *body) {
  return std::string("<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" version=\"") + version +
         "\">" + declarations + "\n<xsl:template match=\"/\">" + body + "</xsl:template></xsl:stylesheet>";
}

// The code that begins the last error's message (the text before its
// first colon); the whole message in `message` when given.
inline std::string last_error_code(std::string *message = nullptr) {
  std::string error = quorvel_last_error() ? quorvel_last_error() : "";
  if (message) *message = error;
  return error.substr(0, error.find(':'));
}

// "compiles" when the stylesheet compiled, else the code that begins the
// message.
inline std::string compile_code(const XsltPtr &xslt, std::string *message = nullptr) {
  return xslt ? "compiles" : last_error_code(message);
}

// The same for a case of tests/data/xslt/suite_cases.
inline std::string suite_case_compile_code(const char *name, std::string *message = nullptr) {
  const std::string path = std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/suite_cases/" + name + ".xsl";
  return compile_code(XsltPtr(quorvel_xslt_parse_file(path.c_str())), message);
}

}  // namespace xslttest
