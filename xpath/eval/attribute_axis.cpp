// The attribute axis: every attribute of the element's chain that passes
// the attribute test becomes an attribute pseudo-node owned by the set.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "xpath/context/axes.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"

namespace {

bool equal(const char *a, const char *b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// p:* for attributes: a bound prefix compares namespace URIs, an unbound
// one the attribute's own prefix as written (as for elements).
bool prefix_passes(XPathEvalContext *ctx, QuorvelAttribute *attribute, const char *prefix) {
  const size_t length = std::strlen(prefix);
  if (ctx != nullptr)
    if (const char *uri = xpath_expr_prefix_uri(ctx, prefix, length)) {
      // `Q{}*`: the attributes in no namespace.
      const char *own = quorvel_attribute_namespace_uri(attribute);
      return uri[0] == '\0' ? own == nullptr || own[0] == '\0' : equal(own, uri);
    }
  const char *name = attribute_name(attribute);
  return std::strncmp(name, prefix, length) == 0 && name[length] == ':';
}

bool attribute_passes(XPathEvalContext *ctx, QuorvelAttribute *attribute, const XPathAstNode *test) {
  if (test == nullptr) return true;
  if (test->kind == XPATH_AST_WILDCARD && test->second_text != nullptr) {
    // `*:name`: the local name in any namespace.
    const char *name = attribute_name(attribute);
    const char *colon = std::strchr(name, ':');
    return std::strcmp(colon != nullptr ? colon + 1 : name, test->second_text) == 0;
  }
  if (test->kind == XPATH_AST_WILDCARD) return test->prefix == nullptr || prefix_passes(ctx, attribute, test->prefix);
  // node() passes every attribute; the other node-type tests none.
  if (test->kind == XPATH_AST_NODE_TYPE_TEST) return test->text != nullptr && std::strcmp(test->text, "node") == 0;
  if (test->kind != XPATH_AST_NAME_TEST || test->text == nullptr) return false;
  const char *name = attribute_name(attribute);
  if (test->prefix != nullptr && test->prefix[0] == '{') {
    // An EQName: the namespace is the prefix's text after its brace.
    const char *own_colon = std::strchr(name, ':');
    return std::strcmp(own_colon != nullptr ? own_colon + 1 : name, test->second_text) == 0 &&
           (test->prefix[1] == '\0' ? quorvel_attribute_namespace_uri(attribute) == nullptr
                                     : equal(quorvel_attribute_namespace_uri(attribute), test->prefix + 1));
  }
  const char *colon = std::strchr(test->text, ':');
  if (colon != nullptr && ctx->namespaces != nullptr) {
    const char *uri = xpath_expr_prefix_uri(ctx, test->text, static_cast<size_t>(colon - test->text));
    if (uri != nullptr) {
      const char *own_colon = std::strchr(name, ':');
      if (own_colon != nullptr && std::strcmp(own_colon + 1, colon + 1) == 0 &&
          equal(quorvel_attribute_namespace_uri(attribute), uri))
        return true;
    }
  }
  return std::strcmp(name, test->text) == 0;
}

// New attribute pseudo-node; NULL when memory runs out.
QuorvelNode *make_attribute_node(QuorvelElement *element, QuorvelAttribute *attribute) {
  AttributePrefixInfo *info = attribute_prefix_info(attribute);
  return xpath_attribute_node_new(attribute_name(attribute), attribute_value_in(attribute, element),
                                  info != nullptr ? attribute_namespace(attribute) : nullptr, element);
}

}  // namespace

bool attribute_axis(XPathEvalContext *ctx, QuorvelElement *element, XPathNodeArray *set,
                    const XPathAstNode *test) {
  set->owns_attributes = 1;
  // The record's 32-bit count bounds the walk of the chain.
  uint32_t remaining = element->attribute_count;
  for (QuorvelAttribute *a = attribute_first(element); a != nullptr && remaining > 0;
       a = attribute_next(a), --remaining) {
    if (xpath_item_is_marker(a) || !attribute_passes(ctx, a, test)) continue;
    QuorvelNode *node = make_attribute_node(element, a);
    if (node == nullptr) return false;
    if (xpath_nodeset_add(set, node) != QUORVEL_OK) {
      xpath_nodeset_dispose_node(node);
      return false;
    }
  }
  return true;
}
