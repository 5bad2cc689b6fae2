// A call of an xsl:function from an XPath expression. The arguments are
// evaluated in the caller's context and converted to the parameters'
// declared types; the body runs as a sequence constructor with the global
// variables and the parameters in scope and no focus; its items, converted
// to the declared result type, are the call's value.
//
// A call nests an XPath evaluation inside another on the machine stack, so
// its depth is bounded by the stack the thread has left (by the run's
// nesting limit where the stack cannot be measured). A stylesheet function
// called in tail position of the select that ends the body (the call
// itself, an `if` branch or a `let` return there) runs in place of the
// function instead, so recursion through such calls runs at any depth.
#include <cstdio>
#include <cstring>

#include "core/errors/stack_guard.h"
#include "core/records/document.h"
#include "functions/support/handler_support.h"
#include "xslt/compile/declared_types.h"
#include "xslt/compile/function_declarations.h"
#include "xslt/model/engine.h"
#include "xslt/model/xslt_functions.h"
#include "xslt/run/function_frame.h"
#include "xslt/run/function_tail_calls.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"

namespace {

constexpr int32_t kFunctionCallWeight = 1;
constexpr size_t kMaxFunctionArguments = kXsltMaxFunctionArguments;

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

void release_values(QuorvelXPathResult **values, size_t count) {
  for (size_t i = 0; i < count; ++i) xslt_release_value(values[i]);
}

bool is_empty(const QuorvelXPathResult *value) {
  return value->kind == QUORVEL_XPATH_NODESET && (value->value.nodes == nullptr || value->value.nodes->count == 0);
}

// The items of `head` followed by those of `rest` (both taken over); NULL
// when memory runs out.
QuorvelXPathResult *joined(QuorvelXPathResult *head, QuorvelXPathResult *rest) {
  XPathNodeArray *items = xpath_result_take_items(nullptr, head);
  XPathNodeArray *more = xpath_result_take_items(nullptr, rest);
  const bool moved = items != nullptr && more != nullptr && xpath_nodeset_move_items(items, more) == QUORVEL_OK;
  xpath_nodeset_free(more);
  if (!moved) {
    xpath_nodeset_free(items);
    return nullptr;
  }
  return xpath_nodeset_result(items);
}

QuorvelXPathResult *call_function(XsltTransformState *state, const XsltFunction *function, QuorvelXPathResult **values,
                                  size_t nargs);

// Takes the tail call the body left out of the state, its arguments into
// `values`.
const XsltFunction *take_tail_call(XsltTransformState *state, QuorvelXPathResult **values, size_t *nargs) {
  XsltFunctionTailCall &call = state->function_tail_call;
  const XsltFunction *function = call.function;
  *nargs = call.count;
  for (size_t i = 0; i < call.count; ++i) values[i] = call.values[i];
  call.function = nullptr;
  call.count = 0;
  call.holds_temporaries = 0;
  return function;
}

void drop_tail_call(XsltTransformState *state) {
  XsltFunctionTailCall &call = state->function_tail_call;
  release_values(call.values, call.count);
  call.function = nullptr;
  call.count = 0;
  call.holds_temporaries = 0;
}

// The body's value followed by the items of the tail call it left, made
// here as an ordinary call; NULL when the run fails.
__attribute__((noinline)) QuorvelXPathResult *with_tail_call_made(XsltTransformState *state,
                                                                  QuorvelXPathResult *value) {
  QuorvelXPathResult *arguments[kMaxFunctionArguments];
  size_t count = 0;
  const XsltFunction *callee = take_tail_call(state, arguments, &count);
  QuorvelXPathResult *tail = call_function(state, callee, arguments, count);
  if (tail == nullptr) {
    xslt_release_value(value);
    return nullptr;
  }
  value = joined(value, tail);
  if (value == nullptr) xslt_fail(state, "out of memory while building a sequence");
  return value;
}

// Runs the function's body with the arguments bound (taken over): its
// value, converted to the declared type, or NULL when the run fails. When
// the body ended in a tail call that may run in its place (owing this
// function's type, where there is room for it in `owed`), the value is
// empty and the call waits in the state; otherwise the call is made here,
// its items after the body's own.
QuorvelXPathResult *run_body(XsltTransformState *state, const XsltFunction *function, QuorvelXPathResult **values,
                             size_t nargs, XsltOwedTypes *owed) {
  QuorvelDocument *scratch = quorvel_document_create_with_arena_size(0x1000);
  if (scratch == nullptr) {
    release_values(values, nargs);
    xslt_fail(state, "out of memory while calling the function %s", function->name);
    return nullptr;
  }
  const XsltModule *module = state->module;
  const XsltTemplate *current_template = state->current_template;
  const int32_t tail_depth = state->function_tail_depth;
  const QuorvelXPathCompiled *tail_expression = state->function_tail_expression;
  XsltCallFrame frame;
  frame.enter(state, scratch);
  state->module = function->module;
  state->function_tail_depth = state->call_depth;
  state->function_tail_expression = nullptr;
  for (size_t i = 0; i < nargs; ++i) xslt_push_var(state, function->params[i]->name, values[i]);
  QuorvelXPathResult *value = nullptr;
  {
    XsltFocusAbsent absent(state);  // the body has no focus
    value = xslt_capture_sequence(state, function->content, nullptr, false);
    if (state->function_tail_call.function != nullptr) {
      if (value == nullptr) drop_tail_call(state);
      else if (is_empty(value) && owed->room_for(function)) owed->add(function);
      else value = with_tail_call_made(state, value);
    }
    if (value != nullptr && state->function_tail_call.function == nullptr)
      value = xslt_value_as_type(state, function->declared_type, value, nullptr,
                                 XsltTypeUse{"XTTE0780", "the result of the function", function->line});
  }
  xslt_release_value(frame.leave(state));
  state->module = module;
  state->current_template = current_template;
  state->function_tail_depth = tail_depth;
  state->function_tail_expression = tail_expression;
  quorvel_document_free(scratch);
  return value;
}

// The arguments of a call, where cheap to keep: numbers and booleans,
// to tell a function that calls itself last with the very arguments it
// received, and so would call itself again without end.
struct PlainArguments {
  // Small: one lives in every call's frame, and deep non-tail recursion
  // is bounded by the frame's size.
  static constexpr size_t kMaxKept = 4;
  static constexpr size_t kMaxText = 24;
  const XsltFunction *function = nullptr;
  size_t count = 0;
  bool plain = false;
  char texts[kMaxKept][kMaxText];

  // A short text standing for the value, or false when it has none here.
  static bool text_of(const QuorvelXPathResult *value, char (&out)[kMaxText]) {
    if (value == nullptr || value->lexical != nullptr) return false;
    if (value->kind == QUORVEL_XPATH_NUMBER && value->integer_flag) {
      std::snprintf(out, kMaxText, "i%lld", static_cast<long long>(value->exact_integer));
      return true;
    }
    if (value->kind == QUORVEL_XPATH_BOOLEAN) {
      std::snprintf(out, kMaxText, "b%d", value->value.boolean);
      return true;
    }
    const char *carrier = value->kind == QUORVEL_XPATH_NODESET ? xpath_sole_carrier_text(value) : nullptr;
    if (carrier == nullptr || std::strlen(carrier) + 2 > kMaxText) return false;
    std::snprintf(out, kMaxText, "c%s", carrier);
    return true;
  }

  void keep(const XsltFunction *called, QuorvelXPathResult *const *arguments, size_t nargs) {
    function = called;
    count = nargs;
    plain = nargs > 0 && nargs <= kMaxKept;
    for (size_t i = 0; i < nargs && plain; ++i) plain = text_of(arguments[i], texts[i]);
  }

  bool same(const XsltFunction *called, QuorvelXPathResult *const *arguments, size_t nargs) const {
    if (!plain || called != function || nargs != count) return false;
    for (size_t i = 0; i < nargs; ++i) {
      char text[kMaxText];
      if (!text_of(arguments[i], text) || std::strcmp(text, texts[i]) != 0) return false;
    }
    return true;
  }
};

QuorvelXPathResult *call_function(XsltTransformState *state, const XsltFunction *function, QuorvelXPathResult **values,
                                  size_t nargs) {
  if (!xslt_call_room(state, kFunctionCallWeight) || !qv::stack_left()) {
    release_values(values, nargs);
    xslt_fail(state, "calls of the function %s nest deeper than the stack holds (%d levels of templates and functions)",
              function->name, static_cast<int>(state->call_depth));
    return nullptr;
  }
  state->call_depth += kFunctionCallWeight;
  XsltOwedTypes owed;
  PlainArguments last;
  last.keep(function, values, nargs);
  XsltFragmentMark mark = xslt_fragments_mark(state);
  QuorvelXPathResult *value = run_body(state, function, values, nargs, &owed);
  while (value != nullptr && state->function_tail_call.function != nullptr) {
    xslt_release_value(value);
    // The trees the body made go with it, unless the arguments handed on
    // may reach them: then they stay, with those of the bodies before,
    // until a call hands on no such argument.
    if (!state->function_tail_call.holds_temporaries) {
      xslt_fragments_release(state, mark);
      mark = xslt_fragments_mark(state);
    }
    function = take_tail_call(state, values, &nargs);
    if (last.same(function, values, nargs)) {
      release_values(values, nargs);
      xslt_fail(state, "calls of the function %s nest deeper than any stack holds: it calls itself last with the "
                "same arguments", function->name);
      value = nullptr;
      break;
    }
    last.keep(function, values, nargs);
    value = run_body(state, function, values, nargs, &owed);
  }
  if (value == nullptr) drop_tail_call(state);
  if (value != nullptr) value = owed.convert(state, value);
  state->call_depth -= kFunctionCallWeight;
  return value;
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
  if (nargs > kMaxFunctionArguments) {
    xslt_fail(state, "%s#%zu: more than %zu arguments", function->name, nargs, kMaxFunctionArguments);
    return call_error(ctx, state, nullptr);
  }
  QuorvelXPathResult *values[kMaxFunctionArguments] = {};
  if (!read_arguments(ctx, state, function, args, nargs, values)) {
    for (QuorvelXPathResult *v : values) xslt_release_value(v);
    if (state->failed)
      return call_error(ctx, state, std::strncmp(state->message, "FORG0001", 8) == 0 ? "FORG0001" : "XTTE0790");
    return nullptr;  // the argument's own message stands
  }
  if (xslt_function_call_in_tail(state, args, nargs)) {
    // The running function's body ends with this call: it runs in that
    // function's place once the body has ended.
    QuorvelXPathResult *empty = xpath_empty_sequence();
    if (empty != nullptr) {
      XsltFunctionTailCall &call = state->function_tail_call;
      call.function = function;
      call.count = nargs;
      for (size_t i = 0; i < nargs; ++i) {
        call.values[i] = values[i];
        // The lists of the caller end before the values are bound: the
        // temporary trees the values reach are held until the calls run in
        // its place have ended (the list around the first call gives them
        // back then).
        if (xslt_value_reaches_temporary_nodes(state, values[i])) call.holds_temporaries = 1;
      }
      return empty;
    }
  }
  QuorvelXPathResult *value = call_function(state, function, values, nargs);
  if (value == nullptr) return call_error(ctx, state, nullptr);
  return value;
}
