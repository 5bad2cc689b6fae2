// The static context of an xsl:evaluate target expression (XSLT 3.0
// §10.4.1) holds the core functions, user-defined functions and extension
// functions, but none of the functions XSLT itself defines in the standard
// function namespace: they need the XSLT dynamic context, which is absent
// there. A call of one, or a named reference to one, is a static error of
// the target expression.
#include "xslt/run/evaluate_functions.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/growable_array.h"
#include "xpath/front/ast.h"
#include "xpath/entry/compiled.h"
#include "xpath/eval/binding_sets.h"
#include "xslt/model/written_names.h"

namespace {

constexpr std::string_view kFunctionsNamespace = "http://www.w3.org/2005/xpath-functions";

// XSLT 3.0 appendix G.2: the functions defined by XSLT, not by F&O.
constexpr std::string_view kXsltDefined[] = {
    "accumulator-after",   "accumulator-before",   "available-system-properties",
    "copy-of",             "current",              "current-group",
    "current-grouping-key", "current-merge-group", "current-merge-key",
    "current-output-uri",  "document",             "element-available",
    "function-available",  "key",                  "regex-group",
    "snapshot",            "stream-available",     "system-property",
    "type-available",      "unparsed-entity-public-id", "unparsed-entity-uri",
};

bool xslt_defined(std::string_view local) {
  for (std::string_view name : kXsltDefined)
    if (name == local) return true;
  return false;
}

// The name of a call (`name`) or of a named reference (`name#arity`) when
// it is one of the XSLT-defined functions.
bool names_xslt_function(std::string_view written, const QuorvelXPathNamespaceSet *namespaces) {
  // The parser keeps an EQName Q{uri}local as {uri}local.
  if (written.starts_with('{')) {
    const size_t close = written.find('}');
    if (close == std::string_view::npos) return false;
    return written.substr(1, close - 1) == kFunctionsNamespace && xslt_defined(written.substr(close + 1));
  }
  const XsltWrittenName name = xslt_read_name(written);
  if (name.braced) return name.uri == kFunctionsNamespace && xslt_defined(name.local);
  if (name.prefixed) {
    const char *uri = quorvel_xpath_ns_lookup(namespaces, name.prefix.data(), name.prefix.size());
    // fn is bound in every static context.
    if (uri == nullptr && name.prefix == "fn") uri = kFunctionsNamespace.data();
    if (uri == nullptr || kFunctionsNamespace != uri) return false;
  }
  return xslt_defined(name.local);
}

std::string_view called_name(const XPathAstNode *node) {
  if (node->text == nullptr) return {};
  if (node->kind == XPATH_AST_FUNCTION_CALL) return node->text;
  if (node->kind == XPATH_AST_OPERATOR && ast_operator(node) == XPATH_OP_NAMED_FUNCTION_REF) {
    std::string_view text = node->text;
    size_t hash = text.rfind('#');
    return hash == std::string_view::npos ? text : text.substr(0, hash);
  }
  return {};
}

}  // namespace

bool xslt_evaluate_unavailable_call(const QuorvelXPathCompiled *expression,
                                    const QuorvelXPathNamespaceSet *namespaces, char *name, size_t size) {
  if (expression == nullptr || expression->tree == nullptr) return false;
  qv::GrowableArray<const XPathAstNode *, 32> pending;
  if (!pending.push(expression->tree)) return false;
  while (!pending.empty()) {
    const XPathAstNode *node = pending.back();
    pending.pop();
    std::string_view called = called_name(node);
    if (!called.empty() && names_xslt_function(called, namespaces)) {
      std::snprintf(name, size, "%.*s", static_cast<int>(called.size()), called.data());
      return true;
    }
    for (uint64_t i = 0; i < node->child_count; ++i)
      if (node->children[i] != nullptr && !pending.push(node->children[i])) return false;
  }
  return false;
}
