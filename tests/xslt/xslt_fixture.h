// Helpers of the stylesheet compiler tests: compiling stylesheet texts and
// reaching into the compiled record.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "quorvel.h"
#include "xslt/compile/xslt_compile.h"

namespace xslttest {

struct XsltDeleter {
  void operator()(QuorvelXslt *xslt) const { quorvel_xslt_free(xslt); }
};
using XsltPtr = std::unique_ptr<QuorvelXslt, XsltDeleter>;

struct DocumentDeleter {
  void operator()(QuorvelDocument *doc) const { quorvel_document_free(doc); }
};
using DocumentPtr = std::unique_ptr<QuorvelDocument, DocumentDeleter>;

struct ResultDeleter {
  void operator()(QuorvelXPathResult *result) const { quorvel_xpath_result_free(result); }
};
using ResultPtr = std::unique_ptr<QuorvelXPathResult, ResultDeleter>;

// Concatenation through one buffer (g++ 12 warns wrongly on some chains of
// operator+ over temporaries).
inline std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out.append(part);
  return out;
}

inline XsltPtr parse(const std::string &text) { return XsltPtr(quorvel_xslt_parse(text.data(), text.size())); }

// A stylesheet element of the version around the declarations.
inline std::string stylesheet(const std::string &declarations, const std::string &version = "1.0",
                              const std::string &attributes = "") {
  return "<xsl:stylesheet version=\"" + version + "\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"" +
         (attributes.empty() ? "" : " " + attributes) + ">" + declarations + "</xsl:stylesheet>";
}

inline XsltPtr compile(const std::string &declarations, const std::string &version = "1.0",
                       const std::string &attributes = "") {
  return parse(stylesheet(declarations, version, attributes));
}

// The patterns of the first template of a stylesheet holding one
// template with that match (the handle keeps them alive).
inline const XsltMatchPattern *patterns_of(const XsltPtr &xslt) {
  return xslt && xslt->stylesheet->templates ? xslt->stylesheet->templates->patterns : nullptr;
}

// The prefixes "p", "q" and "e" are declared (patterns may use them).
inline XsltPtr template_matching(const std::string &match, const std::string &more = "") {
  return compile("<xsl:template match=\"" + match + "\"" + more + "/>", "1.0",
                 "xmlns:p=\"urn:fixture-p\" xmlns:q=\"urn:fixture-q\" xmlns:e=\"urn:fixture-e\"");
}

// The body of the first template.
inline const XsltInstruction *body_of(const XsltPtr &xslt) {
  return xslt && xslt->stylesheet->templates ? xslt->stylesheet->templates->body : nullptr;
}

// An evaluation function for the matcher's expression path that counts
// its calls in the int its data points to.
inline QuorvelXPathResult *count_calls(void *data, const QuorvelXPathCompiled *expression, QuorvelDocument *document,
                                       QuorvelNode *context) {
  ++*static_cast<int *>(data);
  return quorvel_xpath_compiled_eval(expression, document, context);
}

inline DocumentPtr parse_document(const std::string &text) {
  return DocumentPtr(quorvel_parse_string(text.data(), text.size(), nullptr));
}

}  // namespace xslttest
