// The namespace axis: the declarations in scope at an element, nearest
// declaration of each prefix winning, the xml binding first.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "core/records/attribute.h"
#include "core/records/element.h"
#include "xpath/context/axes.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"

namespace {

// The prefixes met so far, nearest element first (NULL: the default
// namespace).
using SeenPrefixes = qv::GrowableArray<const char *, 8>;

bool already_seen(const SeenPrefixes &seen, const char *prefix) {
  for (const char *p : seen) {
    if (p == nullptr ? prefix == nullptr : prefix != nullptr && std::strcmp(p, prefix) == 0) return true;
  }
  return false;
}

bool remember(SeenPrefixes &seen, const char *prefix) { return seen.push(prefix); }

bool namespace_passes(const char *prefix, const XPathAstNode *test) {
  if (test == nullptr || test->kind == XPATH_AST_WILDCARD) return true;
  if (test->kind == XPATH_AST_NODE_TYPE_TEST)
    return test->text != nullptr && (std::strcmp(test->text, "node") == 0 || std::strcmp(test->text, "namespace-node") == 0);
  return test->kind == XPATH_AST_NAME_TEST && prefix != nullptr && test->text != nullptr &&
         std::strcmp(prefix, test->text) == 0;
}

// Adds one declaration unless its prefix was seen, as a namespace node of
// `owner`, the element whose axis this is (each element has namespace nodes
// of its own, also for the declarations it inherits); a declaration without
// URI is ignored, an empty URI (an undeclaration such as xmlns="") makes no
// namespace node but still hides outer declarations of its prefix.
// False when memory runs out.
bool ns_axis_push(XPathNodeArray *set, SeenPrefixes &seen, const char *prefix, const char *uri,
                  QuorvelElement *owner, const XPathAstNode *test) {
  if (prefix != nullptr && prefix[0] == '\0') prefix = nullptr;
  if (uri == nullptr || already_seen(seen, prefix)) return true;
  if (!remember(seen, prefix)) return false;
  if (uri[0] == '\0' || !namespace_passes(prefix, test)) return true;
  QuorvelNode *node = xpath_namespace_node_new(prefix, uri, owner);
  if (node == nullptr) return false;
  if (xpath_nodeset_add(set, node) != QUORVEL_OK) {
    xpath_nodeset_dispose_node(node);
    return false;
  }
  return true;
}

}  // namespace

bool namespace_axis(XPathEvalContext *, QuorvelElement *element, XPathNodeArray *set, const XPathAstNode *test) {
  set->owns_namespaces = 1;
  uint64_t start = set->count;
  SeenPrefixes seen;
  for (QuorvelElement *e = element; e != nullptr; e = element_parent(e)) {
    ElementExtension *ext = element_extension_link(e);
    if (ext == nullptr) continue;
    for (QuorvelNamespace *ns = ext->namespaces; ns != nullptr; ns = ns->next)
      if (!ns_axis_push(set, seen, ns->prefix, ns->uri, element, test)) return false;
  }
  if (!ns_axis_push(set, seen, "xml", kXmlNamespaceUri, element, test)) return false;
  // Collected nearest first; the axis gives the xml binding first and the
  // element's own declarations last.
  nodeset_reverse_from(set, start);
  return true;
}
