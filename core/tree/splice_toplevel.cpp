// Splicing at the top level of a document: the children of the document
// node are its top-level list, or its root element alone while that list is
// empty. Top-level nodes have no parent link, so they are found through the
// document they belong to.
#include "core/records/compact_link.h"
#include "core/tree/document_toplevel.h"
#include "core/records/node.h"
#include "core/tree/splice.h"

namespace {

bool is_root_of(const QuorvelDocument *doc, const QuorvelNode *node) {
  QuorvelElement *root = document_root_element(doc);
  return root && &root->header == node;
}

}  // namespace

QuorvelDocument *splice_toplevel_owner(QuorvelNode *node) {
  if (!node || node_get_parent(node)) return nullptr;
  QuorvelDocument *doc = node_public_document(node);
  if (!doc) return nullptr;
  return is_root_of(doc, node) || document_toplevel_contains(doc, node) ? doc : nullptr;
}

void splice_toplevel_insert(QuorvelDocument *doc, QuorvelNode *reference, QuorvelNode *node, bool after) {
  if (!doc->first_top) {
    // The root alone was the content: the list now starts with it.
    quorvel_node_set_next_sibling(reference, nullptr);
    doc->first_top = doc->last_top = reference;
  }
  if (after) {
    quorvel_node_set_next_sibling(node, quorvel_node_get_next_sibling(reference));
    quorvel_node_set_next_sibling(reference, node);
    if (doc->last_top == reference) doc->last_top = node;
    return;
  }
  QuorvelNode *previous = nullptr;
  for (QuorvelNode *n = doc->first_top; n && n != reference; n = quorvel_node_get_next_sibling(n)) previous = n;
  quorvel_node_set_next_sibling(node, reference);
  if (previous)
    quorvel_node_set_next_sibling(previous, node);
  else
    doc->first_top = node;
}

bool splice_toplevel_remove(QuorvelDocument *doc, QuorvelNode *node) {
  bool found = document_toplevel_unlink(doc, node);
  if (is_root_of(doc, node)) {
    // The root element taken out of the document leaves it without root.
    if (doc->root == reinterpret_cast<QuorvelElement *>(node)) doc->root = nullptr;
    if (doc->first_root == reinterpret_cast<QuorvelElement *>(node)) doc->first_root = nullptr;
    quorvel_node_set_next_sibling(node, nullptr);
    found = true;
  }
  return found;
}
