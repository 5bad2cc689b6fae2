// The operand of a cast and of a constructor function (XPath 3.1 §3.14.2,
// §3.18.1): the value atomized, arrays flattened into their members, and
// then told apart as empty, one atomic item or more than one.
#pragma once

#include "xpath/context/eval_context.h"
#include "xpath/values/result.h"

enum class CastOperandCount { Empty, One, Many, Failed };

struct CastOperand {
  CastOperandCount count = CastOperandCount::Failed;
  // With One: the item, either the value itself or `held`.
  const QuorvelXPathResult *item = nullptr;
  QuorvelXPathResult *held = nullptr;  // owned; freed by cast_operand_release
};

// Reads the operand. A map or function item fails with FOTY0013 (Failed,
// message and code in the context), as does running out of memory.
CastOperand xpath_cast_operand(XPathEvalContext *ctx, const QuorvelXPathResult *value);
void cast_operand_release(CastOperand *operand);

// The answer of `T(value)` or `value cast as T?` for an operand that is not
// one item: the empty sequence, or XPTY0004 for more than one item (NULL).
// `what` names the expression in the message.
QuorvelXPathResult *xpath_cast_operand_other(XPathEvalContext *ctx, const CastOperand &operand, const char *what);
