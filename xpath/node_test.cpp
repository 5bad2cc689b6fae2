// Node tests: node-type tests for every kind, names and wildcards for
// elements, with prefixes resolved through the context.
#include <cstring>

#include "core/alloc.h"
#include "core/document.h"
#include "core/element.h"
#include "xpath/axes.h"

namespace {

// NULL equals nothing, not even another NULL, so an absent name or URI fails the comparison.
bool equal(const char *a, const char *b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

bool node_type_passes(const QuorvelNode *node, const XPathAstNode *test) {
  const char *type = test->text ? test->text : "";
  if (std::strcmp(type, "node") == 0) return true;
  if (std::strcmp(type, "text") == 0)
    return node->kind == QUORVEL_NODE_TEXT || node->kind == QUORVEL_NODE_CDATA;
  if (std::strcmp(type, "comment") == 0) return node->kind == QUORVEL_NODE_COMMENT;
  if (std::strcmp(type, "processing-instruction") == 0) {
    if (node->kind != QUORVEL_NODE_PI) return false;
    // Without a target in the test every processing instruction passes; with one, the targets must
    // match exactly.
    if (test->second_text == nullptr) return true;
    return equal(reinterpret_cast<const QuorvelPiRecord *>(node)->target, test->second_text);
  }
  return false;
}

// A prefixed test: a bound prefix compares namespace URIs, an unbound one
// the element's own prefix as written.
bool prefix_passes(XPathEvalContext *ctx, QuorvelElement *element, const char *prefix) {
  // Comparing URIs lets an element match under another prefix bound to the same namespace. The
  // element's own prefix matters only when the context yields no URI for the test's prefix.
  const char *uri = xpath_expr_prefix_uri(ctx, prefix, std::strlen(prefix));
  if (uri != nullptr) return equal(quorvel_element_get_namespace_uri(element), uri);
  return equal(quorvel_element_get_prefix(element), prefix);
}

// When the document uses no namespaces the local name alone decides. Otherwise the element must be
// in the default element namespace or, if that is NULL or empty, in no namespace, which a NULL and
// an empty URI both mean.
bool unprefixed_name_passes(XPathEvalContext *ctx, QuorvelElement *element) {
  if (ctx == nullptr || ctx->document == nullptr || !ctx->document->namespaces_used) return true;
  const char *uri = quorvel_element_get_namespace_uri(element);
  const char *wanted = ctx->default_element_namespace;
  if (wanted != nullptr && wanted[0] != '\0') return equal(uri, wanted);
  return uri == nullptr || uri[0] == '\0';
}

}  // namespace

int matches_node_test(XPathEvalContext *ctx, const QuorvelNode *node, const XPathAstNode *test) {
  // A missing node or test counts as a match, so callers that need a real node must check for it
  // themselves.
  if (node == nullptr || test == nullptr) return 1;
  // Names and wildcards match elements alone; any other kind of node can pass only a node-type
  // test.
  if (node->kind != QUORVEL_NODE_ELEMENT)
    return test->kind == XPATH_AST_NODE_TYPE_TEST && node_type_passes(node, test);
  auto *element = reinterpret_cast<QuorvelElement *>(const_cast<QuorvelNode *>(node));
  switch (test->kind) {
    case XPATH_AST_NODE_TYPE_TEST:
      // Of the node-type tests an element passes just node(); text(), comment() and
      // processing-instruction() fail.
      return equal(test->text, "node");
    case XPATH_AST_WILDCARD:
      return test->prefix == nullptr || prefix_passes(ctx, element, test->prefix);
    case XPATH_AST_NAME_TEST: {
      const char *local = test->second_text ? test->second_text : test->text;
      const char *name = element_local_name(element);
      // The first bytes settle most mismatches without a call.
      if (name == nullptr || local == nullptr || name[0] != local[0] || std::strcmp(name, local) != 0) return 0;
      // Namespaces are looked at only after the local names agree, which spares the URI lookups
      // for most elements.
      if (test->prefix != nullptr) return prefix_passes(ctx, element, test->prefix);
      return unprefixed_name_passes(ctx, element);
    }
    default:
      return 0;
  }
}

// Splits at the first colon: "p:a" gives "p" and "a", "a" gives a NULL prefix and "a", and a NULL
// name leaves both NULL. The strings are fresh copies that the caller must free.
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
