// Running a stylesheet text over a source text through the public
// interface, for the transform tests.
#pragma once

#include <optional>
#include <string>

#include "quorvel.h"
#include "xslt_fixture.h"

namespace xslttest {

// The string result, or nullopt when compiling, parsing or the transform
// fails.
inline std::optional<std::string> transform_string(const std::string &stylesheet_text, const std::string &source) {
  XsltPtr xslt = parse(stylesheet_text);
  DocumentPtr doc = parse_document(source);
  if (!xslt || !doc) return std::nullopt;
  char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
  if (!text) return std::nullopt;
  std::string result(text);
  quorvel_free_string(text);
  return result;
}

// The same with a stylesheet of templates in version 1.0 (or `version`).
inline std::optional<std::string> run_templates(const std::string &templates, const std::string &source = "<r/>",
                                                const std::string &version = "1.0",
                                                const std::string &attributes = "") {
  return transform_string(stylesheet(templates, version, attributes), source);
}

// The result document of the document entry point, serialized, or nullopt.
inline std::optional<std::string> transform_document(const std::string &stylesheet_text, const std::string &source) {
  XsltPtr xslt = parse(stylesheet_text);
  DocumentPtr doc = parse_document(source);
  if (!xslt || !doc) return std::nullopt;
  DocumentPtr result(quorvel_xslt_apply(xslt.get(), doc.get()));
  if (!result) return std::nullopt;
  char *text = quorvel_serialize_document(result.get());
  if (!text) return std::string();
  std::string out(text);
  quorvel_free_string(text);
  return out;
}

}  // namespace xslttest
