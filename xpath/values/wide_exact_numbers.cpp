// The digit arithmetic of integers and decimals beyond the 128-bit values.
#include "xpath/values/wide_exact_numbers.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/values/big_decimal.h"
#include "xpath/context/operators.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"

namespace {

// The text of a one-item sequence holding a decimal carrier, or NULL.
const char *wide_decimal_carrier_text(const QuorvelXPathResult *value) {
  // Only a sequence of exactly one item qualifies. The returned pointer skips the mark and the
  // letter and points into the item, so it lives no longer than the value.
  if (value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr || value->value.nodes->count != 1)
    return nullptr;
  const QuorvelNode *item = value->value.nodes->items[0];
  if (xpath_item_is_marker(item) || item->kind != QUORVEL_NODE_ITEM) return nullptr;
  const char *text = as_carrier(item)->text;
  return carrier_letter(text) == kCarrierDecimal ? text + 2 : nullptr;
}

NumericOutcome wide_failed(XPathEvalContext *ctx, const char *code, const char *message) {
  xpath_context_error(ctx, "%s: %s", code, message);
  // Copies eight characters and the terminator, so `code` must be exactly eight characters long.
  // The outcome is marked true with no result, which differs from the empty outcome returned when
  // the operands are left to other arithmetic.
  std::memcpy(ctx->error_code, code, 9);
  return NumericOutcome{true, nullptr};
}

// The wide_outcome of a digit computation: its text as an integer or a decimal,
// or the error its status names.
NumericOutcome wide_outcome(XPathEvalContext *ctx, BigIntegerStatus status, char *text, bool integer) {
  switch (status) {
    case BigIntegerStatus::kOk: break;
    case BigIntegerStatus::kDivideByZero: return wide_failed(ctx, "FOAR0001", "Division by zero");
    case BigIntegerStatus::kTooLarge:
      return wide_failed(ctx, "FOAR0002", "Numeric overflow: an operand or the result has too many digits");
    case BigIntegerStatus::kNoMemory:
    // These two end without a result and write no message to the context.
    case BigIntegerStatus::kNotInteger: return NumericOutcome{true, nullptr};
  }
  QuorvelXPathResult *result = integer ? xpath_integer_text_result(text) : xpath_decimal_text_result(text);
  qv::rt_free(text);
  return NumericOutcome{true, result};
}

// Integer and fraction digit counts of a decimal text (leading and
// trailing zeros left out).
struct WideDigitSpan {
  size_t integer = 0, fraction = 0;
};

// Traced on "-0012.3400": the sign and leading zeros are skipped, "12" gives integer 2, and the
// trailing zeros are cut so that "34" gives fraction 2. Zeros right after the point do count:
// "0.050" gives integer 0 and fraction 2.
WideDigitSpan wide_span_of(std::string_view text) {
  WideDigitSpan span;
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '-' || text[i] == '+' || text[i] == '0')) ++i;
  size_t start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  span.integer = i - start;
  if (i < text.size() && text[i] == '.') {
    size_t end = text.size();
    while (end > i + 1 && (text[end - 1] == '0' || text[end - 1] == ' ')) --end;
    span.fraction = end - i - 1;
  }
  return span;
}

// Whether the 128-bit decimals compute a op b exactly: every operand of at
// most 18 digits, and a quotient's integer digits and its 18 fraction
// digits within 36.
bool wide_fits_128_bits(XPathOperatorKind code, const char *a, const char *b) {
  if (xpath_decimal_text_is_wide(a) || xpath_decimal_text_is_wide(b)) return false;
  if (code != XPATH_OP_DIV) return true;
  const WideDigitSpan x = wide_span_of(a), y = wide_span_of(b);
  const size_t fraction = x.fraction > y.fraction ? x.fraction : y.fraction;
  // Dividing by a small fraction lengthens the quotient by up to the divisor's fraction digits.
  // For 1 div 0.001 the sum is 1 + 3 + 1 + 18 = 23, which fits; a dividend of 15 integer digits
  // gives 15 + 3 + 1 + 18 = 37 and goes to the digit arithmetic.
  return x.integer + y.fraction + 1 + (fraction > 18 ? fraction : 18) <= 36;
}

// A decimal result for a canonical text beyond the 128-bit values.
QuorvelXPathResult *wide_canonical_text_result(const char *text) {
  double approximate = 0;
  const auto read = std::from_chars(text, text + std::strlen(text), approximate);
  // from_chars leaves the double untouched here and does not tell too large from too small, so the
  // length before the point decides. A tiny value has just "0" or "-0" there, while one too large
  // for a double has over 300 digits.
  if (read.ec == std::errc::result_out_of_range) {
    // Beyond the doubles, or below their smallest.
    const char *point = std::strchr(text, '.');
    const size_t whole = point != nullptr ? static_cast<size_t>(point - text) : std::strlen(text);
    const double infinity = std::numeric_limits<double>::infinity();
    approximate = whole > 300 ? (text[0] == '-' ? -infinity : infinity) : 0.0;
  }
  QuorvelXPathResult *result = xpath_number_result(approximate);
  if (result == nullptr) return nullptr;
  result->type_name = xq_atomic_type_stable("xs:decimal");
  // The double is only an approximation; the exact value lives in this text, which
  // xpath_exact_operand_text reads back. A result without it would silently lose digits, so a
  // failed copy fails the whole result.
  if ((result->lexical = qv::rt_strdup(text)) == nullptr) {
    xpath_result_free(result);
    return nullptr;
  }
  return result;
}

}  // namespace

// Tries the forms in order: integer, decimal with stored digits, decimal carrier, then the 128-bit
// value formatted into `buffer`. The text may point into `buffer` or into the value, so both must
// outlive its use. `integer` follows the type, not the digits: a decimal carrier holding "5"
// reports false. It means nothing when NULL is returned.
const char *xpath_exact_operand_text(const QuorvelXPathResult *value, char buffer[48], bool *integer) {
  if (value == nullptr) return nullptr;
  *integer = true;
  if (const char *digits = xpath_integer_operand_text(value, buffer)) return digits;
  *integer = false;
  if (value->kind == QUORVEL_XPATH_NUMBER && value->lexical != nullptr && value->type_name != nullptr &&
      std::strcmp(value->type_name, "xs:decimal") == 0)
    return value->lexical;
  if (const char *text = wide_decimal_carrier_text(value)) return text;
  XPathDecimal exact;
  const XPathNumericType type = xpath_numeric_type(value, &exact);
  if (type != XPathNumericType::kInteger && type != XPathNumericType::kDecimal) return nullptr;
  *integer = type == XPathNumericType::kInteger;
  buffer[xpath_decimal_format(exact, buffer)] = '\0';
  return buffer;
}

const char *xpath_exact_carrier_digits(const char *carrier) {
  if (carrier == nullptr) return nullptr;
  const char letter = carrier_letter(carrier);
  if (letter == kCarrierDecimal) return carrier + 2;
  if (letter != kCarrierNumber) return nullptr;
  // The number letter also covers texts that are not integers, so everything after an optional
  // minus must be digits. "-12" passes and is returned with its sign, while "1.5", "1e3" and a
  // lone "-" give NULL.
  const char *digits = carrier + 2 + (carrier[2] == '-' ? 1 : 0);
  if (*digits == '\0' || std::strspn(digits, "0123456789") != std::strlen(digits)) return nullptr;
  return carrier + 2;
}

bool xpath_exact_number_order(const QuorvelXPathResult *a, const QuorvelXPathResult *b, int *order) {
  char a_buffer[48], b_buffer[48];
  bool a_integer = false, b_integer = false;
  const char *x = xpath_exact_operand_text(a, a_buffer, &a_integer);
  // False means that at least one operand has no exact text, and `order` is then left unset.
  // Comparing digits keeps 9007199254740993 above 9007199254740992, which are equal as doubles.
  const char *y = x != nullptr ? xpath_exact_operand_text(b, b_buffer, &b_integer) : nullptr;
  if (y == nullptr) return false;
  *order = xq_dec_str_cmp(x, y);
  return true;
}

QuorvelXPathResult *xpath_decimal_text_result(const char *text) {
  XPathDecimal exact;
  // Short texts take the 128-bit route; a wide text, or one that does not parse there, goes
  // through the canonical digits instead.
  if (!xpath_decimal_text_is_wide(text) && xpath_decimal_parse(text, &exact)) return xpath_decimal_result(exact);
  char *canonical = xpath_big_decimal_canonical(text);
  if (canonical == nullptr) return nullptr;
  QuorvelXPathResult *result = wide_canonical_text_result(canonical);
  qv::rt_free(canonical);
  return result;
}

char *xpath_wide_decimal_text(const QuorvelXPathResult *value) {
  if (value == nullptr || value->kind != QUORVEL_XPATH_NUMBER || value->lexical == nullptr ||
      value->type_name == nullptr || std::strcmp(value->type_name, "xs:decimal") != 0 ||
      !xpath_decimal_text_is_wide(value->lexical))
    return nullptr;
  // The caller owns this new string and frees it. NULL can mean that the value is not a wide
  // decimal or that the canonical text could not be made.
  return xpath_big_decimal_canonical(value->lexical);
}

NumericOutcome xpath_wide_exact_arithmetic(XPathEvalContext *ctx, XPathOperatorKind code,
                                           const QuorvelXPathResult *left, const QuorvelXPathResult *right) {
  char a_buffer[48], b_buffer[48];
  bool a_integer = false, b_integer = false;
  const char *a = xpath_exact_operand_text(left, a_buffer, &a_integer);
  const char *b = a != nullptr ? xpath_exact_operand_text(right, b_buffer, &b_integer) : nullptr;
  // An empty outcome means that nothing was computed and no error was set, so the caller goes on
  // with its other arithmetic. A double on either side ends here.
  if (b == nullptr) return {};
  // Two integers beyond the 128-bit values are the integer arithmetic's.
  const bool integers = a_integer && b_integer;
  if (integers && code != XPATH_OP_DIV) return {};
  // Even short integers can pass this point for div: 18 digits div 3 needs 18 + 0 + 1 + 18 = 37
  // digits, one more than the limit, while 17 digits stay with the 128-bit decimals.
  if (wide_fits_128_bits(code, a, b)) return {};
  char *text = nullptr;
  const BigIntegerStatus status = xpath_big_decimal_arith(xpath_decimal_op(code), a, b, &text);
  // An idiv result is an integer even when the operands are decimals.
  return wide_outcome(ctx, status, text, code == XPATH_OP_IDIV || (integers && code != XPATH_OP_DIV));
}

bool xpath_wide_exact_round(XPathEvalContext *ctx, const QuorvelXPathResult *arg, int64_t digits, DecimalRounding mode,
                            QuorvelXPathResult **result) {
  char buffer[48];
  bool integer = false;
  const char *text = xpath_exact_operand_text(arg, buffer, &integer);
  // False leaves `result` untouched, for the caller to round by other means.
  if (text == nullptr || !xpath_decimal_text_is_wide(text)) return false;
  char *rounded = nullptr;
  const BigIntegerStatus status = xpath_big_decimal_round(text, digits, mode, &rounded);
  *result = wide_outcome(ctx, status, rounded, integer).result;
  // True says only that the rounding was taken on here; after a failure `*result` is NULL, so
  // callers must check both. The result keeps the operand's kind, integer or decimal.
  return true;
}
