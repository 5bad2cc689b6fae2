// generate-id(): identifiers "id1", "id2", ... in the order in which a run
// first asks about each node, kept in a hash table so that numbering n
// nodes costs O(n). Attribute and namespace items are made afresh by every
// step that reaches them, so they are known by their owner element, kind
// and name instead of their address, and atomic items by their text.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/node.h"
#include "functions/support/handler_support.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xslt/model/engine.h"
#include "xslt/model/xslt_functions.h"
#include "xslt/run/key_functions.h"
#include "xpath/front/ast.h"

namespace {

constexpr uint64_t kHashBasis = 0x14650fb0739d0383ULL;
constexpr uint64_t kHashPrime = 0x100000001b3ULL;
constexpr size_t kFirstCapacity = 16;
constexpr size_t kMostExpected = size_t{1} << 20;

uint64_t hash_bytes(uint64_t h, const void *bytes, size_t length) {
  const auto *p = static_cast<const unsigned char *>(bytes);
  for (size_t i = 0; i < length; ++i) h = (h ^ p[i]) * kHashPrime;
  return h;
}

// The key of a node; `name` is borrowed from the node.
struct NodeKey {
  const void *identity;
  uint32_t kind;
  const char *name;
};

NodeKey key_of(QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_ATTRIBUTE) {
    XPathAttributeNode *attribute = as_attribute_node(node);
    if (attribute->owner != nullptr)
      return {attribute->owner, node->kind, attribute->name != nullptr ? attribute->name : ""};
  } else if (node->kind == QUORVEL_NODE_NAMESPACE) {
    XPathNamespaceNode *ns = as_namespace_node(node);
    if (ns->owner != nullptr) return {ns->owner, node->kind, ns->prefix != nullptr ? ns->prefix : ""};
  } else if (node->kind == QUORVEL_NODE_ITEM) {
    // An atomic item has no identity beyond its value.
    XPathItemCarrier *carrier = as_carrier(node);
    return {nullptr, node->kind, carrier->text != nullptr ? carrier->text : ""};
  }
  return {node, node->kind, nullptr};
}

uint64_t hash_key(const NodeKey &key) {
  uint64_t h = hash_bytes(kHashBasis, &key.identity, sizeof key.identity);
  h = hash_bytes(h, &key.kind, sizeof key.kind);
  if (key.name != nullptr) h = hash_bytes(h, key.name, std::strlen(key.name) + 1);
  return h;
}

bool same_key(const XsltGeneratedIdKey &stored, const NodeKey &key, uint64_t hash) {
  if (stored.hash != hash || stored.identity != key.identity || stored.kind != key.kind) return false;
  if (stored.name == nullptr || key.name == nullptr) return stored.name == key.name;
  return std::strcmp(stored.name, key.name) == 0;
}

size_t slot_of(uint64_t hash, size_t slot_count) { return (hash ^ (hash >> 32)) & (slot_count - 1); }

// Rebuilds the slot array at the given size (a power of two).
bool rehash(XsltGeneratedIdTable *table, size_t slot_count) {
  auto *slots = static_cast<uint32_t *>(qv::rt_calloc(slot_count, sizeof(uint32_t)));
  if (slots == nullptr) return false;
  for (size_t i = 0; i < table->count; ++i) {
    size_t s = slot_of(table->keys[i].hash, slot_count);
    while (slots[s] != 0) s = (s + 1) & (slot_count - 1);
    slots[s] = static_cast<uint32_t>(i + 1);
  }
  qv::rt_free(table->slots);
  table->slots = slots;
  table->slot_count = slot_count;
  return true;
}

// The number of identifiers a run that numbers more than a handful of a
// document's nodes is sized for at once: about one per 32 bytes of its
// source text, as many as its elements and their text nodes, so that the
// table is not copied again and again as it doubles.
size_t expected_count(QuorvelNode *node) {
  if (node->kind != QUORVEL_NODE_ELEMENT) return 0;
  const QuorvelDocument *doc = node_public_document(node);
  if (doc == nullptr) return 0;
  const uint64_t estimate = doc->source_length / 32;
  return estimate > kMostExpected ? kMostExpected : static_cast<size_t>(estimate);
}

// Room for one more key: the key array starts at 16, jumps to the expected
// count of a large run (`expected`), and otherwise doubles; the slot array
// stays twice its size.
bool reserve_one(XsltGeneratedIdTable *table, size_t expected) {
  if (table->count < table->capacity) return true;
  if (table->capacity >= UINT32_MAX / 4) return false;
  size_t capacity = table->capacity == 0 ? kFirstCapacity : table->capacity * 2;
  if (table->capacity == kFirstCapacity) {
    while (capacity < expected) capacity *= 2;
  }
  auto *keys =
      static_cast<XsltGeneratedIdKey *>(qv::rt_realloc(table->keys, capacity * sizeof(XsltGeneratedIdKey)));
  if (keys == nullptr) return false;
  table->keys = keys;
  // The larger key array is kept either way; the capacity grows only with
  // the slots, so a failed rehash leaves a consistent table.
  if (!rehash(table, capacity * 2)) return false;
  table->capacity = capacity;
  return true;
}

// The arguments of `key(name, value)` when the expression is that call,
// alone or filtered by `[1]`: generate-id() only needs its first node.
XPathAstNode **first_of_key_call(const XPathAstNode *arg, size_t *nargs) {
  if (arg->kind == XPATH_AST_FILTER && arg->child_count == 2) {
    const XPathAstNode *predicate = arg->children[1];
    if (predicate->kind != XPATH_AST_NUMBER || predicate->number != 1.0) return nullptr;
    arg = arg->children[0];
  }
  if (arg->kind != XPATH_AST_FUNCTION_CALL || arg->text == nullptr || std::strcmp(arg->text, "key") != 0 ||
      arg->child_count < 2 || arg->child_count > 3)
    return nullptr;
  *nargs = static_cast<size_t>(arg->child_count);
  return arg->children;
}

// Whether the expression is `.` (the context item).
bool is_context_item(const XPathAstNode *arg) {
  if (arg->kind == XPATH_AST_RELATIVE_PATH && arg->child_count == 1) arg = arg->children[0];
  return arg->kind == XPATH_AST_STEP && arg->axis == XPATH_AXIS_SELF && arg->child_count == 1 &&
         arg->children[0]->kind == XPATH_AST_NODE_TYPE_TEST && arg->children[0]->text != nullptr &&
         std::strcmp(arg->children[0]->text, "node") == 0;
}

}  // namespace

size_t xslt_generated_id(XsltTransformState *state, QuorvelNode *node) {
  if (state == nullptr || node == nullptr) return 0;
  if (state->generated_ids == nullptr) {
    state->generated_ids = static_cast<XsltGeneratedIdTable *>(qv::rt_calloc(1, sizeof(XsltGeneratedIdTable)));
    if (state->generated_ids == nullptr) return 0;
  }
  XsltGeneratedIdTable *table = state->generated_ids;
  NodeKey key = key_of(node);
  uint64_t hash = hash_key(key);
  if (table->slot_count > 0) {
    for (size_t s = slot_of(hash, table->slot_count); table->slots[s] != 0; s = (s + 1) & (table->slot_count - 1))
      if (same_key(table->keys[table->slots[s] - 1], key, hash)) return table->slots[s];
  }
  char *name = nullptr;
  if (key.name != nullptr && (name = qv::rt_strdup(key.name)) == nullptr) return 0;
  if (!reserve_one(table, table->capacity == kFirstCapacity ? expected_count(node) : 0)) {
    qv::rt_free(name);
    return 0;
  }
  table->keys[table->count] = XsltGeneratedIdKey{key.identity, key.kind, name, hash};
  // A numbered node of a temporary tree must not be freed: a node made
  // later at its address would take its identifier.
  xslt_fragments_escape_node(state, node);
  size_t id = ++table->count;
  size_t s = slot_of(hash, table->slot_count);
  while (table->slots[s] != 0) s = (s + 1) & (table->slot_count - 1);
  table->slots[s] = static_cast<uint32_t>(id);
  return id;
}

XSLT_FUNCTION_HANDLER(xslt_fn_generate_id) {
  (void)min_args, (void)max_args;
  auto *state = static_cast<XsltTransformState *>(user_data);
  QuorvelNode *node = nullptr;
  QuorvelXPathResult *value = nullptr;
  size_t key_nargs = 0;
  XPathAstNode **key_args = nargs > 0 && args[0] != nullptr ? first_of_key_call(args[0], &key_nargs) : nullptr;
  QuorvelNode *context = ctx != nullptr ? ctx->context_node : nullptr;
  if (nargs > 0 && context != nullptr && !xpath_item_is_marker(context) && context->kind != QUORVEL_NODE_ITEM &&
      args[0] != nullptr && is_context_item(args[0])) {
    node = context;
  } else if (nargs > 0) {
    value = key_args != nullptr ? xslt_key_first(ctx, key_args, key_nargs, user_data)
                                : fn_eval_arg(ctx, args, nargs, 0);
    if (value != nullptr) node = fn_first_item(value);
  } else if (ctx != nullptr && ctx->context_node != nullptr && !xpath_item_is_marker(ctx->context_node)) {
    // Without an argument the identifier is the context node's, as inside a
    // predicate: `//item[generate-id() = generate-id(key('k', @g)[1])]`
    // compares each item, not the instruction's current node.
    node = ctx->context_node;
  } else if (state != nullptr) {
    node = state->current_node;
  }
  if (node == nullptr || state == nullptr) {
    xpath_result_free(value);
    return fn_string_result_copy("");
  }
  char text[32];
  std::snprintf(text, sizeof text, "id%zu", xslt_generated_id(state, node));
  xpath_result_free(value);
  return fn_string_result_copy(text);
}
