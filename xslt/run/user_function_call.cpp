// A call of a stylesheet's func:function from an XPath expression. The body
// runs like a template called from inside the evaluation: it sees the
// global variables and its own parameters, writes into a scratch document
// that is discarded, and hands back the value of its func:result.
#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "functions/support/handler_support.h"
#include "xpath/eval/binding_sets.h"
#include "xslt/model/engine.h"
#include "xslt/model/xslt_functions.h"
#include "xslt/run/function_frame.h"

namespace {

constexpr size_t kMaxArguments = 8;
// A call nests a whole XPath evaluation on the machine stack, far more
// than a template call does, so it counts as this many levels of the
// run's nesting limit.
constexpr int32_t kCallWeight = 16;

// The value of parameter `index`: the argument when there is one and it
// evaluates, else the parameter's select at the caller's context node.
QuorvelXPathResult *parameter_value(XsltTransformState *state, const XsltInstruction *param,
                                    QuorvelXPathResult *argument, QuorvelNode *context) {
  if (argument != nullptr) return argument;
  return param->select != nullptr ? xslt_eval(state, param->select, context) : nullptr;
}

}  // namespace

XSLT_FUNCTION_HANDLER(xslt_fn_user_func) {
  (void)min_args, (void)max_args;
  auto *binding = static_cast<XsltFunctionBinding *>(user_data);
  XsltTransformState *state = binding != nullptr ? binding->state : nullptr;
  if (state == nullptr || binding->function == nullptr || binding->function->body == nullptr)
    return fn_string_result_copy("");
  // A call counts in the run's nesting limit, as a template call does.
  if (!xslt_call_room(state, kCallWeight)) {
    xslt_fail(state, "func:function calls nest deeper than the stack holds (%d levels of templates and functions)",
              static_cast<int>(state->call_depth));
    xpath_context_error(ctx, "%s", state->message);
    return nullptr;
  }
  state->call_depth += kCallWeight;
  // Arguments are evaluated in the caller's context before anything moves;
  // those beyond the declared parameters never are.
  QuorvelXPathResult *arguments[kMaxArguments] = {};
  size_t param_count = 0;
  for (const XsltInstruction *in = binding->function->body; in != nullptr; in = in->next) {
    if (in->opcode != kXsltVariable || !in->is_param || in->name == nullptr) continue;
    if (param_count < nargs && param_count < kMaxArguments)
      arguments[param_count] = fn_eval_arg(ctx, args, nargs, param_count);
    ++param_count;
  }
  QuorvelDocument *scratch = quorvel_document_create_with_arena_size(0x10000);
  if (scratch == nullptr) {
    for (QuorvelXPathResult *a : arguments) xslt_release_value(a);
    state->call_depth -= kCallWeight;
    return nullptr;
  }
  QuorvelNode *context = ctx->context_node;
  XsltCallFrame frame;
  frame.enter(state, scratch);
  size_t index = 0;
  for (const XsltInstruction *in = binding->function->body; in != nullptr; in = in->next) {
    if (in->opcode != kXsltVariable || !in->is_param || in->name == nullptr) continue;
    QuorvelXPathResult *argument = index < kMaxArguments ? arguments[index] : nullptr;
    xslt_push_var(state, in->name, parameter_value(state, in, argument, context));
    ++index;
  }
  xslt_exec_instrs(state, binding->function->body, context);
  QuorvelXPathResult *value = frame.leave(state);
  state->call_depth -= kCallWeight;
  quorvel_document_free(scratch);
  if (value != nullptr) return value;
  if (state->failed) {
    xpath_context_error(ctx, "%s", state->message);
    return nullptr;
  }
  return fn_string_result_copy("");
}
