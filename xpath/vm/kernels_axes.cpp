// Node-selection kernels on the child, N-th child, attribute, self and
// parent axes, and the machine's element name test.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_navigation.h"
#include "xpath/index/doc_order.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/eval/tree_cursor.h"
#include "xpath/vm/vm_internal.h"

// Turns a step's name into a test once, and the kernels below then apply that test to each
// candidate node. Most of them run inside map_set, which pops the input set, has a body fill a new
// output set and wraps it. The child, parent and ancestor kernels finish by restoring document
// order where their loops can break it. The test keeps pointers into the name, so the name must
// outlive it. For "p:item" the prefix length is 1 and the local part is "item", of length 4.
VmNameTest vm_name_test(XPathEvalContext *ctx, const char *name, bool any) {
  VmNameTest test;
  test.any = any || name == nullptr;
  if (test.any) return test;
  const char *colon = std::strchr(name, ':');
  if (colon != nullptr) {
    test.prefix = name;
    test.prefix_length = static_cast<size_t>(colon - name);
    // The URI may come back null for a prefix that does not resolve; vm_name_passes then compares
    // the prefix text itself.
    test.uri = xpath_expr_prefix_uri(ctx, name, test.prefix_length);
    test.local = colon + 1;
  } else {
    test.local = name;
    test.namespaces_used = ctx->document != nullptr && ctx->document->namespaces_used != 0;
    // An unprefixed name in the default element namespace, where one is set.
    const char *fallback = ctx->default_element_namespace;
    // An empty default namespace counts as none, which leaves the URI null and selects the
    // no-namespace branch of vm_name_passes.
    if (fallback != nullptr && fallback[0] != '\0') test.uri = fallback;
  }
  test.local_length = std::strlen(test.local);
  test.hash = element_name_hash(test.local, test.local_length);
  return test;
}

// Only elements pass, even when the test accepts any name, so callers can hand in text, attribute
// or document nodes unfiltered.
bool vm_name_passes(const VmNameTest &test, const QuorvelNode *node) {
  if (node == nullptr || node->kind != QUORVEL_NODE_ELEMENT) return false;
  if (test.any) return true;
  auto *element = const_cast<QuorvelElement *>(reinterpret_cast<const QuorvelElement *>(node));
  // The hash turns away most other names cheaply. Different names can share a hash, so the length
  // and bytes are still compared below.
  if (element->name_hash != test.hash) return false;
  const char *local = element_name_or_empty(element);
  if (std::strlen(local) != test.local_length || std::memcmp(local, test.local, test.local_length) != 0) return false;
  if (test.prefix == nullptr && test.uri == nullptr) {
    // When the document uses no namespaces, the URI lookup is skipped, as the local name has
    // already settled the match.
    if (!test.namespaces_used) return true;
    const char *uri = quorvel_element_get_namespace_uri(element);
    return uri == nullptr || uri[0] == '\0';
  }
  // A known URI decides alone and the element's prefix is ignored: a test for p:item accepts
  // q:item when both prefixes stand for the same URI.
  if (test.uri != nullptr) {
    const char *uri = quorvel_element_get_namespace_uri(element);
    return uri != nullptr && std::strcmp(uri, test.uri) == 0;
  }
  const char *prefix = quorvel_element_get_prefix(element);
  return prefix != nullptr && std::strlen(prefix) == test.prefix_length &&
         std::memcmp(prefix, test.prefix, test.prefix_length) == 0;
}

// Builds a fresh test on every call, which suits a single node; loops should build one test and
// call vm_name_passes.
int vm_unprefixed_name_matches(XPathEvalContext *ctx, const QuorvelNode *node, const char *name) {
  return vm_name_passes(vm_name_test(ctx, name, false), node) ? 1 : 0;
}

namespace {

// The first node of the document node's top-level list.
QuorvelNode *top_level_first(const QuorvelNode *document_node) {
  QuorvelDocument *doc = reinterpret_cast<const QuorvelDocumentNodeRecord *>(document_node)->document;
  if (doc == nullptr) return nullptr;
  // Top-level nodes can include more than the root, such as comments, so the list is preferred and
  // the root serves only when there is no list.
  if (doc->first_top != nullptr) return doc->first_top;
  QuorvelElement *root = document_root_element(doc);
  return root != nullptr ? &root->header : nullptr;
}

// The first child node of an element or of the document node; NULL for
// other items.
QuorvelNode *first_child_of(const QuorvelNode *item) {
  if (item->kind == QUORVEL_NODE_ELEMENT) return element_first_child(reinterpret_cast<const QuorvelElement *>(item));
  if (item->kind == QUORVEL_NODE_DOCUMENT) return top_level_first(item);
  return nullptr;
}

// Runs `body(set_out, input)` on the popped set and wraps the output.
template <typename Body>
QuorvelXPathResult *map_set(VmStack *stack, Body body) {
  // The input is owned here from the pop on and is freed whether or not the body succeeds. The
  // output is freed on failure and handed to vm_nodes_result otherwise, so a body must free
  // neither.
  XPathNodeArray *input = vm_pop_step_input(stack);
  if (input == nullptr) return nullptr;
  XPathNodeArray *output = xpath_nodeset_new();
  bool ok = output != nullptr && body(output, input);
  xpath_nodeset_free(input);
  if (!ok) {
    xpath_nodeset_free(output);
    return nullptr;
  }
  return vm_nodes_result(output);
}

bool add(XPathNodeArray *set, QuorvelNode *node) { return xpath_nodeset_add_fast(set, node) == QUORVEL_OK; }

// True when `node` lies inside the subtree of `outer` (the document node
// holds every node).
bool lies_inside(const QuorvelNode *node, const QuorvelNode *outer) {
  if (outer->kind == QUORVEL_NODE_DOCUMENT) return true;
  if (outer->kind != QUORVEL_NODE_ELEMENT) return false;
  // The climb starts at the parent, so a node does not count as lying inside itself.
  for (const QuorvelNode *p = walk_parent(node); p != nullptr; p = walk_parent(p))
    if (p == outer) return true;
  return false;
}

// Children of context items in document order come out in document order
// unless one item lies inside another. Items in document order nest only
// when some element lies inside the item with children listed before it, so
// one look at each such pair tells whether the children need sorting.
void order_children(XPathEvalContext *ctx, const XPathNodeArray *in, XPathNodeArray *out) {
  if (in->count < 2 || out->count < 2) return;
  const QuorvelNode *previous = nullptr;
  for (uint64_t i = 0; i < in->count; ++i) {
    const QuorvelNode *item = in->items[i];
    // Items of other kinds contribute no children, so they are passed over without replacing the
    // previous item in the comparison.
    if (item->kind != QUORVEL_NODE_ELEMENT && item->kind != QUORVEL_NODE_DOCUMENT) continue;
    if (previous != nullptr && lies_inside(item, previous)) {
      // Take a with children b and c, where b holds d. The input a, b yields b, c, d, while
      // document order is b, d, c.
      xpath_nodeset_sort_doc_order(ctx->document, out, 0);
      return;
    }
    previous = item;
  }
}

// Parents of nodes in document order, listed as they first appear, are out
// of order exactly where a parent holds the one listed before it.
void order_parents(XPathEvalContext *ctx, XPathNodeArray *out) {
  // If a holds b and d, and b holds c, the input c, d lists the parents as b, a; a holds b, so the
  // list is sorted.
  for (uint64_t i = 1; i < out->count; ++i)
    if (lies_inside(out->items[i - 1], out->items[i])) {
      xpath_nodeset_sort_doc_order(ctx->document, out, 0);
      return;
    }
}

}  // namespace

QuorvelXPathResult *vm_apply_axis_child(XPathEvalContext *ctx, VmStack *stack, const char *name, bool any) {
  VmNameTest test = vm_name_test(ctx, name, any);
  return map_set(stack, [&](XPathNodeArray *out, XPathNodeArray *in) {
    for (uint64_t i = 0; i < in->count; ++i)
      for (QuorvelNode *c = first_child_of(in->items[i]); c != nullptr; c = walk_next_sibling(c))
        if (vm_name_passes(test, c) && !add(out, c)) return false;
    order_children(ctx, in, out);
    return true;
  });
}

// Counts matches afresh for each context item, so one item gives at most one node. The position is
// 1-based.
QuorvelXPathResult *vm_apply_child_nth(XPathEvalContext *ctx, VmStack *stack, const char *name, uint16_t n) {
  VmNameTest test = vm_name_test(ctx, name, false);
  return map_set(stack, [&](XPathNodeArray *out, XPathNodeArray *in) {
    for (uint64_t i = 0; i < in->count; ++i) {
      uint32_t seen = 0;
      for (QuorvelNode *c = first_child_of(in->items[i]); c != nullptr; c = walk_next_sibling(c)) {
        // The name test comes first, so a child that fails it does not advance the count: with
        // children a, b, a and n = 2, the name a selects the third child.
        if (!vm_name_passes(test, c) || ++seen != n) continue;
        if (!add(out, c)) return false;
        break;
      }
    }
    order_children(ctx, in, out);
    return true;
  });
}

QuorvelXPathResult *vm_apply_axis_attribute(XPathEvalContext *ctx, VmStack *stack, const char *name, bool any) {
  const char *colon = name != nullptr ? std::strchr(name, ':') : nullptr;
  // Without a colon or a resolved prefix the URI stays null, and the match falls back to comparing
  // the full name as written.
  const char *uri = colon != nullptr ? xpath_expr_prefix_uri(ctx, name, static_cast<size_t>(colon - name)) : nullptr;
  auto matches = [&](QuorvelAttribute *attribute) {
    if (any || name == nullptr) return true;
    const char *full = attribute_name(attribute);
    if (uri != nullptr) {
      const char *own = std::strchr(full, ':');
      // An unprefixed attribute has no namespace, so it cannot match a test that carries a URI.
      const char *own_uri = own != nullptr ? quorvel_attribute_namespace_uri(attribute) : nullptr;
      return own != nullptr && std::strcmp(own + 1, colon + 1) == 0 && own_uri != nullptr &&
             std::strcmp(own_uri, uri) == 0;
    }
    return std::strcmp(full, name) == 0;
  };
  return map_set(stack, [&](XPathNodeArray *out, XPathNodeArray *in) {
    // Set before the first add, so the flag already holds if a later failure makes map_set free a
    // partly filled output.
    out->owns_attributes = 1;
    for (uint64_t i = 0; i < in->count; ++i) {
      if (in->items[i]->kind != QUORVEL_NODE_ELEMENT) continue;
      auto *element = reinterpret_cast<QuorvelElement *>(in->items[i]);
      // The walk ends at the recorded attribute count or at the end of the chain, whichever comes
      // first.
      uint32_t remaining = element->attribute_count;
      for (QuorvelAttribute *a = attribute_first(element); a != nullptr && remaining > 0;
           a = attribute_next(a), --remaining) {
        if (!matches(a)) continue;
        const char *full = attribute_name(a);
        const char *value = attribute_value_in(a, element);
        // A prefixed attribute keeps its namespace URI, so namespace-uri()
        // of a node the kernel made is what it is for the walker's nodes.
        const char *uri = attribute_prefix_info(a) != nullptr ? attribute_namespace(a) : nullptr;
        // Each match gets a newly made node with the element as its owner, which vm_item_parent
        // later reads to step back up. Empty names and values are passed as null.
        QuorvelNode *node = xpath_attribute_node_new(full[0] != '\0' ? full : nullptr,
                                                     value[0] != '\0' ? value : nullptr, uri, element);
        if (node == nullptr) return false;
        if (!add(out, node)) {
          // The failed add left the node outside the set, so freeing the output would not reach
          // it.
          xpath_nodeset_dispose_node(node);
          return false;
        }
      }
    }
    return true;
  });
}

// Attribute and namespace nodes reach their element through the owner field, while tree nodes use
// the parent link. Other kinds, the document node among them, give null.
QuorvelNode *vm_item_parent(QuorvelNode *item) {
  switch (item->kind) {
    case QUORVEL_NODE_ATTRIBUTE:
      return reinterpret_cast<QuorvelNode *>(as_attribute_node(item)->owner);
    case QUORVEL_NODE_NAMESPACE:
      return reinterpret_cast<QuorvelNode *>(as_namespace_node(item)->owner);
    case QUORVEL_NODE_ELEMENT:
    case QUORVEL_NODE_TEXT:
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_PI:
    case QUORVEL_NODE_ENTITY_REF:
      return walk_parent(item);
    default:
      return nullptr;
  }
}

QuorvelXPathResult *vm_apply_axis_self(XPathEvalContext *ctx, VmStack *stack, const char *name, bool any) {
  VmNameTest test = vm_name_test(ctx, name, any);
  // The output is a filtered copy in input order, so no sorting step follows.
  return map_set(stack, [&](XPathNodeArray *out, XPathNodeArray *in) {
    for (uint64_t i = 0; i < in->count; ++i)
      if (vm_name_passes(test, in->items[i]) && !add(out, in->items[i])) return false;
    return true;
  });
}

QuorvelXPathResult *vm_apply_axis_parent(XPathEvalContext *ctx, VmStack *stack, const char *name, bool any) {
  VmNameTest test = vm_name_test(ctx, name, any);
  return map_set(stack, [&](XPathNodeArray *out, XPathNodeArray *in) {
    VmSeenNodes seen;
    for (uint64_t i = 0; i < in->count; ++i) {
      QuorvelNode *parent = vm_item_parent(in->items[i]);
      // A parent that is the document node is dropped here, even when any name is accepted.
      if (parent == nullptr || parent->kind != QUORVEL_NODE_ELEMENT || !vm_name_passes(test, parent)) continue;
      // Siblings share a parent, so repeats are expected: 1 means newly seen, 0 already seen, and
      // a negative value a failure that ends the kernel.
      int fresh = seen.insert(parent);
      if (fresh < 0 || (fresh == 1 && !add(out, parent))) return false;
    }
    order_parents(ctx, out);
    return true;
  });
}

QuorvelXPathResult *vm_apply_axis_ancestor(XPathEvalContext *ctx, VmStack *stack, const char *name, bool any,
                                           bool or_self) {
  VmNameTest test = vm_name_test(ctx, name, any);
  return map_set(stack, [&](XPathNodeArray *out, XPathNodeArray *in) {
    // Zero means the index could not answer and left the output untouched, so the climb below can
    // start clean. A positive value is a complete answer and a negative one a failure.
    int indexed = vm_ancestors_by_index(ctx, in, test, or_self, out);
    if (indexed != 0) return indexed > 0;
    VmSeenNodes seen;
    for (uint64_t i = 0; i < in->count; ++i) {
      QuorvelNode *item = in->items[i];
      // Or-self would have to judge the attribute or namespace node itself, which this
      // element-only test cannot do, so the kernel returns no result.
      if (or_self && (item->kind == QUORVEL_NODE_ATTRIBUTE || item->kind == QUORVEL_NODE_NAMESPACE)) return false;
      QuorvelNode *climb = or_self && item->kind == QUORVEL_NODE_ELEMENT ? item : vm_item_parent(item);
      for (; climb != nullptr && climb->kind == QUORVEL_NODE_ELEMENT; climb = walk_parent(climb)) {
        // Elements are recorded before the name test, so even one whose name fails can stop a
        // later climb.
        int fresh = seen.insert(climb);
        if (fresh < 0) return false;
        if (fresh == 0) break;  // met by an earlier climb, with all above it
        if (vm_name_passes(test, climb) && !add(out, climb)) return false;
      }
    }
    // Each climb lists inner elements before outer ones, so two or more results need sorting.
    if (out->count > 1) xpath_nodeset_sort_doc_order(ctx->document, out, 0);
    return true;
  });
}

// Appends to whatever the set already holds and drops no duplicates. Callers with several start
// elements note the count beforehand and filter the new tail themselves.
bool descendant_walk(XPathNodeArray *set, QuorvelElement *element, const VmNameTest &test, bool include_self) {
  if (xpath_nodeset_reserve(set, set->count + 32) != QUORVEL_OK) return false;
  if (include_self && vm_name_passes(test, &element->header) && !add(set, &element->header)) return false;
  // An element that fails the test still returns true so the walk goes on; only a failed add
  // returns false.
  return walk_element_descendants(
      element, [&](QuorvelElement *e) { return !vm_name_passes(test, &e->header) || add(set, &e->header); });
}
