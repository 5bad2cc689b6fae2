// Map and array constructors and the lookup operator. Maps and arrays are
// single carrier texts; a map or array held as a value is stored as its own
// text, escaped as a field, so it reads back whole at any depth.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/values/atomic_types.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/item_texts.h"
#include "xpath/index/map_index.h"
#include "xpath/values/map_keys.h"
#include "xpath/values/node_array.h"
#include "xpath/context/language_rules.h"
#include "xpath/context/operators.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath/eval/form_dispatch.h"
#include "xpath/values/value_carrier.h"

namespace {

// Owned texts collected for the encoders.
struct TextList {
  char **texts = nullptr;
  uint64_t count = 0;
  uint64_t capacity = 0;
  bool failed = false;
  void push(char *text) {
    if (text == nullptr) {
      failed = true;
      return;
    }
    if (count == capacity) {
      uint64_t grown = capacity == 0 ? 8 : capacity * 2;
      void *p = qv::rt_realloc(texts, grown * sizeof(char *));
      if (p == nullptr) {
        qv::rt_free(text);
        failed = true;
        return;
      }
      texts = static_cast<char **>(p);
      capacity = grown;
    }
    texts[count++] = text;
  }
  ~TextList() { free_items(texts, count); }
};

// The map or array carrier that is the value's first item (its only one
// with `alone`), or NULL.
const char *first_map(const QuorvelXPathResult *value, bool alone) {
  if (value == nullptr || value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr ||
      value->value.nodes->count == 0 || (alone && value->value.nodes->count != 1))
    return nullptr;
  const QuorvelNode *item = value->value.nodes->items[0];
  if (xpath_item_is_marker(item) || item->kind != QUORVEL_NODE_ITEM) return nullptr;
  const char *text = as_carrier(item)->text;
  return xpath_carrier_is_map(text) ? text : nullptr;
}

// A value stored in a map or array: its item text, so that sequences,
// typed atomics and nodes read back as they were stored.
char *member_text(XPathEvalContext *ctx, const QuorvelXPathResult *value) {
  if (const char *map = first_map(value, true)) return qv::rt_strdup(map);
  return xpath_item_text_typed_of(ctx, value);
}

QuorvelXPathResult *carrier_result(char *text) {
  if (text == nullptr) return nullptr;
  QuorvelXPathResult *result = xpath_single_carrier_result(text, std::strlen(text));
  qv::rt_free(text);
  return result;
}

std::string_view *views_of(const TextList &list) {
  auto *views = static_cast<std::string_view *>(qv::rt_alloc((list.count > 0 ? list.count : 1) * sizeof(std::string_view)));
  if (views != nullptr)
    for (uint64_t i = 0; i < list.count; ++i) views[i] = list.texts[i];
  return views;
}

QuorvelXPathResult *finish_array(const TextList &members) {
  if (members.failed) return nullptr;
  std::string_view *views = views_of(members);
  char *text = views != nullptr ? xpath_carrier_array_encode(views, members.count) : nullptr;
  qv::rt_free(views);
  return carrier_result(text);
}

bool single_item(const QuorvelXPathResult *value) {
  return value->kind != QUORVEL_XPATH_NODESET || (value->value.nodes != nullptr && value->value.nodes->count == 1);
}

QuorvelXPathResult *map_error(XPathEvalContext *ctx, const char *code, const char *message) {
  xpath_context_error(ctx, "%s: %s", code, message);
  std::memcpy(ctx->error_code, code, 9);
  return nullptr;
}

}  // namespace

QuorvelXPathResult *evaluate_map(XPathEvalContext *ctx, const XPathAstNode *node) {
  uint64_t pairs = node->child_count / 2;
  TextList keys, values;
  // A key or value whose evaluation fails with an error reads "".
  for (uint64_t i = 0; i < pairs; ++i) {
    bool hard = false;
    QuorvelXPathResult *key = xpath_evaluate_operand(ctx, node->children[2 * i], &hard);
    if (key != nullptr && xpath_typed_rules(ctx) && !single_item(key)) {
      xpath_result_free(key);
      return map_error(ctx, "XPTY0004", "a map key is not one atomic value");
    }
    keys.push(key != nullptr ? xpath_map_key_text(ctx, key) : hard ? nullptr : qv::rt_strdup(""));
    xpath_result_free(key);
    QuorvelXPathResult *value = xpath_evaluate_operand(ctx, node->children[2 * i + 1], &hard);
    values.push(value != nullptr || !hard ? member_text(ctx, value) : nullptr);
    xpath_result_free(value);
  }
  if (keys.failed || values.failed) return nullptr;
  // Sorted by key text bytewise, a shorter key first on a tie; stable.
  // One map literal has few pairs.
  for (uint64_t i = 1; i < pairs; ++i)
    for (uint64_t j = i; j > 0 && std::string_view(keys.texts[j]) < std::string_view(keys.texts[j - 1]); --j) {
      std::swap(keys.texts[j], keys.texts[j - 1]);
      std::swap(values.texts[j], values.texts[j - 1]);
    }
  // Two keys that are the same key are an error (XQDY0137).
  MapKeyIndex index;
  for (uint64_t i = 0; i < pairs; ++i) {
    size_t held = 0;
    if (!index.insert(keys.texts[i], i, &held)) return nullptr;
    if (held != i) return map_error(ctx, "XQDY0137", "two entries of the map constructor have the same key");
  }
  std::string_view *key_views = views_of(keys);
  std::string_view *value_views = views_of(values);
  char *text = key_views != nullptr && value_views != nullptr
                   ? xpath_carrier_map_encode(key_views, value_views, pairs)
                   : nullptr;
  qv::rt_free(key_views);
  qv::rt_free(value_views);
  return carrier_result(text);
}

QuorvelXPathResult *evaluate_square_array(XPathEvalContext *ctx, const XPathAstNode *node) {
  TextList members;
  for (uint64_t i = 0; i < node->child_count; ++i) {
    bool hard = false;
    QuorvelXPathResult *value = xpath_evaluate_operand(ctx, node->children[i], &hard);
    members.push(value != nullptr || !hard ? member_text(ctx, value) : nullptr);
    xpath_result_free(value);
  }
  return finish_array(members);
}

QuorvelXPathResult *evaluate_curly_array(XPathEvalContext *ctx, const XPathAstNode *node) {
  TextList members;
  for (uint64_t i = 0; i < node->child_count; ++i) {
    bool hard = false;
    QuorvelXPathResult *value = xpath_evaluate_operand(ctx, node->children[i], &hard);
    if (hard) return nullptr;
    if (value == nullptr) continue;  // a child failing with an error adds nothing
    if (value->kind != QUORVEL_XPATH_NODESET) {
      members.push(xpath_item_text_typed_of(ctx, value));
    } else if (value->value.nodes != nullptr) {
      for (uint64_t k = 0; k < value->value.nodes->count; ++k) {
        QuorvelNode *item = value->value.nodes->items[k];
        if (xpath_item_is_marker(item)) continue;
        members.push(xpath_node_item_text_typed(item));  // each item a member of its own
      }
    }
    xpath_result_free(value);
  }
  return finish_array(members);
}

namespace {

// Appends the items of a value to a sequence under construction; the value
// is released. False when memory runs out.
bool append_items(XPathEvalContext *ctx, XPathNodeArray *to, QuorvelXPathResult *value) {
  bool ok = true;
  if (value->kind == QUORVEL_XPATH_NODESET) {
    if (value->value.nodes != nullptr)
      for (uint64_t i = 0; ok && i < value->value.nodes->count; ++i)
        ok = xpath_nodeset_add_item_copy(to, value->value.nodes->items[i]);
  } else {
    QuorvelNode *carrier = xpath_value_carrier(ctx, value);
    ok = carrier != nullptr && xpath_nodeset_add(to, carrier) == QUORVEL_OK;
    if (ok) to->owns_carriers = 1;
    else xpath_nodeset_dispose_node(carrier);
  }
  xpath_result_free(value);
  return ok;
}

// The value stored under a key of one map or array (empty when absent), or
// every value with a NULL key; NULL when memory runs out.
// Whether an escaped key field reads as the key.
// A position as an array writes it: digits without a leading zero.
bool plain_position(std::string_view text) {
  if (text.empty() || text[0] == '0') return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool field_reads_as(std::string_view escaped, std::string_view key) {
  size_t at = 0;
  for (size_t i = 0; i < escaped.size(); ++i, ++at) {
    char c = escaped[i];
    if (c == kCarrierFieldEscape) {
      const char code = i + 1 < escaped.size() ? escaped[++i] : 0;
      c = code == '1' ? kCarrierKeyEnd : code == '2' ? kCarrierEntryStart : code == 'E' ? kCarrierFieldEscape : 0;
    }
    if (at >= key.size() || key[at] != c) return false;
  }
  return at == key.size();
}

// The value a stored item text stands for: a plain text as a string,
// anything else (typed, marked with a derived type, a sequence) with its
// items and types. NULL when memory runs out.
QuorvelXPathResult *stored_item(XPathEvalContext *ctx, const char *text) {
  if (text[0] == kCarrierMark || carrier_derived_code(text) != 0) return xpath_item_text_result(ctx, text);
  return xpath_string_result_take(qv::rt_strdup(carrier_text_value(text)));
}

// The value a map stores at the key (the empty sequence when none): the
// fields are walked as written and only the value found is decoded, so a
// lookup in a map of thousands of entries copies no other entry.
QuorvelXPathResult *stored_value_at(XPathEvalContext *ctx, const QuorvelNode *holder, const char *map,
                                    const char *key) {
  CarrierFieldReader reader{};
  XPathNodeArray *found = carrier_fields_begin(map, &reader) ? xpath_nodeset_new() : nullptr;
  if (!found) return nullptr;
  bool ok = true;
  std::string_view field, value;
  int state = 0;
  if (xpath_carrier_is_plain_map(map)) {
    state = xpath_map_find_indexed(ctx, holder, map, key, &value);
  } else {
    // Array members are keyed by their positions as written: plain digits
    // through the index, any other spelling by a scan.
    const char *position = carrier_text_value(key);
    if (plain_position(position)) state = xpath_array_find_indexed(ctx, holder, map, position, &value);
    else
      while (state == 0 && carrier_fields_next(&reader, &field, &value))
        if (field_reads_as(field, position)) state = 1;
  }
  ok = state >= 0;
  if (state == 1) {
    bool malformed = false;
    char *decoded = xpath_carrier_field_decode_marked(value, &malformed);
    QuorvelXPathResult *item = decoded != nullptr ? stored_item(ctx, decoded) : nullptr;
    qv::rt_free(decoded);
    ok = item != nullptr && append_items(ctx, found, item);
  }
  if (!ok) {
    xpath_nodeset_free(found);
    return nullptr;
  }
  found->sequence = 1;
  return xpath_nodeset_result(found);
}

// `holder` is the carrier whose text `map` is.
QuorvelXPathResult *stored_values(XPathEvalContext *ctx, const QuorvelNode *holder, const char *map, const char *key) {
  if (key != nullptr) return stored_value_at(ctx, holder, map, key);
  char **keys = nullptr, **values = nullptr;
  size_t count = 0;
  // The engine writes well-formed maps only, so a map that cannot be read
  // means memory ran out, not that the key is missing.
  if (!xpath_carrier_map_entries_marked(map, &keys, &values, &count)) return nullptr;
  XPathNodeArray *found = xpath_nodeset_new();
  bool ok = found != nullptr;
  for (size_t i = 0; ok && i < count; ++i) {
    if (key != nullptr && std::strcmp(keys[i], key) != 0) continue;
    QuorvelXPathResult *value = stored_item(ctx, values[i]);
    ok = value != nullptr && append_items(ctx, found, value);
    if (key != nullptr) break;
  }
  free_items(keys, count);
  free_items(values, count);
  if (!ok) {
    xpath_nodeset_free(found);
    return nullptr;
  }
  found->sequence = 1;
  return xpath_nodeset_result(found);
}

// Whether a key value can stand for an array position: an xs:integer, or
// an untyped value or node (cast to one). A decimal, a double, a string or
// any other typed value cannot (XPTY0004 on an array).
bool integer_key_value(const QuorvelXPathResult *value) {
  switch (value->kind) {
    case QUORVEL_XPATH_NUMBER:
      // A number without a type of its own is an integer literal's.
      if (value->type_name == nullptr)
        return value->integer_flag || std::trunc(value->value.number) == value->value.number;
      return xpath_atomic_derives(value->type_name, "xs:integer");
    case QUORVEL_XPATH_STRING:
      return value->type_name != nullptr && std::strcmp(value->type_name, "xs:untypedAtomic") == 0;
    default: return false;
  }
}

bool integer_key_item(const QuorvelNode *item) {
  if (xpath_item_is_node(item)) return true;
  const char *text = as_carrier(item)->text;
  const char letter = carrier_letter(text);
  if (letter == kCarrierUntypedAtomic) return true;
  const char *type = letter == kCarrierNumber ? xq_carrier_type_name(text) : nullptr;
  return type != nullptr && std::strcmp(type, "xs:integer") == 0;
}

// Whether a written lookup key is an integer literal.
bool digits_only(const char *text) {
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

// The key item texts of a lookup: the written name (a string) or integer,
// nothing for `*`, or the atomized items of the parenthesized key
// expression. *non_integer tells that a key of the expression cannot be an
// array position.
bool lookup_keys(XPathEvalContext *ctx, const XPathAstNode *node, TextList *keys, bool *non_integer) {
  *non_integer = false;
  if (node->child_count < 2) {
    if (std::strcmp(node->text, "*") != 0)
      keys->push(digits_only(node->text) ? xpath_carrier_typed_text(kCarrierNumber, node->text)
                                         : xpath_carrier_plain_text(node->text));
    return !keys->failed;
  }
  QuorvelXPathResult *value = evaluate_expr(ctx, node->children[1]);
  if (value == nullptr) return false;
  if (value->kind != QUORVEL_XPATH_NODESET) {
    keys->push(xpath_map_key_text(ctx, value));
    *non_integer = !integer_key_value(value);
  } else if (value->value.nodes != nullptr) {
    for (uint64_t i = 0; i < value->value.nodes->count; ++i) {
      QuorvelNode *item = value->value.nodes->items[i];
      if (xpath_item_is_marker(item)) continue;
      if (!integer_key_item(item)) *non_integer = true;
      keys->push(xpath_map_key_item_text(item));
    }
  }
  xpath_result_free(value);
  return !keys->failed;
}

// Whether the array holds a member at the key (a position written as the
// array writes it).
bool array_holds(XPathEvalContext *ctx, const QuorvelNode *holder, const char *array, const char *key) {
  std::string_view member;
  if (plain_position(key)) return xpath_array_find_indexed(ctx, holder, array, key, &member) == 1;
  CarrierFieldReader reader{};
  if (!carrier_fields_begin(array, &reader)) return false;
  std::string_view field, value;
  while (carrier_fields_next(&reader, &field, &value))
    if (field == key) return true;
  return false;
}

}  // namespace

QuorvelXPathResult *xpath_map_lookup(XPathEvalContext *ctx, const QuorvelNode *map_item, const char *key) {
  return stored_values(ctx, map_item, as_carrier(map_item)->text, key);
}

QuorvelXPathResult *evaluate_lookup(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (node->child_count == 0 || node->text == nullptr) return nullptr;
  QuorvelXPathResult *operand = evaluate_expr(ctx, node->children[0]);
  if (operand == nullptr) return nullptr;
  TextList keys;
  bool every = node->child_count < 2 && std::strcmp(node->text, "*") == 0;
  bool non_integer = false;
  XPathNodeArray *found = lookup_keys(ctx, node, &keys, &non_integer) ? xpath_nodeset_new() : nullptr;
  bool ok = found != nullptr;
  const bool typed = xpath_typed_rules(ctx);
  // Each map or array of the operand, in order, and each key in order.
  uint64_t count = operand->kind == QUORVEL_XPATH_NODESET && operand->value.nodes ? operand->value.nodes->count : 0;
  if (ok && typed && operand->kind != QUORVEL_XPATH_NODESET) {
    xpath_context_error(ctx, "XPTY0004: the operand of a lookup is neither a map nor an array");
    std::memcpy(ctx->error_code, "XPTY0004", 9);
    ok = false;
  }
  for (uint64_t i = 0; ok && i < count; ++i) {
    QuorvelNode *item = operand->value.nodes->items[i];
    if (xpath_item_is_marker(item)) continue;
    const char *map = item->kind == QUORVEL_NODE_ITEM ? as_carrier(item)->text : nullptr;
    if (map == nullptr || !xpath_carrier_is_map(map)) {
      if (!typed) continue;
      xpath_context_error(ctx, "XPTY0004: the operand of a lookup is neither a map nor an array");
      std::memcpy(ctx->error_code, "XPTY0004", 9);
      ok = false;
      break;
    }
    if (typed && non_integer && xpath_carrier_is_array(map)) {
      xpath_context_error(ctx, "XPTY0004: an array is looked up by xs:integer positions only");
      std::memcpy(ctx->error_code, "XPTY0004", 9);
      ok = false;
      break;
    }
    if (every) {
      QuorvelXPathResult *values = stored_values(ctx, item, map, nullptr);
      ok = values != nullptr && append_items(ctx, found, values);
      continue;
    }
    for (uint64_t k = 0; ok && k < keys.count; ++k) {
      // The whole text is checked to be an array only when the key misses.
      if (!xpath_carrier_is_plain_map(map) && !array_holds(ctx, item, map, carrier_text_value(keys.texts[k])) &&
          xpath_carrier_is_array(map)) {
        xpath_context_error(ctx, "FOAY0001: array position %s is out of bounds", carrier_text_value(keys.texts[k]));
        std::memcpy(ctx->error_code, "FOAY0001", 9);
        ok = false;
        break;
      }
      QuorvelXPathResult *values = stored_values(ctx, item, map, keys.texts[k]);
      ok = values != nullptr && append_items(ctx, found, values);
    }
  }
  xpath_result_free(operand);
  if (!ok) {
    xpath_nodeset_free(found);
    return nullptr;
  }
  found->sequence = 1;
  return xpath_nodeset_result(found);
}
