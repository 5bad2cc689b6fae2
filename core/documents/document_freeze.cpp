// Freezing a document and finalising its strings.
#include "core/attributes/attribute_strings.h"
#include "core/records/document.h"
#include "core/tree/tree_walk.h"

extern "C" {

QuorvelStatus quorvel_document_freeze(QuorvelDocument *doc) {
  if (!doc) return QUORVEL_ERROR_NULL;
  // A document without a root also reports success, yet quorvel_document_is_frozen still returns 0
  // for it.
  if (QuorvelElement *root = document_root_element(doc)) quorvel_node_freeze(&root->header);
  return QUORVEL_OK;
}

int quorvel_document_is_frozen(QuorvelDocument *doc) {
  QuorvelElement *root = doc ? document_root_element(doc) : nullptr;
  // The answer comes from the root's own flag, not from a document field, so it can change when
  // another root is set.
  return root && (root->header.flags & kNodeFlagFrozen) ? 1 : 0;
}

int quorvel_document_finalize_strings(QuorvelDocument *doc) {
  QuorvelElement *root = doc ? document_root_element(doc) : nullptr;
  if (!root) return 0;
  // The walk is bounded by the root, and nodes of other kinds are passed over before the cast.
  for (QuorvelNode *n = &root->header; n; n = tree_next_preorder(n, &root->header))
    if (n->kind == QUORVEL_NODE_ELEMENT) attributes_finalize_strings(doc, reinterpret_cast<QuorvelElement *>(n));
  return 1;
}

}  // extern "C"
