// Evaluation of compiled expressions: at one context node, and at several
// context nodes with the union of the results in document order.
#include "core/records/document.h"
#include "xpath/entry/compiled.h"
#include "xpath/entry/eval_pipeline.h"
#include "xpath/values/node_array.h"
#include "xpath/index/doc_order.h"
#include "xpath/values/result.h"

// Runs a compiled expression at one node, or at each of several nodes with the results gathered
// into one node set. The single evaluation builds a context on the stack, applies the handle's
// language, runs the tree and cleans the context up. The several-node form calls it once per node,
// moves the items into a shared array and sorts that at the end. The text form compiles once,
// delegates and frees the handle.
extern "C" QuorvelXPathResult *quorvel_xpath_compiled_eval(const QuorvelXPathCompiled *compiled,
                                                           QuorvelDocument *doc, QuorvelNode *context) {
  if (compiled == nullptr || doc == nullptr) return nullptr;
  XPathEvalContext ctx;
  QuorvelXPathResult *result = nullptr;
  // Building zeroes the context before it can fail, so the cleanup below is reached on both paths.
  if (xpath_context_build(&ctx, doc, context)) {
    const XPathLanguage language = static_cast<XPathLanguage>(compiled->language);
    xpath_context_set_language(&ctx, language);
    // This must follow the build, which replaces a null context with the document node; here that
    // substitute is taken out again.
    if (xpath_public_focus_absent(doc, context, language)) ctx.context_node = nullptr;
    result = xpath_context_run(&ctx, compiled->tree, &compiled->program);
  }
  xpath_context_cleanup(&ctx);
  return result;
}

extern "C" QuorvelXPathResult *quorvel_xpath_compiled_eval_nodeset(QuorvelDocument *doc, QuorvelNode **nodes,
                                                                   size_t count,
                                                                   const QuorvelXPathCompiled *compiled) {
  if (doc == nullptr || nodes == nullptr || count == 0 || compiled == nullptr) return nullptr;
  XPathNodeArray *all = xpath_nodeset_new();
  if (all == nullptr) return nullptr;
  for (size_t i = 0; i < count; ++i) {
    if (nodes[i] == nullptr) continue;
    QuorvelXPathResult *one = quorvel_xpath_compiled_eval(compiled, doc, nodes[i]);
    if (one == nullptr) continue;  // the document's error text keeps the message
    // A result that is not a node set counts as moved and adds nothing: count(*) over three nodes
    // yields an empty node set, not three numbers.
    bool moved = one->kind != QUORVEL_XPATH_NODESET || one->value.nodes == nullptr ||
                 xpath_nodeset_move_items(all, one->value.nodes) == QUORVEL_OK;
    // Releasing the result before the outcome is tested covers the failure path as well.
    xpath_result_free(one);
    if (!moved) {
      xpath_nodeset_free(all);
      return nullptr;
    }
  }
  // Each evaluation contributes its own run of items, and input nodes may come in any order, so
  // the joined array needs sorting once it holds two.
  if (all->count >= 2) {
    xpath_nodeset_sort_doc_order(doc, all, 0);
  }
  QuorvelXPathResult *result = xpath_result_new(QUORVEL_XPATH_NODESET);
  if (result == nullptr) {
    xpath_nodeset_free(all);
    return nullptr;
  }
  // From here the result owns the array, so the array must not be freed separately.
  result->value.nodes = all;
  return result;
}

extern "C" QuorvelXPathResult *quorvel_xpath_eval_nodeset(QuorvelDocument *doc, QuorvelNode **nodes, size_t count,
                                                          const char *expression) {
  if (doc == nullptr || nodes == nullptr || count == 0 || expression == nullptr) return nullptr;
  QuorvelXPathCompiled *compiled = quorvel_xpath_compile(expression);
  if (compiled == nullptr) return nullptr;
  QuorvelXPathResult *result = quorvel_xpath_compiled_eval_nodeset(doc, nodes, count, compiled);
  quorvel_xpath_compiled_free(compiled);
  return result;
}
