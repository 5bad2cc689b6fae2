// Declared parameter and result types at a call: the check of the items
// against the type, and where it fails and the item type is atomic, the
// conversion expression bound over the items, then the check again.
#include "xpath/eval/declared_conversion.h"

#include <cstdio>
#include <cstring>

#include "xpath/eval/variable_scope.h"
#include "xpath/front/declared_signature.h"
#include "xpath/front/sequence_type_match.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"

namespace {

bool items_fit(const XPathNodeArray *items, const char *type) {
  uint64_t count = items->count;
  if (count > 0 && xpath_item_is_marker(items->items[0])) count = 0;
  return xpath_items_match_sequence_type(items->items, count, type);
}

// The conversion expression over the items (taken over); its items, or
// NULL with its error in the context.
XPathNodeArray *converted(XPathEvalContext *ctx, const XPathAstNode *convert, XPathNodeArray *items) {
  XPathScope scope;
  XPathHiddenVariable hidden;
  QuorvelXPathResult *value = nullptr;
  if (xpath_scope_open(&scope, ctx)) {
    if (xpath_bind_nodes(ctx->variables, kDeclaredValueName, items, &hidden)) {
      value = evaluate_expr(ctx, convert);
      xpath_unbind(ctx->variables, kDeclaredValueName, &hidden);
    }
  } else {
    xpath_nodeset_free(items);
  }
  xpath_scope_close(&scope);
  if (value) return xpath_result_take_items(ctx, value);
  // An untyped value that does not cast to the type: FORG0001, named in
  // the message as every type error names its code.
  if (ctx->error_code[0] == '\0') std::memcpy(ctx->error_code, "FORG0001", 9);
  if (ctx->message[0] != '\0' && std::strncmp(ctx->message, ctx->error_code, std::strlen(ctx->error_code)) != 0) {
    char reason[sizeof ctx->message];
    std::snprintf(reason, sizeof reason, "%s", ctx->message);
    xpath_context_error(ctx, "%s: %s", ctx->error_code, reason);
  }
  return nullptr;
}

XPathNodeArray *type_error(XPathEvalContext *ctx, const char *type, size_t parameter) {
  if (parameter > 0)
    xpath_context_error(ctx, "XPTY0004: argument %zu of the function does not match its declared type %s", parameter,
                        type);
  else
    xpath_context_error(ctx, "XPTY0004: the result of the function does not match its declared type %s", type);
  std::memcpy(ctx->error_code, "XPTY0004", 9);
  return nullptr;
}

}  // namespace

XPathNodeArray *xpath_declared_items(XPathEvalContext *ctx, const XPathAstNode *declared, XPathNodeArray *items,
                                     size_t parameter) {
  if (!items || !declared || !declared->text || items_fit(items, declared->text)) return items;
  if (declared->child_count == 0) {
    xpath_nodeset_free(items);
    return type_error(ctx, declared->text, parameter);
  }
  items = converted(ctx, declared->children[0], items);
  if (!items) return nullptr;  // a failed cast keeps its own error
  if (items_fit(items, declared->text)) return items;
  xpath_nodeset_free(items);
  return type_error(ctx, declared->text, parameter);
}

QuorvelXPathResult *xpath_declared_value(XPathEvalContext *ctx, const XPathAstNode *declared,
                                         QuorvelXPathResult *value) {
  if (!value || !declared || !declared->text) return value;
  XPathNodeArray *items = xpath_declared_items(ctx, declared, xpath_result_take_items(ctx, value), 0);
  return items ? xpath_nodeset_result(items) : nullptr;
}
