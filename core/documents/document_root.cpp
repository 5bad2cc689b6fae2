// Setting a document's root element.
#include "core/records/compact_link.h"
#include "core/tree/document_toplevel.h"
#include "core/tree/element_copy.h"
#include "core/errors/last_error.h"
#include "core/tree/root_registry.h"

namespace {

// Puts e in place of the element of the top-level list, or at its end when
// the list holds none; an empty list stays empty.
void place_in_toplevel(QuorvelDocument *doc, QuorvelElement *e) {
  if (!doc->first_top) return;
  QuorvelNode *node = &e->header;
  QuorvelNode *previous = nullptr;
  for (QuorvelNode *n = doc->first_top; n; previous = n, n = quorvel_node_get_next_sibling(n)) {
    if (n->kind != QUORVEL_NODE_ELEMENT) continue;
    // The element already holds its place; relinking it to itself would cut off the nodes that
    // follow.
    if (n == node) return;
    QuorvelNode *next = quorvel_node_get_next_sibling(n);
    // The new node takes over the old one's successor before the old link is cut. A list of
    // comment, A, PI becomes comment, B, PI, and last_top moves along if A was the last entry.
    quorvel_node_set_next_sibling(node, next);
    quorvel_node_set_next_sibling(n, nullptr);
    if (previous)
      quorvel_node_set_next_sibling(previous, node);
    else
      doc->first_top = node;
    if (doc->last_top == n) doc->last_top = node;
    return;
  }
  quorvel_node_set_next_sibling(node, nullptr);
  quorvel_node_set_next_sibling(doc->last_top, node);
  doc->last_top = node;
}

// Detaches e from the document it was the root of.
void detach_from_source(QuorvelDocument *source, QuorvelElement *e) {
  if (source->root == e) source->root = nullptr;
  if (source->first_root == e) source->first_root = nullptr;
  document_record_child_change(source);
  document_toplevel_unlink(source, &e->header);
  quorvel_node_set_next_sibling(&e->header, nullptr);
}

}  // namespace

extern "C" {

QuorvelStatus quorvel_document_set_root_ex(QuorvelDocument *doc, QuorvelElement *e, QuorvelElement **out) {
  if (out) *out = nullptr;
  if (!doc || !e) {
    qv::set_last_error_message("set_root: NULL document or element");
    return QUORVEL_ERROR_NULL;
  }
  // The test against 0 skips decoding for an empty link. An attached element is refused because it
  // would otherwise be a root and a child at once.
  if (e->parent != 0 && link_decode(e, &e->parent)) {
    qv::set_last_error_message("set_root: element is attached to a parent");
    return QUORVEL_ERROR_INVALID;
  }
  QuorvelDocument *source = quorvel_element_get_document(e);
  if (source != doc) {
    // The copy is made before the source is touched, so a failure leaves both documents as they
    // were. Afterwards the caller's pointer still names the old element, while the installed copy
    // is returned through out.
    QuorvelElement *copy = copy_subtree_detached(e, doc);
    if (!copy) {
      qv::set_last_error_message("set_root: adoption copy failed");
      return QUORVEL_ERROR_MEMORY;
    }
    if (source) detach_from_source(source, e);
    e = copy;
  }
  doc->root = e;
  doc->first_root = e;
  document_record_child_change(doc);
  quorvel_root_doc_register(e, doc);
  place_in_toplevel(doc, e);
  if (out) *out = e;
  return QUORVEL_OK;
}

// Without an out pointer, a caller whose element came from another document is not told the
// address of the copy.
QuorvelStatus quorvel_document_set_root(QuorvelDocument *doc, QuorvelElement *root) {
  return quorvel_document_set_root_ex(doc, root, nullptr);
}

}  // extern "C"
