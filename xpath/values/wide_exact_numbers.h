// Integers and decimals whose digits leave the 128-bit decimals: their
// exact texts, results that keep every digit, and the arithmetic and
// rounding that then run on the digits.
#pragma once

#include "xpath/values/numeric_promotion.h"

// The exact text of an integer or decimal operand (a 64-bit integer, an
// integer's or a decimal's digits, a number carrier's text, or the 128-bit
// value written into `buffer`); *integer tells which. NULL for another
// value.
const char *xpath_exact_operand_text(const QuorvelXPathResult *value, char buffer[48], bool *integer);
// The digits of a number carrier that holds an exact value (an xs:decimal,
// or an integer's digits), or NULL.
const char *xpath_exact_carrier_digits(const char *carrier);
// Whether both values are integers or decimals; *order is then -1, 0 or 1
// as a is below, equal to or above b, by their digits. (Doubles that
// differ order their exact values alike; only equal doubles need this.)
bool xpath_exact_number_order(const QuorvelXPathResult *a, const QuorvelXPathResult *b, int *order);
// A new xs:decimal result for a decimal text of any size (canonical form
// kept); NULL when memory runs out.
QuorvelXPathResult *xpath_decimal_text_result(const char *text);
// The canonical text of an xs:decimal number result whose digits leave the
// 128-bit decimals (a new text), or NULL for another value or when memory
// runs out.
char *xpath_wide_decimal_text(const QuorvelXPathResult *value);
// Arithmetic of two integer or decimal operands when one of them, or the
// result, holds more digits than the 128-bit decimals keep exactly;
// undecided otherwise.
NumericOutcome xpath_wide_exact_arithmetic(XPathEvalContext *ctx, XPathOperatorKind code,
                                           const QuorvelXPathResult *left, const QuorvelXPathResult *right);
// round, round-half-to-even, floor and ceiling of such an operand, its type
// kept; false (nothing done) for another value.
bool xpath_wide_exact_round(XPathEvalContext *ctx, const QuorvelXPathResult *arg, int64_t digits, DecimalRounding mode,
                            QuorvelXPathResult **result);
