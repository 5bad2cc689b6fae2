// Node tests: node-type tests for every kind, names and wildcards for
// elements, element() and attribute() kind tests off their principal axes,
// with prefixes resolved through the context.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "xpath/context/axes.h"
#include "xpath/values/pseudo_node.h"

namespace {

bool equal(const char *a, const char *b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// A prefixed test: a bound prefix compares namespace URIs, an unbound one
// the element's own prefix as written.
bool prefix_passes(XPathEvalContext *ctx, QuorvelElement *element, const char *prefix) {
  const char *uri = xpath_expr_prefix_uri(ctx, prefix, std::strlen(prefix));
  if (uri != nullptr && uri[0] == '\0') {
    // `Q{}*`: the elements in no namespace.
    const char *own = quorvel_element_get_namespace_uri(element);
    return own == nullptr || own[0] == '\0';
  }
  if (uri != nullptr) return equal(quorvel_element_get_namespace_uri(element), uri);
  return equal(quorvel_element_get_prefix(element), prefix);
}

bool unprefixed_name_passes(XPathEvalContext *ctx, QuorvelElement *element) {
  if (ctx == nullptr) return true;
  const char *uri = quorvel_element_get_namespace_uri(element);
  const char *wanted = ctx->default_element_namespace;
  if (wanted != nullptr && wanted[0] != '\0') return equal(uri, wanted);
  if (ctx->document == nullptr || !ctx->document->namespaces_used) return true;
  return uri == nullptr || uri[0] == '\0';
}

// The name part of an element name test or element(N): the local name,
// then the namespace through the prefix or the default element namespace.
bool element_name_passes(XPathEvalContext *ctx, QuorvelElement *element, const char *local, const char *prefix) {
  const char *name = element_local_name(element);
  // The first bytes settle most mismatches without a call.
  if (name == nullptr || local == nullptr || name[0] != local[0] || std::strcmp(name, local) != 0) return false;
  if (prefix != nullptr) return prefix_passes(ctx, element, prefix);
  return unprefixed_name_passes(ctx, element);
}

// attribute() and attribute(N) on an attribute item: N without a prefix
// names an attribute in no namespace; a prefix the context leaves unbound
// compares the prefix as written.
bool attribute_kind_passes(XPathEvalContext *ctx, const QuorvelNode *node, const XPathAstNode *test) {
  const auto *attribute = reinterpret_cast<const XPathAttributeNode *>(node);
  if (test->second_text == nullptr) return true;
  const char *name = attribute->name != nullptr ? attribute->name : "";
  const char *colon = std::strchr(name, ':');
  if (!equal(colon != nullptr ? colon + 1 : name, test->second_text)) return false;
  const char *prefix = test->prefix;
  if (prefix == nullptr) return attribute->namespace_uri == nullptr || attribute->namespace_uri[0] == '\0';
  const char *uri = ctx != nullptr ? xpath_expr_prefix_uri(ctx, prefix, std::strlen(prefix)) : nullptr;
  if (uri != nullptr) return equal(attribute->namespace_uri, uri);
  const size_t length = std::strlen(prefix);
  return colon != nullptr && static_cast<size_t>(colon - name) == length && std::strncmp(name, prefix, length) == 0;
}

// document-node(element(N)): the document's element is N ("*" for any).
bool document_kind_passes(XPathEvalContext *ctx, const QuorvelNode *node, const XPathAstNode *test) {
  if (test->second_text == nullptr) return true;
  const QuorvelDocument *doc = reinterpret_cast<const QuorvelDocumentNodeRecord *>(node)->document;
  QuorvelElement *root = doc != nullptr ? document_root_element(doc) : nullptr;
  if (root == nullptr) return false;
  return std::strcmp(test->second_text, "*") == 0 || element_name_passes(ctx, root, test->second_text, test->prefix);
}

bool node_type_passes(XPathEvalContext *ctx, const QuorvelNode *node, const XPathAstNode *test) {
  const char *type = test->text ? test->text : "";
  if (std::strcmp(type, "node") == 0) return true;
  if (std::strcmp(type, "text") == 0)
    return node->kind == QUORVEL_NODE_TEXT || node->kind == QUORVEL_NODE_CDATA;
  if (std::strcmp(type, "comment") == 0) return node->kind == QUORVEL_NODE_COMMENT;
  if (std::strcmp(type, "processing-instruction") == 0) {
    if (node->kind != QUORVEL_NODE_PI) return false;
    if (test->second_text == nullptr) return true;
    return equal(reinterpret_cast<const QuorvelPiRecord *>(node)->target, test->second_text);
  }
  if (std::strcmp(type, "namespace-node") == 0) return node->kind == QUORVEL_NODE_NAMESPACE;
  if (std::strcmp(type, "document-node") == 0) return node->kind == QUORVEL_NODE_DOCUMENT && document_kind_passes(ctx, node, test);
  // element() and attribute() on an axis of the other principal kind.
  if (std::strcmp(type, "attribute") == 0)
    return node->kind == QUORVEL_NODE_ATTRIBUTE && attribute_kind_passes(ctx, node, test);
  if (std::strcmp(type, "element") == 0 && node->kind == QUORVEL_NODE_ELEMENT) {
    auto *element = reinterpret_cast<QuorvelElement *>(const_cast<QuorvelNode *>(node));
    return test->second_text == nullptr || element_name_passes(ctx, element, test->second_text, test->prefix);
  }
  return false;
}

}  // namespace

int matches_node_test(XPathEvalContext *ctx, const QuorvelNode *node, const XPathAstNode *test) {
  if (node == nullptr || test == nullptr) return 1;
  if (node->kind != QUORVEL_NODE_ELEMENT || test->kind == XPATH_AST_NODE_TYPE_TEST)
    return test->kind == XPATH_AST_NODE_TYPE_TEST && node_type_passes(ctx, node, test);
  auto *element = reinterpret_cast<QuorvelElement *>(const_cast<QuorvelNode *>(node));
  switch (test->kind) {
    case XPATH_AST_WILDCARD:
      if (test->second_text != nullptr) return equal(element_local_name(element), test->second_text);
      return test->prefix == nullptr || prefix_passes(ctx, element, test->prefix);
    case XPATH_AST_NAME_TEST:
      return element_name_passes(ctx, element, test->second_text ? test->second_text : test->text, test->prefix);
    default:
      return 0;
  }
}

void parse_node_test_name(const char *name, char **prefix, char **local) {
  *prefix = nullptr;
  *local = nullptr;
  if (name == nullptr) return;
  const char *colon = std::strchr(name, ':');
  if (colon == nullptr) {
    *local = qv::rt_strdup(name);
    return;
  }
  *prefix = qv::rt_strndup(name, static_cast<size_t>(colon - name));
  *local = qv::rt_strdup(colon + 1);
}
