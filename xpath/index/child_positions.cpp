// The lists of the children of an element that pass a child step's node
// test, for the few (step, element) pairs met last.
#include "xpath/index/child_positions.h"

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/node.h"
#include "core/tree/root_registry.h"
#include "xpath/context/axes.h"
#include "xpath/index/join_index.h"
#include "xpath/values/node_array.h"

namespace {

// Steps evaluated in turn (a test and a value reading the same position,
// or two such steps in one loop body) keep a list each.
constexpr int kChildListSlots = 8;

}  // namespace

struct XPathChildPositions {
  struct List {
    const XPathAstNode *step;  // NULL: a free slot
    uint64_t signature;        // xpath_join_step_signature of the step
    const QuorvelNode *parent;
    const QuorvelXPathNamespaceSet *namespaces;
    const char *default_namespace;
    uint32_t stamp;
    XPathNodeArray *children;  // owned; NULL until the pair is met a second time
  };
  List lists[kChildListSlots];
  int next_free;  // the slot a new pair takes, in turn
};

namespace {

bool same_pair(const XPathChildPositions::List &list, const XPathEvalContext *ctx, const XPathAstNode *step,
               uint64_t signature, const QuorvelNode *parent) {
  return list.step == step && list.signature == signature && list.parent == parent &&
         list.namespaces == ctx->namespaces && list.default_namespace == ctx->default_element_namespace;
}

}  // namespace

bool xpath_child_positions_pick(XPathEvalContext *ctx, const XPathAstNode *step, QuorvelNode *parent,
                                uint64_t position, QuorvelNode **found) {
  // Only elements of the evaluation's own document: its mutation counter
  // tells when a list went stale.
  if (ctx->document == nullptr || parent->kind != QUORVEL_NODE_ELEMENT || step->child_count == 0 ||
      quorvel_element_get_document(reinterpret_cast<QuorvelElement *>(parent)) != ctx->document)
    return false;
  XPathChildPositions **slot = xpath_join_cache_child_positions(ctx);
  if (slot == nullptr) return false;
  if (*slot == nullptr &&
      (*slot = static_cast<XPathChildPositions *>(qv::rt_calloc(1, sizeof(XPathChildPositions)))) == nullptr)
    return false;
  XPathChildPositions *positions = *slot;
  const uint32_t stamp = ctx->document->mutation_counter;
  const uint64_t signature = xpath_join_step_signature(step);
  XPathChildPositions::List *list = nullptr;
  for (XPathChildPositions::List &candidate : positions->lists)
    if (same_pair(candidate, ctx, step, signature, parent)) list = &candidate;
  if (list == nullptr || list->stamp != stamp) {
    // A first sighting: the walk up to the position costs no more than
    // listing the children would.
    if (list == nullptr) {
      list = &positions->lists[positions->next_free];
      positions->next_free = (positions->next_free + 1) % kChildListSlots;
    }
    xpath_nodeset_free(list->children);
    *list = XPathChildPositions::List{step, signature, parent, ctx->namespaces, ctx->default_element_namespace, stamp, nullptr};
    return false;
  }
  if (list->children == nullptr) {
    // The test may fail the evaluation (its message is in the context):
    // the caller's own walk then meets the failure again.
    list->children = apply_axis_up_to(ctx, parent, XPATH_AXIS_CHILD, step->children[0], UINT64_MAX);
    if (list->children == nullptr) return false;
  }
  *found = position >= 1 && position <= list->children->count ? list->children->items[position - 1] : nullptr;
  return true;
}

void xpath_child_positions_free(XPathChildPositions *positions) {
  if (positions == nullptr) return;
  for (XPathChildPositions::List &list : positions->lists) xpath_nodeset_free(list.children);
  qv::rt_free(positions);
}
