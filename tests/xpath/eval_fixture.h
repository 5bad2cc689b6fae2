// Helpers of the evaluator tests: running the tree-walking evaluator on a
// parsed expression with the document node (or a chosen node) as context,
// and describing node-set items as short texts.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/context/eval_context.h"
#include "xpath/entry/eval_pipeline.h"
#include "xpath/values/node_array.h"
#include "xpath/front/parse_state.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath_fixture.h"

namespace evaltest {

using xptest::DocPtr;
using xptest::ResultPtr;

struct TreeFree {
  void operator()(XPathAstNode *t) const { ast_node_free(t); }
};
using TreePtr = std::unique_ptr<XPathAstNode, TreeFree>;

inline TreePtr parse_expr(const std::string &text) {
  char message[256] = "";
  TreePtr tree(xpath_parse_text(text.data(), text.size(), message, sizeof message, nullptr));
  EXPECT_NE(tree, nullptr) << text << ": " << message;
  return tree;
}

// A context at `node` (the document node when NULL) with the standard
// registry; cleaned up with the fixture.
struct Evaluator {
  explicit Evaluator(QuorvelDocument *doc, QuorvelNode *node = nullptr) {
    EXPECT_TRUE(xpath_context_build(&ctx, doc, node));
  }
  ~Evaluator() { xpath_context_cleanup(&ctx); }
  ResultPtr run(const std::string &text) {
    TreePtr tree = parse_expr(text);
    ctx.message[0] = '\0';
    return ResultPtr(tree ? evaluate_expr(&ctx, tree.get()) : nullptr);
  }
  XPathEvalContext ctx;
};

// One item as text: element "name", "text:..", "comment:..", "pi:target",
// "@name=value", "ns:prefix=uri", "/" for the document node, "item:value".
inline std::string describe(QuorvelNode *item) {
  switch (item->kind) {
    case QUORVEL_NODE_ELEMENT: {
      QuorvelElement *e = quorvel_node_as_element(item);
      const char *prefix = quorvel_element_get_prefix(e);
      std::string name = prefix != nullptr && prefix[0] != '\0' ? std::string(prefix) + ":" : std::string();
      return name + quorvel_element_name(e);
    }
    case QUORVEL_NODE_TEXT:
    case QUORVEL_NODE_CDATA:
      return "text:" + xptest::take(get_node_text(item));
    case QUORVEL_NODE_COMMENT:
      return "comment:" + xptest::take(get_node_text(item));
    case QUORVEL_NODE_PI:
      return std::string("pi:") + reinterpret_cast<QuorvelPiRecord *>(item)->target;
    case QUORVEL_NODE_ATTRIBUTE:
      return std::string("@") + as_attribute_node(item)->name + "=" + as_attribute_node(item)->value;
    case QUORVEL_NODE_NAMESPACE: {
      const char *prefix = as_namespace_node(item)->prefix;
      return std::string("ns:") + (prefix ? prefix : "") + "=" + as_namespace_node(item)->uri;
    }
    case QUORVEL_NODE_DOCUMENT:
      return "/";
    default:
      return "item:" + xptest::take(get_node_text(item));
  }
}

// The items of a node-set result, space-separated; "<null>" for NULL and
// "<kind N>" for results of other kinds.
inline std::string items(const QuorvelXPathResult *r) {
  if (r == nullptr) return "<null>";
  if (r->kind != QUORVEL_XPATH_NODESET) return "<kind " + std::to_string(r->kind) + ">";
  std::string out;
  const XPathNodeArray *set = r->value.nodes;
  for (uint64_t i = 0; set != nullptr && i < set->count; ++i) {
    if (!out.empty()) out += ' ';
    out += describe(set->items[i]);
  }
  return out;
}

// The string value of a result ("<null>" for NULL).
inline std::string text(const QuorvelXPathResult *r) {
  return r == nullptr ? "<null>" : xptest::take(xpath_to_string(r));
}

// The string value of the answer of the public entry at that language
// version (3: XPath 3.1 rules, 1: XPath 1.0 rules), or "ERR " and the first
// eight letters of the message (the code) when it fails.
inline std::string versioned_answer(QuorvelDocument *doc, const char *expression, int version) {
  int status = 0;
  xptest::ResultPtr r(quorvel_xpath_eval_versioned(doc, nullptr, expression, version, &status));
  if (r == nullptr) {
    const char *error = quorvel_document_last_error(doc);
    return std::string("ERR ") + std::string(error ? error : "").substr(0, 8);
  }
  return text(r.get());
}

}  // namespace evaltest
