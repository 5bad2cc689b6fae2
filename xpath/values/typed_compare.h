// Value comparisons (eq, ne, lt, le, gt, ge) of typed atomic operands as
// XPath 3.1 §3.7.2 defines them: each operand atomized to at most one item,
// xs:untypedAtomic compared as xs:string, and types without a comparison
// between them refused (XPTY0004).
#pragma once

#include "xpath/front/ast.h"
#include "xpath/context/eval_context.h"
#include "xpath/values/result.h"

enum class TypedCompare {
  True,
  False,
  Empty,     // an operand is the empty sequence: so is the comparison
  Error,     // the error is in the context
  Numbers,   // two numbers: compared by the numeric comparison
  Undecided  // an operand this comparison does not read (maps, arrays, functions)
};

TypedCompare xpath_typed_value_compare(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelXPathResult *left,
                                       const QuorvelXPathResult *right);

// A general comparison (=, !=, <, <=, >, >=) whose operands are dates and
// times, one side possibly untyped: true when some pair of items satisfies
// the value comparison (XPath 3.1 §3.7.1). Undecided for any other
// operands, left to the general comparison of texts and numbers.
TypedCompare xpath_temporal_general_compare(XPathEvalContext *ctx, XPathOperatorKind code,
                                            const QuorvelXPathResult *left, const QuorvelXPathResult *right);

// A single date, time or duration value as a number that orders it among
// values of its own family (a sort key read once): `family` names the type
// (each duration as xs:yearMonthDuration, xs:dayTimeDuration or, unordered,
// xs:duration); nullptr for any other value.
struct OrderingKey {
  const char *family = nullptr;
  bool ordered = false;
  double value = 0;
};
OrderingKey xpath_ordering_key(const QuorvelXPathResult *value);

// How a key compared many times reads: a number, a text ordered by code
// points, or neither (compared by xpath_typed_value_compare each time).
// Two keys of the same reading compare as that function would compare them.
enum class TypedKeyKind { Number, String, Other };

// Reads a value once for repeated comparisons; a String key's text is
// allocated into `*text` (freed by the caller). False when memory runs out.
bool xpath_typed_key(const QuorvelXPathResult *value, TypedKeyKind *kind, char **text);

// Whether two date or time values carried under the kind letter (dateTime,
// date, time or a Gregorian type) are the same instant, a value without a
// zone taken in UTC: 1 or 0, -1 when a text cannot be read.
int xpath_temporal_texts_equal(char letter, const char *a, const char *b);

// The comparison operator applied to a three-way order (-1, 0, 1).
bool xpath_comparison_holds(XPathOperatorKind code, int order);
