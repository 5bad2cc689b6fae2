// Arrays flattened into their members before a value is atomized.
#include "xpath/eval/array_atomize.h"

#include <cstring>

#include "xpath/context/language_rules.h"
#include "xpath/eval/registry_services.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/item_texts.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/value_carrier.h"

namespace {

// What atomization makes of one item.
enum class AtomizedAs { Itself, Members, Refused };

// The marker and kind tests must come first: the item may be read as a carrier only once its kind
// is known to be QUORVEL_NODE_ITEM.
AtomizedAs atomized_as(const QuorvelNode *item) {
  if (xpath_item_is_marker(item) || item->kind != QUORVEL_NODE_ITEM) return AtomizedAs::Itself;
  const char *text = as_carrier(item)->text;
  if (text == nullptr) return AtomizedAs::Itself;
  if (xpath_carrier_is_array(text)) return AtomizedAs::Members;
  if (carrier_is_function(text) || xpath_carrier_is_plain_map(text)) return AtomizedAs::Refused;
  return AtomizedAs::Itself;
}

// Adds one level only: a member that is itself an array goes in as an item for the next pass. An
// array without members adds nothing.
bool add_members(XPathEvalContext *ctx, XPathNodeArray *out, const char *array_text) {
  char **members = nullptr;
  size_t count = 0;
  if (xpath_carrier_array_members(array_text, &members, &count) != 1) return false;
  bool ok = true;
  // A NULL member becomes an empty text, so it still takes its place in the sequence.
  for (size_t i = 0; ok && i < count; ++i) ok = xpath_item_text_add(ctx, out, members[i] ? members[i] : "");
  free_items(members, count);
  return ok;
}


// One level of flattening: a new sequence in *flat with the arrays of
// `value` replaced by their members, or NULL when it holds no array.
bool flatten_once(XPathEvalContext *ctx, const QuorvelXPathResult *value, QuorvelXPathResult **flat) {
  *flat = nullptr;
  if (value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr) return true;
  const XPathNodeArray *items = value->value.nodes;
  bool arrays = false;
  // The whole value is checked before anything is allocated, so a map after an array is refused
  // with no partial result to undo.
  for (uint64_t i = 0; i < items->count; ++i) {
    const AtomizedAs as = atomized_as(items->items[i]);
    if (as == AtomizedAs::Refused) {
      xpath_context_error(ctx, "FOTY0013: a map or a function item has no typed value");
      // Nine bytes: the eight characters of the code and its terminating NUL.
      std::memcpy(ctx->error_code, "FOTY0013", 9);
      return false;
    }
    arrays = arrays || as == AtomizedAs::Members;
  }
  if (!arrays) return true;
  XPathNodeArray *out = xpath_nodeset_new();
  bool ok = out != nullptr;
  if (ok) {
    out->owns_attributes = out->owns_namespaces = out->owns_carriers = 1;
    out->sequence = 1;
  }
  for (uint64_t i = 0; ok && i < items->count; ++i) {
    QuorvelNode *item = items->items[i];
    ok = atomized_as(item) == AtomizedAs::Members ? add_members(ctx, out, as_carrier(item)->text)
                                                  : xpath_nodeset_add_item_copy(out, item);
  }
  *flat = ok ? xpath_result_new(QUORVEL_XPATH_NODESET) : nullptr;
  // Until the result takes it over, `out` belongs to this function, so a failed copy and a failed
  // result both free it here.
  if (*flat == nullptr) {
    xpath_nodeset_free(out);
    return false;
  }
  (*flat)->value.nodes = out;
  return true;
}

}  // namespace

bool xpath_holds_unatomized_items(const QuorvelXPathResult *value) {
  if (value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr) return false;
  const XPathNodeArray *items = value->value.nodes;
  for (uint64_t i = 0; i < items->count; ++i)
    if (atomized_as(items->items[i]) != AtomizedAs::Itself) return true;
  return false;
}

// Arrays nested in arrays are flattened a level per pass, so a map or a
// function item at any depth is refused and the depth costs no stack.
bool xpath_atomized_arrays(XPathEvalContext *ctx, const QuorvelXPathResult *value, QuorvelXPathResult **flat) {
  *flat = nullptr;
  // For ([1, [2, 3]], 4) the first pass gives (1, [2, 3], 4), the second (1, 2, 3, 4), and the
  // third finds no array and ends the loop.
  for (const QuorvelXPathResult *current = value;;) {
    QuorvelXPathResult *next = nullptr;
    bool ok = flatten_once(ctx, current, &next);
    if (!ok || next == nullptr) {
      if (!ok) {
        xpath_result_free(*flat);
        *flat = nullptr;
      }
      return ok;
    }
    // From the second pass on, `current` is *flat, so it can be freed only after `next` has been
    // built from it. The caller's `value` is never freed here.
    xpath_result_free(*flat);
    *flat = next;
    current = next;
  }
}

bool xpath_atomize_arrays(XPathEvalContext *ctx, QuorvelXPathResult **value) {
  QuorvelXPathResult *flat = nullptr;
  if (!xpath_atomized_arrays(ctx, *value, &flat)) return false;
  if (flat != nullptr) {
    xpath_result_free(*value);
    *value = flat;
  }
  return true;
}

// Outside the typed rules the operand isn't even examined, so a map passes through without
// FOTY0013.
bool xpath_atomize_comparison_operand(XPathEvalContext *ctx, QuorvelXPathResult **operand) {
  return !xpath_typed_rules(ctx) || xpath_atomize_arrays(ctx, operand);
}
