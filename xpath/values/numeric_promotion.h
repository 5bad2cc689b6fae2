// The numeric types of arithmetic operands and the XPath 2.0+ promotion
// rules between them: integer and decimal operands give an exact decimal
// (integer division included), a float or double operand an IEEE result
// of that type.
#pragma once

#include "xpath/front/decimal_value.h"
#include "xpath/context/eval_context.h"
#include "xpath/context/operators.h"

enum class XPathNumericType { kNone, kInteger, kDecimal, kFloat, kDouble };

// The numeric type of a number result or a one-item numeric carrier, with
// its exact value in *decimal for integers and decimals. An untyped number
// counts as an integer when integral (and within 2^53), else as a double.
XPathNumericType xpath_numeric_type(const QuorvelXPathResult *value, XPathDecimal *decimal);
// A new xs:decimal number result holding the exact value; NULL when memory
// runs out.
QuorvelXPathResult *xpath_decimal_result(const XPathDecimal &value);
// A new xs:integer number result for an integral value beyond 64 bits: the
// nearest double and the exact digits as its text; NULL when memory runs
// out.
QuorvelXPathResult *xpath_wide_integer_result(const XPathDecimal &value);
// Whether the digits of an integer (sign included) may leave the exact
// decimals, whose arithmetic then gives way to the digit arithmetic.
bool xpath_integer_beyond_decimals(const char *digits);
// Whether a number result is such an integer beyond 64 bits.
bool xpath_is_wide_integer(const QuorvelXPathResult *value);
// A new integer result for the canonical text of an integer of any size:
// exact in 64 bits, else by its digits. NULL when memory runs out.
QuorvelXPathResult *xpath_integer_text_result(const char *text);
// The digits of an integer operand (a 64-bit integer or an untyped
// integral number written into `buffer`, a wide integer's digits, an
// integer item's text), or NULL for another value.
const char *xpath_integer_operand_text(const QuorvelXPathResult *value, char buffer[24]);
// The integer a cast to an integer type makes of the value (a fraction cut
// off, a text of integer digits read exactly, a double's exact value) when
// it lies beyond 64 bits: a new canonical text; NULL otherwise (the 64-bit
// paths then decide) or when memory runs out.
char *xpath_wide_integer_text(const QuorvelXPathResult *value);
// Whether such an integer (canonical text) lies in the value space of the
// integer type.
bool xpath_wide_integer_fits(const char *text, const char *type_name);

struct NumericOutcome {
  bool decided = false;
  QuorvelXPathResult *result = nullptr;  // NULL with a message and code on failure
};

// The exact operation of an arithmetic operator (+ - * div idiv mod).
DecimalOp xpath_decimal_op(XPathOperatorKind code);
// IEEE +, -, *, div and mod (the remainder with the dividend's sign).
double xpath_ieee_arithmetic(XPathOperatorKind code, double a, double b);
// Arithmetic by the promotion rules, in the XPath 2.0+ modes only;
// undecided for the XPath 1.0 mode and for operands that are not both
// numeric, leaving the caller's IEEE arithmetic in charge.
NumericOutcome numeric_arithmetic(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelXPathResult *left,
                                  const QuorvelXPathResult *right);

// Unary minus keeping the operand's numeric type in the XPath 2.0+ modes
// (an exact integer, an exact decimal, a float or a double); a new result,
// NULL when memory runs out.
QuorvelXPathResult *xpath_numeric_negate(const XPathEvalContext *ctx, const QuorvelXPathResult *operand);
// A cast to xs:decimal: exact from an integer, a decimal or a decimal
// text; a float or double by its shortest digits. FORG0001 for a text of
// another form, FOCA0002 for NaN and the infinities, FOAR0002 beyond the
// decimal range (NULL with the message and code).
QuorvelXPathResult *xpath_cast_to_decimal(XPathEvalContext *ctx, const QuorvelXPathResult *value);
// A new result for an exact value: an integer when `integer` (exact in 64
// bits, else by its digits), else an xs:decimal; NULL when memory runs out.
QuorvelXPathResult *xpath_exact_result(const XPathDecimal &value, bool integer);
// The exact rounding of a decimal argument, and of an integer at a
// negative precision, keeping the argument's type. False (nothing done)
// for other arguments; true with *result set, or NULL and a message.
bool xpath_round_exact(XPathEvalContext *ctx, const QuorvelXPathResult *arg, double precision, DecimalRounding mode,
                       QuorvelXPathResult **result);
// The integer a cast of an xs:decimal value to xs:integer gives (its
// fraction cut off), exactly; false for another value or one beyond 64
// bits.
bool xpath_decimal_truncated(const QuorvelXPathResult *value, int64_t *integer);
// The same integer for a decimal of any size: a new canonical text; NULL
// for another value (an integer included) or when memory runs out.
char *xpath_decimal_truncated_text(const QuorvelXPathResult *value);
