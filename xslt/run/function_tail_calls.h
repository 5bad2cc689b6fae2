// Stylesheet functions called in tail position: a call that makes the
// whole value of the expression ending another function's body is left
// for that function's call to make once its body has ended, so recursion
// through such calls runs in constant stack.
#pragma once

#include <cstddef>

#include "xslt/model/engine.h"

struct XPathAstNode;

// Whether the call whose argument list is `args` stands in tail position
// of the select being evaluated at the end of the innermost function body
// running now (the call itself, or a branch of an `if` or the return of a
// `let` there, at any depth), with no tail call left yet.
bool xslt_function_call_in_tail(const XsltTransformState *state, XPathAstNode *const *args, size_t nargs);

// Whether the value may reach a node of a tree other than the source: a
// node of another document, an attribute or namespace node, or an item
// that refers to a node. Atomic values reach none.
bool xslt_value_reaches_temporary_nodes(const XsltTransformState *state, const QuorvelXPathResult *value);

// The conversions to declared result types that functions which gave
// their place to a tail call still owe the value, outermost first. A
// function whose type is the last one owed adds nothing: the conversion
// to a type is the same done once or twice.
class XsltOwedTypes {
 public:
  // Whether a function hands its place on: it owes nothing, or there is
  // room to record what it owes.
  bool room_for(const XsltFunction *function) const;
  void add(const XsltFunction *function);
  // The value converted by each owed type, innermost first; NULL (the run
  // failed) when a conversion fails.
  QuorvelXPathResult *convert(XsltTransformState *state, QuorvelXPathResult *value) const;

 private:
  static constexpr size_t kMaxOwed = 16;
  const XsltFunction *functions_[kMaxOwed] = {};
  size_t count_ = 0;
  bool owes_same(const XsltFunction *function) const;
};
