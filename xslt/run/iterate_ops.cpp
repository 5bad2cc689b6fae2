// xsl:iterate with its parameters, xsl:next-iteration, xsl:break and
// xsl:on-completion. Each iteration is lent the current parameter values
// (bound as they are, taken back when it ends); next-iteration leaves the
// new values in the state's pending list and a flag that stops every
// enclosing instruction loop up to the iterate. `$p, E` as the next value
// of $p extends the current value in place, so that an accumulating loop
// stays linear.
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"
#include "xslt/model/engine.h"

namespace {

enum IterationControl : int32_t { kNoControl = 0, kNextIteration = 1, kBreak = 2 };

bool same_name(const char *a, const char *b) {
  return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

// Moves every pending entry into the parameter list, replacing the value
// of an entry of the same name or joining the list.
void take_next_values(XsltVariableBinding **params, XsltVariableBinding *pending) {
  while (pending != nullptr) {
    XsltVariableBinding *entry = pending;
    pending = pending->next;
    XsltVariableBinding *target = *params;
    while (target != nullptr && !same_name(target->name, entry->name)) target = target->next;
    if (target != nullptr) {
      xslt_release_value(target->value);
      target->value = entry->value;
      qv::rt_free(entry);
    } else {
      entry->next = *params;
      *params = entry;
    }
  }
}

// Pushes a copy of every parameter value under its name. A copy that
// cannot be made binds no value, as a failed evaluation would, and fails
// the run.
void push_copies(XsltTransformState *state, const XsltVariableBinding *params) {
  for (const XsltVariableBinding *p = params; p != nullptr; p = p->next) {
    QuorvelXPathResult *copy = xslt_copy_value(p->value);
    if (p->value != nullptr && copy == nullptr) xslt_fail(state, "xsl:iterate: out of memory");
    xslt_push_var(state, p->name, copy);
  }
}

// Lends every parameter value to one iteration: the values are bound
// under their names as they are, not copied, and taken back by
// reclaim_values before the iteration's bindings go. False, with the run
// failed, when a binding cannot be made.
bool lend_values(XsltTransformState *state, XsltVariableBinding *params) {
  for (XsltVariableBinding *p = params; p != nullptr; p = p->next) {
    XsltVariableBinding *before = state->variables;
    xslt_push_var(state, p->name, p->value);
    p->value = nullptr;
    if (state->variables == before) {
      xslt_fail(state, "xsl:iterate: out of memory");
      return false;
    }
  }
  return true;
}

// Takes the lent values back from their bindings, the lowest ones above
// `mark` (the last parameter's nearest the top). A value the iteration
// passed on to the next one (next_iteration_values) is gone already.
void reclaim_values(XsltTransformState *state, XsltVariableBinding *params, const XsltVariableBinding *mark) {
  size_t lent = 0, above = 0;
  for (const XsltVariableBinding *p = params; p != nullptr; p = p->next) ++lent;
  for (const XsltVariableBinding *b = state->variables; b != nullptr && b != mark; b = b->next) ++above;
  if (above < lent) return;
  XsltVariableBinding *binding = state->variables;
  for (size_t i = lent; i < above; ++i) binding = binding->next;
  for (size_t from_top = 0; from_top < lent; ++from_top, binding = binding->next) {
    XsltVariableBinding *p = params;
    for (size_t i = 0; i + 1 + from_top < lent; ++i) p = p->next;
    xslt_binding_forget_read(binding);
    p->value = binding->value;
    binding->value = nullptr;
  }
}

// The nearest binding of the name that the current iteration made (its
// parameters and the variables of its body), or NULL.
XsltVariableBinding *iteration_binding(XsltTransformState *state, const char *name) {
  for (XsltVariableBinding *b = state->variables; b != nullptr && b != state->iteration_floor; b = b->next)
    if (same_name(b->name, name)) return b;
  return nullptr;
}

// `$name, E` as the next value: the current value, taken from its binding
// (which the iteration drops anyway), extended by E's items in place.
QuorvelXPathResult *extended_value(XsltVariableBinding *current, QuorvelXPathResult *tail) {
  xslt_binding_forget_read(current);
  QuorvelXPathResult *head = current->value;
  current->value = nullptr;
  XPathNodeArray *items = head != nullptr ? xpath_result_take_items(nullptr, head) : xpath_nodeset_new();
  XPathNodeArray *more = tail != nullptr ? xpath_result_take_items(nullptr, tail) : xpath_nodeset_new();
  if (items == nullptr || more == nullptr || xpath_nodeset_move_items(items, more) != QUORVEL_OK) {
    xpath_nodeset_free(items);
    xpath_nodeset_free(more);
    return nullptr;
  }
  xpath_nodeset_free(more);
  items->sequence = 1;
  return xpath_nodeset_result(items);
}

const XsltInstruction *on_completion_of(const XsltInstruction *iterate) {
  for (const XsltInstruction *in = iterate->body; in != nullptr; in = in->next)
    if (in->opcode == kXsltOnCompletion) return in;
  return nullptr;
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_iterate) {
  XsltRuleAbsent absent(state);
  QuorvelXPathResult *selected = xslt_eval(state, instruction->select, context);
  // An atomic value is a sequence of one item.
  if (selected != nullptr && selected->kind != QUORVEL_XPATH_NODESET) {
    selected = xpath_nodeset_result(xpath_result_take_items(nullptr, selected));
    if (selected == nullptr) {
      xslt_fail(state, "xsl:iterate: out of memory");
      return -1;
    }
  }
  XPathNodeArray *nodes = selected != nullptr && selected->kind == QUORVEL_XPATH_NODESET ? selected->value.nodes
                                                                                          : nullptr;
  size_t count = 0;
  for (uint64_t i = 0; nodes != nullptr && i < nodes->count; ++i) count += !xpath_item_is_marker(nodes->items[i]);
  // The items are read from the selected array, which stays alive (with
  // the pseudo-nodes it owns) until the loop is over.
  XsltVariableBinding *params = nullptr;
  for (const XsltInstruction *in = instruction->body; in != nullptr; in = in->next) {
    if (in->opcode != kXsltVariable || !in->is_param) break;
    xslt_push_binding(&params, in->name, xslt_select_or_content(state, in, context));
  }
  const uint64_t saved_position = state->position, saved_size = state->size;
  const int32_t saved_control = state->iteration_control;
  XsltVariableBinding *saved_pending = state->next_iteration_params;
  XsltVariableBinding *saved_floor = state->iteration_floor;
  state->next_iteration_params = nullptr;
  state->size = count;
  ++state->iterate_depth;
  int result = 0;
  int32_t control = kNoControl;
  uint64_t position = 0;
  for (uint64_t i = 0; nodes != nullptr && i < nodes->count && !state->failed && !state->stopped; ++i) {
    if (xpath_item_is_marker(nodes->items[i])) continue;
    state->position = ++position;
    XsltVariableBinding *mark = state->variables;
    if (!lend_values(state, params)) {
      xslt_pop_vars_to(state, mark);
      break;
    }
    state->iteration_floor = mark;
    state->iteration_control = kNoControl;
    result = xslt_exec_instrs(state, instruction->body, nodes->items[i]);
    control = state->iteration_control;
    state->iteration_control = kNoControl;
    reclaim_values(state, params, mark);
    if (control == kNextIteration) take_next_values(&params, state->next_iteration_params);
    else xslt_free_bindings(state->next_iteration_params);
    state->next_iteration_params = nullptr;
    xslt_pop_vars_to(state, mark);
    if (control == kBreak || result != 0 || state->function_result_set) break;
  }
  if (control != kBreak) {
    if (const XsltInstruction *completion = on_completion_of(instruction)) {
      XsltVariableBinding *mark = state->variables;
      push_copies(state, params);
      // XSLT 3.0 §7.6: the context item, position and size are absent
      // there (the iteration is over).
      XsltFocusAbsent absent(state);
      state->position = state->size = 0;
      result = completion->select ? op_sequence(state, completion, nullptr)
                                  : xslt_exec_instrs(state, completion->body, nullptr);
      xslt_pop_vars_to(state, mark);
    }
  }
  --state->iterate_depth;
  xslt_free_bindings(state->next_iteration_params);
  state->next_iteration_params = saved_pending;
  state->iteration_floor = saved_floor;
  state->iteration_control = saved_control;
  xslt_free_bindings(params);
  state->position = saved_position;
  state->size = saved_size;
  xslt_release_value(selected);
  return result;
}

QUORVEL_XSLT_HANDLER(op_next_iteration) {
  if (state->iterate_depth <= 0) return 0;
  xslt_free_bindings(state->next_iteration_params);
  state->next_iteration_params = nullptr;
  // Every value is worked out before a current one is taken over for
  // `$name, E`: a later parameter may still read it.
  XsltVariableBinding *appends = nullptr;
  for (const XsltInstruction *in = instruction->body; in != nullptr; in = in->next) {
    if (in->opcode != kXsltWithParam || in->name == nullptr) continue;
    if (in->append_select != nullptr && iteration_binding(state, in->name) != nullptr)
      xslt_push_binding(&appends, in->name, xslt_eval(state, in->append_select, context));
    else
      xslt_push_binding(&state->next_iteration_params, in->name, xslt_select_or_content(state, in, context));
  }
  for (XsltVariableBinding *entry = appends; entry != nullptr; entry = entry->next) {
    QuorvelXPathResult *next = nullptr;
    if (!state->failed) {
      next = extended_value(iteration_binding(state, entry->name), entry->value);
      if (next == nullptr) xslt_fail(state, "xsl:next-iteration: out of memory");
    } else {
      xslt_release_value(entry->value);
    }
    entry->value = nullptr;
    xslt_push_binding(&state->next_iteration_params, entry->name, next);
  }
  xslt_free_bindings(appends);
  xslt_fragments_escape(state);  // the values outlive the iteration's body
  state->iteration_control = kNextIteration;
  return 0;
}

QUORVEL_XSLT_HANDLER(op_break) {
  if (state->iterate_depth <= 0) return 0;
  int result = instruction->select ? op_sequence(state, instruction, context)
                                   : xslt_exec_instrs(state, instruction->body, context);
  state->iteration_control = kBreak;
  return result;
}
