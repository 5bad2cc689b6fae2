// The XPath variable sets a transform's evaluations see: the set of the
// globals, filled as the globals are bound, and the view of the locals,
// kept in step with the variable stack binding by binding so that an
// evaluation costs nothing for the variables in scope that it does not use.
#include <cstring>

#include "core/alloc.h"
#include "xpath/binding_sets.h"
#include "xpath/node_array.h"
#include "xpath/result.h"
#include "xpath/variable_scope.h"
#include "xslt/engine.h"
#include "xslt/global_values.h"

namespace {

// Whether variables hold typed atomic values with their types: XSLT 2.0
// and later (a 1.0 stylesheet knows numbers, strings, booleans and node
// sets only).
bool typed_atomics(const XsltTransformState *state) {
  return state->stylesheet != nullptr && state->stylesheet->version >= 2;
}

// A new entry holding a copy of the binding's value: a typed atomic (when
// `typed_atomics`) as its typed carrier, a node set as a deep copy of its array, a boolean, number
// or string as such, a binding without value as the empty string. NULL for a binding without name, a value of
// another kind (a function item), or no memory.
XPathVariableEntry *entry_for(const XsltVariableBinding *binding, bool typed_atomics) {
  if (!binding->name || !*binding->name) return nullptr;
  const QuorvelXPathResult *value = binding->value;
  if (!value) return xpath_variable_new(binding->name, XPATH_VAR_STRING);
  XPathVariableEntry *entry = nullptr;
  if (typed_atomics && xpath_is_typed_atomic(value)) {
    XPathNodeArray *nodes = xpath_typed_atomic_set(value);
    if (nodes && (entry = xpath_variable_new(binding->name, XPATH_VAR_NODESET))) {
      entry->value.nodes = nodes;
    } else if (nodes) {
      xpath_nodeset_free(nodes);
    }
    return entry;
  }
  switch (value->kind) {
    case QUORVEL_XPATH_NODESET: {
      XPathNodeArray *copy = nullptr;
      if (value->value.nodes && !(copy = xpath_nodeset_deep_copy(value->value.nodes))) return nullptr;
      if (!(entry = xpath_variable_new(binding->name, XPATH_VAR_NODESET))) {
        if (copy) xpath_nodeset_free(copy);
        return nullptr;
      }
      entry->value.nodes = copy;
      return entry;
    }
    case QUORVEL_XPATH_BOOLEAN:
      if ((entry = xpath_variable_new(binding->name, XPATH_VAR_BOOLEAN))) entry->value.boolean = value->value.boolean ? 1 : 0;
      return entry;
    case QUORVEL_XPATH_NUMBER:
      if ((entry = xpath_variable_new(binding->name, XPATH_VAR_NUMBER))) entry->value.number = value->value.number;
      return entry;
    case QUORVEL_XPATH_STRING:
      entry = xpath_variable_new(binding->name, XPATH_VAR_STRING);
      if (entry && !xpath_variable_set_string(entry, value->value.string ? value->value.string : "")) {
        xpath_variable_free(entry);
        return nullptr;
      }
      return entry;
    default:
      return nullptr;
  }
}

// Puts the entry in the set in place of one of the same name, returned
// (NULL when there was none and it was appended). Without room the entry is
// freed and *added cleared.
XPathVariableEntry *place_entry(QuorvelXPathVariableSet *set, XPathVariableEntry *entry, int32_t *added) {
  *added = 1;
  uint64_t at = xpath_variable_set_find(set, entry->name);
  if (at < set->count) return xpath_variable_set_swap(set, at, entry);
  if (!xpath_variable_set_attach(set, entry)) {
    xpath_variable_free(entry);
    *added = 0;
  }
  return nullptr;
}

// Brings the set of the globals up to the current head of the globals (the
// globals only grow while they are bound). False when it cannot be had.
bool sync_globals(XsltTransformState *state) {
  if (!state->global_variables) {
    if (!(state->global_variables = xpath_variable_set_new())) return false;
    state->globals_in_set = nullptr;
  }
  if (state->globals_in_set == state->globals_top) return true;
  size_t count = 0;
  const XsltVariableBinding *b = state->globals_top;
  for (; b && b != state->globals_in_set; b = b->next) ++count;
  if (b != state->globals_in_set) {  // not grown from what the set holds: start again
    xpath_variable_set_clear(state->global_variables);
    state->globals_in_set = nullptr;
  }
  auto **order = static_cast<const XsltVariableBinding **>(qv::rt_alloc(count * sizeof(XsltVariableBinding *) + 1));
  if (!order) return false;
  size_t i = count;
  for (b = state->globals_top; i > 0; b = b->next) order[--i] = b;
  for (; i < count; ++i) {
    XPathVariableEntry *entry = entry_for(order[i], typed_atomics(state));
    int32_t added = 0;
    if (entry) xpath_variable_free(place_entry(state->global_variables, entry, &added));
  }
  qv::rt_free(order);
  state->globals_in_set = state->globals_top;
  return true;
}

// Adds a binding on top of the view; false without memory for its frame.
// Its value enters the set when first read (see `resolve_local`), or at
// once when the set holds an entry of its name that it must hide.
bool view_push(XsltVariableView *view, const XsltVariableBinding *binding, bool typed) {
  if (view->count == view->capacity) {
    size_t capacity = view->capacity ? view->capacity * 2 : 16;
    void *grown = qv::rt_realloc(view->frames, capacity * sizeof(XsltVariableFrame));
    if (!grown) return false;
    view->frames = static_cast<XsltVariableFrame *>(grown);
    view->capacity = capacity;
  }
  XsltVariableFrame frame{binding->name, binding->serial, binding, nullptr, 0};
  if (binding->name && xpath_variable_set_find(view->set, binding->name) < view->set->count)
    if (XPathVariableEntry *entry = entry_for(binding, typed)) frame.hidden = place_entry(view->set, entry, &frame.added);
  view->frames[view->count++] = frame;
  return true;
}

// The entry of a name the view's set lacks: the newest frame of that name
// enters the set now; without one, the global of that name.
XPathVariableEntry *resolve_local(void *data, const char *name) {
  auto *state = static_cast<XsltTransformState *>(data);
  XsltVariableView *view = &state->view;
  for (size_t i = view->count; i-- > 0;) {
    XsltVariableFrame &frame = view->frames[i];
    if (frame.added || !frame.name || frame.name[0] != name[0] || std::strcmp(frame.name, name) != 0) continue;
    XPathVariableEntry *entry = entry_for(frame.binding, typed_atomics(state));
    if (!entry) continue;
    frame.hidden = place_entry(view->set, entry, &frame.added);
    if (frame.added) return entry;
  }
  return state->global_variables ? xpath_variable_set_get(state->global_variables, name) : nullptr;
}

// Takes the newest binding off the view, putting back what it hid.
void view_pop(XsltVariableView *view) {
  XsltVariableFrame frame = view->frames[--view->count];
  if (!frame.added) return;
  if (!frame.hidden) {
    xpath_variable_set_remove(view->set, frame.name);
    return;
  }
  int32_t added = 0;
  xpath_variable_free(place_entry(view->set, frame.hidden, &added));
}

// The bindings from the head of the stack down to the view's base, oldest
// first, written to `chain` (room for `room`); their number.
size_t collect_chain(const XsltTransformState *state, const XsltVariableBinding **chain, size_t room) {
  size_t depth = 0;
  for (const XsltVariableBinding *b = state->variables; b && b != state->view.base; b = b->next) ++depth;
  if (depth > room) return depth;
  size_t i = depth;
  for (const XsltVariableBinding *b = state->variables; i > 0; b = b->next) chain[--i] = b;
  return depth;
}

// Brings the view in step with the stack: takes off the bindings that left
// it (or that another head does not share) and adds the new ones.
void sync_view(XsltTransformState *state) {
  XsltVariableView *view = &state->view;
  if (!view->set && !(view->set = xpath_variable_set_new())) return;
  view->set->resolve = resolve_local;
  view->set->resolve_data = state;
  if (view->base != state->globals_top) {
    while (view->count > 0) view_pop(view);
    view->base = state->globals_top;
  }
  if (state->variables == view->base ? view->count == 0
                                     : view->count > 0 && view->frames[view->count - 1].serial == state->variables->serial)
    return;
  const XsltVariableBinding *local[32];
  const XsltVariableBinding **chain = local;
  size_t depth = collect_chain(state, chain, 32);
  if (depth > 32) {
    chain = static_cast<const XsltVariableBinding **>(qv::rt_alloc(depth * sizeof *chain));
    if (!chain) return;
    collect_chain(state, chain, depth);
  }
  size_t keep = 0;
  while (keep < view->count && keep < depth && view->frames[keep].serial == chain[keep]->serial) ++keep;
  while (view->count > keep) view_pop(view);
  for (size_t i = keep; i < depth && view_push(view, chain[i], typed_atomics(state)); ++i) {
  }
  if (chain != local) qv::rt_free(chain);
}

}  // namespace

QuorvelXPathVariableSet *xslt_variable_set(XsltTransformState *state) {
  if (!sync_globals(state)) return state->view.set;
  sync_view(state);
  return state->view.set;
}

XPathVariableEntry *xslt_global_entry(XsltTransformState *state, const XsltVariableBinding *binding) {
  if (!state->global_variables) return nullptr;
  XPathVariableEntry *entry = entry_for(binding, typed_atomics(state));
  if (!entry) return nullptr;
  int32_t added = 0;
  xpath_variable_free(place_entry(state->global_variables, entry, &added));
  return added ? entry : nullptr;
}

void xslt_view_forget(XsltTransformState *state, const XsltVariableBinding *binding) {
  XsltVariableView *view = &state->view;
  for (size_t i = view->count; i-- > 0;)
    if (view->frames[i].serial == binding->serial) {
      while (view->count > i) view_pop(view);
      return;
    }
}

void xslt_view_free(XsltVariableView *view) {
  for (size_t i = 0; i < view->count; ++i) xpath_variable_free(view->frames[i].hidden);
  qv::rt_free(view->frames);
  xpath_variable_set_free(view->set);
  *view = {};
}
