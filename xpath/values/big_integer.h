// Integers of any size, as texts of decimal digits: the arithmetic of
// xs:integer values beyond the exact decimal range. Every limb array lives
// in the allocation hooks; nothing recurses.
#pragma once

#include <cstddef>
#include <string_view>

#include "xpath/front/decimal_value.h"

enum class BigIntegerStatus { kOk, kDivideByZero, kNoMemory, kNotInteger, kTooLarge };

// Operands of more digits than this are refused (kTooLarge).
inline constexpr size_t kBigIntegerMaxDigits = 100000;

// a op b for kAdd, kSubtract, kMultiply, kIntegerDivide (truncating toward
// zero) and kModulo (the sign of the dividend), on texts of an optional
// sign and digits. *out is a new text in the canonical form ("-12", "0"),
// freed with qv::rt_free; NULL unless kOk.
BigIntegerStatus xpath_big_integer_arith(DecimalOp op, std::string_view a, std::string_view b, char **out);
// The canonical form of an integer text (sign, digits, white space
// around): a new text, or NULL for another text or when memory runs out.
char *xpath_big_integer_canonical(std::string_view text);
