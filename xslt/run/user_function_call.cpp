// A call of a stylesheet's func:function from an XPath expression. The body
// runs like a template called from inside the evaluation: it sees the
// global variables and its own parameters, writes into a scratch document
// that is discarded, and hands back the value of its func:result.
#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "functions/handler_support.h"
#include "xpath/eval/binding_sets.h"
#include "xslt/model/engine.h"
#include "xslt/model/xslt_functions.h"

namespace {

constexpr size_t kMaxArguments = 8;
// A call nests a whole XPath evaluation on the machine stack, far more
// than a template call does, so it counts as this many levels of the
// run's nesting limit.
constexpr int32_t kCallWeight = 16;

// What a call changes in the state and puts back afterwards. The caller's
// XPath variable set may be in use by the evaluation that makes this call
// (with its `for` and `let` bindings added), so the body gets a view of its
// own.
struct CallFrame {
  XsltOutputSave output{};
  XsltVariableBinding *variables = nullptr;
  XsltVariableView view{};
  QuorvelXPathResult *function_result = nullptr;
  int32_t function_result_set = 0;
  int32_t direct_mode = 0;
  const XsltTemplate *current_rule = nullptr;

  void enter(XsltTransformState *state, QuorvelDocument *scratch) {
    current_rule = state->current_rule;
    state->current_rule = nullptr;
    xslt_output_save(state, &output);  // clears the output position and capture
    variables = state->variables;
    view = state->view;
    function_result = state->function_result;
    function_result_set = state->function_result_set;
    direct_mode = state->direct_mode;
    state->result_document = scratch;
    state->capturing = 0;
    state->direct_mode = 0;  // what the body writes is discarded, never printed
    state->variables = state->globals_top;
    state->view = {};
    state->function_result = nullptr;
    state->function_result_set = 0;
  }

  // Takes the body's value out of the state and restores the caller's view.
  QuorvelXPathResult *leave(XsltTransformState *state) {
    QuorvelXPathResult *value = state->function_result;
    state->function_result = function_result;
    state->function_result_set = function_result_set;
    xslt_pop_vars_to(state, state->globals_top);
    state->variables = variables;
    xslt_view_free(&state->view);
    state->view = view;
    state->direct_mode = direct_mode;
    state->current_rule = current_rule;
    qv::rt_free(state->capture_text);
    xslt_output_restore(state, &output);
    return value;
  }
};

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
  if (state->call_depth > kXsltMaxCallDepth - kCallWeight) {
    xslt_fail(state, "func:function calls nest deeper than %d levels",
              static_cast<int>(kXsltMaxCallDepth / kCallWeight));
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
  CallFrame frame;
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
