// Map and array constructors and the lookup operator. Maps and arrays are
// single carrier texts; a map or array held as a value is stored as its own
// text, escaped as a field, so it reads back whole at any depth.
#include <cstring>
#include <string_view>

#include "core/alloc.h"
#include "xpath/carrier_fields.h"
#include "xpath/carrier_format.h"
#include "xpath/carrier_text.h"
#include "xpath/conversions.h"
#include "xpath/item_texts.h"
#include "xpath/node_array.h"
#include "xpath/operators.h"
#include "xpath/pseudo_node.h"
#include "xpath/result.h"
#include "xpath/form_dispatch.h"
#include "xpath/value_carrier.h"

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
  return xpath_item_text_of(ctx, value);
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

}  // namespace

QuorvelXPathResult *evaluate_map(XPathEvalContext *ctx, const XPathAstNode *node) {
  uint64_t pairs = node->child_count / 2;
  TextList keys, values;
  // A key or value whose evaluation fails with an error reads "".
  for (uint64_t i = 0; i < pairs; ++i) {
    bool hard = false;
    QuorvelXPathResult *key = xpath_evaluate_absorbing(ctx, node->children[2 * i], &hard);
    keys.push(key != nullptr ? xpath_to_string(key) : hard ? nullptr : qv::rt_strdup(""));
    xpath_result_free(key);
    QuorvelXPathResult *value = xpath_evaluate_absorbing(ctx, node->children[2 * i + 1], &hard);
    values.push(value != nullptr || !hard ? member_text(ctx, value) : nullptr);
    xpath_result_free(value);
  }
  if (keys.failed || values.failed) return nullptr;
  // Sorted by key bytewise, a shorter key first on a tie; stable, so
  // duplicate keys stay in constructor order. One map literal has few pairs.
  for (uint64_t i = 1; i < pairs; ++i)
    for (uint64_t j = i; j > 0 && std::string_view(keys.texts[j]) < std::string_view(keys.texts[j - 1]); --j) {
      std::swap(keys.texts[j], keys.texts[j - 1]);
      std::swap(values.texts[j], values.texts[j - 1]);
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
    QuorvelXPathResult *value = xpath_evaluate_absorbing(ctx, node->children[i], &hard);
    members.push(value != nullptr || !hard ? member_text(ctx, value) : nullptr);
    xpath_result_free(value);
  }
  return finish_array(members);
}

QuorvelXPathResult *evaluate_curly_array(XPathEvalContext *ctx, const XPathAstNode *node) {
  TextList members;
  for (uint64_t i = 0; i < node->child_count; ++i) {
    bool hard = false;
    QuorvelXPathResult *value = xpath_evaluate_absorbing(ctx, node->children[i], &hard);
    if (hard) return nullptr;
    if (value == nullptr) continue;  // a child failing with an error adds nothing
    if (value->kind != QUORVEL_XPATH_NODESET) {
      members.push(xpath_item_text_of(ctx, value));
    } else if (value->value.nodes != nullptr) {
      for (uint64_t k = 0; k < value->value.nodes->count; ++k) {
        QuorvelNode *item = value->value.nodes->items[k];
        if (xpath_item_is_marker(item)) continue;
        members.push(xpath_node_item_text(item));  // each item a member of its own
      }
    }
    xpath_result_free(value);
  }
  return finish_array(members);
}

QuorvelXPathResult *evaluate_lookup(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (node->child_count == 0) return nullptr;
  QuorvelXPathResult *operand = evaluate_expr(ctx, node->children[0]);
  if (operand == nullptr) return nullptr;
  const char *map = first_map(operand, false);
  char **keys = nullptr, **values = nullptr;
  size_t count = 0;
  char *found = nullptr;
  bool memory = false;
  if (map != nullptr && node->text != nullptr) {
    // The engine writes well-formed maps only, so a map that cannot be read
    // means memory ran out, not that the key is missing.
    if (xpath_carrier_map_entries(map, &keys, &values, &count)) {
      for (size_t i = 0; i < count && found == nullptr; ++i)
        if (std::strcmp(keys[i], node->text) == 0) memory = (found = qv::rt_strdup(values[i])) == nullptr;
      free_items(keys, count);
      free_items(values, count);
    } else {
      memory = true;
    }
  }
  xpath_result_free(operand);
  if (memory) return nullptr;
  if (found == nullptr) return xpath_empty_sequence();
  if (found[0] == kCarrierMark) {
    QuorvelXPathResult *value = xpath_item_text_result(ctx, found);
    qv::rt_free(found);
    return value;
  }
  char *text = qv::rt_strdup(carrier_text_value(found));
  qv::rt_free(found);
  return xpath_string_result_take(text);
}
