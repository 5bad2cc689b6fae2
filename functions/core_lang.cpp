// lang(): whether the language of the context node, from the nearest
// non-empty xml:lang (or lang) attribute on it or its ancestors, is the
// argument's language or a sub-language of it.
#include <cstring>

#include "core/alloc.h"
#include "functions/core_functions.h"
#include "functions/handler_support.h"
#include "xpath/pseudo_node.h"

namespace {

constexpr const char *kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

bool is_language_attribute(QuorvelAttribute *attribute) {
  const char *name = quorvel_attribute_get_name(attribute);
  if (!name || (std::strcmp(name, "lang") != 0 && std::strcmp(name, "xml:lang") != 0)) return false;
  const char *uri = quorvel_attribute_namespace_uri(attribute);
  const char *prefix = quorvel_attribute_prefix(attribute);
  return !uri || !*uri || std::strcmp(uri, kXmlNamespace) == 0 || (prefix && std::strcmp(prefix, "xml") == 0);
}

// The element's non-empty language value, or NULL.
const char *language_of(QuorvelElement *element) {
  for (QuorvelAttribute *a = quorvel_element_first_attribute(element); a; a = quorvel_attribute_next(a)) {
    if (!is_language_attribute(a)) continue;
    const char *value = quorvel_attribute_get_value(element, a);
    return value && *value ? value : nullptr;
  }
  return nullptr;
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool language_matches(const char *value, const char *wanted) {
  size_t n = std::strlen(wanted);
  if (std::strlen(value) < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (fold(value[i]) != fold(wanted[i])) return false;
  return value[n] == '\0' || value[n] == '-';
}

}  // namespace

XPATH_CORE_HANDLER(xpath_func_lang) {
  (void)user_data, (void)min_args, (void)max_args;
  if (nargs != 1) {
    xpath_context_error(ctx, "lang() requires exactly 1 argument, got %zu", nargs);
    return nullptr;
  }
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, 0);
  if (!r) return nullptr;
  char *wanted = result_to_string(r);
  xpath_result_free(r);
  bool result = false;
  QuorvelNode *node = ctx->context_node;
  // Pseudo-nodes have no parent: the walk ends at them.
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
  return fn_boolean_result(result);
}
