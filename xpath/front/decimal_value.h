// Exact decimal numbers: a sign, a coefficient of up to 38 digits and a
// scale (digits after the point). Enough for the 18 significant digits
// xs:decimal must hold exactly, with room for their products.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct XPathDecimal {
  bool negative = false;
  unsigned __int128 coefficient = 0;
  int32_t scale = 0;
};

enum class DecimalStatus { kOk, kOverflow, kDivideByZero };

enum class DecimalOp { kAdd, kSubtract, kMultiply, kDivide, kIntegerDivide, kModulo };

// Reads "[+-]digits[.digits]" (white space around allowed; no exponent).
// Fraction digits beyond the coefficient's room are rounded off; false for
// another text or an integer part of more than 38 digits.
bool xpath_decimal_parse(std::string_view text, XPathDecimal *out);
// The same, but false also when a digit would be rounded off.
bool xpath_decimal_parse_exact(std::string_view text, XPathDecimal *out);
// The decimal nearest to a finite double, from its shortest round-trip
// digits; false for NaN, the infinities and magnitudes beyond 1e38.
bool xpath_decimal_from_double(double value, XPathDecimal *out);
// The same, but false also when a digit of those would be rounded off
// (1e-300 is no zero).
bool xpath_decimal_from_double_whole(double value, XPathDecimal *out);
// The canonical form: no '+', no leading zeros, no trailing fraction zeros,
// no point for an integral value, "0" for zero. `out` holds at least 48
// bytes; returns the length.
size_t xpath_decimal_format(const XPathDecimal &value, char *out);
// a op b. Division keeps at least 18 fraction digits (rounded half up);
// integer division truncates toward zero and gives an integral decimal.
DecimalStatus xpath_decimal_arith(DecimalOp op, const XPathDecimal &a, const XPathDecimal &b, XPathDecimal *out);
// The double nearest to the decimal.
double xpath_decimal_to_double(const XPathDecimal &value);

enum class DecimalRounding { kFloor, kCeiling, kHalfUp, kHalfEven };

// The value rounded to `digits` fraction digits (negative: to tens,
// hundreds...): floor, ceiling, half toward positive infinity (fn:round)
// or half to even. kOverflow when the result leaves the coefficient.
DecimalStatus xpath_decimal_round(const XPathDecimal &value, int digits, DecimalRounding mode, XPathDecimal *out);
