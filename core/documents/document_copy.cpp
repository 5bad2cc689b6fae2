// Copying a whole document: a new document of its own with the XML
// declaration fields, a copy of the root element and the top-level
// processing instructions and comments in their order. The document type,
// DTD, diagnostics, source text, caches, indexes and absorbed documents are
// not copied.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/tree/element_copy_internal.h"
#include "core/records/link_checked.h"
#include "core/records/node.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"

namespace {

constexpr size_t kDefaultPageSize = 4096;

// An empty document on the heap with a page-mode pool: pages of the source
// pool's page size (an arena-mode source has none and gets the minimum).
QuorvelDocument *new_document(const QuorvelDocument *source) {
  auto *doc = static_cast<QuorvelDocument *>(qv::rt_calloc(1, sizeof(QuorvelDocument)));
  if (!doc) return nullptr;
  doc->use_count = 1;
  doc->standalone = -1;
  doc->strict = source->strict;
  doc->pool = quorvel_pool_create_with_page_size(source->pool ? source->pool->page_size : kDefaultPageSize);
  if (!doc->pool) {
    qv::rt_free(doc);
    return nullptr;
  }
  doc->pool_data_base = doc->pool->data_base;
  return doc;
}

bool duplicate(const char *text, char **out) {
  if (!text) return true;
  *out = qv::rt_strdup(text);
  return *out != nullptr;
}

bool copy_declaration(QuorvelDocument *doc, const QuorvelDocument *source) {
  if (!duplicate(source->encoding, &doc->encoding) || !duplicate(source->version, &doc->version)) return false;
  doc->encoding_set = source->encoding_set;
  doc->standalone = source->standalone;
  doc->declaration_present = source->declaration_present;
  return true;
}

// Appends a node to the copy's top-level list.
bool append_top(QuorvelDocument *doc, QuorvelNode *node) {
  if (doc->last_top && !link_store_checked(doc->last_top, node_next_field(doc->last_top), node, doc)) return false;
  if (!doc->first_top) doc->first_top = node;
  doc->last_top = node;
  return true;
}

// The copied root, registered as the document's root element.
bool copy_root(QuorvelDocument *doc, QuorvelElement *root) {
  QuorvelElement *copy = copy_subtree_detached(root, nullptr, doc->pool, doc);
  if (!copy) return false;
  quorvel_root_doc_register(copy, doc);
  if (!(copy->flags2 & kElementRegistered)) return false;
  doc->root = doc->first_root = copy;
  return true;
}

// The top-level list rebuilt in order: instructions and comments copied,
// the white space the parser kept between top-level nodes copied with its
// mark, the copied root in place of the root. Without root, elements are
// left out; any other kind of node cannot be copied.
bool copy_top_level(QuorvelDocument *doc, const QuorvelDocument *source, const QuorvelElement *root) {
  const CopyTarget target{doc->pool, doc};
  for (QuorvelNode *n = source->first_top; n; n = quorvel_node_get_next_sibling(n)) {
    if (root && n == &root->header) {
      if (!append_top(doc, &doc->root->header)) return false;
      continue;
    }
    if (!root && n->kind == QUORVEL_NODE_ELEMENT) continue;
    const bool kept_space = n->kind == QUORVEL_NODE_TEXT && (n->flags & kTextFlagOutsideRoot);
    if (n->kind != QUORVEL_NODE_PI && n->kind != QUORVEL_NODE_COMMENT && !kept_space) return false;
    bool skipped = false;
    QuorvelNode *copy = copy_leaf(n, target, &skipped);
    if (copy && kept_space) copy->flags |= kTextFlagOutsideRoot;
    if (!skipped && (!copy || !append_top(doc, copy))) return false;
  }
  return true;
}

}  // namespace

extern "C" {

QUORVEL_API QuorvelDocument *quorvel_document_copy(QuorvelDocument *source) {
  if (!source) return nullptr;
  QuorvelDocument *doc = new_document(source);
  if (!doc) return nullptr;
  QuorvelElement *root = document_root_element(source);
  bool copied = copy_declaration(doc, source) && (!root || copy_root(doc, root)) && copy_top_level(doc, source, root);
  if (!copied) {
    quorvel_document_free(doc);
    return nullptr;
  }
  return doc;
}

}  // extern "C"
