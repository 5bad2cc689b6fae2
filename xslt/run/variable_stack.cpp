// The transform's variable stack, the evaluation of expressions with its
// bindings, and the run's failure record.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/entry/compiled.h"
#include "xpath/values/result.h"
#include "xslt/model/engine.h"

namespace {

// Fails the run with the evaluation's own message, the expression, the
// instruction's line and the template.
void report_evaluation_failure(XsltTransformState *state, const QuorvelXPathCompiled *expression) {
  const char *reason = state->source_document ? quorvel_document_last_error(state->source_document) : nullptr;
  if (!reason || !*reason) reason = "XPath evaluation returned no result";
  const char *text = quorvel_xpath_compiled_text(expression);
  char line[32] = "";
  if (state->instruction && state->instruction->line > 0)
    std::snprintf(line, sizeof line, "line %d, ", static_cast<int>(state->instruction->line));
  char where[160];
  xslt_describe_template(state->current_template, where, sizeof where);
  xslt_fail(state, "%s in expression \"%s\" (%s%s)", reason, text ? text : "", line, where);
}

}  // namespace

void xslt_release_value(QuorvelXPathResult *value) { xpath_result_free(value); }

// Takes over `value` even on failure: without memory for a binding it is released here, so the
// caller must not free it. The name is kept as a bare pointer and has to outlive the binding.
void xslt_push_binding(XsltVariableBinding **list, const char *name, QuorvelXPathResult *value) {
  auto *binding = static_cast<XsltVariableBinding *>(qv::rt_calloc(1, sizeof(XsltVariableBinding)));
  if (!binding) {
    xslt_release_value(value);
    return;
  }
  binding->name = name;
  binding->value = value;
  binding->next = *list;
  *list = binding;
}

// Owns `value` from here on, as xslt_push_binding does, but reuses a popped binding when there is
// one. The new head hides older bindings of the same name, since lookups walk from the newest.
void xslt_push_var(XsltTransformState *state, const char *name, QuorvelXPathResult *value) {
  if (!state) {
    xslt_release_value(value);
    return;
  }
  XsltVariableBinding *binding = state->spare_bindings;
  if (!binding) {
    xslt_push_binding(&state->variables, name, value);
    return;
  }
  // Unlinked before the wipe below, which clears `next` and would lose the rest of the spare list.
  state->spare_bindings = binding->next;
  *binding = {};
  binding->name = name;
  binding->value = value;
  binding->next = state->variables;
  state->variables = binding;
}

void xslt_pop_var(XsltTransformState *state) {
  if (!state || !state->variables) return;
  XsltVariableBinding *binding = state->variables;
  state->variables = binding->next;
  // Comes before the value is released and the binding reused: the cached read entry may borrow
  // from that value, or own a carrier sequence that would otherwise leak.
  xslt_binding_forget_read(binding);
  xslt_release_value(binding->value);
  binding->value = nullptr;
  binding->next = state->spare_bindings;
  state->spare_bindings = binding;
}

void xslt_free_bindings(XsltVariableBinding *list) {
  while (list) {
    XsltVariableBinding *next = list->next;
    xslt_binding_forget_read(list);
    xslt_release_value(list->value);
    qv::rt_free(list);
    list = next;
  }
}

// Pops newest first until `binding` is the head again and keeps it. NULL empties the stack.
void xslt_pop_vars_to(XsltTransformState *state, XsltVariableBinding *binding) {
  if (!state) return;
  while (state->variables && state->variables != binding) xslt_pop_var(state);
}

void xslt_fail(XsltTransformState *state, const char *format, ...) {
  if (!state) return;
  // The first message wins, so failures reported while the run unwinds do not cover its cause. A
  // run marked failed with an empty message still gets one.
  bool first = !state->failed || !state->message[0];
  state->failed = 1;
  if (!first) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(state->message, sizeof state->message, format, args);
  va_end(args);
}

QuorvelXPathResult *xslt_eval(XsltTransformState *state, const QuorvelXPathCompiled *expression,
                              QuorvelNode *context) {
  return state ? xslt_eval_current(state, expression, context, context) : nullptr;
}

QuorvelXPathResult *xslt_eval_current(XsltTransformState *state, const QuorvelXPathCompiled *expression,
                                      QuorvelNode *context, QuorvelNode *current) {
  if (!state || !expression) return nullptr;
  // A func:function call in the expression can re-enter this function, so the caller's current
  // node is put back whether or not there is a result.
  QuorvelNode *saved_current = state->current_node;
  state->current_node = current;
  // A set is always given, even an empty one, so that a missing variable
  // is reported as undefined by name.
  QuorvelXPathVariableSet *variables = xslt_variable_set(state);
  // An instruction under [xsl:]version below 2.0 evaluates in XPath 1.0
  // compatibility mode (XSLT 3.0 §3.9): arithmetic takes number() of its
  // operands instead of refusing strings.
  const bool version_2 = state->stylesheet != nullptr && state->stylesheet->version >= 2;
  const bool compatible = state->instruction != nullptr && state->instruction->backwards_compatible;
  // The last three version flags are true, false, false for a version 1 stylesheet, whatever the
  // instruction says. From version 2 on they are false, true, and true only under a
  // backwards-compatible instruction.
  QuorvelXPathResult *result =
      quorvel_xpath_compiled_eval_ctx(expression, state->source_document, context, state->namespaces, variables,
                                      state->position, state->size, &state->join_cache, !version_2, version_2,
                                      version_2 && compatible, state->focus_absent);
  state->current_node = saved_current;
  // A failure recorded deeper in the evaluation, such as the nesting limit, already has its
  // message.
  if (!result && !state->failed) report_evaluation_failure(state, expression);
  return result;
}
