// Temporary bindings that hide and restore variables of any kind.
#include "xpath/eval/variable_scope.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/conversions.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"

namespace {

// Binds a fresh entry of the kind; the caller fills its value. An entry of
// that name already in the set is hidden by putting the new one in its
// place, so that neither the places of the others nor the index move.
XPathVariableEntry *bind_entry(QuorvelXPathVariableSet *set, const char *name, int32_t kind,
                               XPathHiddenVariable *hidden) {
  // Reset before the first check, so that every failing return leaves a record on which
  // xpath_unbind does nothing.
  hidden->entry = nullptr;
  hidden->bound = false;
  if (set == nullptr || name == nullptr || name[0] == '\0') return nullptr;
  XPathVariableEntry *entry = xpath_variable_new(name, kind);
  if (entry == nullptr) return nullptr;
  uint64_t at = xpath_variable_set_find(set, name);
  // The find returns the count for an absent name, so a smaller value means the name is taken.
  // With entries a, x, b, binding x swaps at place 1 and the old x belongs to the hidden record
  // until it is unbound.
  if (at < set->count) {
    hidden->index = at;
    hidden->entry = xpath_variable_set_swap(set, at, entry);
  } else if (!xpath_variable_set_attach(set, entry)) {
    xpath_variable_free(entry);
    return nullptr;
  }
  hidden->bound = true;
  return entry;
}

}  // namespace

bool xpath_scope_open(XPathScope *scope, XPathEvalContext *ctx) {
  scope->ctx = ctx;
  scope->temporary = nullptr;
  // A set the context already has is used directly; the temporary pointer stays NULL, which tells
  // xpath_scope_close to leave that set alone.
  if (ctx->variables != nullptr) return true;
  scope->temporary = xpath_variable_set_new();
  ctx->variables = scope->temporary;
  return scope->temporary != nullptr;
}

void xpath_scope_close(XPathScope *scope) {
  if (scope->temporary == nullptr) return;
  // Cleared only while the context still points at the temporary set, so a set installed in the
  // meantime is kept.
  if (scope->ctx->variables == scope->temporary) scope->ctx->variables = nullptr;
  xpath_variable_set_free(scope->temporary);
  scope->temporary = nullptr;
}

bool xpath_bind_nodes(QuorvelXPathVariableSet *set, const char *name, XPathNodeArray *nodes,
                      XPathHiddenVariable *hidden) {
  XPathVariableEntry *entry = nodes != nullptr ? bind_entry(set, name, XPATH_VAR_NODESET, hidden) : nullptr;
  if (entry == nullptr) {
    // The array was handed over by the caller, so it is released here even though no entry took
    // it.
    xpath_nodeset_free(nodes);
    return false;
  }
  entry->value.nodes = nodes;
  return true;
}

bool xpath_is_typed_atomic(const QuorvelXPathResult *value) {
  // A plain double fails this test and is bound as an ordinary number; one with the integer flag
  // set passes and keeps its type.
  return value->kind != QUORVEL_XPATH_BOOLEAN && value->kind != QUORVEL_XPATH_NODESET &&
         (value->type_name != nullptr || value->lexical != nullptr ||
          (value->kind == QUORVEL_XPATH_NUMBER && value->integer_flag));
}

XPathNodeArray *xpath_typed_atomic_set(const QuorvelXPathResult *value) {
  return xpath_carrier_sequence(xpath_value_carrier(nullptr, value));
}

bool xpath_bind_result(QuorvelXPathVariableSet *set, const char *name, QuorvelXPathResult *value,
                       XPathHiddenVariable *hidden) {
  if (value == nullptr) return false;
  bool ok = false;
  // Tested before the kinds because an exact integer also has the number kind and would be reduced
  // to a bare double below.
  if (xpath_is_typed_atomic(value)) {
    XPathNodeArray *nodes = xpath_typed_atomic_set(value);
    ok = nodes != nullptr && xpath_bind_nodes(set, name, nodes, hidden);
  } else if (value->kind == QUORVEL_XPATH_NODESET) {
    XPathNodeArray *nodes = value->value.nodes != nullptr ? value->value.nodes : xpath_nodeset_new();
    // Detached from the result, because the binding owns the array or has freed it on failure, and
    // xpath_result_free below must not free it again.
    value->value.nodes = nullptr;
    ok = xpath_bind_nodes(set, name, nodes, hidden);
  } else if (value->kind == QUORVEL_XPATH_BOOLEAN || value->kind == QUORVEL_XPATH_NUMBER) {
    bool boolean = value->kind == QUORVEL_XPATH_BOOLEAN;
    if (XPathVariableEntry *e = bind_entry(set, name, boolean ? XPATH_VAR_BOOLEAN : XPATH_VAR_NUMBER, hidden)) {
      if (boolean)
        e->value.boolean = value->value.boolean;
      else
        e->value.number = value->value.number;
      ok = true;
    }
  } else {
    // Converted before binding, so a failed conversion leaves the set untouched.
    char *text = xpath_to_string(value);
    XPathVariableEntry *e = text != nullptr ? bind_entry(set, name, XPATH_VAR_STRING, hidden) : nullptr;
    if (e != nullptr) {
      // A new string entry starts with its own heap copy of "", which has to be freed before the
      // text replaces it.
      qv::rt_free(e->value.string);
      e->value.string = text;
      ok = true;
    } else {
      qv::rt_free(text);
    }
  }
  xpath_result_free(value);
  return ok;
}

void xpath_unbind(QuorvelXPathVariableSet *set, const char *name, XPathHiddenVariable *hidden) {
  if (set == nullptr || !hidden->bound) return;
  // Cleared first, so a second call with the same record has no effect. Nested bindings of one
  // name must be undone innermost first, since each record holds the entry that its own binding
  // displaced.
  hidden->bound = false;
  if (hidden->entry == nullptr) {
    xpath_variable_set_remove(set, name);
    return;
  }
  // Searched again by name, so the right place is found even if entries before it were removed
  // since the binding was made.
  uint64_t at = xpath_variable_set_find(set, name);
  XPathVariableEntry *entry = hidden->entry;
  hidden->entry = nullptr;
  // If the binding has vanished meanwhile, the hidden entry is appended at the end instead; when
  // that fails it is freed, as the set did not take it and the record no longer holds it.
  if (at < set->count)
    xpath_variable_free(xpath_variable_set_swap(set, at, entry));
  else if (!xpath_variable_set_attach(set, entry))
    xpath_variable_free(entry);
}
