// EXSLT set functions. Members are compared by identity: the same node, or
// for attribute and namespace nodes (made afresh by every evaluation) the
// same owner element and name or prefix. A result holds members of the
// first argument; the pseudo-nodes that argument's array owned pass to the
// result's array, and those left out are released.
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/exslt/exslt_functions.h"
#include "functions/support/handler_support.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"

namespace {

bool same_text(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

bool same_node(QuorvelNode *a, QuorvelNode *b) {
  if (a == b) return true;
  if (xpath_item_is_marker(a) || xpath_item_is_marker(b) || a->kind != b->kind) return false;
  if (a->kind == QUORVEL_NODE_ATTRIBUTE) {
    XPathAttributeNode *x = as_attribute_node(a), *y = as_attribute_node(b);
    return x->owner != nullptr && x->owner == y->owner && same_text(x->name, y->name) &&
           same_text(x->namespace_uri, y->namespace_uri);
  }
  if (a->kind == QUORVEL_NODE_NAMESPACE) {
    XPathNamespaceNode *x = as_namespace_node(a), *y = as_namespace_node(b);
    return x->owner != nullptr && x->owner == y->owner && same_text(x->prefix, y->prefix);
  }
  return false;
}

uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

uint64_t text_hash(const char *text) {
  uint64_t h = 0x14650fb0739d0383ULL;
  for (const char *p = text != nullptr ? text : ""; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 0x100000001b3ULL;
  return h;
}

// A hash that agrees with same_node.
uint64_t identity_hash(QuorvelNode *n) {
  uint64_t h = reinterpret_cast<uintptr_t>(n);
  if (!xpath_item_is_marker(n) && n->kind == QUORVEL_NODE_ATTRIBUTE && as_attribute_node(n)->owner != nullptr) {
    XPathAttributeNode *a = as_attribute_node(n);
    h = mix(mix(reinterpret_cast<uintptr_t>(a->owner), text_hash(a->name)), text_hash(a->namespace_uri));
  } else if (!xpath_item_is_marker(n) && n->kind == QUORVEL_NODE_NAMESPACE && as_namespace_node(n)->owner != nullptr) {
    XPathNamespaceNode *x = as_namespace_node(n);
    h = mix(reinterpret_cast<uintptr_t>(x->owner) ^ 0x5bd1e995, text_hash(x->prefix));
  }
  return mix(h, h >> 29);
}

// Members by identity: an open-addressing table of at least twice as many
// slots as members, so lookups stay constant-time on large sets.
class IdentitySet {
 public:
  IdentitySet() = default;
  IdentitySet(const IdentitySet &) = delete;
  IdentitySet &operator=(const IdentitySet &) = delete;
  ~IdentitySet() { qv::rt_free(slots_); }
  bool init(uint64_t members) {
    size_t size = 16;
    while (size < 2 * members) size *= 2;
    slots_ = static_cast<QuorvelNode **>(qv::rt_calloc(size, sizeof(QuorvelNode *)));
    mask_ = size - 1;
    return slots_ != nullptr;
  }
  // True when the node was new (and is now in the set).
  bool insert(QuorvelNode *node) {
    size_t i = static_cast<size_t>(identity_hash(node)) & mask_;
    for (; slots_[i] != nullptr; i = (i + 1) & mask_)
      if (same_node(slots_[i], node)) return false;
    slots_[i] = node;
    return true;
  }
  bool contains(QuorvelNode *node) const {
    for (size_t i = static_cast<size_t>(identity_hash(node)) & mask_; slots_[i] != nullptr; i = (i + 1) & mask_)
      if (same_node(slots_[i], node)) return true;
    return false;
  }

 private:
  QuorvelNode **slots_ = nullptr;
  size_t mask_ = 0;
};

// String values seen so far, by hash: an open-addressing table of at least
// twice as many slots as values. The table owns the texts it holds.
class TextSet {
 public:
  TextSet() = default;
  TextSet(const TextSet &) = delete;
  TextSet &operator=(const TextSet &) = delete;
  ~TextSet() {
    for (size_t i = 0; slots_ != nullptr && i <= mask_; ++i) qv::rt_free(slots_[i]);
    qv::rt_free(slots_);
  }
  bool init(uint64_t members) {
    size_t size = 16;
    while (size < 2 * members) size *= 2;
    slots_ = static_cast<char **>(qv::rt_calloc(size, sizeof(char *)));
    mask_ = size - 1;
    return slots_ != nullptr;
  }
  // Takes the text; true when it was new.
  bool insert(char *text) {
    size_t i = static_cast<size_t>(text_hash(text)) & mask_;
    for (; slots_[i] != nullptr; i = (i + 1) & mask_)
      if (std::strcmp(slots_[i], text) == 0) {
        qv::rt_free(text);
        return false;
      }
    slots_[i] = text;
    return true;
  }

 private:
  char **slots_ = nullptr;
  size_t mask_ = 0;
};

// The node array of a node-set result, or NULL.
XPathNodeArray *nodes_of(const QuorvelXPathResult *r) {
  return r != nullptr && r->kind == QUORVEL_XPATH_NODESET ? r->value.nodes : nullptr;
}

bool owned_by(const XPathNodeArray *nodes, QuorvelNode *node) {
  if (xpath_item_is_marker(node)) return false;
  switch (node->kind) {
    case QUORVEL_NODE_ATTRIBUTE: return nodes->owns_attributes != 0;
    case QUORVEL_NODE_NAMESPACE: return nodes->owns_namespaces != 0;
    case QUORVEL_NODE_ITEM: return nodes->owns_carriers != 0;
    default: return false;
  }
}

}  // namespace

QuorvelXPathResult *exslt_keep_members(QuorvelXPathResult *source, const bool *keep) {
  XPathNodeArray *from = nodes_of(source);
  XPathNodeArray *out = xpath_nodeset_new();
  bool ok = out != nullptr;
  if (ok && from != nullptr) {
    out->owns_attributes = from->owns_attributes;
    out->owns_namespaces = from->owns_namespaces;
    out->owns_carriers = from->owns_carriers;
    for (uint64_t i = 0; i < from->count && ok; ++i)
      if (keep[i]) ok = xpath_nodeset_add_fast(out, from->items[i]) == QUORVEL_OK;
    if (ok) {
      // An array owns each of its pseudo-nodes once, so one left out is
      // nowhere else in the result.
      for (uint64_t i = 0; i < from->count; ++i)
        if (!keep[i] && owned_by(from, from->items[i])) xpath_nodeset_dispose_node(from->items[i]);
      from->owns_attributes = from->owns_namespaces = from->owns_carriers = 0;
    }
  }
  if (!ok && out != nullptr) {
    out->owns_attributes = out->owns_namespaces = out->owns_carriers = 0;
    xpath_nodeset_free(out);
    out = nullptr;
  }
  xpath_result_free(source);
  return ok ? fn_nodeset_result(out) : nullptr;
}

namespace {

QuorvelXPathResult *keep_members(QuorvelXPathResult *source, const bool *keep) {
  return exslt_keep_members(source, keep);
}

QuorvelXPathResult *empty_set() {
  XPathNodeArray *out = xpath_nodeset_new();
  return out != nullptr ? fn_nodeset_result(out) : nullptr;
}

// A keep flag per member of nodes (at least one entry); NULL when memory
// runs out.
bool *new_flags(const XPathNodeArray *nodes) {
  return static_cast<bool *>(qv::rt_calloc(nodes->count + 1, sizeof(bool)));
}

// Evaluates the two node-set arguments; false when the call must fail.
// Either array is NULL when that argument is no node set.
bool two_sets(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, QuorvelXPathResult **first,
              QuorvelXPathResult **second) {
  *first = fn_eval_arg(ctx, args, nargs, 0);
  if (*first == nullptr) return false;
  *second = fn_eval_arg(ctx, args, nargs, 1);
  if (*second == nullptr) {
    xpath_result_free(*first);
    return false;
  }
  return true;
}

}  // namespace

QuorvelXPathResult *exslt_set_combo(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool keep_common) {
  QuorvelXPathResult *a = nullptr, *b = nullptr;
  if (!two_sets(ctx, args, nargs, &a, &b)) return nullptr;
  XPathNodeArray *x = nodes_of(a), *y = nodes_of(b);
  if (x == nullptr || y == nullptr) {
    xpath_result_free(a);
    xpath_result_free(b);
    return empty_set();
  }
  bool *keep = new_flags(x);
  IdentitySet others;
  if (keep != nullptr && others.init(y->count)) {
    for (uint64_t i = 0; i < y->count; ++i) others.insert(y->items[i]);
    for (uint64_t i = 0; i < x->count; ++i) keep[i] = others.contains(x->items[i]) == keep_common;
  } else {
    qv::rt_free(keep);
    keep = nullptr;
  }
  xpath_result_free(b);
  QuorvelXPathResult *r = keep != nullptr ? keep_members(a, keep) : nullptr;
  if (keep == nullptr) xpath_result_free(a);
  qv::rt_free(keep);
  return r;
}

QuorvelXPathResult *exslt_set_around(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool leading) {
  QuorvelXPathResult *a = nullptr, *b = nullptr;
  if (!two_sets(ctx, args, nargs, &a, &b)) return nullptr;
  XPathNodeArray *x = nodes_of(a), *y = nodes_of(b);
  if (x == nullptr || y == nullptr) {
    xpath_result_free(a);
    xpath_result_free(b);
    return empty_set();
  }
  // An empty second set leaves the first whole; a first member of the
  // second that the first lacks leaves nothing.
  bool whole = y->count == 0;
  QuorvelNode *m = whole ? nullptr : y->items[0];
  uint64_t at = x->count;
  for (uint64_t i = 0; !whole && i < x->count && at == x->count; ++i)
    if (same_node(x->items[i], m)) at = i;
  bool *keep = new_flags(x);
  if (keep != nullptr)
    for (uint64_t i = 0; i < x->count; ++i)
      keep[i] = whole || (at < x->count && (leading ? i < at : i > at));
  xpath_result_free(b);
  QuorvelXPathResult *r = keep != nullptr ? keep_members(a, keep) : nullptr;
  if (keep == nullptr) xpath_result_free(a);
  qv::rt_free(keep);
  return r;
}

XPATH_CORE_HANDLER(exslt_set_distinct) {
  (void)user_data, (void)min_args, (void)max_args;
  QuorvelXPathResult *a = fn_eval_arg(ctx, args, nargs, 0);
  if (a == nullptr) return nullptr;
  XPathNodeArray *x = nodes_of(a);
  if (x == nullptr) {
    xpath_result_free(a);
    return empty_set();
  }
  bool *keep = new_flags(x);
  if (keep == nullptr) {
    xpath_result_free(a);
    return nullptr;
  }
  // The first member of each string value, in order.
  TextSet seen;
  bool ok = seen.init(x->count);
  for (uint64_t i = 0; ok && i < x->count; ++i) {
    if (xpath_item_is_marker(x->items[i])) continue;
    char *text = get_node_text(x->items[i]);
    ok = text != nullptr;
    if (ok) keep[i] = seen.insert(text);
  }
  if (!ok) {
    qv::rt_free(keep);
    xpath_result_free(a);
    return nullptr;
  }
  QuorvelXPathResult *r = keep_members(a, keep);
  qv::rt_free(keep);
  return r;
}

XPATH_CORE_HANDLER(exslt_set_intersection) {
  (void)user_data, (void)min_args, (void)max_args;
  return exslt_set_combo(ctx, args, nargs, true);
}

XPATH_CORE_HANDLER(exslt_set_difference) {
  (void)user_data, (void)min_args, (void)max_args;
  return exslt_set_combo(ctx, args, nargs, false);
}

XPATH_CORE_HANDLER(exslt_set_leading) {
  (void)user_data, (void)min_args, (void)max_args;
  return exslt_set_around(ctx, args, nargs, true);
}

XPATH_CORE_HANDLER(exslt_set_trailing) {
  (void)user_data, (void)min_args, (void)max_args;
  return exslt_set_around(ctx, args, nargs, false);
}

XPATH_CORE_HANDLER(exslt_set_has_same_node) {
  (void)user_data, (void)min_args, (void)max_args;
  QuorvelXPathResult *a = nullptr, *b = nullptr;
  if (!two_sets(ctx, args, nargs, &a, &b)) return nullptr;
  XPathNodeArray *x = nodes_of(a), *y = nodes_of(b);
  bool found = false;
  IdentitySet members;
  bool ok = x == nullptr || y == nullptr || members.init(x->count);
  if (ok && x != nullptr && y != nullptr) {
    for (uint64_t i = 0; i < x->count; ++i) members.insert(x->items[i]);
    for (uint64_t i = 0; i < y->count && !found; ++i) found = members.contains(y->items[i]);
  }
  xpath_result_free(a);
  xpath_result_free(b);
  return ok ? fn_boolean_result(found) : nullptr;
}
