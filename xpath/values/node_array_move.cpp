// Moving the items of one node array into another together with the
// ownership of their pseudo-nodes.
#include <initializer_list>

#include "core/memory/alloc.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/value_carrier.h"

namespace {

uint32_t *flag_of(XPathNodeArray *a, uint32_t kind) {
  switch (kind) {
    case QUORVEL_NODE_ATTRIBUTE: return &a->owns_attributes;
    case QUORVEL_NODE_NAMESPACE: return &a->owns_namespaces;
    default: return &a->owns_carriers;
  }
}

// Replaces every borrowed pseudo-node of `kind` in `a` by an owned copy and
// sets the flag. On failure the copies made so far stay in place and are
// owned, so the flag is set in any case for them to be freed.
QuorvelStatus own_all_of_kind(XPathNodeArray *a, uint32_t kind) {
  uint32_t *flag = flag_of(a, kind);
  if (*flag) return QUORVEL_OK;
  // Borrowed items that were replaced must not be freed, and items not yet
  // replaced are still borrowed: copy first into a side list, then commit.
  uint64_t borrowed = 0;
  for (uint64_t i = 0; i < a->count; ++i)
    if (!xpath_item_is_marker(a->items[i]) && a->items[i]->kind == kind) ++borrowed;
  if (!borrowed) {
    *flag = 1;
    return QUORVEL_OK;
  }
  auto **copies = static_cast<QuorvelNode **>(qv::rt_alloc(borrowed * sizeof(QuorvelNode *)));
  if (!copies) return QUORVEL_ERROR_MEMORY;
  uint64_t made = 0;
  for (uint64_t i = 0; i < a->count && made < borrowed; ++i) {
    if (xpath_item_is_marker(a->items[i]) || a->items[i]->kind != kind) continue;
    QuorvelNode *dup = xpath_pseudo_node_copy(a->items[i]);
    if (!dup) {
      for (uint64_t j = 0; j < made; ++j) xpath_nodeset_dispose_node(copies[j]);
      qv::rt_free(copies);
      return QUORVEL_ERROR_MEMORY;
    }
    copies[made++] = dup;
  }
  made = 0;
  for (uint64_t i = 0; i < a->count; ++i)
    if (!xpath_item_is_marker(a->items[i]) && a->items[i]->kind == kind) a->items[i] = copies[made++];
  qv::rt_free(copies);
  *flag = 1;
  return QUORVEL_OK;
}

}  // namespace

QuorvelStatus xpath_nodeset_move_items(XPathNodeArray *target, XPathNodeArray *source) {
  if (!target || !source || target == source) return QUORVEL_ERROR_INVALID;
  // Make both sides agree on ownership, kind by kind, before any item moves.
  for (uint32_t kind : {QUORVEL_NODE_ATTRIBUTE, QUORVEL_NODE_NAMESPACE, QUORVEL_NODE_ITEM}) {
    bool t = *flag_of(target, kind) != 0, s = *flag_of(source, kind) != 0;
    if (t == s) continue;
    QuorvelStatus owned = own_all_of_kind(t ? source : target, kind);
    if (owned != QUORVEL_OK) return owned;
  }
  QuorvelStatus status = xpath_nodeset_reserve(target, target->count + source->count);
  if (status != QUORVEL_OK) return status;
  for (uint64_t i = 0; i < source->count; ++i) target->items[target->count++] = source->items[i];
  source->count = 0;
  source->owns_attributes = source->owns_namespaces = source->owns_carriers = 0;
  return QUORVEL_OK;
}

bool xpath_nodeset_take_item(XPathNodeArray *target, XPathNodeArray *source, uint64_t index) {
  QuorvelNode *item = source->items[index];
  if (xpath_item_is_marker(item)) return true;
  if (!xpath_is_pseudo_node(item) || *flag_of(source, item->kind) == 0) return xpath_nodeset_add_item_copy(target, item);
  // A borrowed pseudo-node of the same kind in `target` would be freed with
  // it: the whole kind is owned before the moved item joins it.
  if (own_all_of_kind(target, item->kind) != QUORVEL_OK) return false;
  if (xpath_nodeset_add(target, item) != QUORVEL_OK) return false;
  source->items[index] = nullptr;
  return true;
}
