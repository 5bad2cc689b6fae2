// Messages written into an evaluation context, and its cleanup.
#include "xpath/context/eval_context.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/eval/function_registry.h"
#include "xpath/index/join_index.h"
#include "xpath/front/ast.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/pseudo_node.h"

// Replaces the previous message, cutting text that does not fit. error_code is left alone, so
// callers set it themselves. No argument may point into ctx->message, which is being overwritten;
// a caller that wants to extend the old message copies it first.
void xpath_context_error(XPathEvalContext *ctx, const char *format, ...) {
  if (ctx == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(ctx->message, sizeof ctx->message, format, args);
  va_end(args);
}

void xpath_absent_focus_error(XPathEvalContext *ctx, const char *what) {
  if (ctx == nullptr) return;
  xpath_context_error(ctx, "XPDY0002: the context item is absent (%s)", what);
  // Nine bytes: the eight characters of the code and its terminating zero.
  std::memcpy(ctx->error_code, "XPDY0002", 9);
}

// Checks the focus before a step uses it; on false the message and error code are already set.
// `step` may be null, which only rules out the exception for self::node().
bool xpath_focus_is_node(XPathEvalContext *ctx, const XPathAstNode *step, const char *what) {
  const QuorvelNode *item = ctx->context_node;
  if (item == nullptr) {
    xpath_absent_focus_error(ctx, what);
    return false;
  }
  if (item->kind != QUORVEL_NODE_ITEM) return true;
  // self::node() is let through for any present item, so an atomic value as context item passes
  // here but fails for child::node().
  if (step != nullptr && step->kind == XPATH_AST_STEP && step->axis == XPATH_AXIS_SELF && step->child_count > 0 &&
      step->children[0] != nullptr && step->children[0]->kind == XPATH_AST_NODE_TYPE_TEST &&
      step->children[0]->text != nullptr && std::strcmp(step->children[0]->text, "node") == 0)
    return true;
  // A carrier can also stand for a node or an attribute, which its letter tells.
  const char letter = carrier_letter(as_carrier(item)->text);
  if (letter == kCarrierNodeRef || letter == kCarrierAttribute) return true;
  xpath_context_error(ctx, "XPTY0020: the context item of %s is not a node", what);
  std::memcpy(ctx->error_code, "XPTY0020", 9);
  return false;
}

// Pointers and counts are reset after each release, so the context holds no dangling entries.
void xpath_context_cleanup(XPathEvalContext *ctx) {
  if (ctx == nullptr) return;
  xpath_join_cache_release(ctx);
  for (uint64_t i = 0; i < ctx->query_namespace_count; ++i) {
    qv::rt_free(ctx->query_namespaces[i].prefix);
    qv::rt_free(ctx->query_namespaces[i].uri);
  }
  qv::rt_free(ctx->query_namespaces);
  ctx->query_namespaces = nullptr;
  ctx->query_namespace_count = ctx->query_namespace_capacity = 0;
  ctx->query_namespaces_present = 0;

  // Freed only when the context owns it: a borrowed registry, such as one cached on a document,
  // and the shared standard one outlive the context.
  if (ctx->registry != nullptr && !ctx->registry_borrowed &&
      ctx->registry != xpath_function_registry_get_standard())
    xpath_function_registry_free(ctx->registry);
  ctx->registry = nullptr;
  ctx->registry_borrowed = 0;

  for (uint64_t i = 0; i < ctx->opened_count; ++i) quorvel_document_free(ctx->opened_documents[i]);
  qv::rt_free(ctx->opened_documents);
  ctx->opened_documents = nullptr;
  ctx->opened_count = ctx->opened_capacity = 0;

  for (uint64_t i = 0; i < ctx->constructor_count; ++i) qv::rt_free(ctx->constructor_cache[i].markup);
  qv::rt_free(ctx->constructor_cache);
  ctx->constructor_cache = nullptr;
  ctx->constructor_count = ctx->constructor_capacity = 0;
}

// *hard is written on every call and is true exactly when the result is null.
QuorvelXPathResult *xpath_evaluate_operand(XPathEvalContext *ctx, const XPathAstNode *node, bool *hard) {
  QuorvelXPathResult *result = evaluate_expr(ctx, node);
  *hard = result == nullptr;
  return result;
}
