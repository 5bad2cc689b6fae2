// root, namespace-uri-for-prefix, in-scope-prefixes and generate-id: what a
// node's position in its tree tells. Ancestors are read through parent
// links, every walk a loop.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/support/handler_support.h"
#include "functions/maps/higher_order_support.h"
#include "functions/support/library_functions.h"
#include "functions/items/sequence_items.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/eval/tree_root.h"
#include "quorvel.h"

namespace {

constexpr const char *kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// The node of argument `index` (the context node when the call has no such
// argument); NULL with *empty set when the argument is the empty sequence.
// *held keeps the argument's result until the caller frees it. False when
// the call must fail (*held is then freed).
bool optional_node_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, const char *function,
                       QuorvelNode **node, QuorvelXPathResult **held) {
  *node = nullptr;
  *held = nullptr;
  if (nargs <= index) {
    *node = ctx->context_node;
    if (*node == nullptr || xpath_item_is_marker(*node)) {
      fn_coded_error(ctx, "XPDY0002", function);
      return false;
    }
    if ((*node)->kind == QUORVEL_NODE_ITEM) {
      fn_coded_error(ctx, "XPTY0004", function);
      return false;
    }
    return true;
  }
  *held = fn_eval_arg(ctx, args, nargs, index);
  if (*held == nullptr) return false;
  if (fn_is_empty_nodeset(*held)) return true;
  QuorvelNode *first = fn_first_item(*held);
  if (first == nullptr || xpath_item_is_marker(first) || first->kind == QUORVEL_NODE_ITEM ||
      (*held)->value.nodes->count != 1) {
    fn_coded_error(ctx, "XPTY0004", function);
    xpath_result_free(*held);
    *held = nullptr;
    return false;
  }
  *node = first;
  return true;
}

QuorvelXPathResult *single_node_result(QuorvelNode *node) {
  XPathNodeArray *out = xpath_nodeset_new();
  if (out == nullptr) return nullptr;
  if (node && xpath_nodeset_add(out, node) != QUORVEL_OK) {
    xpath_nodeset_free(out);
    return nullptr;
  }
  return fn_nodeset_result(out);
}

QuorvelElement *element_of(QuorvelNode *node) {
  return node && node->kind == QUORVEL_NODE_ELEMENT ? quorvel_node_as_element(node) : nullptr;
}

QuorvelElement *parent_element(QuorvelElement *element) {
  return element_of(quorvel_node_parent(reinterpret_cast<QuorvelNode *>(element)));
}

bool seen_prefix(const char *const *prefixes, size_t count, const char *prefix) {
  for (size_t i = 0; i < count; ++i)
    if (std::strcmp(prefixes[i], prefix) == 0) return true;
  return false;
}

}  // namespace

XPATH_CORE_HANDLER(fn_root) {
  FN_UNUSED_EXTRAS;
  QuorvelNode *node = nullptr;
  QuorvelXPathResult *held = nullptr;
  if (!optional_node_arg(ctx, args, nargs, 0, "root(): a node was expected", &node, &held)) return nullptr;
  QuorvelXPathResult *r = single_node_result(xpath_tree_root(node));
  xpath_result_free(held);
  return r;
}

// namespace-uri-for-prefix($prefix, $element): "" and the empty sequence
// name the default namespace; an unbound prefix gives the empty sequence.
XPATH_CORE_HANDLER(fn_namespace_uri_for_prefix) {
  FN_UNUSED_EXTRAS;
  char *prefix = nullptr;
  if (!arg_text(ctx, args, nargs, 0, true, &prefix)) return nullptr;
  QuorvelNode *node = nullptr;
  QuorvelXPathResult *held = nullptr;
  QuorvelXPathResult *r = nullptr;
  if (optional_node_arg(ctx, args, nargs, 1, "namespace-uri-for-prefix(): an element was expected", &node, &held)) {
    QuorvelElement *element = element_of(node);
    const char *uri = nullptr;
    if (element == nullptr) {
      fn_coded_error(ctx, "XPTY0004", "namespace-uri-for-prefix(): an element was expected");
    } else {
      const char *p = prefix ? prefix : "";
      uri = std::strcmp(p, "xml") == 0 ? kXmlNamespace : quorvel_element_namespace_for_prefix(element, p);
      r = uri && *uri ? fn_string_result_copy(uri) : fn_nodeset_result(nullptr);
    }
  }
  xpath_result_free(held);
  qv::rt_free(prefix);
  return r;
}

// in-scope-prefixes($element): "xml", then every prefix bound on the
// element or an ancestor and not undeclared nearer, nearest first; "" for
// a default namespace in scope.
XPATH_CORE_HANDLER(fn_in_scope_prefixes) {
  FN_UNUSED_EXTRAS;
  QuorvelNode *node = nullptr;
  QuorvelXPathResult *held = nullptr;
  constexpr const char *kExpected = "in-scope-prefixes(): an element was expected";
  if (!optional_node_arg(ctx, args, nargs, 0, kExpected, &node, &held)) return nullptr;
  QuorvelElement *start = element_of(node);
  if (start == nullptr) {
    xpath_result_free(held);
    return fn_coded_error(ctx, "XPTY0004", kExpected);
  }
  size_t total = 1;
  for (QuorvelElement *e = start; e; e = parent_element(e)) total += quorvel_element_namespace_count(e);
  const char **seen = static_cast<const char **>(qv::rt_alloc(total * sizeof(const char *)));
  QuorvelXPathResult *seq = seen ? seq_new() : nullptr;
  bool ok = seq && seq_push_value(seq, "xml");
  size_t count = 0;
  if (ok) seen[count++] = "xml";
  for (QuorvelElement *e = start; ok && e; e = parent_element(e)) {
    size_t n = quorvel_element_namespace_count(e);
    for (size_t i = 0; ok && i < n; ++i) {
      const char *prefix = quorvel_element_namespace_decl_prefix(e, i);
      const char *uri = quorvel_element_namespace_decl_uri(e, i);
      if (prefix == nullptr) prefix = "";
      if (seen_prefix(seen, count, prefix)) continue;
      seen[count++] = prefix;  // an undeclaration hides the outer binding
      if (uri && *uri) ok = seq_push_value(seq, prefix);
    }
  }
  // The element's own name may carry a binding no declaration shows (a
  // tree built through the interface).
  const char *local = nullptr, *own_prefix = nullptr, *own_uri = nullptr;
  quorvel_element_expanded_name(start, &local, &own_prefix, &own_uri);
  if (ok && own_uri && *own_uri && !seen_prefix(seen, count, own_prefix ? own_prefix : ""))
    ok = seq_push_value(seq, own_prefix ? own_prefix : "");
  qv::rt_free(seen);
  xpath_result_free(held);
  return finish_seq(seq, ok);
}

namespace {

// The identifier of a node: "n" and the node's address in hexadecimal.
// Attribute and namespace nodes are made afresh by each step that reaches
// them, so theirs is their element's, a letter for the kind and their name
// in hexadecimal: the same node gives the same identifier every time.
char *node_identifier(QuorvelNode *node) {
  const void *anchor = node;
  const char *name = nullptr;
  char kind = 0;
  if (node->kind == QUORVEL_NODE_ATTRIBUTE && as_attribute_node(node)->owner) {
    anchor = as_attribute_node(node)->owner;
    name = as_attribute_node(node)->name;
    kind = 'a';
  } else if (node->kind == QUORVEL_NODE_NAMESPACE && as_namespace_node(node)->owner) {
    anchor = as_namespace_node(node)->owner;
    name = as_namespace_node(node)->prefix;
    kind = 's';
  }
  size_t name_length = name ? std::strlen(name) : 0;
  char *out = static_cast<char *>(qv::rt_alloc(24 + 2 * name_length));
  if (!out) return nullptr;
  int length = std::snprintf(out, 24, "n%" PRIxPTR, reinterpret_cast<uintptr_t>(anchor));
  char *at = out + (length > 0 ? length : 0);
  if (kind) *at++ = kind;
  constexpr char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < name_length; ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    *at++ = kHex[c >> 4];
    *at++ = kHex[c & 15];
  }
  *at = '\0';
  return out;
}

}  // namespace

// generate-id($node): "" for the empty sequence, else an NCName of letters
// and digits that stays the same for the node and differs between nodes
// while the tree lives.
XPATH_CORE_HANDLER(fn_generate_id) {
  FN_UNUSED_EXTRAS;
  QuorvelNode *node = nullptr;
  QuorvelXPathResult *held = nullptr;
  if (!optional_node_arg(ctx, args, nargs, 0, "generate-id(): a node was expected", &node, &held)) return nullptr;
  QuorvelXPathResult *r = node ? fn_string_result(node_identifier(node)) : fn_string_result_copy("");
  xpath_result_free(held);
  return r;
}
