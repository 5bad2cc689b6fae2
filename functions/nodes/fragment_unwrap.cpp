// Lifting a parsed fragment out of its wrapper element.
#include "functions/nodes/fragment_unwrap.h"

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_navigation.h"
#include "core/records/node.h"
#include "core/tree/root_registry.h"
#include "core/tree/splice.h"

static_assert(sizeof kFragmentOpen - 1 == 47 && sizeof kFragmentClose - 1 == 15);

void fragment_unwrap(QuorvelDocument *doc) {
  QuorvelElement *wrapper = document_root_element(doc);
  doc->root = doc->first_root = nullptr;
  doc->first_top = doc->last_top = nullptr;
  if (!wrapper) return;
  QuorvelNode *first = element_first_child(wrapper);
  QuorvelNode *last = nullptr;
  QuorvelElement *root = nullptr;
  // The children are already chained through their next-sibling links, the
  // last one ending the chain: only their parent links change.
  for (QuorvelNode *n = first; n; n = quorvel_node_get_next_sibling(n)) {
    node_set_parent(n, nullptr);
    if (n->kind == QUORVEL_NODE_ELEMENT) {
      auto *e = reinterpret_cast<QuorvelElement *>(n);
      quorvel_root_doc_register(e, doc);
      if (!root) root = e;
    } else {
      splice_remember_document(n, doc);
    }
    last = n;
  }
  wrapper->first_child = 0;
  wrapper->child_count = 0;
  element_children_changed(wrapper);
  quorvel_root_doc_unregister(wrapper);
  doc->first_top = first;
  doc->last_top = last;
  doc->root = doc->first_root = root;
  document_record_child_change(doc);
}
