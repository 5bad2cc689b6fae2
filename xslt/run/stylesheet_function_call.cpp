// A call of an xsl:function from an XPath expression. The arguments are
// evaluated in the caller's context and converted to the parameters'
// declared types; the body runs as a sequence constructor with the global
// variables and the parameters in scope and no focus; its items, converted
// to the declared result type, are the call's value.
//
// A call nests an XPath evaluation inside another on the machine stack, so
// its depth is bounded by the stack the thread has left (by the run's
// nesting limit where the stack cannot be measured).
#include <cstdio>

#include "core/errors/stack_guard.h"
#include "core/records/document.h"
#include "functions/support/handler_support.h"
#include "xslt/compile/declared_types.h"
#include "xslt/compile/function_declarations.h"
#include "xslt/model/engine.h"
#include "xslt/model/xslt_functions.h"
#include "xslt/run/function_frame.h"

namespace {

constexpr int32_t kFunctionCallWeight = 1;
constexpr size_t kMaxFunctionArguments = 64;

QuorvelXPathResult *call_error(XPathEvalContext *ctx, XsltTransformState *state, const char *code) {
  xpath_context_error(ctx, "%s", state->message);
  if (code != nullptr) std::snprintf(ctx->error_code, sizeof ctx->error_code, "%s", code);
  return nullptr;
}

// The arguments converted to the parameters' types (XTTE0790); false when
// one fails, with the run failed.
bool read_arguments(XPathEvalContext *ctx, XsltTransformState *state, const XsltFunction *function,
                    XPathAstNode **args, size_t nargs, QuorvelXPathResult **values) {
  for (size_t i = 0; i < nargs; ++i) {
    QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, i);
    if (value == nullptr) return false;
    const XsltInstruction *param = function->params[i];
    values[i] = xslt_value_as_type(state, param->declared_type, value, ctx->context_node,
                                   XsltTypeUse{"XTTE0790", "an argument of the function", param->line});
    if (values[i] == nullptr) return false;
  }
  return true;
}

}  // namespace

XSLT_FUNCTION_HANDLER(xslt_fn_stylesheet_function) {
  (void)min_args, (void)max_args;
  auto *binding = static_cast<XsltFunctionBinding *>(user_data);
  XsltTransformState *state = binding != nullptr ? binding->state : nullptr;
  if (state == nullptr || binding->function == nullptr) return nullptr;
  const XsltFunction *function = xslt_function_of_arity(binding->function, nargs);
  if (function == nullptr) {
    xpath_context_error(ctx, "XPST0017: Unknown function %s#%zu", binding->function->name, nargs);
    std::snprintf(ctx->error_code, sizeof ctx->error_code, "%s", "XPST0017");
    return nullptr;
  }
  if (state->failed) return call_error(ctx, state, nullptr);
  if (!xslt_call_room(state, kFunctionCallWeight) || !qv::stack_left()) {
    xslt_fail(state, "calls of the function %s nest deeper than the stack holds (%d levels of templates and functions)",
              function->name, static_cast<int>(state->call_depth));
    return call_error(ctx, state, nullptr);
  }
  if (nargs > kMaxFunctionArguments) {
    xslt_fail(state, "%s#%zu: more than %zu arguments", function->name, nargs, kMaxFunctionArguments);
    return call_error(ctx, state, nullptr);
  }
  QuorvelXPathResult *values[kMaxFunctionArguments] = {};
  if (!read_arguments(ctx, state, function, args, nargs, values)) {
    for (QuorvelXPathResult *v : values) xslt_release_value(v);
    if (state->failed) return call_error(ctx, state, "XTTE0790");
    return nullptr;  // the argument's own message stands
  }
  state->call_depth += kFunctionCallWeight;
  QuorvelDocument *scratch = quorvel_document_create_with_arena_size(0x1000);
  if (scratch == nullptr) {
    for (QuorvelXPathResult *v : values) xslt_release_value(v);
    state->call_depth -= kFunctionCallWeight;
    return nullptr;
  }
  const XsltModule *module = state->module;
  const XsltTemplate *current_template = state->current_template;
  XsltCallFrame frame;
  frame.enter(state, scratch);
  state->module = function->module;
  for (size_t i = 0; i < nargs; ++i) xslt_push_var(state, function->params[i]->name, values[i]);
  QuorvelXPathResult *value = nullptr;
  {
    XsltFocusAbsent absent(state);  // the body has no focus
    value = xslt_capture_sequence(state, function->content, nullptr, false);
    if (value != nullptr)
      value = xslt_value_as_type(state, function->declared_type, value, nullptr,
                                 XsltTypeUse{"XTTE0780", "the result of the function", function->line});
  }
  xslt_release_value(frame.leave(state));
  state->module = module;
  state->current_template = current_template;
  state->call_depth -= kFunctionCallWeight;
  quorvel_document_free(scratch);
  if (value == nullptr) return call_error(ctx, state, nullptr);
  return value;
}
