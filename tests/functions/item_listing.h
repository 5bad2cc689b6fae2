// Reads a result back item by item: "L:value" per item joined by "|",
// where L is the carrier letter ('s' for an untyped text, 'n' for a node),
// and "type:value" for an atomic result with its XSD type name.
#pragma once

#include <string>

#include "core/memory/alloc.h"
#include "quorvel.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "support/alloc_failure.h"
#include "xpath_eval_fixture.h"

namespace qvtest {

// An expression and the listing it must give.
struct ItemCase {
  const char *expr;
  const char *expected;
};

inline std::string listing(const QuorvelXPathResult *r) {
  if (r == nullptr) return "<null>";
  if (r->kind != QUORVEL_XPATH_NODESET) {
    char *text = quorvel_xpath_result_string(r);
    std::string s = std::string(r->type_name ? r->type_name : "untyped") + ":" + (text ? text : "");
    quorvel_free_string(text);
    return s;
  }
  std::string out;
  const XPathNodeArray *a = r->value.nodes;
  for (uint64_t i = 0; a != nullptr && i < a->count; ++i) {
    if (i > 0) out += "|";
    QuorvelNode *item = a->items[i];
    char *value = get_node_text(item);
    if (item->kind == QUORVEL_NODE_ITEM) {
      char letter = carrier_letter(as_carrier(item)->text);
      out += letter ? letter : 's';
    } else {
      out += 'n';
    }
    out += ":";
    out += value ? value : "";
    qv::rt_free(value);
  }
  return out;
}

inline std::string items(const EvalDoc &d, const char *expr, QuorvelNode *context = nullptr) {
  QuorvelXPathResult *r = d.eval(expr, context);
  if (r == nullptr) return "<null: " + d.error() + ">";
  std::string s = listing(r);
  quorvel_xpath_result_free(r);
  return s;
}

// Evaluates each expression with every allocation in turn failing: a
// result that survived a failed allocation must list the same items as a
// run without failures (nothing silently dropped).
template <size_t N>
void check_items_under_alloc_failures(const EvalDoc &d, const char *const (&exprs)[N]) {
  for (const char *expr : exprs) {
    std::string expected = items(d, expr);
    run_with_alloc_failures([&](long) {
      QuorvelXPathResult *r = d.eval(expr);
      if (r != nullptr && alloc_failure_fired()) {
        EXPECT_EQ(listing(r), expected) << expr;
      }
      quorvel_xpath_result_free(r);
    });
  }
}

}  // namespace qvtest
