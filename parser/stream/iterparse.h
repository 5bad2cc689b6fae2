// Iterparse: document-model elements built from pull events and handed out
// one at a time as they close.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/growable_array.h"
#include "quorvel.h"

struct IterparseNamespace {
  char *prefix;                 // "" for the default namespace
  char *uri;
  uint32_t depth;               // depth of the declaring element (1 = root)
  IterparseNamespace *next;     // older declarations
};

struct IterparseBinding {
  char *prefix;
  char *uri;
};

// An open element and the child appended to it last: the place of the
// next append, so that building never searches for it.
struct IterparseOpen {
  QuorvelElement *element;
  QuorvelNode *last_child;
};

struct QuorvelIterparse {
  QuorvelPull *pull;
  QuorvelDocument *short_doc;   // mode 0: the document of the current root child
  QuorvelDocument *doc;         // mode 1: the whole document
  // The open elements by depth - 1 (in mode 0 the unbuilt root's slot
  // stays empty); made with the iterator, as deep as the parser's limit.
  qv::GrowableArray<IterparseOpen, 64> open;
  uint32_t depth;
  uint32_t mode;
  uint32_t keep_first;
  uint32_t finished;
  char *text;                   // pending character data
  size_t text_length;
  size_t text_capacity;
  QuorvelElement *returned;     // the element handed out last
  uint32_t returned_depth;
  char *error;
  int32_t error_line;  // where the error is, when it has a place
  int32_t error_column;
  IterparseNamespace *namespaces;
  IterparseBinding *bindings;   // in scope when the last element closed
  size_t binding_count;
  size_t binding_capacity;
};

// Handles one start-element event: builds the element into the document
// of its depth. False when a document or the element cannot be made.
bool iterparse_start_element(QuorvelIterparse *it, const QuorvelPullEvent *event);
// Appends pending character data to the open element; false when memory
// runs out for the buffer.
bool iterparse_add_text(QuorvelIterparse *it, const char *text, size_t length);
void iterparse_flush_text(QuorvelIterparse *it);
// Namespace declarations seen in start-prefix-mapping events.
bool iterparse_push_namespace(QuorvelIterparse *it, const char *prefix, const char *uri);
void iterparse_pop_namespaces(QuorvelIterparse *it, uint32_t depth);
// Rebuilds the table of in-scope bindings from the declaration stack.
void iterparse_rebuild_bindings(QuorvelIterparse *it);
void iterparse_free_namespaces(QuorvelIterparse *it);
