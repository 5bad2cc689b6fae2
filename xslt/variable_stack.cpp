// The transform's variable stack and the XPath variable set derived from it,
// the evaluation of expressions with those bindings, and the run's failure
// record.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "xpath/binding_sets.h"
#include "xpath/compiled.h"
#include "xpath/node_array.h"
#include "xpath/result.h"
#include "xslt/engine.h"

namespace {

// Adds one binding to the set; a newer binding of a name replaces the
// entry an older one left there, whatever its kind.
void add_binding(QuorvelXPathVariableSet *set, const XsltVariableBinding *binding) {
  if (!binding->name || !*binding->name) return;
  const QuorvelXPathResult *value = binding->value;
  xpath_variable_set_remove(set, binding->name);
  if (!value) {
    XPathVariableEntry *entry = xpath_variable_set_add(set, binding->name, XPATH_VAR_STRING);
    if (entry) xpath_variable_set_string(entry, "");
    return;
  }
  switch (value->kind) {
    case QUORVEL_XPATH_NODESET: {
      XPathNodeArray *copy = nullptr;
      if (value->value.nodes) {
        copy = xpath_nodeset_deep_copy(value->value.nodes);
        if (!copy) return;
      }
      XPathVariableEntry *entry = xpath_variable_set_add(set, binding->name, XPATH_VAR_NODESET);
      if (!entry) {
        if (copy) xpath_nodeset_free(copy);
        return;
      }
      entry->value.nodes = copy;
      return;
    }
    case QUORVEL_XPATH_BOOLEAN: {
      XPathVariableEntry *entry = xpath_variable_set_add(set, binding->name, XPATH_VAR_BOOLEAN);
      if (entry) entry->value.boolean = value->value.boolean ? 1 : 0;
      return;
    }
    case QUORVEL_XPATH_NUMBER: {
      XPathVariableEntry *entry = xpath_variable_set_add(set, binding->name, XPATH_VAR_NUMBER);
      if (entry) entry->value.number = value->value.number;
      return;
    }
    case QUORVEL_XPATH_STRING: {
      XPathVariableEntry *entry = xpath_variable_set_add(set, binding->name, XPATH_VAR_STRING);
      if (entry) xpath_variable_set_string(entry, value->value.string ? value->value.string : "");
      return;
    }
    default:
      return;
  }
}

void clear_set(QuorvelXPathVariableSet *set) {
  for (uint64_t i = 0; i < set->count; ++i) xpath_variable_free(set->entries[i]);
  set->count = 0;
}

// Rebuilds the variable set from the stack, oldest binding first. When the
// array for the walk cannot be had the set stays as it is.
void rebuild_variables(XsltTransformState *state) {
  if (!state->xpath_variables) {
    state->xpath_variables = xpath_variable_set_new();
    if (!state->xpath_variables) return;
    state->variables_dirty = 1;
  }
  if (!state->variables_dirty) return;
  size_t count = 0;
  for (XsltVariableBinding *b = state->variables; b; b = b->next) ++count;
  auto **order = static_cast<XsltVariableBinding **>(qv::rt_alloc(count * sizeof(XsltVariableBinding *)));
  if (!order) return;
  state->variables_dirty = 0;
  size_t i = count;
  for (XsltVariableBinding *b = state->variables; b; b = b->next) order[--i] = b;
  clear_set(state->xpath_variables);
  for (i = 0; i < count; ++i) add_binding(state->xpath_variables, order[i]);
  qv::rt_free(order);
}

constexpr char kUndefinedVariable[] = "Undefined variable: ";

// Fails the run with the evaluation's own message, the expression, the
// instruction's line and the template. A missing variable is remembered
// by name (the globals are bound in the order they need each other).
void report_evaluation_failure(XsltTransformState *state, const QuorvelXPathCompiled *expression) {
  const char *reason = state->source_document ? quorvel_document_last_error(state->source_document) : nullptr;
  if (!reason || !*reason) reason = "XPath evaluation returned no result";
  if (std::strncmp(reason, kUndefinedVariable, sizeof kUndefinedVariable - 1) == 0) {
    qv::rt_free(state->missing_variable);
    state->missing_variable = qv::rt_strdup(reason + sizeof kUndefinedVariable - 1);
  }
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

void xslt_push_binding(XsltVariableBinding **list, const char *name, QuorvelXPathResult *value) {
  auto *binding = static_cast<XsltVariableBinding *>(qv::rt_calloc(1, sizeof(XsltVariableBinding)));
  if (!binding) {
    xslt_release_value(value);
    return;
  }
  *binding = {name, value, *list};
  *list = binding;
}

void xslt_push_var(XsltTransformState *state, const char *name, QuorvelXPathResult *value) {
  if (!state) {
    xslt_release_value(value);
    return;
  }
  xslt_push_binding(&state->variables, name, value);
  state->variables_dirty = 1;
}

void xslt_pop_var(XsltTransformState *state) {
  if (!state || !state->variables) return;
  XsltVariableBinding *binding = state->variables;
  state->variables = binding->next;
  state->variables_dirty = 1;
  xslt_release_value(binding->value);
  qv::rt_free(binding);
}

void xslt_pop_vars_to(XsltTransformState *state, XsltVariableBinding *binding) {
  if (!state) return;
  while (state->variables && state->variables != binding) xslt_pop_var(state);
}

void xslt_fail(XsltTransformState *state, const char *format, ...) {
  if (!state) return;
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
  if (!state || !expression) return nullptr;
  QuorvelNode *saved_current = state->current_node;
  state->current_node = context;
  // A set is always given, even an empty one, so that a missing variable
  // is reported as undefined by name.
  rebuild_variables(state);
  QuorvelXPathVariableSet *variables = state->xpath_variables;
  QuorvelXPathResult *result =
      quorvel_xpath_compiled_eval_ctx(expression, state->source_document, context, state->namespaces, variables,
                                      state->position, state->size);
  state->current_node = saved_current;
  if (!result && !state->failed) report_evaluation_failure(state, expression);
  return result;
}
