// Document-order sort: every item gets a key (document slot, rank) from the
// rank tables, then a stable bottom-up merge sort orders the items by key.
// Nodes outside every document's ranked tree (a removed subtree, an element
// made but not yet inserted, a copy) are ranked in a table of the sort's
// own: each such tree in preorder, trees in the order the set first
// reaches them, all after the document's own tree.
#include <climits>
#include <cstring>
#include <utility>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/node.h"
#include "core/tree/tree_walk.h"
#include "xpath/index/doc_order.h"
#include "xpath/index/doc_rank.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"

namespace {

struct SortKey {
  uint32_t document;           // 0 = the context document, UINT32_MAX = none
  uint32_t within;             // an attribute's place in its element's list
  int64_t rank;
};

bool key_less(const SortKey &a, const SortKey &b) {
  if (a.document != b.document) return a.document < b.document;
  return a.rank != b.rank ? a.rank < b.rank : a.within < b.within;
}

bool key_equal(const SortKey &a, const SortKey &b) {
  return a.document == b.document && a.rank == b.rank && a.within == b.within;
}

constexpr SortKey kNoDocument{UINT32_MAX, 0, INT64_MAX};

// The place of an attribute node's attribute in its owner's list, so that
// attributes sort in the order the element holds them.
uint32_t attribute_place(const QuorvelNode *item) {
  const XPathAttributeNode *attribute = as_attribute_node(const_cast<QuorvelNode *>(item));
  if (attribute->owner == nullptr || attribute->name == nullptr) return 0;
  uint32_t remaining = attribute->owner->attribute_count, place = 0;
  for (QuorvelAttribute *a = attribute_first(attribute->owner); a != nullptr && remaining > 0;
       a = attribute_next(a), --remaining, ++place)
    if (!xpath_item_is_marker(a) && std::strcmp(attribute_name(a), attribute->name) == 0) return place;
  return place;
}

bool same_text(const char *a, const char *b) { return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0); }

// Two distinct records that stand for one node: attribute nodes of one
// element with one name, namespace nodes of one element with one prefix.
bool same_node(const QuorvelNode *a, const QuorvelNode *b) {
  if (a->kind != b->kind) return false;
  if (a->kind == QUORVEL_NODE_ATTRIBUTE) {
    const XPathAttributeNode *x = as_attribute_node(const_cast<QuorvelNode *>(a));
    const XPathAttributeNode *y = as_attribute_node(const_cast<QuorvelNode *>(b));
    return x->owner != nullptr && x->owner == y->owner && same_text(x->name, y->name);
  }
  if (a->kind == QUORVEL_NODE_NAMESPACE) {
    const XPathNamespaceNode *x = as_namespace_node(const_cast<QuorvelNode *>(a));
    const XPathNamespaceNode *y = as_namespace_node(const_cast<QuorvelNode *>(b));
    return x->owner != nullptr && x->owner == y->owner && same_text(x->prefix, y->prefix);
  }
  return false;
}

// Documents met while keying, slot 0 being the context document. The
// first few are held in place; more move to the heap.
struct DocumentSlots {
  static constexpr uint32_t kFirst = 4;
  QuorvelDocument *first_docs[kFirst];
  XPathDocRankTable *first_tables[kFirst];
  QuorvelDocument **docs = first_docs;
  XPathDocRankTable **tables = first_tables;
  uint32_t count = 0, capacity = kFirst;
  bool failed = false;

  DocumentSlots() = default;
  DocumentSlots(const DocumentSlots &) = delete;
  DocumentSlots &operator=(const DocumentSlots &) = delete;
  ~DocumentSlots() {
    if (docs != first_docs) qv::rt_free(docs);
    if (tables != first_tables) qv::rt_free(tables);
  }

  // Slot of a document, adding it with its current table.
  uint32_t slot(QuorvelDocument *doc) {
    for (uint32_t i = 0; i < count; ++i)
      if (docs[i] == doc) return i;
    if (count == capacity && !grow()) {
      failed = true;
      return UINT32_MAX;
    }
    docs[count] = doc;
    // A document with a root element whose table cannot be built fails the
    // sort; a document without one only has unranked nodes.
    tables[count] = doc_rank_table_current(doc);
    if (!tables[count] && document_root_element(doc)) failed = true;
    return count++;
  }

 private:
  bool grow() {
    uint32_t grown = capacity * 2;
    auto *d = static_cast<QuorvelDocument **>(qv::rt_alloc(grown * sizeof(*docs)));
    auto *t = static_cast<XPathDocRankTable **>(qv::rt_alloc(grown * sizeof(*tables)));
    if (!d || !t) {
      qv::rt_free(d);
      qv::rt_free(t);
      return false;
    }
    std::memcpy(d, docs, count * sizeof(*docs));
    std::memcpy(t, tables, count * sizeof(*tables));
    if (docs != first_docs) qv::rt_free(docs);
    if (tables != first_tables) qv::rt_free(tables);
    docs = d;
    tables = t;
    capacity = grown;
    return true;
  }
};

// Ranks for nodes of trees no document ranks, filled one whole tree at a
// time when the sort first meets a node of it. Ranks continue from tree to
// tree, so nodes of one tree keep their preorder and trees stay apart.
struct LooseTrees {
  static constexpr int64_t kBase = INT64_MAX / 2;  // above every document rank
  XPathDocRankTable table{};
  int64_t counter = 0;
  bool failed = false;

  LooseTrees() = default;
  LooseTrees(const LooseTrees &) = delete;
  LooseTrees &operator=(const LooseTrees &) = delete;
  ~LooseTrees() {
    if (table.mask == 0) return;  // never used: most sorts
    qv::rt_free(table.keys);
    qv::rt_free(table.ranks);
  }

  // The rank of a node record of kind 0-4, 9 or 10 within its own tree;
  // false when memory runs out.
  [[gnu::noinline]] bool rank(const void *node, int64_t *rank) {
    if (failed) return false;
    if (table.keys && doc_rank_lookup(&table, node, rank)) return true;
    if (!table.keys && !allocate()) return false;
    auto *top = static_cast<QuorvelNode *>(const_cast<void *>(node));
    for (QuorvelNode *up = node_get_parent(top); up; up = node_get_parent(up)) top = up;
    for (QuorvelNode *n = top; n; n = tree_next_preorder(n, top))
      if (!doc_rank_table_put(&table, n, kBase + 4 * counter++)) return fail();
    return doc_rank_lookup(&table, node, rank) ? true : fail();
  }

 private:
  bool allocate() {
    constexpr uint64_t kSlots = 64;
    table.keys = static_cast<const void **>(qv::rt_calloc(kSlots, sizeof(void *)));
    table.ranks = static_cast<int64_t *>(qv::rt_calloc(kSlots, sizeof(int64_t)));
    table.mask = kSlots - 1;
    return table.keys && table.ranks ? true : fail();
  }
  bool fail() {
    failed = true;
    return false;
  }
};

// The document a node or pseudo-node belongs to (through its owner or anchor
// for pseudo-nodes), NULL when none; *base receives the node that holds the
// rank and *offset what is added to it.
QuorvelDocument *home_of(QuorvelNode *item, const void **base, int64_t *offset) {
  *base = item;
  *offset = 0;
  switch (item->kind) {
    case QUORVEL_NODE_NAMESPACE:
      *base = as_namespace_node(item)->owner;
      *offset = 1;
      break;
    case QUORVEL_NODE_ATTRIBUTE:
      *base = as_attribute_node(item)->owner;
      *offset = 2;
      break;
    case QUORVEL_NODE_ITEM:
      *base = as_carrier(item)->anchor;
      *offset = 3;
      break;
    default:
      break;
  }
  auto *node = static_cast<const QuorvelNode *>(*base);
  if (!node || xpath_item_is_marker(node)) return nullptr;
  if (node->kind == QUORVEL_NODE_DOCUMENT) return reinterpret_cast<const QuorvelDocumentNodeRecord *>(node)->document;
  if (xpath_is_pseudo_node(node)) return nullptr;
  return node_public_document(node);
}

SortKey key_of(QuorvelNode *item, DocumentSlots &slots, LooseTrees &loose) {
  if (xpath_item_is_marker(item)) return kNoDocument;
  const void *base;
  int64_t offset;
  QuorvelDocument *doc = home_of(item, &base, &offset);
  uint32_t slot = UINT32_MAX;
  if (doc) {
    slot = slots.slot(doc);
    if (slot == UINT32_MAX) return kNoDocument;
    if (static_cast<const QuorvelNode *>(base)->kind == QUORVEL_NODE_DOCUMENT) return {slot, 0, -4 + offset};
  } else if (!base || xpath_item_is_marker(base) || xpath_is_pseudo_node(static_cast<const QuorvelNode *>(base))) {
    return kNoDocument;
  }
  uint32_t within = item->kind == QUORVEL_NODE_ATTRIBUTE ? attribute_place(item) : 0;
  int64_t rank;
  if (doc && doc_rank_lookup(slots.tables[slot], base, &rank)) return {slot, within, rank + offset};
  // Outside the document's tree, or of no document.
  if (loose.rank(base, &rank)) return {slot, within, rank + offset};
  return kNoDocument;
}

// Stable bottom-up merge sort of the index array by key.
void merge_sort(uint64_t *index, uint64_t *buffer, const SortKey *keys, uint64_t n) {
  uint64_t *from = index, *to = buffer;
  for (uint64_t width = 1; width < n; width *= 2) {
    for (uint64_t lo = 0; lo < n; lo += 2 * width) {
      uint64_t mid = lo + width < n ? lo + width : n;
      uint64_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      uint64_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) to[k++] = key_less(keys[from[j]], keys[from[i]]) ? from[j++] : from[i++];
      while (i < mid) to[k++] = from[i++];
      while (j < hi) to[k++] = from[j++];
    }
    uint64_t *swap = from;
    from = to;
    to = swap;
  }
  if (from != index) std::memcpy(index, from, n * sizeof(uint64_t));
}

// Drops every repeated pointer, keeping its first place. Equal keys need not
// mean adjacent duplicates (two attributes of one element share a key), so
// a set of pointers seen is kept in an open-addressing table.
bool drop_duplicates(QuorvelNode **items, uint64_t *count) {
  constexpr uint64_t kOnStack = 64;
  uint64_t slots = 16;
  while (slots < *count * 2) slots *= 2;
  QuorvelNode *local[kOnStack];
  QuorvelNode **seen = local;
  if (slots <= kOnStack)
    std::memset(local, 0, slots * sizeof(QuorvelNode *));
  else if (!(seen = static_cast<QuorvelNode **>(qv::rt_calloc(slots, sizeof(QuorvelNode *)))))
    return false;
  uint64_t kept = 0;
  for (uint64_t i = 0; i < *count; ++i) {
    QuorvelNode *item = items[i];
    uint64_t h = (reinterpret_cast<uintptr_t>(item) >> 4) * 0x9E3779B97F4A7C15ull;
    uint64_t s = (h >> 20) & (slots - 1);
    bool repeated = false;
    for (; seen[s]; s = (s + 1) & (slots - 1)) {
      if (seen[s] == item) {
        repeated = true;
        break;
      }
    }
    if (repeated) continue;
    // NULL and markers are not entered (they would read as empty slots)
    // and are never merged.
    if (!xpath_item_is_marker(item)) seen[s] = item;
    items[kept++] = item;
  }
  if (seen != local) qv::rt_free(seen);
  *count = kept;
  return true;
}

// Moves to the end of the sorted index the attribute and namespace nodes
// that repeat a node placed before them (they sort next to it, under an
// equal key), keeping the order of the rest; returns how many stay.
uint64_t separate_same_nodes(const XPathNodeArray *set, uint64_t *index, const SortKey *keys, uint64_t *scratch,
                             uint64_t n) {
  uint64_t kept = 0, dropped = 0;
  for (uint64_t i = 0; i < n; ++i) {
    QuorvelNode *item = set->items[index[i]];
    bool repeated = false;
    if (!xpath_item_is_marker(item) && keys[index[i]].document != UINT32_MAX &&
        (item->kind == QUORVEL_NODE_ATTRIBUTE || item->kind == QUORVEL_NODE_NAMESPACE)) {
      for (uint64_t j = kept; j > 0 && key_equal(keys[index[j - 1]], keys[index[i]]); --j) {
        QuorvelNode *other = set->items[index[j - 1]];
        if (other == item) {
          repeated = false;  // the same record: the pointer check drops it
          break;
        }
        repeated = repeated || same_node(other, item);
      }
    }
    if (repeated)
      scratch[dropped++] = index[i];
    else
      index[kept++] = index[i];
  }
  std::memcpy(index + kept, scratch, dropped * sizeof(uint64_t));
  return kept;
}

// Releases the separated records the set owns, each once.
void release_separated(XPathNodeArray *set, const uint64_t *index, uint64_t from, uint64_t n) {
  for (uint64_t i = from; i < n; ++i) {
    QuorvelNode *item = set->items[index[i]];
    bool owned = (item->kind == QUORVEL_NODE_ATTRIBUTE && set->owns_attributes) ||
                 (item->kind == QUORVEL_NODE_NAMESPACE && set->owns_namespaces);
    for (uint64_t j = from; j < i && owned; ++j) owned = set->items[index[j]] != item;
    if (owned) xpath_nodeset_dispose_node(item);
  }
}

}  // namespace

int xpath_nodeset_sort_doc_order(QuorvelDocument *doc, XPathNodeArray *set, int reverse) {
  if (set) set->ordered_known = 0;
  if (!doc || !set || set->count < 2) return 0;
  uint64_t n = set->count;
  // Keys, index, merge buffer and sorted items, in one block: on the stack
  // for the small sets most sorts see.
  constexpr uint64_t kOnStack = 32;
  constexpr size_t kItemSize = sizeof(SortKey) + 2 * sizeof(uint64_t) + sizeof(QuorvelNode *);
  static_assert(sizeof(SortKey) % alignof(uint64_t) == 0);
  if (n > SIZE_MAX / kItemSize) return -1;
  alignas(SortKey) unsigned char local[kOnStack * kItemSize];
  unsigned char *space = n <= kOnStack ? local : static_cast<unsigned char *>(qv::rt_alloc(n * kItemSize));
  if (!space) return -1;
  auto *keys = reinterpret_cast<SortKey *>(space);
  auto *index = reinterpret_cast<uint64_t *>(keys + n);
  uint64_t *buffer = index + n;
  auto *sorted = reinterpret_cast<QuorvelNode **>(buffer + n);
  DocumentSlots slots;
  LooseTrees loose;
  slots.slot(doc);
  int status = -1;
  bool ascending = true;  // every key above the one before: already in order, nothing repeated
  for (uint64_t i = 0; i < n && !slots.failed && !loose.failed; ++i) {
    keys[i] = key_of(set->items[i], slots, loose);
    index[i] = i;
    if (i > 0 && ascending) ascending = key_less(keys[i - 1], keys[i]);
  }
  if (loose.failed) slots.failed = true;
  if (!slots.failed && ascending) {
    if (reverse)
      for (uint64_t i = 0, j = n - 1; i < j; ++i, --j) std::swap(set->items[i], set->items[j]);
    status = 0;
  } else if (!slots.failed) {
    merge_sort(index, buffer, keys, n);
    uint64_t m = separate_same_nodes(set, index, keys, buffer, n);
    for (uint64_t i = 0; i < m; ++i) sorted[i] = set->items[index[reverse ? m - 1 - i : i]];
    uint64_t kept = m;
    if (drop_duplicates(sorted, &kept)) {
      release_separated(set, index, m, n);
      std::memcpy(set->items, sorted, kept * sizeof(QuorvelNode *));
      set->count = kept;
      status = 0;
    }
  }
  if (space != local) qv::rt_free(space);
  return status;
}
