// lang($language, $node?): whether the language of the node (the context
// node by default), from the nearest xml:lang attribute on it or its
// ancestors, is the argument's language or a sub-language of it. An empty
// xml:lang declares no language: nothing matches it.
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/support/core_functions.h"
#include "functions/support/handler_support.h"
#include "xpath/values/pseudo_node.h"

namespace {

constexpr const char *kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

bool is_language_attribute(QuorvelAttribute *attribute) {
  const char *name = quorvel_attribute_get_name(attribute);
  if (!name || std::strcmp(name, "xml:lang") != 0) return false;
  const char *uri = quorvel_attribute_namespace_uri(attribute);
  return !uri || !*uri || std::strcmp(uri, kXmlNamespace) == 0;
}

// The element's xml:lang value ("" when written empty), or NULL.
const char *language_of(QuorvelElement *element) {
  for (QuorvelAttribute *a = quorvel_element_first_attribute(element); a; a = quorvel_attribute_next(a)) {
    if (!is_language_attribute(a)) continue;
    const char *value = quorvel_attribute_get_value(element, a);
    return value ? value : "";
  }
  return nullptr;
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool language_matches(const char *value, const char *wanted) {
  size_t n = std::strlen(wanted);
  if (std::strlen(value) < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (fold(value[i]) != fold(wanted[i])) return false;
  return n > 0 && (value[n] == '\0' || value[n] == '-');
}

}  // namespace

XPATH_CORE_HANDLER(xpath_func_lang) {
  (void)user_data, (void)min_args, (void)max_args;
  if (nargs != 1 && nargs != 2) {
    xpath_context_error(ctx, "lang() requires 1 or 2 arguments, got %zu", nargs);
    return nullptr;
  }
  QuorvelXPathResult *held = nullptr;
  QuorvelNode *node = ctx->context_node;
  if (nargs == 2) {
    held = fn_eval_arg(ctx, args, nargs, 1);
    if (!held) return nullptr;
    node = fn_first_item(held);
  }
  if (node == nullptr || node->kind == QUORVEL_NODE_ITEM) {
    xpath_result_free(held);
    if (nargs == 1 && node == nullptr) return fn_boolean_result(false);
    return fn_coded_error(ctx, "XPTY0004", "lang(): the node is not a node");
  }
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, 0);
  if (!r) {
    xpath_result_free(held);
    return nullptr;
  }
  char *wanted = result_to_string(r);
  xpath_result_free(r);
  const bool out_of_memory = wanted == nullptr;
  bool result = false;
  // An attribute's language is its element's.
  if (node->kind == QUORVEL_NODE_ATTRIBUTE && xpath_is_pseudo_node(node))
    node = reinterpret_cast<QuorvelNode *>(as_attribute_node(node)->owner);
  // Other pseudo-nodes have no parent: the walk ends at them.
  while (wanted && node && !xpath_is_pseudo_node(node)) {
    if (node->kind == QUORVEL_NODE_ELEMENT) {
      if (const char *value = language_of(reinterpret_cast<QuorvelElement *>(node))) {
        result = language_matches(value, wanted);
        break;
      }
    }
    node = quorvel_node_parent(node);
  }
  qv::rt_free(wanted);
  xpath_result_free(held);
  if (out_of_memory) return nullptr;
  return fn_boolean_result(result);
}
