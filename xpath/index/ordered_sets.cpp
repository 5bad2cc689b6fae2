// Node sets in document order: a verdict kept on the array, membership by
// binary search on document ranks, union by a merge of two ordered sets.
#include "xpath/index/ordered_sets.h"

#include <cstdint>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/node.h"
#include "xpath/index/doc_order.h"
#include "xpath/index/doc_rank.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"

namespace {

// A node of a document's tree with a rank of its own: no pseudo-node, no
// document node, no marker.
bool ranked_tree_node(const QuorvelNode *item) {
  if (xpath_item_is_marker(item) || xpath_is_pseudo_node(item)) return false;
  switch (item->kind) {
    case QUORVEL_NODE_ELEMENT:
    case QUORVEL_NODE_TEXT:
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_PI:
      return true;
    default:
      return false;
  }
}

// The document of the set's first item when that is a tree node.
QuorvelDocument *ordered_set_document(const XPathNodeArray *set) {
  if (set == nullptr || set->count == 0 || !ranked_tree_node(set->items[0])) return nullptr;
  return node_public_document(set->items[0]);
}

bool ordered_verdict_current(const XPathNodeArray *set, const QuorvelDocument *doc) {
  return set->ordered_known != 0 && set->ordered_count == set->count && set->count > 0 &&
         set->ordered_first == set->items[0] && set->ordered_last == set->items[set->count - 1] &&
         set->ordered_stamp == doc->mutation_counter;
}

// The rank of a tree node in the table's document, false when it has none
// there.
bool ordered_rank_in(const XPathDocRankTable *table, const QuorvelNode *item, int64_t *rank) {
  return ranked_tree_node(item) && doc_rank_lookup(table, item, rank);
}

}  // namespace

bool xpath_nodeset_known_ordered(XPathNodeArray *set, bool build_table) {
  if (set == nullptr || set->count == 0) return false;
  QuorvelDocument *doc = ordered_set_document(set);
  if (doc == nullptr) return false;
  if (ordered_verdict_current(set, doc)) return true;
  if (!build_table && !document_as_parsed(doc) &&
      (doc->rank_table == nullptr || doc->rank_table->stamp != doc->mutation_counter))
    return false;
  const XPathDocRankTable *table = doc_rank_table_current(doc);
  if (table == nullptr) return false;
  // The rank table holds the nodes of this document's tree only: a node it
  // ranks is one of them.
  int64_t previous = 0;
  for (uint64_t i = 0; i < set->count; ++i) {
    int64_t rank;
    if (!ordered_rank_in(table, set->items[i], &rank) || (i > 0 && rank <= previous)) return false;
    previous = rank;
  }
  set->ordered_count = set->count;
  set->ordered_first = set->items[0];
  set->ordered_last = set->items[set->count - 1];
  set->ordered_stamp = doc->mutation_counter;
  set->ordered_known = 1;
  return true;
}

bool xpath_ordered_set_holds(const XPathNodeArray *set, const QuorvelNode *item) {
  QuorvelDocument *doc = ordered_set_document(set);
  if (doc == nullptr) return false;
  const XPathDocRankTable *table = doc_rank_table_current(doc);
  int64_t wanted;
  if (table == nullptr || !ordered_rank_in(table, item, &wanted)) return false;
  uint64_t low = 0, high = set->count;
  while (low < high) {
    uint64_t middle = low + (high - low) / 2;
    int64_t rank = 0;
    if (!doc_rank_lookup(table, set->items[middle], &rank)) return false;
    if (rank == wanted) return set->items[middle] == item;
    if (rank < wanted)
      low = middle + 1;
    else
      high = middle;
  }
  return false;
}

namespace {

int64_t rank_at(const XPathDocRankTable *table, const XPathNodeArray *set, uint64_t i) {
  int64_t rank = INT64_MAX;
  doc_rank_lookup(table, set->items[i], &rank);
  return rank;
}

// The first place in set[from, count) whose rank is not below `rank`.
uint64_t lower_bound_by_rank(const XPathDocRankTable *table, const XPathNodeArray *set, uint64_t from, int64_t rank) {
  uint64_t low = from, high = set->count;
  while (low < high) {
    uint64_t middle = low + (high - low) / 2;
    if (rank_at(table, set, middle) < rank)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

// Merges the ordered `few` into the ordered `many`: each item of `few` finds
// its place by binary search and the runs of `many` between are copied
// whole. Returns the count written to `out`.
uint64_t merge_few_into_many(const XPathDocRankTable *table, const XPathNodeArray *many, const XPathNodeArray *few,
                             QuorvelNode **out) {
  uint64_t k = 0, from = 0;
  for (uint64_t j = 0; j < few->count; ++j) {
    const int64_t rank = rank_at(table, few, j);
    const uint64_t at = lower_bound_by_rank(table, many, from, rank);
    std::memcpy(out + k, many->items + from, (at - from) * sizeof(QuorvelNode *));
    k += at - from;
    from = at;
    if (at < many->count && rank_at(table, many, at) == rank) continue;  // the same node in both
    out[k++] = few->items[j];
  }
  std::memcpy(out + k, many->items + from, (many->count - from) * sizeof(QuorvelNode *));
  return k + many->count - from;
}

// Both sets walked side by side.
uint64_t merge_side_by_side(const XPathDocRankTable *table, const XPathNodeArray *a, const XPathNodeArray *b,
                            QuorvelNode **out) {
  uint64_t i = 0, j = 0, k = 0;
  int64_t ra = a->count > 0 ? rank_at(table, a, 0) : INT64_MAX;
  int64_t rb = b->count > 0 ? rank_at(table, b, 0) : INT64_MAX;
  while (i < a->count || j < b->count) {
    if (i < a->count && ra <= rb) {
      if (j < b->count && ra == rb) rb = ++j < b->count ? rank_at(table, b, j) : INT64_MAX;  // the same node
      out[k++] = a->items[i];
      ra = ++i < a->count ? rank_at(table, a, i) : INT64_MAX;
    } else {
      out[k++] = b->items[j];
      rb = ++j < b->count ? rank_at(table, b, j) : INT64_MAX;
    }
  }
  return k;
}

// Below this ratio of sizes the smaller set is placed by binary search.
constexpr uint64_t kFewToMany = 16;

}  // namespace

QuorvelStatus xpath_ordered_sets_merge(XPathNodeArray *target, XPathNodeArray *source) {
  if (!xpath_nodeset_known_ordered(target) || !xpath_nodeset_known_ordered(source) ||
      ordered_set_document(target) != ordered_set_document(source))
    return QUORVEL_ERROR_INVALID;
  const XPathDocRankTable *table = doc_rank_table_current(ordered_set_document(target));
  const uint64_t na = target->count, nb = source->count;
  if (table == nullptr || na + nb > SIZE_MAX / sizeof(QuorvelNode *)) return QUORVEL_ERROR_MEMORY;
  auto *merged = static_cast<QuorvelNode **>(qv::rt_alloc((na + nb) * sizeof(QuorvelNode *)));
  if (merged == nullptr) return QUORVEL_ERROR_MEMORY;
  uint64_t k;
  if (na * kFewToMany < nb)
    k = merge_few_into_many(table, source, target, merged);
  else if (nb * kFewToMany < na)
    k = merge_few_into_many(table, target, source, merged);
  else
    k = merge_side_by_side(table, target, source, merged);
  if (xpath_nodeset_reserve(target, k) != QUORVEL_OK) {
    qv::rt_free(merged);
    return QUORVEL_ERROR_MEMORY;
  }
  std::memcpy(target->items, merged, k * sizeof(QuorvelNode *));
  target->count = k;
  qv::rt_free(merged);
  // Merged from two ordered sets: ordered as well.
  const QuorvelDocument *doc = ordered_set_document(target);
  target->ordered_count = k;
  target->ordered_first = target->items[0];
  target->ordered_last = target->items[k - 1];
  target->ordered_stamp = doc->mutation_counter;
  target->ordered_known = 1;
  return QUORVEL_OK;
}

void xpath_nodeset_share_verdict(XPathNodeArray *copy, const XPathNodeArray *source) {
  copy->ordered_count = source->ordered_count;
  copy->ordered_first = source->ordered_first;
  copy->ordered_last = source->ordered_last;
  copy->ordered_stamp = source->ordered_stamp;
  copy->ordered_known = source->ordered_known;
}

QuorvelStatus xpath_nodeset_unite(QuorvelDocument *doc, XPathNodeArray *target, XPathNodeArray *source) {
  QuorvelStatus merged = xpath_ordered_sets_merge(target, source);
  if (merged != QUORVEL_ERROR_INVALID) return merged;
  if (xpath_nodeset_move_items(target, source) != QUORVEL_OK) return QUORVEL_ERROR_MEMORY;
  if (target->count > 1 && xpath_nodeset_sort_doc_order(doc, target, 0) != 0) return QUORVEL_ERROR_MEMORY;
  return QUORVEL_OK;
}

bool xpath_ranked_before(const QuorvelNode *a, const QuorvelNode *b, bool *before) {
  if (a == b || !ranked_tree_node(a) || !ranked_tree_node(b)) return false;
  QuorvelDocument *doc = node_public_document(a);
  if (doc == nullptr || node_public_document(b) != doc) return false;
  const XPathDocRankTable *table = doc_rank_table_current(doc);
  int64_t ra, rb;
  if (table == nullptr || !doc_rank_lookup(table, a, &ra) || !doc_rank_lookup(table, b, &rb) || ra == rb) return false;
  *before = ra < rb;
  return true;
}
