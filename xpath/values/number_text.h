// Numbers as text: the XPath 1.0 form, the canonical XSD form and reading
// numbers, all independent of the process locale.
#pragma once

#include <cstddef>
#include <string_view>

// Reads a number at the start of the text as strtod does in the "C" locale
// (sign, decimal or hexadecimal digits, exponent, "inf", "infinity", "nan");
// *consumed is 0 when no number starts there.
double xpath_read_double(std::string_view text, size_t *consumed);
// Reads a whole text as an XPath Number (optional '-', digits with an
// optional fraction, an optional exponent) with white space around it
// (leading only with `trailing_space` false); NaN when anything else is
// there.
double xpath_text_to_number(std::string_view text, bool trailing_space);
// The number of a typed numeric item's lexical value: as above, and also
// "INF", "-INF", "NaN" and a leading '+'.
double xpath_typed_number_text(std::string_view text);

// The XPath 1.0 form ("NaN", "Infinity", "0", integers, 15 significant
// digits, exponent form outside 1e-5..1e9). New heap string or NULL.
char *xpath_number_to_string(double value);
// The XPath 1.0 string() form of the recommendation ("NaN", "Infinity",
// "0" for both zeros, plain decimals with the fewest digits that read back,
// never an exponent: "9876543210", "0.30000000000000004"). New heap string
// or NULL.
char *xpath_number_to_decimal_string(double value);
// The same written into a caller's buffer of at least 400 bytes; returns
// the length.
size_t xpath_number_format_decimal(double value, char *out);
// The canonical XSD form of xs:double, or of xs:float with `float_flag`
// ("INF", "-0", shortest digits that read back, "1E20"). New heap string
// or NULL.
char *xpath_number_to_string_xq_typed(int float_flag, double value);

// The XPath 3.1 cast of xs:double (xs:float with `float_flag`) to a
// string: the decimal form for 1e-6 <= |x| < 1e6 (and zero), otherwise
// the exponent form with at least one fraction digit ("1.0E6", "1.5E-7"),
// written into a buffer of at least 64 bytes; returns the length.
size_t xpath_number_format_cast(bool float_flag, double value, char *out);

// The same two forms written into a caller's buffer (at least 64 bytes);
// they return the length.
size_t xpath_number_format(double value, char *out);
size_t xpath_number_format_typed(bool float_flag, double value, char *out);
