// Element internals: construction from a name with prefix splitting, names,
// namespaces, the fast child append, text content and source positions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/compact_link.h"
#include "core/node_records.h"

// A forward declaration is enough because the pool appears here just as a pointer.
struct QuorvelPool;

// Sixteen bits allow 65536 values, so different names can share a hash; a match still needs a
// comparison of the names.
uint16_t element_name_hash(const char *name, size_t length);

QuorvelElement *quorvel_element_create_with_view(const char *name, size_t length, QuorvelPool *pool);
void quorvel_element_set_parent(QuorvelElement *element, QuorvelNode *parent);
const char *quorvel_element_get_name(const QuorvelElement *element);
const char *quorvel_element_get_prefix(const QuorvelElement *element);
// Takes a non-const element, unlike the name and prefix getters, so it cannot be called through a
// const pointer.
const char *quorvel_element_get_namespace_uri(QuorvelElement *element);
const char *quorvel_element_lookup_namespace(const QuorvelElement *element, const char *prefix);
void quorvel_element_set_prefix(QuorvelElement *element, const char *prefix);
void quorvel_element_set_namespace_uri(QuorvelElement *element, const char *uri);
// Takes an explicit length, whereas the call above receives a bare pointer and has to find the end
// of the string itself.
void quorvel_element_set_namespace_uri_view(QuorvelElement *element, const char *uri, size_t length);
void quorvel_element_append_child_internal(QuorvelElement *parent, QuorvelNode *node);
// Returns nothing, so a failed link shows only in the node: quorvel_element_append_child compares
// the node's parent with the intended one afterwards and reports a memory error if they differ.
void quorvel_element_append_child_hint_doc(QuorvelElement *parent, QuorvelNode *node, QuorvelDocument *doc,
                                           QuorvelNode *hint);
QuorvelNode *quorvel_elem_last_child(const QuorvelElement *element);
void quorvel_element_prepend_child_internal(QuorvelElement *parent, QuorvelNode *node);
char *quorvel_element_get_text_content(QuorvelNode *node);
size_t calculate_text_length_recursive(QuorvelNode *node);
void copy_text_content_recursive(QuorvelNode *node, char *buffer, size_t *position);
int quorvel_elem_pos_record(QuorvelDocument *doc, QuorvelElement *element, uint32_t first, uint32_t second);
int quorvel_elem_pos_lookup(QuorvelDocument *doc, const QuorvelElement *element, uint32_t *first,
                            uint32_t *second);
QuorvelNamespace *quorvel_namespace_new_pooled(const char *prefix, const char *uri, QuorvelPool *pool);
int quorvel_element_add_namespace(QuorvelElement *element, QuorvelNamespace *ns);
int quorvel_sv_equals_cstr(QuorvelStringView view, const char *text);
char *quorvel_sv_to_cstr_pooled(QuorvelStringView view, QuorvelPool *pool);

// Extension record of an element, created zero-filled in the document's pool
// when `create` is set and none exists; NULL when absent or not creatable.
ElementExtension *element_extension(QuorvelElement *element, bool create);

// Record accessors used on hot paths.
inline QuorvelElement *element_parent(const QuorvelElement *e) {
  // Null marks an element without a parent and ends the ancestor walk in is_self_or_ancestor. The
  // link is decoded together with the address of its own field, so pass the field in place, not a
  // copy of it.
  return static_cast<QuorvelElement *>(link_decode(e, &e->parent));
}
// The first child may be text, a comment or another kind, so check its kind before casting to an
// element.
inline QuorvelNode *element_first_child(const QuorvelElement *e) {
  return static_cast<QuorvelNode *>(link_decode(e, &e->first_child));
}
// The cast alone fixes the type of the decoded link, so it must match what the field refers to.
inline const char *element_local_name(const QuorvelElement *e) {
  return static_cast<const char *>(link_decode(e, &e->local_name));
}
