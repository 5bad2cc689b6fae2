// Small helpers that build trees through the internal constructors.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"

namespace qvtest {

struct DocFree {
  void operator()(QuorvelDocument *d) const { quorvel_document_free(d); }
};
// Owns a document for the length of a test.
using DocPtr = std::unique_ptr<QuorvelDocument, DocFree>;

// An element of doc, registered so that it answers doc as its document.
inline QuorvelElement *make_element(QuorvelDocument *doc, const char *name) {
  QuorvelElement *e = quorvel_element_create_with_view(name, std::strlen(name), doc->pool);
  if (e) quorvel_root_doc_register(e, doc);
  return e;
}

// Appends a made node to parent; the node, or NULL when it could not be
// linked (the append leaves it out when memory runs out).
inline QuorvelNode *append_made(QuorvelDocument *doc, QuorvelElement *parent, QuorvelNode *node) {
  if (!node) return nullptr;
  quorvel_element_append_child_hint_doc(parent, node, doc, nullptr);
  return node_get_parent(node) == &parent->header ? node : nullptr;
}

inline QuorvelElement *add_element(QuorvelDocument *doc, QuorvelElement *parent, const char *name) {
  QuorvelElement *e = quorvel_element_create_with_view(name, std::strlen(name), doc->pool);
  return e && append_made(doc, parent, &e->header) ? e : nullptr;
}

inline QuorvelNode *add_text(QuorvelDocument *doc, QuorvelElement *parent, const char *text) {
  QuorvelTextRecord *t = quorvel_text_create(text, std::strlen(text), doc->pool, doc);
  return t ? append_made(doc, parent, &t->header) : nullptr;
}

inline QuorvelNode *add_comment(QuorvelDocument *doc, QuorvelElement *parent, const char *text) {
  QuorvelCommentRecord *c = quorvel_comment_create(text, std::strlen(text), doc->pool);
  return c ? append_made(doc, parent, &c->header) : nullptr;
}

// A document with a root element of the given name.
inline QuorvelDocument *make_document(const char *root_name, QuorvelElement **root_out = nullptr) {
  QuorvelDocument *doc = quorvel_document_create();
  if (!doc) return nullptr;
  QuorvelElement *root = make_element(doc, root_name);
  if (!root || quorvel_document_set_root(doc, root) != QUORVEL_OK) {
    quorvel_document_free(doc);
    return nullptr;
  }
  if (root_out) *root_out = root;
  return doc;
}

inline std::string take_string(char *s) {
  std::string out = s ? s : "<null>";
  quorvel_free_string(s);
  return out;
}

}  // namespace qvtest
