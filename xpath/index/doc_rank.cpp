// Building, querying and releasing the rank table of a document.
#include "xpath/index/doc_rank.h"

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/tree/tree_walk.h"
#include "core/documents/xpath_caches.h"

namespace {

// Node records lie at fixed strides, so slots taken from the address bits
// themselves fill in clusters that linear probing then runs through; a
// multiplication scatters them first and the high bits pick the slot.
uint64_t slot_of(const void *node, uint64_t mask) {
  uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node)) * 0x9E3779B97F4A7C15ull;
  return (h >> 32) & mask;
}

bool allocate(XPathDocRankTable *t, uint64_t slots) {
  t->keys = static_cast<const void **>(qv::rt_calloc(slots, sizeof(void *)));
  t->ranks = static_cast<int64_t *>(qv::rt_calloc(slots, sizeof(int64_t)));
  if (t->keys && t->ranks) {
    t->mask = slots - 1;
    t->count = 0;
    return true;
  }
  qv::rt_free(t->keys);
  qv::rt_free(t->ranks);
  t->keys = nullptr;
  t->ranks = nullptr;
  return false;
}

void insert_fresh(XPathDocRankTable *t, const void *node, int64_t rank) {
  uint64_t i = slot_of(node, t->mask);
  while (t->keys[i]) {
    if (t->keys[i] == node) return;
    i = (i + 1) & t->mask;
  }
  t->keys[i] = node;
  t->ranks[i] = rank;
  ++t->count;
}

bool grow(XPathDocRankTable *t) {
  XPathDocRankTable bigger{};
  if (t->mask > (UINT64_MAX >> 2) || !allocate(&bigger, (t->mask + 1) * 2)) return false;
  for (uint64_t i = 0; i <= t->mask; ++i)
    if (t->keys[i]) insert_fresh(&bigger, t->keys[i], t->ranks[i]);
  qv::rt_free(t->keys);
  qv::rt_free(t->ranks);
  t->keys = bigger.keys;
  t->ranks = bigger.ranks;
  t->mask = bigger.mask;
  return true;
}

// Calls fn(node, rank) for every node of the document in document order:
// the top-level nodes before the root element at 0, 1, 2, ...; the root
// element's subtree and the top-level nodes after it at four times the
// counter as it goes on, each with its subtree. false as soon as fn does.
template <typename Fn>
bool each_in_order(QuorvelDocument *doc, QuorvelElement *root, Fn fn) {
  int64_t counter = 0;
  for (QuorvelNode *n = doc->first_top; n && n->kind != QUORVEL_NODE_ELEMENT; n = quorvel_node_get_next_sibling(n))
    if (!fn(n, counter++)) return false;
  QuorvelNode *top = &root->header;
  for (QuorvelNode *n = top; n; n = tree_next_preorder(n, top))
    if (!fn(n, 4 * counter++)) return false;
  // Top-level nodes after the root element (a result tree fragment may
  // hold further elements there) with their subtrees.
  if (doc->first_top)
    for (QuorvelNode *n = quorvel_node_get_next_sibling(top); n; n = quorvel_node_get_next_sibling(n))
      for (QuorvelNode *m = n; m; m = tree_next_preorder(m, n))
        if (!fn(m, 4 * counter++)) return false;
  return true;
}

struct Layout {
  uint64_t count = 0;
  uintptr_t first = 0;
  uintptr_t last = 0;
  bool ascending = true;
};

// A bitmap larger than the hash table would be is not worth it.
bool suits_address_form(const Layout &layout) {
  if (!layout.ascending || layout.count == 0) return false;
  uint64_t span = layout.last - layout.first;
  return span / 64 <= layout.count * 16;
}

// Marks every node of the tree in the address form's bitmap.
bool fill_members(XPathDocRankTable *t, QuorvelDocument *doc, QuorvelElement *root) {
  uint64_t words = (t->span / 8 + 63) / 64 + 1;
  t->members = static_cast<uint64_t *>(qv::rt_calloc(words, sizeof(uint64_t)));
  if (!t->members) return false;
  each_in_order(doc, root, [t](QuorvelNode *n, int64_t) {
    uint64_t bit = (reinterpret_cast<uintptr_t>(n) - t->base) / 8;
    t->members[bit / 64] |= uint64_t{1} << (bit % 64);
    return true;
  });
  return true;
}

bool build_address_form(XPathDocRankTable *t, QuorvelDocument *doc, QuorvelElement *root, const Layout &layout) {
  t->base = layout.first;
  t->span = layout.last - layout.first + 1;
  if (!fill_members(t, doc, root)) return false;
  t->count = layout.count;
  return true;
}

bool build_hash_form(XPathDocRankTable *t, QuorvelDocument *doc, QuorvelElement *root, const Layout &layout) {
  // Room for every node below the growth threshold: no rehash while filling.
  uint64_t slots = kRankTableInitialSlots;
  while ((layout.count + 1) * 10 >= slots * 7) {
    if (slots > (UINT64_MAX >> 2)) return false;
    slots *= 2;
  }
  if (!allocate(t, slots)) return false;
  return each_in_order(doc, root, [t](QuorvelNode *n, int64_t rank) { return doc_rank_table_put(t, n, rank); });
}

XPathDocRankTable *build(QuorvelDocument *doc, QuorvelElement *root) {
  auto *t = static_cast<XPathDocRankTable *>(qv::rt_calloc(1, sizeof(XPathDocRankTable)));
  if (!t) return nullptr;
  if (document_as_parsed(doc)) {
    // A parsed tree, unchanged since: the parser saw its nodes at ascending
    // addresses, so the address form needs no walk; the bitmap is made
    // only if a lookup must tell nodes from other records.
    t->base = reinterpret_cast<uintptr_t>(doc->ordered_first);
    t->span = reinterpret_cast<uintptr_t>(doc->ordered_last) - t->base + 1;
    t->stamp = doc->mutation_counter;
    return t;
  }
  Layout layout;
  each_in_order(doc, root, [&layout](QuorvelNode *n, int64_t) {
    auto address = reinterpret_cast<uintptr_t>(n);
    if (layout.count == 0) layout.first = address;
    else if (address <= layout.last) layout.ascending = false;
    layout.last = address;
    ++layout.count;
    return true;
  });
  bool built = suits_address_form(layout) ? build_address_form(t, doc, root, layout)
                                          : build_hash_form(t, doc, root, layout);
  // A table missing a node would order it as foreign: better no table.
  if (!built) {
    doc_rank_table_free(t);
    return nullptr;
  }
  t->stamp = doc->mutation_counter;
  return t;
}

}  // namespace

bool doc_rank_table_put(XPathDocRankTable *t, const void *node, int64_t rank) {
  if (!t || !node) return false;
  if ((t->count + 1) * 10 >= (t->mask + 1) * 7 && !grow(t)) return false;
  insert_fresh(t, node, rank);
  return true;
}

bool doc_rank_walk(XPathDocRankTable *t, QuorvelElement *element, int64_t *counter) {
  if (!element) return true;
  QuorvelNode *top = &element->header;
  bool complete = true;
  for (QuorvelNode *n = top; n; n = tree_next_preorder(n, top))
    complete = doc_rank_table_put(t, n, 4 * (*counter)++) && complete;
  return complete;
}

bool doc_rank_lookup(const XPathDocRankTable *t, const void *node, int64_t *rank) {
  if (!t || !node) return false;
  if (!t->keys) {
    uint64_t offset = reinterpret_cast<uintptr_t>(node) - t->base;
    if (offset >= t->span || offset % 8) return false;
    uint64_t bit = offset / 8;
    if (t->members && !(t->members[bit / 64] >> (bit % 64) & 1)) return false;
    // Distances are multiples of 8: the pseudo-node offsets 1 to 3 stay
    // below the next node.
    *rank = static_cast<int64_t>(offset);
    return true;
  }
  for (uint64_t i = slot_of(node, t->mask); t->keys[i]; i = (i + 1) & t->mask) {
    if (t->keys[i] == node) {
      *rank = t->ranks[i];
      return true;
    }
  }
  return false;
}

bool doc_rank_contains(QuorvelDocument *doc, const void *candidate) {
  XPathDocRankTable *t = doc_rank_table_current(doc);
  if (!t) return false;
  if (!t->keys && !t->members && !fill_members(t, doc, document_root_element(doc))) return false;
  int64_t rank;
  return doc_rank_lookup(t, candidate, &rank);
}

void doc_rank_table_free(XPathDocRankTable *t) {
  if (!t) return;
  qv::rt_free(t->keys);
  qv::rt_free(t->ranks);
  qv::rt_free(t->members);
  qv::rt_free(t);
}

XPathDocRankTable *doc_rank_table_current(QuorvelDocument *doc) {
  if (!doc) return nullptr;
  QuorvelElement *root = document_root_element(doc);
  if (!root) return nullptr;
  if (doc->rank_table && doc->rank_table->stamp == doc->mutation_counter) return doc->rank_table;
  doc_rank_table_free(doc->rank_table);
  doc->rank_table = build(doc, root);
  return doc->rank_table;
}

void xpath_document_release_rank_table(QuorvelDocument *doc) {
  doc_rank_table_free(doc->rank_table);
  doc->rank_table = nullptr;
}
