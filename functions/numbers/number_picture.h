// format-number as XPath and XQuery Functions and Operators 3.1 defines it
// (section 4.7): sub-pictures for positive and negative values, regular and
// irregular grouping in the integer and fractional parts, percent and
// per-mille, an exponent separator, and decimal rounding half to even on
// the value's exact decimal digits.
#pragma once

#include <cstdint>
#include <string_view>

#include "functions/numbers/number_format.h"

// The characters of a decimal format, each one UTF-8 character (the
// infinity and NaN texts are whole strings).
struct NumberPictureFormat {
  std::string_view decimal, grouping, exponent, percent, per_mille, digit, pattern, minus, infinity, nan;
  uint32_t zero;
};

// The default decimal format of XPath: '.', ',', 'e', '%', U+2030, '#',
// ';', '-', "Infinity", "NaN" and the digits from '0'.
NumberPictureFormat number_picture_default_format();

// The picture form of a decimal format of the older form: its separators,
// texts, zero digit and minus sign, the other characters by default. The
// views point into `format`, which must outlive the result.
NumberPictureFormat number_picture_format_of(const XPathDecimalFormat &format);

// A value as a sign and decimal digits: 0.<digits> x 10^exponent, digits
// without leading zeros (empty for zero).
struct NumberDigits {
  bool negative;
  bool nan;
  bool infinite;
  std::string_view digits;
  int64_t exponent;
  double approximate;  // the value as a double
};

// The digits of a numeric text: a decimal or integer literal ("-12.50") is
// read exactly; anything else is read as the double `value` in its
// shortest round-trip form. `storage` holds the digits the result points to.
NumberDigits number_digits_of(const char *text, double value, char (&storage)[64]);

// The value formatted by the picture; NULL with *bad_picture set when the
// picture breaks the rules (FODF1310), NULL alone when memory runs out.
char *number_picture_format(std::string_view picture, const NumberPictureFormat &format, const NumberDigits &value,
                            bool *bad_picture);
