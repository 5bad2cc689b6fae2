// The item text of a whole result, and sequence carriers of node sets.
#include <cstring>
#include <string_view>

#include "core/alloc.h"
#include "functions/carrier_helpers.h"
#include "functions/handler_support.h"
#include "xpath/carrier_format.h"
#include "xpath/carrier_text.h"
#include "xpath/conversions.h"
#include "xpath/node_array.h"
#include "xpath/pseudo_node.h"

namespace {

// The copy belongs to the caller, so a view of a local buffer or of a constant can be passed.
char *copy_view(std::string_view text) { return qv::rt_strndup(text.data(), text.size()); }

// The string value of the result as an untyped item text.
char *string_value_item(const QuorvelXPathResult *result) {
  char *text = xpath_to_string(result);
  if (!text) return nullptr;
  char *item = xpath_carrier_plain_text(text);
  qv::rt_free(text);
  return item;
}

// The marker test must come first; the kind is read only from items that are not markers.
bool is_carrier(const QuorvelNode *item) { return !xpath_item_is_marker(item) && item->kind == QUORVEL_NODE_ITEM; }
bool is_element_item(const QuorvelNode *item) {
  return !xpath_item_is_marker(item) && item->kind == QUORVEL_NODE_ELEMENT;
}

}  // namespace

// NULL means that there is no sequence text: the result is no node set, has fewer than two items,
// holds an item that cannot be encoded, or memory ran out. fn_item_arg_string then falls back to
// the string value.
char *xpath_seq_carrier_of(const QuorvelXPathResult *result) {
  if (!result || result->kind != QUORVEL_XPATH_NODESET || !result->value.nodes) return nullptr;
  const XPathNodeArray *items = result->value.nodes;
  size_t n = items->count;
  if (n < 2) return nullptr;
  // The views own nothing. They point into refs for elements and into the items' own texts for
  // carriers, so refs must stay allocated until the encoding is done.
  auto *views = static_cast<std::string_view *>(qv::rt_alloc(n * sizeof(std::string_view)));
  auto *refs = static_cast<char(*)[19]>(qv::rt_alloc(n * sizeof(char[19])));
  char *text = nullptr;
  // If either allocation failed, the loop and the encoding are skipped and both blocks still reach
  // the frees below.
  bool ok = views && refs;
  for (size_t i = 0; ok && i < n; ++i) {
    QuorvelNode *item = items->items[i];
    if (is_element_item(item)) {
      xpath_node_ref_format(item, refs[i]);
      views[i] = std::string_view(refs[i], kCarrierNodeRefLength);
    } else if (is_carrier(item)) {
      const char *t = as_carrier(item)->text;
      // A carrier without a text takes part as an empty one, so the number of items is kept.
      views[i] = t ? t : "";
    } else {
      ok = false;  // a node that cannot travel as an item text
    }
  }
  if (ok) text = xpath_carrier_sequence_encode(views, n);
  qv::rt_free(views);
  qv::rt_free(refs);
  return text;
}

// The order of the tests matters: booleans become typed texts before the general string value can
// flatten them, and empty node sets leave before the item count is read.
char *fn_item_arg_string(const QuorvelXPathResult *result) {
  if (!result) return copy_view(kCarrierEmptySequence);
  if (result->kind == QUORVEL_XPATH_BOOLEAN) return copy_view(result->value.boolean ? kCarrierTrue : kCarrierFalse);
  if (result->kind != QUORVEL_XPATH_NODESET) return string_value_item(result);
  if (fn_is_empty_nodeset(result)) return copy_view(kCarrierEmptySequence);
  const XPathNodeArray *items = result->value.nodes;
  if (items->count == 1) {
    QuorvelNode *item = items->items[0];
    if (is_element_item(item)) {
      char ref[19];
      xpath_node_ref_format(item, ref);
      return copy_view(std::string_view(ref, kCarrierNodeRefLength));
    }
    // A carrier's text is an item text already (typed, or escaped plain).
    if (is_carrier(item) && as_carrier(item)->text &&
        (as_carrier(item)->text[0] == kCarrierMark || as_carrier(item)->text[0] == kCarrierPlainMark))
      return qv::rt_strdup(as_carrier(item)->text);
    // Reached by a single item that is neither an element nor a carrier whose text starts with one
    // of the two marks.
    return string_value_item(result);
  }
  char *sequence = xpath_seq_carrier_of(result);
  return sequence ? sequence : string_value_item(result);
}
