// What the XPath 2.0+ arithmetic operators accept as operands, checked
// before any value is computed.
#pragma once

#include "xpath/context/eval_context.h"

enum class ArithmeticOperands {
  kAccepted,  // both operands go on to the arithmetic
  kEmpty,     // an operand is the empty sequence: the answer is empty
  kRefused,   // refused, with the message and code set in the context
};

// Checks the operands in the XPath 2.0+ modes (every pair is accepted in
// the XPath 1.0 mode): more than one item or an xs:string operand is
// XPTY0004, a map, an array or a function item FOTY0013. `textual` tells,
// per operand, that its text reads as a duration, a date or a time, which
// takes part even when it is not typed.
ArithmeticOperands xpath_check_arithmetic_operands(XPathEvalContext *ctx, const QuorvelXPathResult *left,
                                                   const QuorvelXPathResult *right, const bool textual[2]);
// The same checks for the one operand of unary minus and plus.
ArithmeticOperands xpath_check_unary_operand(XPathEvalContext *ctx, const QuorvelXPathResult *operand);
// Under the XPath 2.0+ rules an untyped operand (an xs:untypedAtomic value
// or a node, whose typed value is untyped here) takes part as the xs:double
// it casts to: *operand is replaced by that number. False, with FORG0001 set,
// when its text is no xs:double ("a", "inf"), or when memory runs out.
// Nothing changes in the XPath 1.0 mode, for other operands, or for a
// `textual` one (a date or duration text keeps its own arithmetic).
bool xpath_untyped_operand_as_double(XPathEvalContext *ctx, QuorvelXPathResult **operand, bool textual);
