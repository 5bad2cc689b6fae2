// innermost, outermost, has-children, nilled, node-name, snapshot and the
// URI functions this library answers with the empty string. Ancestors are
// read through parent links; every walk is a loop.
#include <algorithm>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/document_functions.h"
#include "functions/support/handler_support.h"
#include "functions/support/library_functions.h"
#include "parser/catalog/local_uri.h"
#include "xpath/eval/document_children.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/value_carrier.h"
#include "quorvel.h"

namespace {

// The members of a node-set argument, sorted by address, for lookups while
// walking ancestors.
struct MemberIndex {
  QuorvelNode **sorted = nullptr;
  bool *marked = nullptr;
  size_t count = 0;

  ~MemberIndex() {
    qv::rt_free(sorted);
    qv::rt_free(marked);
  }
  bool build(const XPathNodeArray *array) {
    count = array->count;
    sorted = static_cast<QuorvelNode **>(qv::rt_alloc(count * sizeof(QuorvelNode *)));
    marked = static_cast<bool *>(qv::rt_alloc(count * sizeof(bool)));
    if (!sorted || !marked) return false;
    std::memcpy(sorted, array->items, count * sizeof(QuorvelNode *));
    std::memset(marked, 0, count * sizeof(bool));
    std::sort(sorted, sorted + count);
    return true;
  }
  // The position of the node among the sorted members, or `count`.
  size_t find(const QuorvelNode *node) const {
    QuorvelNode **at = std::lower_bound(sorted, sorted + count, node);
    return (at != sorted + count && *at == node) ? static_cast<size_t>(at - sorted) : count;
  }
};

enum class Keep { Innermost, Outermost };

// Filters the argument's own array in place and answers it: the members
// dropped are always linked tree nodes, never pseudo-nodes the array owns,
// so the ownership of everything kept passes to the result unchanged.
QuorvelXPathResult *filter_members(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, Keep keep) {
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, 0);
  if (!r) return nullptr;
  if (r->kind == QUORVEL_XPATH_NODESET && fn_is_empty_nodeset(r)) {
    xpath_result_free(r);
    return fn_nodeset_result(nullptr);
  }
  bool nodes_only = r->kind == QUORVEL_XPATH_NODESET;
  for (size_t i = 0; nodes_only && i < r->value.nodes->count; ++i) {
    const QuorvelNode *item = r->value.nodes->items[i];
    nodes_only = xpath_item_is_marker(item) || item->kind != QUORVEL_NODE_ITEM ||
                 carrier_letter(as_carrier(item)->text) == kCarrierNodeRef ||
                 carrier_letter(as_carrier(item)->text) == kCarrierAttribute;
  }
  if (!nodes_only) {
    xpath_result_free(r);
    return fn_coded_error(ctx, "XPTY0004", "innermost and outermost take nodes only");
  }
  XPathNodeArray *array = r->value.nodes;
  MemberIndex index;
  if (!index.build(array)) {
    xpath_result_free(r);
    return nullptr;
  }
  if (keep == Keep::Innermost) {
    for (size_t i = 0; i < array->count; ++i) {
      for (QuorvelNode *up = xpath_parent_node(array->items[i]); up; up = xpath_parent_node(up)) {
        size_t at = index.find(up);
        if (at != index.count) index.marked[at] = true;
      }
    }
  }
  size_t kept = 0;
  for (size_t i = 0; i < array->count; ++i) {
    QuorvelNode *item = array->items[i];
    bool drop = false;
    if (keep == Keep::Innermost) {
      drop = index.marked[index.find(item)];
    } else {
      for (QuorvelNode *up = xpath_parent_node(item); up && !drop; up = xpath_parent_node(up))
        drop = index.find(up) != index.count;
    }
    if (!drop) array->items[kept++] = item;
  }
  array->count = kept;
  return r;
}

}  // namespace

XPATH_CORE_HANDLER(fn_innermost) {
  FN_UNUSED_EXTRAS;
  return filter_members(ctx, args, nargs, Keep::Innermost);
}

XPATH_CORE_HANDLER(fn_outermost) {
  FN_UNUSED_EXTRAS;
  return filter_members(ctx, args, nargs, Keep::Outermost);
}

XPATH_CORE_HANDLER(fn_has_children) {
  FN_UNUSED_EXTRAS;
  QuorvelNode *node = nullptr;
  QuorvelXPathResult *held = nullptr;
  if (!fn_optional_node_argument(ctx, args, nargs, &node, &held)) return nullptr;
  bool answer = false;
  if (node && node->kind == QUORVEL_NODE_ELEMENT) {
    answer = quorvel_node_first_child(node) != nullptr;
  } else if (node && node->kind == QUORVEL_NODE_DOCUMENT) {
    QuorvelDocument *doc = reinterpret_cast<QuorvelDocumentNodeRecord *>(node)->document;
    answer = doc && (quorvel_document_first_child(doc) || quorvel_document_root(doc));
  }
  xpath_result_free(held);
  return fn_boolean_result(answer);
}

XPATH_CORE_HANDLER(fn_nilled) {
  FN_UNUSED_EXTRAS;
  QuorvelNode *node = nullptr;
  QuorvelXPathResult *held = nullptr;
  if (!fn_optional_node_argument(ctx, args, nargs, &node, &held)) return nullptr;
  // Only an element is nilled or not; other nodes and () give ().
  bool element = node && node->kind == QUORVEL_NODE_ELEMENT;
  bool answer = false;
  if (element) {
    const char *nil = quorvel_element_attribute(quorvel_node_as_element(node), "xsi:nil");
    answer = nil && std::strcmp(nil, "true") == 0;
  }
  xpath_result_free(held);
  return element ? fn_boolean_result(answer) : fn_nodeset_result(nullptr);
}

// node-name($node?): the expanded QName of an element, attribute or
// namespace node (none for a default namespace) and of a processing
// instruction (its target, in no namespace); the empty sequence for
// other nodes and for the empty sequence; XPTY0004 for anything else.
XPATH_CORE_HANDLER(fn_node_name) {
  FN_UNUSED_EXTRAS;
  QuorvelNode *first = nullptr;
  QuorvelXPathResult *r = nullptr;
  if (!fn_optional_node_argument(ctx, args, nargs, &first, &r)) return nullptr;
  if (first == nullptr) {
    xpath_result_free(r);
    return fn_nodeset_result(nullptr);
  }
  QuorvelXPathResult *answer = nullptr;
  if (first->kind == QUORVEL_NODE_ELEMENT) {
    const char *local = nullptr, *prefix = nullptr, *uri = nullptr;
    quorvel_element_expanded_name(quorvel_node_as_element(first), &local, &prefix, &uri);
    char *lexical = prefix && *prefix ? qv::rt_qualified_name(prefix, local ? local : "") : nullptr;
    answer = (prefix && *prefix && !lexical) ? nullptr : qname_result(uri, lexical ? lexical : local ? local : "");
    qv::rt_free(lexical);
  } else if (first->kind == QUORVEL_NODE_ATTRIBUTE && as_attribute_node(first)->name) {
    answer = qname_result(as_attribute_node(first)->namespace_uri, as_attribute_node(first)->name);
  } else if (first->kind == QUORVEL_NODE_PI) {
    // An instruction's name is its target, in no namespace.
    const char *target = quorvel_pi_node_get_target(first);
    answer = target != nullptr && *target ? qname_result(nullptr, target) : fn_nodeset_result(nullptr);
  } else if (first->kind == QUORVEL_NODE_NAMESPACE && as_namespace_node(first)->prefix &&
             *as_namespace_node(first)->prefix) {
    answer = qname_result(nullptr, as_namespace_node(first)->prefix);
  } else {
    answer = fn_nodeset_result(nullptr);
  }
  xpath_result_free(r);
  return answer;
}

// base-uri($node as node()?): the empty sequence for (), a type error for
// an item that is no node; a node's base URI is not kept, so it reads "".
XPATH_CORE_HANDLER(fn_base_uri) {
  FN_UNUSED_EXTRAS;
  QuorvelNode *node = nullptr;
  QuorvelXPathResult *held = nullptr;
  if (!fn_optional_node_argument(ctx, args, nargs, &node, &held)) return nullptr;
  xpath_result_free(held);
  return node != nullptr ? fn_string_result_copy("") : fn_nodeset_result(nullptr);
}

// document-uri($node): the absolute URI of where a document node was read
// from, when known (a file path as its "file:" URI); the empty sequence for
// any other node, an unknown location and ().
XPATH_CORE_HANDLER(fn_document_uri) {
  FN_UNUSED_EXTRAS;
  QuorvelNode *node = nullptr;
  QuorvelXPathResult *held = nullptr;
  if (!fn_optional_node_argument(ctx, args, nargs, &node, &held)) return nullptr;
  const char *location = nullptr;
  if (node != nullptr && node->kind == QUORVEL_NODE_DOCUMENT) {
    const QuorvelDocument *doc = reinterpret_cast<QuorvelDocumentNodeRecord *>(node)->document;
    location = doc != nullptr ? quorvel_document_base_uri(doc) : nullptr;
  }
  xpath_result_free(held);
  if (location == nullptr || location[0] == '\0') return fn_nodeset_result(nullptr);
  char *uri = qv::absolute_file_uri(location);
  if (uri == nullptr) return nullptr;
  QuorvelXPathResult *r = fn_string_result(uri);
  if (r != nullptr) r->type_name = "xs:anyURI";
  return r;
}

XPATH_CORE_HANDLER(fn_uri_constant) {
  FN_UNUSED_EXTRAS;
  (void)ctx, (void)args, (void)nargs;
  return fn_string_result_copy("");
}

namespace {

bool is_child_kind(const QuorvelNode *node) {
  switch (node->kind) {
    case QUORVEL_NODE_ELEMENT:
    case QUORVEL_NODE_TEXT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_PI:
      return true;
    default:
      return false;
  }
}

QuorvelElement *parent_element(QuorvelNode *node) {
  QuorvelNode *parent = quorvel_node_parent(node);
  return parent ? quorvel_node_as_element(parent) : nullptr;
}

size_t child_position(QuorvelNode *node) {
  size_t position = 0;
  for (QuorvelNode *n = quorvel_node_previous_sibling(node); n; n = quorvel_node_previous_sibling(n)) ++position;
  return position;
}

// The snapshot of a child node (XSLT 3.0 §20.5.1): a deep copy of the
// outermost element above it, pruned to the path down to the node, so that
// every ancestor keeps its name, attributes and namespaces and no other
// child, and the node itself is whole. Made in `doc`; NULL when memory runs
// out.
QuorvelNode *snapshot_in(QuorvelDocument *doc, QuorvelNode *item) {
  size_t depth = 0;
  QuorvelNode *top = item;
  for (QuorvelElement *e = parent_element(item); e; e = parent_element(quorvel_element_as_node(e))) {
    top = quorvel_element_as_node(e);
    ++depth;
  }
  // The child positions from the top down.
  auto *path = static_cast<size_t *>(qv::rt_alloc((depth + 1) * sizeof(size_t)));
  if (!path) return nullptr;
  size_t level = depth;
  for (QuorvelNode *n = item; n != top; n = quorvel_node_parent(n)) path[--level] = child_position(n);
  QuorvelElement *copy = quorvel_element_copy(quorvel_node_as_element(top), doc);
  QuorvelNode *at = nullptr;
  if (copy && quorvel_document_set_root(doc, copy) == QUORVEL_OK) at = quorvel_element_as_node(copy);
  for (size_t i = 0; at && i < depth; ++i) {
    QuorvelNode *kept = nullptr;
    size_t position = 0;
    bool removed = true;
    for (QuorvelNode *child = quorvel_node_first_child(at); child && removed;) {
      QuorvelNode *next = quorvel_node_next_sibling(child);
      if (position++ == path[i])
        kept = child;
      else
        removed = quorvel_element_remove_child(quorvel_node_as_element(at), child) == QUORVEL_OK;
      child = next;
    }
    at = removed ? kept : nullptr;
  }
  qv::rt_free(path);
  return at;
}

// The snapshot of an attribute: the same attribute of the snapshot of its
// element, added to `out` (which owns it). False when memory runs out.
bool add_attribute_snapshot(XPathNodeArray *out, QuorvelDocument *doc, QuorvelNode *attribute) {
  const XPathAttributeNode *source = as_attribute_node(attribute);
  QuorvelNode *copy = snapshot_in(doc, quorvel_element_as_node(source->owner));
  if (!copy) return false;
  QuorvelNode *made =
      xpath_attribute_node_new(source->name, source->value, source->namespace_uri, quorvel_node_as_element(copy));
  if (!made) return false;
  out->owns_attributes = 1;
  if (xpath_nodeset_add(out, made) == QUORVEL_OK) return true;
  xpath_nodeset_dispose_node(made);
  return false;
}

// The snapshot of a document node: a copy of the whole document (its
// unparsed entities stay those of the document copied), with its base URI.
QuorvelNode *document_snapshot(XPathEvalContext *ctx, QuorvelNode *item) {
  QuorvelDocument *source = reinterpret_cast<QuorvelDocumentNodeRecord *>(item)->document;
  QuorvelDocument *copy = source ? quorvel_document_copy(source) : nullptr;
  if (!copy) return nullptr;
  if (xq_anchor_on_source(ctx, copy) != 0) return nullptr;
  const char *base = quorvel_document_base_uri(source);
  if (base && quorvel_document_set_base_uri(copy, base) != QUORVEL_OK) return nullptr;
  return quorvel_document_node(copy);
}

// The snapshots of the items given (XSLT 3.0 §20.5.1): each element, text,
// comment or instruction node copied into a tree of its own with its
// ancestors (see snapshot_in), an attribute with its element, a document
// node as a copy of its document; atomic values as they are. NULL when
// memory runs out: a snapshot that could not be made whole fails rather
// than answering part of the items.
QuorvelXPathResult *snapshots_of(XPathEvalContext *ctx, QuorvelNode *const *items, size_t count, bool sequence) {
  XPathNodeArray *out = xpath_nodeset_new();
  if (!out) return nullptr;
  out->sequence = sequence ? 1 : 0;
  bool ok = true;
  for (size_t i = 0; ok && i < count; ++i) {
    QuorvelNode *item = items[i];
    if (!item || xpath_item_is_marker(item)) continue;
    if (item->kind == QUORVEL_NODE_ITEM) {
      ok = xpath_nodeset_add_item_copy(out, item);
      continue;
    }
    if (item->kind == QUORVEL_NODE_DOCUMENT) {
      QuorvelNode *copy = document_snapshot(ctx, item);
      ok = copy && xpath_nodeset_add(out, copy) == QUORVEL_OK;
      continue;
    }
    const bool attribute = item->kind == QUORVEL_NODE_ATTRIBUTE && as_attribute_node(item)->owner;
    // A node outside any element (a parentless leaf) is left out.
    if (!attribute && (!is_child_kind(item) || (item->kind != QUORVEL_NODE_ELEMENT && !parent_element(item))))
      continue;
    // Each snapshot lives as long as the context's document.
    QuorvelDocument *doc = quorvel_document_create_with_arena_size(65536);
    if (!doc || xq_anchor_on_source(ctx, doc) != 0) {
      ok = false;
      break;
    }
    if (attribute) {
      ok = add_attribute_snapshot(out, doc, item);
      continue;
    }
    QuorvelNode *copy = snapshot_in(doc, item);
    ok = copy && xpath_nodeset_add(out, copy) == QUORVEL_OK;
  }
  if (!ok) {
    xpath_nodeset_free(out);
    return nullptr;
  }
  return fn_nodeset_result(out);
}

}  // namespace

// snapshot($items), and snapshot() of the context node.
XPATH_CORE_HANDLER(fn_snapshot) {
  FN_UNUSED_EXTRAS;
  if (nargs == 0) {
    QuorvelNode *node = nullptr;
    QuorvelXPathResult *held = nullptr;
    if (!fn_optional_node_argument(ctx, args, nargs, &node, &held)) return nullptr;
    return snapshots_of(ctx, &node, 1, false);
  }
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, 0);
  if (!r || r->kind != QUORVEL_XPATH_NODESET) return r;
  QuorvelXPathResult *result =
      fn_is_empty_nodeset(r)
          ? fn_nodeset_result(xpath_nodeset_new())
          : snapshots_of(ctx, r->value.nodes->items, r->value.nodes->count, r->value.nodes->sequence != 0);
  xpath_result_free(r);
  return result;
}
