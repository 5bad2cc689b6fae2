// Trees the benchmarks build through the builders' constructors.
#pragma once

#include <cstddef>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/root_registry.h"
#include "quorvel.h"

namespace qvbench {

// A document with a root element named "root" in an arena of the given size.
inline QuorvelDocument *document_with_root(size_t arena_bytes, QuorvelElement **root_out) {
  QuorvelDocument *doc = quorvel_document_create_with_arena_size(arena_bytes);
  QuorvelElement *root = quorvel_element_create_with_view("root", 4, doc->pool);
  quorvel_root_doc_register(root, doc);
  quorvel_document_set_root(doc, root);
  *root_out = root;
  return doc;
}

// Appends an element named "item" with the builders' fast append.
inline QuorvelElement *append_item(QuorvelDocument *doc, QuorvelElement *parent) {
  QuorvelElement *child = quorvel_element_create_with_view("item", 4, doc->pool);
  quorvel_element_append_child_hint_doc(parent, &child->header, doc, nullptr);
  return child;
}

}  // namespace qvbench
