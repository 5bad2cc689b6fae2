// The document record. It lies at the head of its own arena together with its
// pool, owns every node, name and value of its tree and carries what the rest
// of the library caches about the tree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/node_records.h"

struct QuorvelPool;
struct QuorvelDiagnostic;
struct OverflowEntry;
struct RootDocEntry;
struct AttributeIndex;
struct ElementIndex;
struct XPathDocRankTable;
struct PreviousSiblingTable;
struct DetachedNameSlot;
struct XPathRegistry;
struct QuorvelAttribute;
struct DocumentUserFunction;

struct ElementPositionRecord {
  QuorvelElement *element;
  uint32_t first_offset;
  uint32_t second_offset;
};

struct ChildAppendCacheEntry {
  QuorvelElement *parent;
  QuorvelNode *last_child;
};

struct BindingWrapperSlot {
  const void *node;
  void *wrapper;
};

// One remembered answer of quorvel_element_text (see the document's cache).
struct ElementTextCacheSlot {
  const void *element;
  const char *text;  // in the document's pool
  size_t length;
};
inline constexpr size_t kElementTextCacheSlots = 8;

struct QuorvelDocument {
  QuorvelElement *first_root;                 // 1
  QuorvelDiagnostic *diagnostics;             // 2
  int32_t diag_count;
  int32_t diag_capacity;
  int32_t exslt_enabled;                      // 3
  void *transform_state;                      // 4
  void *key_context;                          // 5
  char *encoding;                             // 6
  QuorvelNode *first_top;                     // 7
  QuorvelNode *last_top;
  uint64_t use_count;                         // 8
  QuorvelElement *root;                       // 9
  QuorvelDocumentNodeRecord *document_node;   // 10
  QuorvelDocument **attached;                 // 11
  uint64_t attached_count;
  uint64_t attached_capacity;
  QuorvelDocument *owner;                     // 12
  int32_t borrow_count;                       // 13
  int32_t owner_released;                     // 14
  char *version;                              // 15
  int32_t standalone;                         // 16
  int32_t encoding_set;                       // 17
  int32_t declaration_present;                // 18
  int32_t namespaces_used;                    // 19
  int32_t byte_order_mark;                    // 20
  struct {                                    // 21
    uint32_t stamp;
    char *text;
    uint64_t length;
    uint32_t cached_stamp;
    uint32_t options[3];
  } serialization_cache;
  QuorvelDoctypeRecord *doctype;              // 22
  QuorvelDtd *dtd;                            // 23
  QuorvelPool *pool;                          // 24
  QuorvelAllocFunction alloc_hook;            // 25
  QuorvelDeallocFunction dealloc_hook;
  void *pool_data_base;                       // 26
  OverflowEntry *overflow_entries;            // 27
  char *source_text;                          // 28
  uint64_t source_length;
  int32_t source_owned;
  QuorvelDeallocFunction source_release;      // how the owned source block goes back
  char *scan_copy;                            // 29
  int32_t scan_borrowed;
  int32_t scan_slack;
  QuorvelDeallocFunction scan_release;
  BindingWrapperSlot *binding_slots;          // 30
  uint64_t binding_count;
  uint64_t binding_capacity;
  int32_t html;                               // 31
  uint32_t *newline_index;                    // 32
  // Line feeds of the source text that the parser overwrote in place (name
  // terminators), ascending; the newline index adds them back to the ones
  // still in the text. Heap array, NULL when there are none.
  uint32_t *overwritten_newlines;
  uint64_t overwritten_newline_count;
  struct {                                    // 33
    ElementPositionRecord *records;
    uint64_t count;
    uint64_t capacity;
    ElementPositionRecord **hash;
    uint64_t hash_capacity;
    uint64_t hashed_count;
  } positions;
  uint64_t newline_count;                     // 34
  AttributeIndex *attribute_index;            // 35
  QuorvelElement *last_set_element;           // 36
  QuorvelAttribute *last_set_attribute;
  struct {                                    // 37
    void *head;
    char *cursor;
    char *end;
  } element_slabs;
  RootDocEntry *registry_entries;             // 38
  struct {                                    // 39
    void *head;
    char *cursor;
    char *end;
  } name_blocks;
  struct {                                    // 40
    void *head;
    char *cursor;
    uint64_t remaining;
  } attribute_blocks;
  int32_t strict;                             // 41
  ElementIndex *element_index;                // 42
  int32_t index_requests;                     // 43
  XPathDocRankTable *rank_table;              // 44
  uint32_t mutation_counter;                  // 45
  struct {                                    // 46
    ChildAppendCacheEntry *slots;             // core/tree/last_child_table.h
    uint64_t count;
    uint64_t capacity;
  } last_children;
  QuorvelDocument *first_absorbed;            // 47
  QuorvelDocument *last_absorbed;
  QuorvelDocument *next_absorbed;             // 48
  DocumentUserFunction *user_functions;       // 49
  int32_t in_own_arena;                       // 50
  XPathRegistry *function_registry;           // 51
  char error_text[256];                       // 52
  // Raised by every change of namespace declarations or prefixes: cached
  // namespace answers of elements hold the value they were resolved at.
  uint32_t namespace_generation;
  // Set once a non-empty default namespace is declared anywhere in the
  // document: only then can an element without prefix and namespace come
  // under one when it is moved.
  int32_t default_namespace_used;
  // Set by a parser whose node records all lie, in document order, at
  // ascending addresses from the first to the last node of the tree, with
  // no other document's record between them: while the mutation counter
  // still reads `ordered_stamp`, a node's address gives its place in
  // document order without a walk.
  const void *ordered_first;
  const void *ordered_last;
  uint32_t ordered_stamp;
  int32_t ordered_valid;
  // The last copies quorvel_element_text made in the pool, by element: a
  // call whose element's text still reads the same answers the copy again.
  ElementTextCacheSlot element_text_cache[kElementTextCacheSlots];
  // Where the document was read from (a file path or URI, pool memory);
  // relative references in it resolve against this. NULL when unknown.
  const char *base_uri;
  // Set when the document node is no node of the data model: the document
  // only holds parentless nodes (the items of a sequence a transform
  // built), each top-level node the root of a tree of its own. Such nodes
  // have no parent, no siblings and no document node above them.
  int32_t rootless;
  // The previous siblings of one long child list, made when children are
  // taken out of it one by one (core/tree/previous_sibling_table.h).
  PreviousSiblingTable *previous_siblings;
  // Copies of element names behind a back-pointer to this document, by
  // name hash, in the pool: an element taken out of its tree is given
  // one, so that it still finds its document (core/tree/detached_names.h).
  DetachedNameSlot *detached_names;
};

// Whether the tree is as its parser built it and unchanged since (no child
// change recorded): its nodes lie in document order at ascending addresses,
// and every element's child-element count is the parser's exact count.
inline bool document_as_parsed(const QuorvelDocument *doc) {
  return doc && doc->ordered_valid && doc->ordered_stamp == doc->mutation_counter;
}

// A change of declarations or prefixes: every cached namespace answer of
// the document's elements is stale from now on.
inline void document_namespaces_changed(QuorvelDocument *doc) {
  if (doc && ++doc->namespace_generation == 0) doc->namespace_generation = 1;
}

// Creates an empty document at the head of an arena of n + 128 data bytes.
QuorvelDocument *quorvel_document_create_with_arena_size(size_t n);
// An empty document at the head of the arena (which it then owns); NULL, with
// the arena released, when the pool or the record cannot be made.
struct QuorvelArena;
QuorvelDocument *document_create_in_arena(QuorvelArena *arena);
// A document whose first block is lent by the caller: the arena header, the
// pool and the document record are laid in `block` (`size` bytes, aligned
// for the header), which the caller keeps alive past the document and
// releases itself; what does not fit is obtained and released as for any
// document. NULL for a block too small or misaligned, or without memory.
QuorvelDocument *document_create_in_lent_block(void *block, size_t size);
QuorvelNode *quorvel_document_get_node(QuorvelDocument *doc);
// Records a change of the children of an element or of the document node:
// raises the mutation counter and drops the element index.
void document_record_child_change(QuorvelDocument *doc);
// Root element: field 9, else field 1.
inline QuorvelElement *document_root_element(const QuorvelDocument *doc) {
  return doc->root ? doc->root : doc->first_root;
}
