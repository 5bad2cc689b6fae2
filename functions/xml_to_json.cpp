// xml-to-json: elements carrying key attributes read back into maps; a
// child named map or array becomes a nested map. Nesting is followed with
// a heap stack.
#include <cstring>

#include "core/alloc.h"
#include "functions/carrier_helpers.h"
#include "functions/handler_support.h"
#include "functions/json_functions.h"
#include "functions/library_functions.h"
#include "functions/sequence_items.h"
#include "functions/json_text.h"
#include "xpath/carrier_text.h"
#include "xpath/node_array.h"
#include "quorvel.h"

namespace {

// Levels live in raw heap memory that qv::rt_realloc may move bytewise, so a field added here must
// survive such a move without a constructor or destructor running.
struct Level {
  QuorvelNode *next;  // the next child to visit
  XPathMapBuilder builder;
  // Borrowed from the child's "key" attribute and not freed here; null for the bottom level, which
  // has no parent map.
  const char *key;  // under which the parent stores this level's map
};

// Only the local name is compared; prefix and namespace URI play no part.
bool is_container(QuorvelElement *e) {
  const char *local = nullptr, *prefix = nullptr, *uri = nullptr;
  quorvel_element_expanded_name(e, &local, &prefix, &uri);
  return local && (std::strcmp(local, "map") == 0 || std::strcmp(local, "array") == 0);
}

// The map the element's keyed children describe, as a new text.
char *element_map_text(QuorvelElement *element) {
  Level *stack = static_cast<Level *>(qv::rt_alloc(8 * sizeof(Level)));
  if (!stack) return nullptr;
  size_t depth = 1, capacity = 8;
  stack[0] = Level{quorvel_node_first_child(quorvel_element_as_node(element)), XPathMapBuilder{}, nullptr};
  char *result = nullptr;
  bool ok = true;
  while (ok && depth > 0) {
    Level &top = stack[depth - 1];
    if (!top.next) {
      char *text = top.builder.failed ? nullptr : xpath_map_encode(&top.builder);
      map_entries_free(&top.builder);
      const char *key = top.key;
      // Popping before the error check keeps the final cleanup loop from freeing this level's
      // builder a second time.
      --depth;
      if (!text) {
        ok = false;
      } else if (depth == 0) {
        result = text;
      } else {
        xpath_map_builder_add(&stack[depth - 1].builder, key, text);
        qv::rt_free(text);
      }
      continue;
    }
    QuorvelNode *child = top.next;
    // Advance before a possible push: the parent then resumes after this child, and `top` may
    // dangle once the stack is reallocated.
    top.next = quorvel_node_next_sibling(child);
    QuorvelElement *e = child->kind == QUORVEL_NODE_ELEMENT ? quorvel_node_as_element(child) : nullptr;
    const char *key = e ? quorvel_element_attribute(e, "key") : nullptr;
    // An element without a key is skipped with its whole subtree, even if it is a container.
    if (!key) continue;
    if (!is_container(e)) {
      // A number, boolean or null keeps its kind; a string is an untyped text.
      const char *local = nullptr, *prefix = nullptr, *uri = nullptr;
      quorvel_element_expanded_name(e, &local, &prefix, &uri);
      const char *text = quorvel_element_text(e);
      bool string = local == nullptr || std::strcmp(local, "string") == 0;
      bool null = local != nullptr && std::strcmp(local, "null") == 0;
      // A null element yields "null" whatever text it holds.
      char *item = string ? xpath_carrier_plain_text(text ? text : "") : json_token_item(null ? "null" : text ? text : "");
      if (item == nullptr) top.builder.failed = true;
      else xpath_map_builder_add(&top.builder, key, item);
      qv::rt_free(item);
      continue;
    }
    // With 8 levels in use, the next nested container doubles the stack to 16.
    if (depth == capacity) {
      auto *bigger = static_cast<Level *>(qv::rt_realloc(stack, capacity * 2 * sizeof(Level)));
      if (!bigger) {
        ok = false;
        break;
      }
      stack = bigger;
      capacity *= 2;
    }
    stack[depth++] = Level{quorvel_node_first_child(child), XPathMapBuilder{}, key};
  }
  // After a normal finish depth is 0 and nothing is left to free; after a failure this releases
  // the levels still open.
  for (size_t i = 0; i < depth; ++i) map_entries_free(&stack[i].builder);
  qv::rt_free(stack);
  return ok ? result : nullptr;
}

}  // namespace

XPATH_CORE_HANDLER(fn_xml_to_json) {
  FN_UNUSED_EXTRAS;
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, 0);
  if (!r) return nullptr;
  QuorvelXPathResult *seq = seq_new();
  bool ok = seq != nullptr;
  // An argument that is not a node set gives an empty sequence.
  const XPathNodeArray *items = r->kind == QUORVEL_XPATH_NODESET ? r->value.nodes : nullptr;
  for (uint64_t i = 0; ok && items && i < items->count; ++i) {
    QuorvelNode *item = items->items[i];
    if (xpath_item_is_marker(item) || item->kind != QUORVEL_NODE_ELEMENT) continue;
    char *text = element_map_text(quorvel_node_as_element(item));
    ok = text && seq_push_str(ctx, seq, text);
    qv::rt_free(text);
  }
  // `items` points into `r`, so it is freed only after the loop.
  xpath_result_free(r);
  if (!ok) {
    xpath_result_free(seq);
    return nullptr;
  }
  return seq;
}
