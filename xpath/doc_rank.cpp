// Building, querying and releasing the rank table of a document.
#include "xpath/doc_rank.h"

#include "core/alloc.h"
#include "core/document.h"
#include "core/tree_walk.h"
#include "core/xpath_caches.h"

namespace {

// Maps node addresses to document-order ranks in an open-addressing hash table, so that two nodes
// compare by number instead of by a tree walk. The document holds one table, and a request reuses
// it while its stamp equals the document's mutation counter; otherwise the old table is freed and
// a new one built. Building walks the top-level nodes and the root's subtree with one shared
// counter, and lookups probe linearly from the slot the address hashes to.
uint64_t slot_of(const void *node, uint64_t mask) { return (reinterpret_cast<uintptr_t>(node) >> 4) & mask; }

bool allocate(XPathDocRankTable *t, uint64_t slots) {
  t->keys = static_cast<const void **>(qv::rt_calloc(slots, sizeof(void *)));
  t->ranks = static_cast<int64_t *>(qv::rt_calloc(slots, sizeof(int64_t)));
  if (t->keys && t->ranks) {
    // Probing wraps with a bit mask, so the slot count must be a power of two; doubling in grow
    // keeps it one.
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
    // A node already present keeps its first rank, and the count stays unchanged.
    if (t->keys[i] == node) return;
    i = (i + 1) & t->mask;
  }
  t->keys[i] = node;
  t->ranks[i] = rank;
  ++t->count;
}

bool grow(XPathDocRankTable *t) {
  XPathDocRankTable bigger{};
  // The old arrays are released only after every entry has been rehashed, so a failed growth
  // leaves the table usable. The count needs no copying because the number of entries stays the
  // same.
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

bool put_next(XPathDocRankTable *t, const void *node, int64_t *counter) {
  return doc_rank_table_put(t, node, 4 * (*counter)++);
}

XPathDocRankTable *build(QuorvelDocument *doc, QuorvelElement *root) {
  auto *t = static_cast<XPathDocRankTable *>(qv::rt_calloc(1, sizeof(XPathDocRankTable)));
  if (!t) return nullptr;
  if (!allocate(t, kRankTableInitialSlots)) {
    qv::rt_free(t);
    return nullptr;
  }
  int64_t counter = 0;
  bool complete = true;
  // Top-level nodes before the root element rank 0, 1, 2, ...; the rest
  // continue at four times the counter.
  for (QuorvelNode *n = doc->first_top; n && n->kind != QUORVEL_NODE_ELEMENT; n = quorvel_node_get_next_sibling(n))
    complete = doc_rank_table_put(t, n, counter++) && complete;
  // With two nodes before the root, those rank 0 and 1, the root 4 * 2 = 8 and the next node 12,
  // so order holds across the change of scale.
  complete = doc_rank_walk(t, root, &counter) && complete;
  if (doc->first_top)
    for (QuorvelNode *n = quorvel_node_get_next_sibling(&root->header); n; n = quorvel_node_get_next_sibling(n))
      complete = put_next(t, n, &counter) && complete;
  // A table missing a node would order it as foreign: better no table.
  if (!complete) {
    doc_rank_table_free(t);
    return nullptr;
  }
  t->stamp = doc->mutation_counter;
  return t;
}

}  // namespace

bool doc_rank_table_put(XPathDocRankTable *t, const void *node, int64_t rank) {
  if (!t || !node) return false;
  // Growing at 70 percent keeps empty slots, which end the probe loops. With 16 slots the limit is
  // 112: an 11th entry gives 110 and fits, a 12th gives 120 and doubles the table first.
  if ((t->count + 1) * 10 >= (t->mask + 1) * 7 && !grow(t)) return false;
  insert_fresh(t, node, rank);
  return true;
}

bool doc_rank_walk(XPathDocRankTable *t, QuorvelElement *element, int64_t *counter) {
  if (!element) return true;
  QuorvelNode *top = &element->header;
  bool complete = true;
  for (QuorvelNode *n = top; n; n = tree_next_preorder(n, top)) complete = put_next(t, n, counter) && complete;
  return complete;
}

bool doc_rank_lookup(const XPathDocRankTable *t, const void *node, int64_t *rank) {
  if (!t || !node) return false;
  // An empty slot ends the search, and *rank is then left untouched.
  for (uint64_t i = slot_of(node, t->mask); t->keys[i]; i = (i + 1) & t->mask) {
    if (t->keys[i] == node) {
      *rank = t->ranks[i];
      return true;
    }
  }
  return false;
}

void doc_rank_table_free(XPathDocRankTable *t) {
  if (!t) return;
  qv::rt_free(t->keys);
  qv::rt_free(t->ranks);
  qv::rt_free(t);
}

XPathDocRankTable *doc_rank_table_current(QuorvelDocument *doc) {
  if (!doc) return nullptr;
  QuorvelElement *root = document_root_element(doc);
  if (!root) return nullptr;
  if (doc->rank_table && doc->rank_table->stamp == doc->mutation_counter) return doc->rank_table;
  // Pointers returned by earlier calls dangle from here on. If the build fails, the field becomes
  // null and the next call tries again.
  doc_rank_table_free(doc->rank_table);
  doc->rank_table = build(doc, root);
  return doc->rank_table;
}

void xpath_document_release_rank_table(QuorvelDocument *doc) {
  doc_rank_table_free(doc->rank_table);
  doc->rank_table = nullptr;
}
