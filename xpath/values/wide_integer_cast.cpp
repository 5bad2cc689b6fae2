// Integers beyond 64 bits: results that hold their exact digits, and the
// integer a cast makes of a value, exact from the digits of a text, a
// decimal or a wide integer, and from the binary value of a double.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/memory/alloc.h"
#include "xpath/values/big_decimal.h"
#include "xpath/values/big_integer.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/node_array.h"
#include "xpath/values/numeric_promotion.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath/values/wide_exact_numbers.h"

namespace {

// Whether the whole text reads as the integer type T.
template <typename T>
bool reads_whole(const char *text, T *value) {
  const char *end = text + std::strlen(text);
  const auto read = std::from_chars(text, end, *value);
  return read.ec == std::errc() && read.ptr == end;
}

constexpr unsigned __int128 kInt64Max = static_cast<unsigned __int128>(INT64_MAX);

char *decimal_text(const XPathDecimal &value) {
  char text[48];
  return qv::rt_strndup(text, xpath_decimal_format(value, text));
}

// The value cut to an integer (toward zero).
void truncate(XPathDecimal *value) {
  for (; value->scale > 0; --value->scale) value->coefficient /= 10;
  if (value->coefficient == 0) value->negative = false;
}

// The exact integer part of a finite double: its 53-bit significand times
// a power of two, multiplied out digit-exactly.
char *double_text(double number) {
  const double whole = std::trunc(number);
  if (!std::isfinite(whole)) return nullptr;
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(whole), &exponent);
  const auto significand = static_cast<int64_t>(std::ldexp(fraction, 53));
  char digits[24];
  char *text = qv::rt_strndup(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits,
                                                                          whole < 0 ? -significand : significand).ptr -
                                                            digits));
  // exponent - 53 doublings; a whole number beyond 2^53 has exponent > 53.
  for (int shift = exponent - 53; text != nullptr && shift > 0; --shift) {
    char *doubled = nullptr;
    xpath_big_integer_arith(DecimalOp::kMultiply, text, "2", &doubled);
    qv::rt_free(text);
    text = doubled;
  }
  return text;
}

// The canonical digits of an integer text beyond 64 bits, or NULL.
char *text_beyond_64_bits(char *text) {
  if (text == nullptr) return nullptr;
  int64_t small = 0;
  if (reads_whole(text, &small)) {
    qv::rt_free(text);
    return nullptr;
  }
  return text;
}

// The text of a one-item sequence holding an integer carrier, or NULL.
const char *integer_carrier_text(const QuorvelXPathResult *value) {
  if (value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr || value->value.nodes->count != 1)
    return nullptr;
  const QuorvelNode *item = value->value.nodes->items[0];
  if (xpath_item_is_marker(item) || item->kind != QUORVEL_NODE_ITEM) return nullptr;
  const char *text = as_carrier(item)->text;
  if (carrier_letter(text) != kCarrierNumber) return nullptr;
  const char *digits = text + 2 + (text[2] == '-' ? 1 : 0);
  if (*digits == '\0' || std::strspn(digits, "0123456789") != std::strlen(digits)) return nullptr;
  return text + 2;
}

}  // namespace

char *xpath_decimal_truncated_text(const QuorvelXPathResult *value) {
  char buffer[48];
  bool integer = false;
  const char *text = xpath_exact_operand_text(value, buffer, &integer);
  if (text == nullptr || integer) return nullptr;
  // Cut toward zero on the digits: every digit of the integral part kept,
  // none of the fraction rounded into it.
  const bool negative = text[std::strspn(text, " \t\r\n")] == '-';
  char *whole = nullptr;
  if (xpath_big_decimal_round(text, 0, negative ? DecimalRounding::kCeiling : DecimalRounding::kFloor, &whole) !=
      BigIntegerStatus::kOk)
    return nullptr;
  return whole;
}

QuorvelXPathResult *xpath_integer_text_result(const char *text) {
  int64_t small = 0;
  if (reads_whole(text, &small)) {
    QuorvelXPathResult *result = xpath_number_result(static_cast<double>(small));
    if (result != nullptr) {
      result->integer_flag = 1;
      result->exact_integer = small;
    }
    return result;
  }
  double approximate = 0;
  const auto read = std::from_chars(text, text + std::strlen(text), approximate);
  if (read.ec == std::errc::result_out_of_range)
    approximate = text[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  QuorvelXPathResult *result = xpath_number_result(approximate);
  if (result == nullptr) return nullptr;
  result->type_name = xq_atomic_type_stable("xs:integer");
  if ((result->lexical = qv::rt_strdup(text)) == nullptr) {
    xpath_result_free(result);
    return nullptr;
  }
  return result;
}

const char *xpath_integer_operand_text(const QuorvelXPathResult *value, char buffer[24]) {
  if (value == nullptr) return nullptr;
  if (value->kind == QUORVEL_XPATH_NUMBER && value->integer_flag) {
    *std::to_chars(buffer, buffer + 23, value->exact_integer).ptr = '\0';
    return buffer;
  }
  if (xpath_is_wide_integer(value)) return value->lexical;
  // An untyped number with an integral value a double holds exactly (an
  // integer literal).
  constexpr double kExactDoubles = 9007199254740992.0;  // 2^53
  const double number = value->value.number;
  if (value->kind == QUORVEL_XPATH_NUMBER && value->type_name == nullptr && value->lexical == nullptr &&
      std::trunc(number) == number && std::fabs(number) <= kExactDoubles) {
    *std::to_chars(buffer, buffer + 23, static_cast<int64_t>(number)).ptr = '\0';
    return buffer;
  }
  return integer_carrier_text(value);
}

char *xpath_wide_integer_text(const QuorvelXPathResult *value) {
  if (value == nullptr) return nullptr;
  char buffer[24];
  if (const char *digits = xpath_integer_operand_text(value, buffer)) return text_beyond_64_bits(qv::rt_strdup(digits));
  if (char *whole = xpath_decimal_truncated_text(value)) return text_beyond_64_bits(whole);
  XPathDecimal exact;
  switch (xpath_numeric_type(value, &exact)) {
    case XPathNumericType::kInteger:
    case XPathNumericType::kDecimal:
      truncate(&exact);
      return exact.coefficient > kInt64Max + (exact.negative ? 1 : 0) ? decimal_text(exact) : nullptr;
    case XPathNumericType::kFloat:
    case XPathNumericType::kDouble:
      return text_beyond_64_bits(double_text(xpath_to_number(value)));
    case XPathNumericType::kNone:
      break;
  }
  if (value->kind == QUORVEL_XPATH_BOOLEAN) return nullptr;
  char *text = xpath_to_string(value);
  if (text == nullptr) return nullptr;
  char *canonical = xpath_big_integer_canonical(text);
  qv::rt_free(text);
  return text_beyond_64_bits(canonical);
}

bool xpath_wide_integer_fits(const char *text, const char *type_name) {
  const char *name = type_name != nullptr ? type_name : "xs:integer";
  const bool negative = text[0] == '-';
  if (std::strcmp(name, "xs:integer") == 0) return true;
  if (std::strcmp(name, "xs:nonNegativeInteger") == 0 || std::strcmp(name, "xs:positiveInteger") == 0)
    return !negative;
  if (std::strcmp(name, "xs:nonPositiveInteger") == 0 || std::strcmp(name, "xs:negativeInteger") == 0)
    return negative;
  if (std::strcmp(name, "xs:unsignedLong") == 0) {
    uint64_t value = 0;
    return !negative && reads_whole(text, &value);
  }
  return false;  // the other integer types end within 64 bits
}
