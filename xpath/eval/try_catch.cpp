// try/catch: a failed try expression (a NULL result with a message and
// perhaps a W3C code) is caught by the first clause whose name matches the
// code, and its body sees the error as $err:code, $err:description and
// $err:value.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xpath/eval/form_dispatch.h"
#include "xpath/values/value_carrier.h"
#include "xpath/eval/variable_scope.h"

namespace {

constexpr const char *kErrorNames[3] = {"err:code", "err:description", "err:value"};

// Whether a clause name matches the code: "*" and a name whose local part is
// "*" match every error, any other name when its local part (after the
// first ':') is the code.
bool clause_matches(const char *name, size_t length, const char *code) {
  const char *colon = static_cast<const char *>(std::memchr(name, ':', length));
  const char *local = colon != nullptr ? colon + 1 : name;
  size_t local_length = length - static_cast<size_t>(local - name);
  if (local_length == 1 && local[0] == '*') return true;
  return local_length == std::strlen(code) && std::memcmp(local, code, local_length) == 0;
}

// Binds one error variable to a set holding a plain text item.
bool bind_text(QuorvelXPathVariableSet *set, const char *name, const char *text, XPathHiddenVariable *hidden) {
  char *item = xpath_carrier_plain_text(text);
  XPathNodeArray *nodes = item != nullptr ? xpath_single_carrier_set(item, std::strlen(item)) : nullptr;
  qv::rt_free(item);
  return nodes != nullptr && xpath_bind_nodes(set, name, nodes, hidden);
}

}  // namespace

QuorvelXPathResult *evaluate_try(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (node->child_count == 0) return nullptr;
  QuorvelXPathResult *result = evaluate_expr(ctx, node->children[0]);
  if (result != nullptr || node->child_count < 2) return result;
  char message[256];
  std::snprintf(message, sizeof message, "%s", ctx->message);
  char code[32];
  std::snprintf(code, sizeof code, "%s", ctx->error_code);
  // The i-th name (separated by 0x01) belongs to body i + 1.
  const char *cursor = node->text != nullptr ? node->text : "";
  uint64_t body = 0;
  for (uint64_t i = 1; i < node->child_count; ++i) {
    const char *end = std::strchr(cursor, '\x01');
    size_t length = end != nullptr ? static_cast<size_t>(end - cursor) : std::strlen(cursor);
    if (clause_matches(cursor, length, code)) {
      body = i;
      break;
    }
    if (end == nullptr) break;
    cursor = end + 1;
  }
  if (body == 0) return nullptr;  // the error stands
  XPathScope scope;
  if (!xpath_scope_open(&scope, ctx)) return nullptr;
  const char *values[3] = {code, message[0] != '\0' ? message : "error", ""};
  XPathHiddenVariable hidden[3];
  // A variable that cannot be bound stays unset; the body still runs.
  for (int i = 0; i < 3; ++i) bind_text(ctx->variables, kErrorNames[i], values[i], &hidden[i]);
  ctx->message[0] = '\0';
  ctx->error_code[0] = '\0';
  result = evaluate_expr(ctx, node->children[body]);
  // Outer bindings of these names (an enclosing catch) come back.
  for (int i = 3; i-- > 0;) xpath_unbind(ctx->variables, kErrorNames[i], &hidden[i]);
  xpath_scope_close(&scope);
  return result;
}
