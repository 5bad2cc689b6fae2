// The static check of the prefixes of name tests: `p:x`, `p:*`,
// element(p:x) and attribute(p:x) with `p` bound nowhere are XPST0081
// before anything is evaluated.
#include <cstdio>
#include <cstring>

#include "core/memory/growable_array.h"
#include "xpath/context/eval_context.h"
#include "xpath/front/ast.h"

namespace {

bool carries_test_prefix(const XPathAstNode *node) {
  return node->kind == XPATH_AST_NAME_TEST || node->kind == XPATH_AST_WILDCARD ||
         node->kind == XPATH_AST_NODE_TYPE_TEST;
}

// A prefix bound nowhere; `xml` and `xsi` are known to every expression,
// and `*:x` names no prefix.
bool test_prefix_unbound(XPathEvalContext *ctx, const char *prefix) {
  if (prefix == nullptr || prefix[0] == '\0' || prefix[0] == '{' || std::strcmp(prefix, "xml") == 0 ||
      std::strcmp(prefix, "xsi") == 0 || std::strcmp(prefix, "*") == 0)
    return false;
  char name[256];
  const int length = std::snprintf(name, sizeof name, "%s:x", prefix);
  if (length < 0 || static_cast<size_t>(length) >= sizeof name) return false;
  return xpath_prefix_unbound(ctx, name);
}

}  // namespace

bool xpath_check_name_tests(XPathEvalContext *ctx, const XPathAstNode *tree) {
  if (ctx == nullptr || tree == nullptr) return true;
  qv::GrowableArray<const XPathAstNode *, 32> pending;
  if (!pending.push(tree)) return true;  // no memory: the tests are resolved when evaluated
  while (!pending.empty()) {
    const XPathAstNode *node = pending.back();
    pending.pop();
    if (node->kind == XPATH_AST_OPERATOR && ast_operator(node) == XPATH_OP_ELEMENT_CONSTRUCTOR) continue;
    if (carries_test_prefix(node) && test_prefix_unbound(ctx, node->prefix)) {
      xpath_context_error(ctx, "XPST0081: The prefix %s of a name test is not bound to a namespace", node->prefix);
      std::memcpy(ctx->error_code, "XPST0081", 9);
      return false;
    }
    for (uint64_t i = 0; i < node->child_count; ++i)
      if (node->children[i] != nullptr && !pending.push(node->children[i])) return true;
  }
  return true;
}
