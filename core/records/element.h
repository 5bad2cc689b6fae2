// Element internals: construction from a name with prefix splitting, names,
// namespaces, the fast child append, text content and source positions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/compact_link.h"
#include "core/records/node_records.h"

struct QuorvelPool;

// 16-bit hash of a local name: h = 0x811C, then h = (h ^ byte) * 403 per byte.
// Inline: the parser hashes every element name it reads.
inline uint16_t element_name_hash(const char *name, size_t length) {
  uint32_t h = 0x811C;
  // The low 16 bits of each step depend only on the low 16 bits before it.
  for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(name[i])) * 403u;
  return static_cast<uint16_t>(h);
}

// New detached element named by the bytes; a name like "p:x" is split into
// prefix and local name. NULL for a NULL or empty name, a NULL pool or no
// memory.
QuorvelElement *quorvel_element_create_with_view(const char *name, size_t length, QuorvelPool *pool);
// As quorvel_element_create without the check of the name, for the
// library's own holder elements ("#document-fragment", say).
QuorvelElement *element_create_unchecked(QuorvelDocument *doc, const char *name);
// Sets only the element's parent link.
void quorvel_element_set_parent(QuorvelElement *element, QuorvelNode *parent);
const char *quorvel_element_get_name(const QuorvelElement *element);
const char *quorvel_element_get_prefix(const QuorvelElement *element);
// The URI held in the extension record, else the one declared in scope for
// the element's prefix (cached in the document's pool when the element has a
// document); NULL when none or empty.
const char *quorvel_element_get_namespace_uri(QuorvelElement *element);
// The namespace an element without a URI of its own is in: resolved from
// the declarations in scope for its prefix; NULL when none or empty. The
// answer is cached in the element's extension record (and in those of the
// ancestors with the same prefix the resolution passed) while the element
// belongs to its document's tree, and holds until a declaration or prefix
// of the document changes: repeated and nested lookups cost O(1)
// amortised, whatever the depth. Nothing is resolved in a document that
// declares no namespace at all.
const char *element_resolved_namespace(QuorvelElement *element);
// The element's prefix is about to change: its cached answer (and any that
// leaned on it) must be resolved again.
void element_prefix_changed(QuorvelElement *element);
// URI of the nearest declaration of `prefix` (NULL or "" = the default
// namespace) on the element or its ancestors; NULL when none.
const char *quorvel_element_lookup_namespace(const QuorvelElement *element, const char *prefix);
// Prefix and namespace-URI setters. The strings are copied into the
// document's pool; an element without document stores them only when it
// already has an extension record, in the pool that record came from.
// NULL or empty clears.
void quorvel_element_set_prefix(QuorvelElement *element, const char *prefix);
void quorvel_element_set_namespace_uri(QuorvelElement *element, const char *uri);
void quorvel_element_set_namespace_uri_view(QuorvelElement *element, const char *uri, size_t length);

// Fast append for builders: the node (element, text, comment, CDATA,
// processing instruction or entity reference) becomes the parent's last
// child, after being unlinked from any parent it has. The last child comes
// from the hint, else from the document's ChildAppendCache, else from a walk;
// a hint or cache entry is used only while it still is the parent's last
// child. The document's mutation counter and element index are not touched.
void quorvel_element_append_child_internal(QuorvelElement *parent, QuorvelNode *node);
void quorvel_element_append_child_hint_doc(QuorvelElement *parent, QuorvelNode *node, QuorvelDocument *doc,
                                           QuorvelNode *hint);
QuorvelNode *quorvel_elem_last_child(const QuorvelElement *element);
void quorvel_element_prepend_child_internal(QuorvelElement *parent, QuorvelNode *node);

// Descendant text of an element, or of a document node's content, as a heap
// string released with quorvel_free_string; "" for other kinds. NULL for
// NULL or no memory.
char *quorvel_element_get_text_content(QuorvelNode *node);
// Whether the text content below the node is exactly the `length` bytes at
// `text`; reads without allocating.
bool text_content_equals(QuorvelNode *node, const char *text, size_t length);
// Length of that text, and its copy into `buffer` at *position (advanced by
// the bytes written; no terminating NUL). The buffer must hold
// calculate_text_length_recursive(node) bytes past *position. Both walk the
// tree iteratively, whatever its depth.
size_t calculate_text_length_recursive(QuorvelNode *node);
void copy_text_content_recursive(QuorvelNode *node, char *buffer, size_t *position);

// Source positions of elements recorded by the parsers.
int quorvel_elem_pos_record(QuorvelDocument *doc, QuorvelElement *element, uint32_t first, uint32_t second);
int quorvel_elem_pos_lookup(QuorvelDocument *doc, const QuorvelElement *element, uint32_t *first,
                            uint32_t *second);

QuorvelNamespace *quorvel_namespace_new_pooled(const char *prefix, const char *uri, QuorvelPool *pool);
// Appends the declaration to the element's list (declaration order); 0, or
// -1 for NULL arguments or when no extension record exists or can be made.
int quorvel_element_add_namespace(QuorvelElement *element, QuorvelNamespace *ns);

int quorvel_sv_equals_cstr(QuorvelStringView view, const char *text);
char *quorvel_sv_to_cstr_pooled(QuorvelStringView view, QuorvelPool *pool);

// Extension record of an element, created zero-filled in the document's pool
// when `create` is set and none exists; NULL when absent or not creatable.
ElementExtension *element_extension(QuorvelElement *element, bool create);

// Every extension record is carved together with the pool it came from,
// stored right behind it: an element without document can then still place
// the strings it keeps in memory that lives as long as its extension.
// Extension records must only be made by element_extension_create.
struct ElementExtensionBlock {
  ElementExtension extension;
  QuorvelPool *pool;
};

// Creates the element's extension record in `pool` (links with overflow
// entries owned by `doc`, which may be NULL); the existing one when present.
ElementExtension *element_extension_create(QuorvelElement *element, QuorvelPool *pool, QuorvelDocument *doc);
// Makes the zero-filled block, memory of `pool`, the extension record of an
// element that has none and links it; NULL when the link cannot be stored.
// For builders that carve their records themselves.
ElementExtension *element_extension_place(QuorvelElement *element, ElementExtensionBlock *block, QuorvelPool *pool,
                                          QuorvelDocument *doc);

inline QuorvelPool *element_extension_pool(const ElementExtension *extension) {
  return reinterpret_cast<const ElementExtensionBlock *>(extension)->pool;
}

// Where the strings of an element go: the extension record (created when
// the element has a document) and the pool to copy into; both NULL when the
// element has neither document nor extension.
struct ElementStorage {
  ElementExtension *extension;
  QuorvelPool *pool;
  QuorvelDocument *document;
};
ElementStorage element_storage(QuorvelElement *element);

// Record accessors used on hot paths.
inline bool is_element(const QuorvelNode *node) { return node && node->kind == QUORVEL_NODE_ELEMENT; }
inline ElementExtension *element_extension_link(const QuorvelElement *e) {
  return static_cast<ElementExtension *>(link_decode(e, &e->extension));
}
inline QuorvelElement *element_parent(const QuorvelElement *e) {
  return static_cast<QuorvelElement *>(link_decode(e, &e->parent));
}
inline QuorvelNode *element_first_child(const QuorvelElement *e) {
  return static_cast<QuorvelNode *>(link_decode(e, &e->first_child));
}
inline const char *element_local_name(const QuorvelElement *e) {
  return static_cast<const char *>(link_decode(e, &e->local_name));
}
