// The descendant axis of the tree-walker answered from the document's
// element index: a name test passes only elements of its local name, and
// the index lists those in document order with their preorder positions, so
// the descendants of an element are the bucket entries inside its subtree
// interval. Searches from the document node (the `//name[...]` paths that
// the machine hands to the tree-walker) request the index; searches from an
// element use it only when the document already holds one.
#include <algorithm>
#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/node.h"
#include "core/tree/element_index.h"
#include "core/tree/root_registry.h"
#include "xpath/context/axes.h"
#include "xpath/values/node_array.h"
#include "xpath/vm/vm_internal.h"

namespace {

// The local part of a name test, or NULL for any other test.
const char *tested_local_name(const XPathAstNode *test) {
  if (test == nullptr || test->kind != XPATH_AST_NAME_TEST) return nullptr;
  return test->second_text != nullptr ? test->second_text : test->text;
}

// True when the root element is the only element among the nodes below the
// document node (the ones a walk from it visits first), so that the index
// covers every element below the document node.
bool root_is_only_top_element(const QuorvelNode *document_node, QuorvelElement *root) {
  for (QuorvelNode *n = quorvel_node_first_child_internal(document_node); n != nullptr;
       n = quorvel_node_get_next_sibling(n))
    if (n->kind == QUORVEL_NODE_ELEMENT && n != &root->header) return false;
  return true;
}

}  // namespace

int indexed_descendants(XPathEvalContext *ctx, QuorvelNode *node, XPathNodeArray *set, const XPathAstNode *test) {
  const char *local = tested_local_name(test);
  if (local == nullptr || node == nullptr) return 0;
  ElementIndex *index = nullptr;
  uint64_t from = 0, last = 0;
  if (node->kind == QUORVEL_NODE_DOCUMENT) {
    QuorvelDocument *doc = reinterpret_cast<QuorvelDocumentNodeRecord *>(node)->document;
    QuorvelElement *root = doc != nullptr ? document_root_element(doc) : nullptr;
    if (root == nullptr || !root_is_only_top_element(node, root)) return 0;
    index = vm_request_index(doc, IndexUse::by_name);
    if (index == nullptr || index->element_count == 0 || index->preorder[0] != root) return 0;
    last = index->element_count - 1;
  } else if (node->kind == QUORVEL_NODE_ELEMENT) {
    auto *element = reinterpret_cast<QuorvelElement *>(node);
    QuorvelDocument *doc = quorvel_element_get_document(element);
    index = doc != nullptr ? doc->element_index : nullptr;
    uint64_t position = 0;
    if (index == nullptr || !quorvel_element_index_subtree_interval(index, element, &position, &last)) return 0;
    from = position + 1;
  } else {
    return 0;
  }
  ElementIndexBucket *bucket = nullptr;
  if (!element_index_find_name(index, local, &bucket)) return 0;
  if (bucket == nullptr || bucket->count == 0) return 1;
  if (bucket->positions == nullptr) return 0;
  const uint64_t *positions = bucket->positions;
  const uint64_t *first = std::lower_bound(positions, positions + bucket->count, from);
  for (uint64_t i = static_cast<uint64_t>(first - positions); i < bucket->count && positions[i] <= last; ++i)
    if (!add_if_passes(ctx, set, &bucket->elements[i]->header, test)) return -1;
  return 1;
}
