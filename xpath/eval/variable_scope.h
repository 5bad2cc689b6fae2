// Temporary bindings of the special forms that bind variables (for, let,
// some, every, typeswitch, try/catch, inline-function calls): a binding
// hides a variable of the same name, whatever its kind, and the hidden one
// is put back afterwards where it was; a context without a variable set
// gets one for the duration.
#pragma once

#include <cstdint>

#include "xpath/eval/binding_sets.h"
#include "xpath/context/eval_context.h"

struct QuorvelXPathResult;

// Gives the context a variable set of its own when it has none.
struct XPathScope {
  XPathEvalContext *ctx = nullptr;
  QuorvelXPathVariableSet *temporary = nullptr;
};
// False when the temporary set cannot be made.
bool xpath_scope_open(XPathScope *scope, XPathEvalContext *ctx);
// Drops the temporary set, leaving the context without one.
void xpath_scope_close(XPathScope *scope);

// A variable hidden by a binding, with its place in the set.
struct XPathHiddenVariable {
  XPathVariableEntry *entry = nullptr;
  uint64_t index = 0;
  bool bound = false;  // the binding was made and must be undone
};

// Hides the variable of that name and binds the name to the node array,
// which the binding takes over (freed on failure). False, with the hidden
// variable back in place, when memory runs out.
bool xpath_bind_nodes(QuorvelXPathVariableSet *set, const char *name, XPathNodeArray *nodes,
                      XPathHiddenVariable *hidden);
// Whether the value is a typed atomic that is not a node set (an exact
// integer, a decimal, a QName with its URI, a date...): a variable holds it
// as its typed carrier so that it reads back whole, type included.
bool xpath_is_typed_atomic(const QuorvelXPathResult *value);
// Such a value as a sequence owning its typed carrier; NULL when memory
// runs out.
XPathNodeArray *xpath_typed_atomic_set(const QuorvelXPathResult *value);
// The same with the kind and value of a result, which it takes over: a node
// set moves into the variable, booleans and numbers are copied, anything
// else binds its string value.
bool xpath_bind_result(QuorvelXPathVariableSet *set, const char *name, QuorvelXPathResult *value,
                       XPathHiddenVariable *hidden);
// Removes the binding made under that name and puts the hidden variable
// back at its place. Does nothing when no binding was made.
void xpath_unbind(QuorvelXPathVariableSet *set, const char *name, XPathHiddenVariable *hidden);
