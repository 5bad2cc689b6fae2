// id() and element-with-id(): for each distinct whitespace-separated token
// of the argument's items, the first element in document order whose ID
// attribute holds it, the whole answer in document order without repeats;
// idref(): the IDREF and IDREFS attributes that name one. The element walk is iterative (pre-order through
// first-child, next-sibling and parent links), so no depth of tree costs
// stack.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/node.h"
#include "functions/support/core_functions.h"
#include "functions/support/handler_support.h"
#include "functions/support/library_functions.h"
#include "functions/items/sequence_items.h"
#include "parser/dtd/dtd.h"
#include "xpath/index/doc_order.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"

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

// Next element after `element` in a pre-order walk of the subtree of `top`
// (of the whole tree when `top` is NULL).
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

namespace {

// The distinct tokens of every item of argument 0, each a view into the
// list's texts.
struct TokenList {
  ItemList items;
  std::string_view *tokens = nullptr;
  size_t count = 0;
  ~TokenList() {
    qv::rt_free(tokens);
    item_list_free(&items);
  }
  // `whole`: each item is one value, its outer white space aside, and an
  // item with white space inside names no ID (idref() does not split).
  bool read(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool whole) {
    if (!collect_items(ctx, args, nargs, 0, false, false, &items)) return false;
    size_t capacity = 1;
    for (size_t i = 0; i < items.count; ++i) capacity += items.items[i] ? std::strlen(items.items[i]) / 2 + 1 : 0;
    tokens = static_cast<std::string_view *>(qv::rt_alloc(capacity * sizeof(std::string_view)));
    if (!tokens) return false;
    for (size_t i = 0; i < items.count; ++i) {
      for (const char *p = items.items[i] ? items.items[i] : ""; *p;) {
        while (is_id_separator(*p)) ++p;
        const char *start = p;
        while (*p && !is_id_separator(*p)) ++p;
        const char *end = p;
        while (is_id_separator(*p)) ++p;
        if (whole && *p) break;
        if (end > start) tokens[count++] = std::string_view(start, static_cast<size_t>(end - start));
      }
    }
    std::sort(tokens, tokens + count);
    count = static_cast<size_t>(std::unique(tokens, tokens + count) - tokens);
    return true;
  }
  // The token's index in the sorted list, or `count` when it is not there.
  size_t find(std::string_view token) const {
    const std::string_view *at = std::lower_bound(tokens, tokens + count, token);
    return at != tokens + count && *at == token ? static_cast<size_t>(at - tokens) : count;
  }
  bool holds(std::string_view token) const { return find(token) < count; }
};

// The tree argument `index` names (the context node's without it): the
// element the walk starts at in *top (NULL when there is none) and the one
// it stays under in *bound; a tree under a document node is walked through
// all the document's elements (*bound NULL). False when the call must fail.
bool search_top(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, QuorvelElement **top,
                QuorvelElement **bound, QuorvelXPathResult **held) {
  *bound = nullptr;
  QuorvelNode *node = ctx->context_node;
  *held = nullptr;
  if (nargs > index) {
    *held = fn_eval_arg(ctx, args, nargs, index);
    if (!*held) return false;
    node = fn_first_item(*held);
  }
  if (node == nullptr && nargs <= index) {  // no context node: the context document
    *top = ctx->document ? quorvel_document_root(ctx->document) : nullptr;
    return true;
  }
  if (node == nullptr || xpath_item_is_marker(node) || node->kind == QUORVEL_NODE_ITEM) {
    xpath_context_error(ctx, "XPTY0004: a node was expected");
    return false;
  }
  // An attribute or namespace node is in its element's tree.
  if (QuorvelElement *owner = xpath_pseudo_owner(node)) node = reinterpret_cast<QuorvelNode *>(owner);
  QuorvelNode *root = node;
  for (QuorvelNode *up = quorvel_node_parent(node); up; up = quorvel_node_parent(up)) root = up;
  if (root->kind == QUORVEL_NODE_ELEMENT) {
    *top = *bound = quorvel_node_as_element(root);
    return true;
  }
  QuorvelNode *child = root->kind == QUORVEL_NODE_DOCUMENT ? quorvel_node_first_child(root) : nullptr;
  while (child && child->kind != QUORVEL_NODE_ELEMENT) child = quorvel_node_next_sibling(child);
  *top = child ? quorvel_node_as_element(child) : nullptr;
  return true;
}

bool is_idref_type(const QuorvelDocument *doc, QuorvelElement *element, QuorvelAttribute *attribute) {
  if (!doc || !doc->dtd) return false;
  const char *element_name = quorvel_element_get_name(element);
  const char *name = quorvel_attribute_get_name(attribute);
  const DtdAttributeDeclaration *decl =
      element_name && name ? ttdtd_lookup_attribute(doc->dtd, element_name, name) : nullptr;
  return decl && decl->type && (std::strcmp(decl->type, "IDREF") == 0 || std::strcmp(decl->type, "IDREFS") == 0);
}

bool value_refers(const char *value, const TokenList &wanted) {
  for (const char *p = value ? value : ""; *p;) {
    while (is_id_separator(*p)) ++p;
    const char *start = p;
    while (*p && !is_id_separator(*p)) ++p;
    if (p > start && wanted.holds(std::string_view(start, static_cast<size_t>(p - start)))) return true;
  }
  return false;
}

// What element-with-id and idref both start from: the argument's tokens,
// the subtree to search and an empty set for the answer. `ok` is false when
// the call must fail.
struct IdSearch {
  TokenList wanted;
  QuorvelElement *top = nullptr;
  QuorvelElement *bound = nullptr;
  QuorvelXPathResult *held = nullptr;
  XPathNodeArray *found = nullptr;
  QuorvelDocument *doc = nullptr;  // whose DTD declares the tree's ID and IDREF attributes
  bool ok = false;

  IdSearch(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool whole_values) {
    ok = wanted.read(ctx, args, nargs, whole_values) && search_top(ctx, args, nargs, 1, &top, &bound, &held) &&
         (found = xpath_nodeset_new()) != nullptr;
    QuorvelDocument *owner = top ? node_public_document(reinterpret_cast<const QuorvelNode *>(top)) : nullptr;
    doc = owner ? owner : ctx->document;
  }
  IdSearch(const IdSearch &) = delete;
  IdSearch &operator=(const IdSearch &) = delete;
  ~IdSearch() {
    xpath_result_free(held);
    xpath_nodeset_free(found);
  }
  // The answer, which the result takes over; NULL when the call fails.
  QuorvelXPathResult *finish() {
    if (!ok) return nullptr;
    XPathNodeArray *answer = found;
    found = nullptr;
    return fn_nodeset_result(answer);
  }
};

// Adds to `out`, in document order, each element under `top` (itself
// included) that is the first to carry an ID equal to one of the wanted
// tokens. False when memory runs out.
bool collect_id_elements(QuorvelDocument *doc, QuorvelElement *top, QuorvelElement *bound, const TokenList &wanted,
                         XPathNodeArray *out) {
  if (top == nullptr || wanted.count == 0) return true;
  bool *claimed = static_cast<bool *>(qv::rt_calloc(wanted.count, sizeof(bool)));
  if (claimed == nullptr) return false;
  size_t unclaimed = wanted.count;
  bool ok = true;
  for (QuorvelElement *e = top; ok && e && unclaimed > 0; e = next_in_preorder(e, bound)) {
    bool take = false;
    for (QuorvelAttribute *a = quorvel_element_first_attribute(e); a; a = quorvel_attribute_next(a)) {
      const char *value = quorvel_attribute_get_value(e, a);
      if (value == nullptr || !attribute_is_id(doc, e, a)) continue;
      // An ID's value is whitespace-normalized (xml:id §4, XML 1.0 §3.3.3).
      std::string_view id(value);
      while (!id.empty() && is_id_separator(id.front())) id.remove_prefix(1);
      while (!id.empty() && is_id_separator(id.back())) id.remove_suffix(1);
      size_t at = wanted.find(id);
      if (at == wanted.count || claimed[at]) continue;
      claimed[at] = true;
      --unclaimed;
      take = true;
    }
    if (take) ok = xpath_nodeset_add(out, reinterpret_cast<QuorvelNode *>(e)) == QUORVEL_OK;
  }
  qv::rt_free(claimed);
  return ok;
}

// The answer of id() and element-with-id(); the two agree while the tree
// carries no type annotations.
QuorvelXPathResult *elements_with_ids(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs) {
  IdSearch search(ctx, args, nargs, false);
  search.ok = search.ok && collect_id_elements(search.doc, search.top, search.bound, search.wanted, search.found);
  return search.finish();
}

}  // namespace

// id($ids) and id($ids, $node), XPath 1.0 section 4.1 and F&O 3.1 section 14.5.2.
XPATH_CORE_HANDLER(xpath_func_id) {
  FN_UNUSED_EXTRAS;
  if (nargs < 1 || nargs > 2) {
    xpath_context_error(ctx, "id() requires 1 or 2 arguments");
    return nullptr;
  }
  return elements_with_ids(ctx, args, nargs);
}

// element-with-id($ids, $node)
XPATH_CORE_HANDLER(fn_element_with_id) {
  FN_UNUSED_EXTRAS;
  return elements_with_ids(ctx, args, nargs);
}

// idref($ids, $node): the attributes of type IDREF or IDREFS (as the DTD
// declares them) one of whose tokens is one of the argument's values, in
// document order; a value is not split at white space (F&O 3.1 §14.5.4).
XPATH_CORE_HANDLER(fn_idref) {
  FN_UNUSED_EXTRAS;
  IdSearch search(ctx, args, nargs, true);
  if (search.ok) search.found->owns_attributes = 1;
  for (QuorvelElement *e = search.top; search.ok && e && search.wanted.count > 0;
       e = next_in_preorder(e, search.bound)) {
    for (QuorvelAttribute *a = quorvel_element_first_attribute(e); search.ok && a; a = quorvel_attribute_next(a)) {
      const char *value = quorvel_attribute_get_value(e, a);
      if (!is_idref_type(search.doc, e, a) || !value_refers(value, search.wanted)) continue;
      QuorvelNode *node = xpath_attribute_node_new(quorvel_attribute_get_name(a), value,
                                                   quorvel_attribute_namespace_uri(a), e);
      search.ok = node && xpath_nodeset_add(search.found, node) == QUORVEL_OK;
      if (!search.ok && node) xpath_nodeset_dispose_node(node);
    }
  }
  return search.finish();
}
