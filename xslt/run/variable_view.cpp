// The XPath variable sets a transform's evaluations see: the set of the
// globals, filled as the globals are bound, and the view of the locals,
// which reads a binding of the stack where it stands, by a walk from the
// newest, so that an evaluation costs nothing for the variables in scope
// that it does not use and a read copies no value into a set.
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xpath/eval/variable_entry_view.h"
#include "xpath/eval/variable_scope.h"
#include "xslt/model/engine.h"
#include "xslt/run/global_values.h"

namespace {

// How a binding's `read_as` stands (0: not made yet).
constexpr int32_t kReadBorrowed = 1;
constexpr int32_t kReadOwned = 2;  // it owns the carrier sequence of a typed atomic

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

// The binding as an evaluation reads it, made on the first read: its
// name and value borrowed (a node set is copied by the reader, as from any
// entry), a typed atomic as the carrier sequence the entry owns (`typed`),
// a binding without value as the empty string. NULL for a value of another
// kind (a function item) or no memory.
XPathVariableEntry *read_entry(XsltVariableBinding *binding, bool typed) {
  if (binding->read_kind != 0) return &binding->read_as;
  XPathVariableEntry &entry = binding->read_as;
  entry = {};
  entry.name = const_cast<char *>(binding->name);
  const QuorvelXPathResult *value = binding->value;
  if (!value) {
    entry.kind = XPATH_VAR_STRING;  // a NULL string reads as ""
  } else if (typed && xpath_is_typed_atomic(value)) {
    if (!(entry.value.nodes = xpath_typed_atomic_set(value))) return nullptr;
    entry.kind = XPATH_VAR_NODESET;
    binding->read_kind = kReadOwned;
    return &entry;
  } else if (!xpath_entry_view_of(value, &entry)) {
    return nullptr;
  }
  binding->read_kind = kReadBorrowed;
  return &entry;
}

// The entry of a name the view's set lacks: the newest binding of that
// name on the stack above the globals; without one, the global of that
// name.
XPathVariableEntry *resolve_local(void *data, const char *name) {
  auto *state = static_cast<XsltTransformState *>(data);
  for (XsltVariableBinding *b = state->variables; b && b != state->globals_top; b = b->next) {
    if (!b->name || (b->name != name && (b->name[0] != name[0] || std::strcmp(b->name, name) != 0))) continue;
    if (XPathVariableEntry *entry = read_entry(b, typed_atomics(state))) return entry;
  }
  return state->global_variables ? xpath_variable_set_get(state->global_variables, name) : nullptr;
}

}  // namespace

QuorvelXPathVariableSet *xslt_variable_set(XsltTransformState *state) {
  XsltVariableView *view = &state->view;
  if (!sync_globals(state)) return view->set;
  if (!view->set) {
    if (!(view->set = xpath_variable_set_new())) return nullptr;
    view->set->resolve = resolve_local;
    view->set->resolve_data = state;
  }
  return view->set;
}

XPathVariableEntry *xslt_global_entry(XsltTransformState *state, const XsltVariableBinding *binding) {
  if (!state->global_variables) return nullptr;
  XPathVariableEntry *entry = entry_for(binding, typed_atomics(state));
  if (!entry) return nullptr;
  int32_t added = 0;
  xpath_variable_free(place_entry(state->global_variables, entry, &added));
  return added ? entry : nullptr;
}

void xslt_binding_forget_read(XsltVariableBinding *binding) {
  if (binding->read_kind == kReadOwned && binding->read_as.value.nodes) xpath_nodeset_free(binding->read_as.value.nodes);
  binding->read_kind = 0;
}

void xslt_view_free(XsltVariableView *view) {
  xpath_variable_set_free(view->set);
  *view = {};
}
