// Prefix resolution for name tests: the caller's namespace set first, then
// the prefix "xmlns" for the default namespace in scope at the context node.
#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/node.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/context/eval_context.h"
#include "xpath/values/pseudo_node.h"

namespace {

// The element whose scope a name test sees: the element itself, the parent
// element of other tree nodes, the owner of an attribute or namespace item,
// and the root element for the document node.
QuorvelElement *scope_element(XPathEvalContext *ctx) {
  QuorvelNode *node = ctx->context_node;
  if (node == nullptr) return ctx->document ? document_root_element(ctx->document) : nullptr;
  switch (node->kind) {
    case QUORVEL_NODE_ELEMENT:
      return reinterpret_cast<QuorvelElement *>(node);
    case QUORVEL_NODE_DOCUMENT: {
      QuorvelDocument *doc = reinterpret_cast<QuorvelDocumentNodeRecord *>(node)->document;
      return doc ? document_root_element(doc) : nullptr;
    }
    default:
      break;
  }
  QuorvelElement *owner = xpath_pseudo_owner(node);
  if (owner != nullptr) return owner;
  QuorvelNode *parent = node_get_parent(node);
  return is_element(parent) ? reinterpret_cast<QuorvelElement *>(parent) : nullptr;
}

}  // namespace

const char *xpath_expr_prefix_uri(XPathEvalContext *ctx, const char *prefix, size_t length) {
  if (prefix == nullptr || length == 0) return nullptr;
  // `{uri`: the prefix of an EQName `Q{uri}local`, a NUL-terminated string
  // of its own that names the namespace directly.
  if (prefix[0] == '{') return prefix + 1;
  for (const XPathScopedNamespace *s = ctx != nullptr ? ctx->scoped_namespaces : nullptr; s != nullptr; s = s->next)
    if (s->length == length && std::memcmp(s->prefix, prefix, length) == 0) return s->uri;
  if (ctx != nullptr && ctx->namespaces != nullptr) {
    // Prefixes of a namespace set always carry a URI: a match ends the search.
    const char *uri = quorvel_xpath_ns_lookup(ctx->namespaces, prefix, length);
    if (uri != nullptr) return uri;
  }
  if (ctx == nullptr || length != 5 || std::memcmp(prefix, "xmlns", 5) != 0) return nullptr;
  for (QuorvelElement *e = scope_element(ctx); e != nullptr; e = element_parent(e)) {
    ElementExtension *ext = element_extension_link(e);
    if (ext == nullptr) continue;
    for (QuorvelNamespace *ns = ext->namespaces; ns != nullptr; ns = ns->next)
      if (ns->prefix == nullptr && ns->uri != nullptr && ns->uri[0] != '\0') return ns->uri;
  }
  return nullptr;
}
