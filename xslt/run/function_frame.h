// The state a call of a stylesheet function sets aside while its body
// runs, and puts back afterwards.
#pragma once

#include <cstdint>

#include "core/memory/alloc.h"
#include "xslt/model/engine.h"

// What a call changes in the state and puts back afterwards. The caller's
// XPath variable set may be in use by the evaluation that makes this call
// (with its `for` and `let` bindings added), so the body gets a view of its
// own.
struct XsltCallFrame {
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
