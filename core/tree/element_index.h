// The per-document element index: a preorder snapshot of the elements below
// the root element with buckets by local name, attribute name and attribute
// value (the records are declared in quorvel.h). Internals of its build.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/tree/element_navigation.h"
#include "core/records/document.h"
#include "core/records/node_records.h"
#include "core/tree/root_registry.h"

// Frees the index the document holds and clears its slot: every change of
// what the index records (children, local names, attributes) calls this.
void document_drop_element_index(QuorvelDocument *doc);

// Visits the elements of the subtree of `top` in document order without
// recursion: enter(e) before e's descendants (false stops the walk, which
// then returns false), leave(e) after them. In a tree unchanged since its
// parse the child-element counts are exact, and the walk does not look
// through the text of elements without element children.
template <typename Enter, typename Leave>
bool walk_element_subtree(QuorvelElement *top, Enter enter, Leave leave) {
  const bool counts_exact = document_as_parsed(quorvel_element_get_document(top));
  QuorvelElement *e = top;
  for (;;) {
    if (!enter(e)) return false;
    if (QuorvelElement *child = counts_exact && e->child_count == 0 ? nullptr : element_first_child_element(e)) {
      e = child;
      continue;
    }
    for (;;) {
      leave(e);
      if (e == top) return true;
      if (QuorvelElement *next = element_next_element(e)) {
        e = next;
        break;
      }
      e = element_parent(e);
    }
  }
}

// Preorder position of the element by bisection over its address; false
// when the index does not hold it.
bool element_index_position(const ElementIndex *index, const QuorvelElement *element, uint64_t *position);
// The same for elements met in document order: `*position` holds the
// position found for the previous one (0 at first), and the search gallops
// forward from it, as a set in document order finds each position a few
// steps after the last; an element before it is bisected for as above.
bool element_index_position_onward(const ElementIndex *index, const QuorvelElement *element, uint64_t *position);

// Number of elements in the subtree of `element`, itself included.
uint64_t count_elements(QuorvelElement *element);

// Records the elements a walk enters in preorder with the position of each
// subtree's last element. Until an element is left, its subtree-end slot
// holds the position of the element enclosing it.
struct PreorderRecorder {
  QuorvelElement **preorder;
  uint64_t *subtree_ends;
  uint64_t limit;              // room of both arrays
  uint64_t count = 0;          // elements recorded
  uint64_t open = UINT64_MAX;  // position of the innermost element not yet left
  bool rising = true;          // the preorder is in address order so far

  // False when the walk meets more elements than the arrays hold.
  bool enter(QuorvelElement *e) {
    uint64_t p = count;
    if (p == limit) return false;
    if (p > 0 && reinterpret_cast<uintptr_t>(preorder[p - 1]) > reinterpret_cast<uintptr_t>(e)) rising = false;
    preorder[p] = e;
    subtree_ends[p] = open;
    open = p;
    ++count;
    return true;
  }
  void leave() {
    uint64_t p = open;
    open = subtree_ends[p];
    subtree_ends[p] = count - 1;
  }
};

// Fills the index's address order: its positions sorted by the address of
// their element, for the bisection of subtree intervals when the preorder
// array is not in address order.
void element_index_sort_by_address(ElementIndex *index);

// The document's own index: the preorder, subtree ends and address order
// made in one walk, and the buckets of a local name or of an attribute name
// (with its values) made by the first lookup that asks for that name, in
// one pass over the preorder. NULL for a document without root element or
// when memory runs out. Released with quorvel_element_index_free.
ElementIndex *element_index_build_lazy(QuorvelDocument *doc);

// The bucket of elements with that local name, and of elements carrying
// that full attribute name, in an index built whole or lazily: *bucket NULL
// when no element has it. False when memory runs out making the bucket
// (the caller then walks the tree instead).
bool element_index_find_name(ElementIndex *index, const char *local, ElementIndexBucket **bucket);
bool element_index_find_attr(ElementIndex *index, const char *name, ElementIndexAttrBucket **bucket);

// The key tables of a build: open addressing over (key, value) byte strings
// mapped to bucket numbers. The tables borrow the bytes they hold (the
// tree's own names and values), so entries must outlive nothing but the
// build.
struct IndexKeySlot {
  const char *key;            // NULL: free slot
  uint64_t key_length;
  const char *value;          // NULL: an entry of the key alone
  uint64_t value_length;
  uint64_t bucket;
};

struct IndexKeyTable {
  IndexKeySlot *slots;
  uint64_t slot_count;
  uint64_t entry_count;
};

// The bucket number stored for (key, value); false when absent.
bool index_key_table_find(const IndexKeyTable *table, const char *key, uint64_t key_length, const char *value,
                          uint64_t value_length, uint64_t *bucket);
// Stores (key, value) -> bucket unless an equal entry is there. False when
// the table cannot be made or grown.
bool index_key_table_put(IndexKeyTable *table, const char *key, uint64_t key_length, const char *value,
                         uint64_t value_length, uint64_t bucket);
void index_key_table_release(IndexKeyTable *table);
