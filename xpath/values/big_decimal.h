// Decimals of any size, as texts ("[+-]digits[.digits]", white space
// around allowed): the arithmetic of xs:decimal values, and of integers
// mixed with them, beyond the 128-bit decimals. Results are new texts in
// the canonical form ("-1.25", "3", "0"), freed with qv::rt_free; NULL
// unless kOk.
#pragma once

#include <cstdint>
#include <string_view>

#include "xpath/front/decimal_value.h"
#include "xpath/values/big_integer.h"

// a op b: + - * exactly; div to max(18, the operands' fraction digits)
// fraction digits, rounded half away from zero; idiv truncated toward zero
// (an integer text); mod with the sign of the dividend. Operands of more
// than kBigIntegerMaxDigits characters are kTooLarge.
BigIntegerStatus xpath_big_decimal_arith(DecimalOp op, std::string_view a, std::string_view b, char **out);
// The value rounded to `digits` fraction digits (negative: to tens,
// hundreds...) by the mode.
BigIntegerStatus xpath_big_decimal_round(std::string_view a, int64_t digits, DecimalRounding mode, char **out);
// The canonical form of a decimal text of any length: a new text, or NULL
// for another text or when memory runs out.
char *xpath_big_decimal_canonical(std::string_view text);
// Whether a decimal or integer text holds more digits than the 128-bit
// decimals keep exactly (so that its arithmetic belongs here).
bool xpath_decimal_text_is_wide(std::string_view text);
