// Collecting an argument into a list of item texts and building sequence
// results from texts.
#include "functions/items/sequence_items.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/handler_support.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/item_texts.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/value_carrier.h"

namespace {

// Compares the exact name, so a derived type such as xs:long does not match xs:integer.
bool is_type(const QuorvelXPathResult *r, const char *name) {
  return r->type_name != nullptr && std::strcmp(r->type_name, name) == 0;
}

// Accepts -12 and +7; refuses an empty text, a lone sign, 1.5 and 1E3.
bool is_signed_digits(const char *text) {
  const char *p = text;
  if (*p == '+' || *p == '-') ++p;
  if (*p < '0' || *p > '9') return false;
  while (*p >= '0' && *p <= '9') ++p;
  return *p == '\0';
}

// A list with room for `capacity` items (at least one).
bool list_reserve(ItemList *list, size_t capacity, bool want_kinds) {
  // collect_atomic_value writes slot 0 without asking, and list_grow doubles the capacity, so zero
  // would break both. If one allocation fails the other stays in the list for item_list_free.
  if (capacity == 0) capacity = 1;
  list->items = static_cast<char **>(qv::rt_calloc(capacity, sizeof(char *)));
  if (want_kinds) list->kinds = static_cast<uint8_t *>(qv::rt_calloc(capacity, 1));
  return list->items != nullptr && (!want_kinds || list->kinds != nullptr);
}

// Each new pointer is stored as soon as its realloc succeeds, because the old one is then invalid.
// If the second realloc fails, the list can still be freed properly. The capacity changes only
// when both arrays have grown.
bool list_grow(ItemList *list, size_t *capacity, bool want_kinds) {
  size_t grown = *capacity * 2;
  auto *items = static_cast<char **>(qv::rt_realloc(list->items, grown * sizeof(char *)));
  if (items == nullptr) return false;
  list->items = items;
  if (want_kinds) {
    auto *kinds = static_cast<uint8_t *>(qv::rt_realloc(list->kinds, grown));
    if (kinds == nullptr) return false;
    list->kinds = kinds;
  }
  *capacity = grown;
  return true;
}

// The text a node reference stands for: an element's serialization, any
// other node's string value; "" for a reference to no node of the document.
// NULL when memory runs out.
bool is_node_ref(const char *text) {
  // Both the letter and the exact length must match, so a longer or cut-off text is not looked up
  // as a node.
  return carrier_letter(text) == kCarrierNodeRef && std::strlen(text) == kCarrierNodeRefLength;
}

// Takes the carrier over: it ends up in the set or is disposed of here. A null carrier, from a
// failed creation, counts as failure, so callers can pass a new one straight in.
bool push_carrier(QuorvelXPathResult *seq, QuorvelNode *carrier) {
  if (carrier == nullptr) return false;
  if (xpath_nodeset_add(seq->value.nodes, carrier) == QUORVEL_OK) return true;
  xpath_nodeset_dispose_node(carrier);
  return false;
}

// Value form of one atomic (or array-less node-set) result.
bool collect_atomic_value(const QuorvelXPathResult *r, ItemList *out) {
  // Reached for a node-set result only when it has no node array. It yields one item whose text is
  // null, so users of the list must expect a null text.
  if (r->kind == QUORVEL_XPATH_NODESET) {
    out->items[0] = nullptr;
  } else {
    out->items[0] = scalar_str(r);
    if (out->items[0] == nullptr) return false;
  }
  out->count = 1;
  out->all_float = is_type(r, "xs:float");
  if (out->kinds != nullptr) {
    uint8_t kind = kItemDouble;
    if (is_type(r, "xs:float")) {
      kind = kItemFloat;
    } else if (is_type(r, "xs:decimal")) {
      kind = kItemDecimal;
    } else if (r->kind == QUORVEL_XPATH_NUMBER) {
      bool integral = r->integer_flag || is_type(r, "xs:integer");
      // An integral number whose text is not plain digits, for example one with an exponent, is
      // classed as a double.
      kind = integral && is_signed_digits(out->items[0]) ? kItemInteger : kItemDouble;
    } else if (r->kind == QUORVEL_XPATH_NODESET) {
      kind = kItemNotNumeric;
    }
    out->kinds[0] = kind;
  }
  return true;
}

// Starts with one slot per item and grows only when flattened arrays bring more members. On false
// the texts collected so far stay in the list, and collect_value_items frees them.
bool collect_set_values(const XPathNodeArray *array, bool flatten_arrays, ItemList *out) {
  bool want_kinds = out->kinds != nullptr;
  size_t capacity = array->count > 0 ? array->count : 1;
  bool all_float = true;
  for (uint64_t i = 0; i < array->count; ++i) {
    QuorvelNode *item = array->items[i];
    if (xpath_item_is_marker(item)) continue;
    const char *carrier_text = item->kind == QUORVEL_NODE_ITEM ? as_carrier(item)->text : nullptr;
    // The prefix is shared by maps and arrays. When no members can be read, the item goes on below
    // as a single value. Only one level is opened: a member that is itself an array stays one
    // text.
    if (flatten_arrays && carrier_text != nullptr && std::strncmp(carrier_text, "\x03M", 2) == 0) {
      char **members = nullptr;
      size_t member_count = 0;
      if (xpath_array_members_of(carrier_text, &members, &member_count)) {
        bool ok = true;
        // The loop runs on after a failure so that the remaining members are still freed. A member
        // moved into the list has its slot cleared first, which makes the free at the end
        // harmless.
        for (size_t m = 0; m < member_count; ++m) {
          if (ok && out->count == capacity) ok = list_grow(out, &capacity, want_kinds);
          if (ok) {
            char *value = members[m] ? members[m] : qv::rt_strdup("");
            members[m] = nullptr;
            if (value == nullptr) {
              ok = false;
            } else {
              if (want_kinds) out->kinds[out->count] = avg_kind_of(value);
              out->items[out->count++] = value;
            }
          }
          qv::rt_free(members[m]);
        }
        qv::rt_free(members);
        if (!ok) return false;
        continue;
      }
    }
    // Needed for ordinary items too, since an array flattened earlier may have used up the slots
    // counted for them.
    if (out->count == capacity && !list_grow(out, &capacity, want_kinds)) return false;
    char *value = get_node_text(item);
    if (value == nullptr) return false;
    // The kind is read from the carrier text, not from the value, which no longer shows the type.
    // Nodes are never numeric here.
    if (want_kinds) out->kinds[out->count] = item->kind == QUORVEL_NODE_ITEM ? avg_kind_of(carrier_text) : kItemNotNumeric;
    // A function text can carry the float letter as well, so the letter alone does not prove a
    // float.
    if (item->kind != QUORVEL_NODE_ITEM || carrier_letter(carrier_text) != kCarrierFloat ||
        carrier_is_function(carrier_text))
      all_float = false;
    out->items[out->count++] = value;
  }
  // An empty list must not count as all floats merely because nothing spoke against it.
  if (out->count > 0) out->all_float = all_float;
  return true;
}


// Carrier form of one node-set member.
char *raw_member_text(QuorvelNode *item) {
  // An element travels as a reference, which seq_push_str can later resolve to the same node in
  // the document.
  if (item->kind == QUORVEL_NODE_ELEMENT) {
    char ref[19];
    xpath_node_ref_format(item, ref);
    return qv::rt_strndup(ref, kCarrierNodeRefLength);
  }
  if (item->kind == QUORVEL_NODE_ITEM) {
    const char *text = as_carrier(item)->text;
    return qv::rt_strdup(text != nullptr ? text : "");
  }
  // Text and other nodes travel as their string value, an untyped text.
  char *value = get_node_text(item);
  if (value == nullptr) return nullptr;
  char *plain = xpath_carrier_plain_text(value);
  qv::rt_free(value);
  return plain;
}

}  // namespace

// Only pseudo-nodes are disposed of, because those are the copies collect_raw made; tree nodes
// belong to their document. Only the first count slots are visited, so count must cover every text
// the list owns. The list is left empty.
void item_list_free(ItemList *list) {
  if (list->items != nullptr)
    for (size_t i = 0; i < list->count; ++i) qv::rt_free(list->items[i]);
  if (list->nodes != nullptr)
    for (size_t i = 0; i < list->count; ++i)
      if (list->nodes[i] != nullptr && xpath_is_pseudo_node(list->nodes[i])) xpath_nodeset_dispose_node(list->nodes[i]);
  qv::rt_free(list->items);
  qv::rt_free(list->kinds);
  qv::rt_free(list->nodes);
  qv::rt_free(list->derived);
  *list = ItemList{};
}

// Returns a new text for the caller to free, or null for a node-set or when memory runs out.
char *scalar_str(const QuorvelXPathResult *r) {
  switch (r->kind) {
    case QUORVEL_XPATH_BOOLEAN:
      return qv::rt_strdup(r->value.boolean ? "true" : "false");
    case QUORVEL_XPATH_NUMBER: {
      char buf[64];
      // The exact integer comes first, since going through the double could round it.
      if (r->integer_flag) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(r->exact_integer));
        return qv::rt_strdup(buf);
      }
      bool ieee = r->type_name != nullptr && (std::strcmp(r->type_name, "xs:double") == 0 ||
                                              std::strcmp(r->type_name, "xs:float") == 0);
      // A decimal or other number keeps the digits it was written with, while xs:double and
      // xs:float go through the cast, which gives their standard form.
      if (r->lexical != nullptr && !ieee) return qv::rt_strdup(r->lexical);
      return xpath_number_cast_text(r);
    }
    case QUORVEL_XPATH_STRING:
      return qv::rt_strdup(r->value.string ? r->value.string : "");
    default:
      return nullptr;
  }
}

// The list holds its own texts, so the evaluated argument can be freed before returning.
bool collect_items(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, bool flatten_arrays,
                   bool want_kinds, ItemList *out) {
  *out = ItemList{};
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, index);
  if (r == nullptr) return false;
  bool ok = collect_value_items(r, flatten_arrays, want_kinds, out);
  xpath_result_free(r);
  return ok;
}

// On false the list has already been freed and emptied, so the caller has nothing to clean up.
bool collect_value_items(const QuorvelXPathResult *r, bool flatten_arrays, bool want_kinds, ItemList *out) {
  *out = ItemList{};
  bool set = r->kind == QUORVEL_XPATH_NODESET && r->value.nodes != nullptr;
  bool ok = list_reserve(out, set ? r->value.nodes->count : 1, want_kinds);
  if (ok) ok = set ? collect_set_values(r->value.nodes, flatten_arrays, out) : collect_atomic_value(r, out);
  if (!ok) item_list_free(out);
  return ok;
}

// Null for a string or node-set only says that this function does not apply; for a boolean or
// number it means that no text could be made. Callers have to check the kind to tell these apart.
char *number_or_boolean_carrier(const XPathEvalContext *ctx, const QuorvelXPathResult *r) {
  if (r->kind != QUORVEL_XPATH_BOOLEAN && r->kind != QUORVEL_XPATH_NUMBER) return nullptr;
  return xpath_item_text_of(ctx, r);
}

namespace {

// Notes the derived type code of the item about to be added.
bool keep_derived(ItemList *out, size_t capacity, uint8_t code) {
  // Allocated at the first derived item. The zeroed array gives code 0, no derived type, to the
  // items already collected, so capacity must be that of the whole list.
  if (out->derived == nullptr) out->derived = static_cast<uint8_t *>(qv::rt_calloc(capacity, 1));
  if (out->derived == nullptr) return false;
  // Writes at count, so it must be called before the item is added and count moves on.
  out->derived[out->count] = code;
  return true;
}

// Collects an evaluated argument in carrier form (and frees it).
bool collect_raw(XPathEvalContext *ctx, QuorvelXPathResult *r, ItemList *out) {
  if (r == nullptr) return false;
  bool set = r->kind == QUORVEL_XPATH_NODESET && r->value.nodes != nullptr;
  // Arrays are not flattened in this form, so one slot per member is enough and the list never has
  // to grow.
  size_t capacity = set && r->value.nodes->count ? r->value.nodes->count : 1;
  bool ok = list_reserve(out, capacity, false);
  if (ok) {
    out->nodes = static_cast<QuorvelNode **>(qv::rt_calloc(capacity, sizeof(QuorvelNode *)));
    ok = out->nodes != nullptr;
  }
  if (ok && set) {
    const XPathNodeArray *array = r->value.nodes;
    for (uint64_t i = 0; ok && i < array->count; ++i) {
      QuorvelNode *item = array->items[i];
      if (xpath_item_is_marker(item)) continue;
      char *text = raw_member_text(item);
      if (text == nullptr) {
        ok = false;
        continue;
      }
      // An attribute or namespace node may belong to the set, which is
      // freed below: the list keeps its own copy, which has the same owner
      // element and name and so the same identity.
      QuorvelNode *node = item->kind == QUORVEL_NODE_ITEM ? nullptr : item;
      if (node != nullptr && xpath_is_pseudo_node(node) && (node = xpath_pseudo_node_copy(item)) == nullptr) {
        // The text is not in the list yet, so item_list_free would miss it.
        qv::rt_free(text);
        ok = false;
        continue;
      }
      if (node == nullptr && as_carrier(item)->derived_type != 0)
        ok = keep_derived(out, capacity, as_carrier(item)->derived_type);
      // Stored even if keep_derived has just failed: the text and any node copy are then within
      // count, and item_list_free releases them.
      out->nodes[out->count] = node;
      out->items[out->count++] = text;
    }
  } else if (ok) {
    // One atomic value: its item text keeps its type (an untyped value
    // stays untyped for the function it is handed to).
    char *text = nullptr;
    // A node-set result without a node array passes this by and adds one item with a null text.
    if (r->kind != QUORVEL_XPATH_NODESET) {
      text = xpath_item_text_of(ctx, r);
      ok = text != nullptr;
    }
    // The code is noted before count moves, and code 0 is skipped so that ordinary values need no
    // derived array.
    if (const uint8_t code = ok ? xq_derived_type_code(text, r->type_name) : 0; code != 0)
      ok = keep_derived(out, capacity, code);
    if (ok) out->items[out->count++] = text;
    else qv::rt_free(text);
  }
  xpath_result_free(r);
  if (!ok) item_list_free(out);
  return ok;
}

}  // namespace

// The argument is not atomized, so list->nodes keeps the nodes themselves beside their texts.
bool collect_items_raw(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, ItemList *out) {
  *out = ItemList{};
  return collect_raw(ctx, fn_eval_arg(ctx, args, nargs, index), out);
}

// Atomizes the argument first, so the list receives the values of nodes instead of the nodes.
bool collect_atoms_raw(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, ItemList *out) {
  return collect_value_raw(ctx, fn_eval_atomized_arg(ctx, args, nargs, index), out);
}

// Takes the value over and frees it on success and failure alike; the caller must not use it
// afterwards. A null value gives false and an empty list.
bool collect_value_raw(XPathEvalContext *ctx, QuorvelXPathResult *value, ItemList *out) {
  *out = ItemList{};
  return collect_raw(ctx, value, out);
}

// Classifies without converting. A text without a mark must parse as a number to its very end: 12
// is a double, while 12a and an empty text are not numeric. A plain-marked text is never numeric,
// even if it reads 12.
NumericItemKind avg_kind_of(const char *text) {
  if (text == nullptr) return kItemNotNumeric;
  if (text[0] == kCarrierPlainMark) return kItemNotNumeric;
  if (text[0] != kCarrierMark) {
    size_t used = 0;
    xpath_read_double(text, &used);
    return used > 0 && text[used] == '\0' ? kItemDouble : kItemNotNumeric;
  }
  switch (text[1]) {
    case kCarrierDecimal:
      return kItemDecimal;
    case kCarrierDouble:
      return kItemDouble;
    case kCarrierFloat:
      return carrier_is_function(text) ? kItemNotNumeric : kItemFloat;
    case kCarrierNumber: {
      // The value starts after the mark and the letter, possibly behind an entry-start character.
      // Digits with an optional sign, such as -42, make an integer; 4.5, 1E3 or NaN make a double.
      const char *p = text + 2;
      if (*p == kCarrierEntryStart) ++p;
      if (*p == '+' || *p == '-') ++p;
      if (*p < '0' || *p > '9') return kItemDouble;
      while (*p >= '0' && *p <= '9') ++p;
      return *p == '\0' ? kItemInteger : kItemDouble;
    }
    default:
      return kItemNotNumeric;
  }
}

QuorvelXPathResult *seq_new() {
  XPathNodeArray *nodes = xpath_nodeset_new();
  if (nodes == nullptr) return nullptr;
  // The push functions hand their carriers over to the set and keep no pointer, so the set has to
  // own them.
  nodes->owns_carriers = 1;
  nodes->sequence = 1;
  return fn_nodeset_result(nodes);
}

// The tests go from special to general: a text with a derived type, then a node reference, then
// any other carrier or bare text. A null text is pushed as an empty one.
bool seq_push_str(XPathEvalContext *ctx, QuorvelXPathResult *seq, const char *text) {
  if (text == nullptr) text = "";
  // A member kept with its derived type (carrier_format.h) keeps it here.
  if (carrier_derived_code(text) != 0) return xpath_item_text_add(ctx, seq->value.nodes, text);
  if (is_node_ref(text)) {
    // The node itself, so that it keeps its identity, name and children.
    if (QuorvelNode *node = xpath_carrier_node_of(ctx->document, text))
      return xpath_nodeset_add(seq->value.nodes, node) == QUORVEL_OK;
  }
  // A reference that finds no node in the document also arrives here and stays a carrier.
  return push_carrier(seq, as_segment_node(text, std::strlen(text)));
}

// A member collected as a node is added from that node, so it does not depend on the text being
// resolved again. The list keeps its own node and text, and can be freed afterwards.
bool seq_push_member(XPathEvalContext *ctx, QuorvelXPathResult *seq, const ItemList *list, size_t index) {
  if (list->nodes != nullptr && list->nodes[index] != nullptr)
    return xpath_nodeset_add_item_copy(seq->value.nodes, list->nodes[index]);
  if (!seq_push_str(ctx, seq, list->items[index])) return false;
  const XPathNodeArray *nodes = seq->value.nodes;
  QuorvelNode *last = nodes->count > 0 ? nodes->items[nodes->count - 1] : nullptr;
  // The push may have added a real tree node for a reference, and reading that as a carrier would
  // be wrong, hence the check of the kind.
  if (list->derived != nullptr && last != nullptr && last->kind == QUORVEL_NODE_ITEM)
    as_carrier(last)->derived_type = list->derived[index];
  return true;
}

// Always makes a plain text item, so a value that happens to look like a number or a reference is
// not interpreted, unlike in seq_push_str.
bool seq_push_value(QuorvelXPathResult *seq, const char *text) {
  return push_carrier(seq, xpath_carrier_plain_new(text ? text : ""));
}

// Builds the carrier text in place: mark, letter, then the formatted number from index 2. The
// formatter returns the length of the number alone, so 2 is added for the prefix.
bool seq_push_num(QuorvelXPathResult *seq, double value) {
  char buf[80];
  buf[0] = kCarrierMark;
  buf[1] = kCarrierNumber;
  size_t length = xpath_number_format(value, buf + 2);
  return push_carrier(seq, as_segment_node(buf, length + 2));
}

namespace {

// The text arg_text gives for an evaluated argument (which it frees).
bool result_text(QuorvelXPathResult *r, bool empty_as_none, char **out) {
  bool ok = true;
  if (r->kind == QUORVEL_XPATH_NODESET) {
    // With empty_as_none an empty sequence succeeds and leaves *out as it was. Callers must
    // therefore set it to null beforehand, and take null with true to mean no value.
    if (!(empty_as_none && fn_is_empty_nodeset(r))) {
      *out = quorvel_xpath_result_string(r);
      ok = *out != nullptr;
    }
  } else {
    *out = scalar_str(r);
    ok = *out != nullptr;
  }
  xpath_result_free(r);
  return ok;
}

}  // namespace

// False means the evaluation or the text failed; true with a null text means an empty argument,
// possible only with empty_as_none. The caller frees the text.
bool arg_text(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, bool empty_as_none,
              char **out) {
  *out = nullptr;
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, index);
  if (r == nullptr) return false;
  return result_text(r, empty_as_none, out);
}

// Differs from arg_text in atomizing the argument and in refusing values that may not stand as a
// string.
bool arg_string(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, bool empty_as_none,
                char **out) {
  *out = nullptr;
  QuorvelXPathResult *r = fn_eval_atomized_arg(ctx, args, nargs, index);
  if (r == nullptr) return false;
  if (fn_string_argument_refused(ctx, r, false)) {
    // result_text would have freed the argument, but a refusal returns before reaching it.
    xpath_result_free(r);
    return false;
  }
  return result_text(r, empty_as_none, out);
}
