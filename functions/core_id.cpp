// id(): the elements whose ID attribute holds one of the argument's
// whitespace-separated tokens, token by token, each token's elements in
// document order. The element walk is iterative (pre-order through
// first-child, next-sibling and parent links), so no depth of tree costs
// stack.
#include <cstring>

#include "core/alloc.h"
#include "core/document.h"
#include "core/element.h"
#include "functions/core_functions.h"
#include "functions/handler_support.h"
#include "parser/dtd/dtd.h"
#include "xpath/node_array.h"

namespace {

bool is_id_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool attribute_is_id(QuorvelDocument *doc, QuorvelElement *element, QuorvelAttribute *attribute) {
  const char *name = quorvel_attribute_get_name(attribute);
  if (!name) return false;
  if (std::strcmp(name, "id") == 0 || std::strcmp(name, "xml:id") == 0) return true;
  if (!doc || !doc->dtd) return false;
  const char *element_name = quorvel_element_get_name(element);
  if (!element_name) return false;
  const DtdAttributeDeclaration *decl = ttdtd_lookup_attribute(doc->dtd, element_name, name);
  return decl && decl->type && std::strcmp(decl->type, "ID") == 0;
}

// True when the element's first matching attribute holds the token.
bool element_has_id(QuorvelDocument *doc, QuorvelElement *element, const char *token, size_t length) {
  for (QuorvelAttribute *a = quorvel_element_first_attribute(element); a; a = quorvel_attribute_next(a)) {
    const char *value = quorvel_attribute_get_value(element, a);
    if (!value || std::strlen(value) != length || std::memcmp(value, token, length) != 0) continue;
    if (attribute_is_id(doc, element, a)) return true;
  }
  return false;
}

// Next element after `element` in a pre-order walk of the subtree of `top`.
QuorvelElement *next_in_preorder(QuorvelElement *element, QuorvelElement *top) {
  if (QuorvelElement *child = quorvel_element_first_child_any(element)) return child;
  while (element && element != top) {
    if (QuorvelElement *sibling = quorvel_element_next_sibling_any(element)) return sibling;
    QuorvelNode *parent = quorvel_node_parent(reinterpret_cast<QuorvelNode *>(element));
    element = (parent && parent->kind == QUORVEL_NODE_ELEMENT) ? reinterpret_cast<QuorvelElement *>(parent)
                                                               : nullptr;
  }
  return nullptr;
}

}  // namespace

// Adds every element under `top` (itself included) whose first matching
// attribute is an ID holding the token, in document order. False when the
// array could not grow.
bool find_elements_by_id(QuorvelDocument *doc, QuorvelElement *top, const char *token, size_t length,
                         XPathNodeArray *out) {
  for (QuorvelElement *e = top; e; e = next_in_preorder(e, top)) {
    if (!element_has_id(doc, e, token, length)) continue;
    if (xpath_nodeset_add(out, reinterpret_cast<QuorvelNode *>(e)) != QUORVEL_OK) return false;
  }
  return true;
}

XPATH_CORE_HANDLER(xpath_func_id) {
  (void)user_data, (void)min_args, (void)max_args;
  if (nargs != 1) {
    xpath_context_error(ctx, "id() requires exactly 1 argument");
    return nullptr;
  }
  char *text = nullptr;
  if (!fn_eval_string(ctx, args, nargs, 0, &text)) return nullptr;
  XPathNodeArray *found = xpath_nodeset_new();
  if (!found) {
    qv::rt_free(text);
    return nullptr;
  }
  QuorvelElement *root = ctx->document ? quorvel_document_root(ctx->document) : nullptr;
  bool ok = true;
  for (const char *p = text; root && ok && *p;) {
    while (is_id_separator(*p)) ++p;
    const char *start = p;
    while (*p && !is_id_separator(*p)) ++p;
    if (p > start) ok = find_elements_by_id(ctx->document, root, start, static_cast<size_t>(p - start), found);
  }
  qv::rt_free(text);
  if (!ok) {  // a truncated set would be a wrong answer: fail instead
    xpath_nodeset_free(found);
    return nullptr;
  }
  return fn_nodeset_result(found);
}
