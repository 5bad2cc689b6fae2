// The JSON output method of serialize(): maps as objects, arrays as arrays,
// numbers and booleans as themselves, the empty sequence as null, nodes as
// their XML text and other atomics as strings. Nested maps and arrays are
// followed with a heap stack, never by recursion.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/json/json_functions.h"
#include "functions/json/json_text.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/context/eval_context.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/number_text.h"
#include "xpath/values/pseudo_node.h"

namespace {

// One open object or array: its keys (NULL for an array) and values.
struct Container {
  char **keys;
  char **values;
  size_t count;
  size_t next;
  bool array;
};

void release(Container *c) {
  free_items(c->keys, c->count);
  free_items(c->values, c->count);
}

void add_string(TextBuf *buf, std::string_view text) {
  buf->add("\"");
  json_escape_into(buf, text);
  buf->add("\"");
}

bool fail(XPathEvalContext *ctx, const char *code, const char *message) {
  xpath_context_error(ctx, "%s: serialize(): %s", code, message);
  std::memcpy(ctx->error_code, code, 9);
  return false;
}

// Writes a value that holds no further items; false with a message for a
// value JSON cannot hold.
bool write_leaf(XPathEvalContext *ctx, TextBuf *buf, const char *item) {
  switch (json_kind_of_item(item)) {
    case JsonKind::Null: buf->add("null"); return true;
    case JsonKind::Boolean: buf->add(item[2] == 't' ? "true" : "false"); return true;
    case JsonKind::Number: {
      size_t used = 0;
      double value = xpath_read_double(item + 2, &used);
      if (std::isnan(value) || std::isinf(value)) return fail(ctx, "SERE0020", "NaN and INF have no JSON form");
      buf->add(item + 2);
      return true;
    }
    default: break;
  }
  if (carrier_is_function(item)) return fail(ctx, "SERE0021", "a function item has no JSON form");
  if (carrier_letter(item) == kCarrierNodeRef && std::strlen(item) == kCarrierNodeRefLength) {
    QuorvelNode *node = xpath_carrier_node_of(ctx->document, item);
    if (node != nullptr) {
      char *text = node->kind == QUORVEL_NODE_ELEMENT
                       ? quorvel_element_serialize(reinterpret_cast<QuorvelElement *>(node), nullptr)
                       : get_node_text(node);
      if (text != nullptr) add_string(buf, text);
      qv::rt_free(text);
      return text != nullptr;
    }
  }
  add_string(buf, carrier_text_value(item));
  return true;
}

// Opens a map or array: its entries in order. False when memory runs out.
bool open_container(const char *item, Container *c, bool *array) {
  *c = Container{};
  *array = xpath_carrier_is_array(item);
  c->array = *array;
  if (*array) return xpath_carrier_array_members(item, &c->values, &c->count) == 1;
  return xpath_carrier_map_entries(item, &c->keys, &c->values, &c->count) == 1;
}

// Whether two keys of an object are the same string (keys of different
// types, such as "a" and xs:QName("a"), may be).
bool repeated_keys(const Container &c) {
  if (c.keys == nullptr || c.count < 2) return false;
  auto **sorted = static_cast<const char **>(qv::rt_alloc(c.count * sizeof(const char *)));
  if (sorted == nullptr) return false;
  for (size_t i = 0; i < c.count; ++i) sorted[i] = carrier_text_value(c.keys[i]);
  std::sort(sorted, sorted + c.count, [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
  bool repeated = false;
  for (size_t i = 1; i < c.count && !repeated; ++i) repeated = std::strcmp(sorted[i - 1], sorted[i]) == 0;
  qv::rt_free(sorted);
  return repeated;
}

}  // namespace

char *json_serialize_item(XPathEvalContext *ctx, const char *item) {
  // A map whose array test lost an allocation would be written as an
  // object: any lost allocation fails the whole text instead.
  unsigned long failures_before = qv::failed_allocations();
  TextBuf buf;
  Container *stack = nullptr;
  size_t depth = 0, capacity = 0;
  bool ok = true;
  const char *pending = item;
  char *single = nullptr;  // the one item of a sequence carrier
  while (ok) {
    if (pending != nullptr) {
      const char *value = pending;
      pending = nullptr;
      if (xpath_carrier_is_sequence(value)) {
        char **items = nullptr;
        size_t count = 0;
        ok = xpath_carrier_sequence_items(value, &items, &count) == 1;
        if (ok && count > 1) ok = fail(ctx, "SERE0023", "a sequence of more than one item has no JSON form");
        qv::rt_free(single);
        single = ok && count == 1 ? items[0] : nullptr;
        if (single != nullptr) items[0] = nullptr;
        free_items(items, count);
        if (!ok) break;
        value = single != nullptr ? single : kCarrierEmptySequence.data();
      }
      if (!xpath_carrier_is_map(value)) {
        ok = write_leaf(ctx, &buf, value);
      } else {
        if (depth == capacity) {
          size_t grown = capacity ? capacity * 2 : 8;
          auto *bigger = static_cast<Container *>(qv::rt_realloc(stack, grown * sizeof(Container)));
          if (bigger == nullptr) {
            ok = false;
            break;
          }
          stack = bigger;
          capacity = grown;
        }
        bool array = false;
        if (!open_container(value, &stack[depth], &array)) {
          ok = false;
          break;
        }
        ++depth;
        if (!array && repeated_keys(stack[depth - 1])) {
          ok = fail(ctx, "SERE0022", "two keys of a map are the same string");
          break;
        }
        buf.add(array ? "[" : "{");
      }
    }
    if (depth == 0) break;
    Container &top = stack[depth - 1];
    if (top.next == top.count) {
      buf.add(top.array ? "]" : "}");
      release(&top);
      --depth;
      continue;
    }
    size_t i = top.next++;
    if (i > 0) buf.add(",");
    if (top.keys != nullptr) {
      add_string(&buf, carrier_text_value(top.keys[i]));
      buf.add(":");
    }
    pending = top.values[i];
  }
  qv::rt_free(single);
  for (size_t i = 0; i < depth; ++i) release(&stack[i]);
  qv::rt_free(stack);
  if (!ok || buf.failed) return nullptr;
  if (qv::failed_allocations() != failures_before) {
    xpath_context_error(ctx, "out of memory");
    return nullptr;
  }
  return buf.take();
}
