// local-name, name and namespace-uri of the context node or of the first
// node of the argument.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "functions/support/core_functions.h"
#include "functions/support/handler_support.h"
#include "xpath/context/language_rules.h"
#include "xpath/values/pseudo_node.h"

namespace {

// Each handler at the end fixes a part and an arity message and calls name_function, which picks
// the node, and node_part then chooses the source of the text by node kind. Every string built on
// the way is a fresh copy, so it outlives the evaluated argument that the node came from. A node
// without the requested part yields an empty string, not a failure.
enum class NamePart { Local, Qualified, NamespaceUri };

// Returns a pointer into the given string, so it lives only as long as that string; callers
// duplicate it at once. "a:b" gives "b", "b" gives "b", "a:" and NULL give "".
const char *after_last_colon(const char *name) {
  const char *colon = name ? std::strrchr(name, ':') : nullptr;
  return colon ? colon + 1 : (name ? name : "");
}

char *element_part(QuorvelElement *element, NamePart part) {
  const char *local = quorvel_element_name(element);
  switch (part) {
    case NamePart::Local:
      return qv::rt_strdup(after_last_colon(local));
    case NamePart::Qualified:
      // Only elements have their prefix joined on here; attributes and instructions return their
      // stored name unchanged.
      return qv::rt_qualified_name(quorvel_element_get_prefix(element), local);
    case NamePart::NamespaceUri: {
      const char *uri = quorvel_element_get_namespace_uri(element);
      return qv::rt_strdup(uri ? uri : "");
    }
  }
  return nullptr;
}

// The part for a node, the same whether the node is the context node or an
// argument's. A namespace node's expanded name has no namespace URI.
char *node_part(QuorvelNode *node, NamePart part) {
  // An absent context node ends here under the untyped rules, giving "" instead of an error.
  if (!node) return qv::rt_strdup("");
  switch (node->kind) {
    case QUORVEL_NODE_ELEMENT:
      return element_part(reinterpret_cast<QuorvelElement *>(node), part);
    case QUORVEL_NODE_PI: {
      // The expanded name of an instruction is its target, however it is reached.
      if (part == NamePart::NamespaceUri) break;
      const char *target = quorvel_pi_node_get_target(node);
      return qv::rt_strdup(part == NamePart::Local ? after_last_colon(target) : (target ? target : ""));
    }
    case QUORVEL_NODE_ATTRIBUTE: {
      const XPathAttributeNode *attribute = as_attribute_node(node);
      if (part == NamePart::NamespaceUri)
        return qv::rt_strdup(attribute->namespace_uri ? attribute->namespace_uri : "");
      return qv::rt_strdup(part == NamePart::Local ? after_last_colon(attribute->name)
                                                   : (attribute->name ? attribute->name : ""));
    }
    // The prefix answers both Local and Qualified, and a node without one has the empty name.
    case QUORVEL_NODE_NAMESPACE: {
      const XPathNamespaceNode *ns = as_namespace_node(node);
      if (part == NamePart::NamespaceUri) break;
      return qv::rt_strdup(ns->prefix ? ns->prefix : "");
    }
    default:
      break;
  }
  // Reached by kinds that have no name and by the namespace URI of instructions and namespace
  // nodes.
  return qv::rt_strdup("");
}

QuorvelXPathResult *name_function(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, NamePart part,
                                  const char *arity_message) {
  if (nargs > 1) {
    xpath_context_error(ctx, "%s", arity_message);
    return nullptr;
  }
  // The typed branch comes first because it also handles the call without arguments, where the
  // helper decides what a missing node means.
  if (xpath_typed_rules(ctx)) {
    // $arg as node()?: an item that is no node, or several, is XPTY0004.
    QuorvelNode *node = nullptr;
    QuorvelXPathResult *held = nullptr;
    if (!fn_optional_node_argument(ctx, args, nargs, &node, &held)) return nullptr;
    char *text = node_part(node, part);
    // The node may belong to the held result, so this release must follow the copy made by
    // node_part.
    xpath_result_free(held);
    return fn_string_result(text);
  }
  if (nargs == 0) return fn_string_result(node_part(ctx->context_node, part));
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, 0);
  if (!r) return nullptr;
  // Later items of the argument are ignored here, while the typed branch rejects them.
  char *text = node_part(fn_first_item(r), part);
  xpath_result_free(r);
  return fn_string_result(text);
}

}  // namespace

XPATH_CORE_HANDLER(xpath_func_local_name) {
  (void)user_data, (void)min_args, (void)max_args;
  return name_function(ctx, args, nargs, NamePart::Local, "local-name() requires 0 or 1 argument");
}

XPATH_CORE_HANDLER(xpath_func_name) {
  (void)user_data, (void)min_args, (void)max_args;
  return name_function(ctx, args, nargs, NamePart::Qualified, "name() requires 0 or 1 argument");
}

XPATH_CORE_HANDLER(xpath_func_namespace_uri) {
  (void)user_data, (void)min_args, (void)max_args;
  return name_function(ctx, args, nargs, NamePart::NamespaceUri, "namespace-uri() requires 0 or 1 argument");
}
