// Operand types and promotion for arithmetic in the XPath 2.0+ modes.
#include "xpath/values/numeric_promotion.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/values/big_decimal.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/context/language_rules.h"
#include "xpath/values/conversions.h"
#include "xpath/values/double_decimal_text.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath/values/wide_exact_numbers.h"

namespace {

// Arithmetic, negation, casting and rounding of numbers for the XPath 2.0+ rules, kept exact
// wherever the operand types allow it. An operand is first classified; an integer or decimal also
// fills an XPathDecimal, while a double or float is read later through xpath_to_number. Work then
// goes to the first representation that can hold it: arithmetic on digit texts for very long
// numbers, 128-bit decimals, then doubles. Exact results carry their digits beside a rounded
// double, in exact_integer or in lexical, and classification reads those digits first, so chained
// operations lose nothing. An outcome with decided false leaves the operation to the caller;
// decided with a null result means an error or failed allocation.
constexpr std::string_view kIntegerTypes[] = {
    "xs:integer", "xs:long", "xs:int", "xs:short", "xs:byte", "xs:nonNegativeInteger", "xs:nonPositiveInteger",
    "xs:positiveInteger", "xs:negativeInteger", "xs:unsignedLong", "xs:unsignedInt", "xs:unsignedShort",
    "xs:unsignedByte",
};

bool is_integer_type(std::string_view name) {
  for (std::string_view row : kIntegerTypes)
    if (row == name) return true;
  return false;
}

// Classifies a number that has no type name by its value: 3.0 counts as an integer, 3.5 as a
// double. The bound is 2^53 because above it neighbouring integers share a double
// (9007199254740993 reads as 9007199254740992), so a whole value there no longer proves an exact
// integer. NaN fails the first comparison and the infinities fail the bound, so they stay doubles.
XPathNumericType from_double(double value, XPathDecimal *decimal) {
  constexpr double kExactDoubles = 9007199254740992.0;  // 2^53
  if (std::trunc(value) == value && std::fabs(value) <= kExactDoubles && xpath_decimal_from_double(value, decimal))
    return XPathNumericType::kInteger;
  return XPathNumericType::kDouble;
}

// The sources are tried from most to least exact: the 64-bit integer, then the type name with its
// lexical text, then the bare double. *decimal is meaningful only when the answer is kInteger or
// kDecimal.
XPathNumericType number_type(const QuorvelXPathResult *r, XPathDecimal *decimal) {
  if (r->integer_flag) {
    decimal->negative = r->exact_integer < 0;
    // Negating INT64_MIN directly would overflow. Adding 1 first gives -9223372036854775807, which
    // negates to 9223372036854775807, and the last 1 is added in unsigned 128 bits to reach
    // 9223372036854775808.
    decimal->coefficient = r->exact_integer < 0 ? static_cast<unsigned __int128>(-(r->exact_integer + 1)) + 1
                                                : static_cast<unsigned __int128>(r->exact_integer);
    decimal->scale = 0;
    return XPathNumericType::kInteger;
  }
  std::string_view type = r->type_name ? r->type_name : "";
  if (type == "xs:double") return XPathNumericType::kDouble;
  if (type == "xs:float") return XPathNumericType::kFloat;
  if (type == "xs:decimal" || is_integer_type(type)) {
    // The lexical text is preferred because value.number may already be rounded. The double is the
    // fallback when there is no text or it does not parse, and kNone means that neither gave a
    // decimal.
    bool exact = r->lexical != nullptr && xpath_decimal_parse(r->lexical, decimal);
    if (!exact && !xpath_decimal_from_double(r->value.number, decimal)) return XPathNumericType::kNone;
    return type == "xs:decimal" ? XPathNumericType::kDecimal : XPathNumericType::kInteger;
  }
  // A number with some other type name is not guessed from its value; only one without a name goes
  // on to from_double.
  if (!type.empty()) return XPathNumericType::kNone;
  return from_double(r->value.number, decimal);
}

// Does for a carrier's text what number_type does for a plain number. The letter picks the type
// and the value is parsed from the third character on.
XPathNumericType carrier_type(const char *text, XPathDecimal *decimal) {
  switch (carrier_letter(text)) {
    case kCarrierDecimal:
      return xpath_decimal_parse(text + 2, decimal) ? XPathNumericType::kDecimal : XPathNumericType::kNone;
    case kCarrierNumber:
      // A plain number carrier is an integer only when its decimal has no fraction digits: "5"
      // gives kInteger, "5.5" gives kDouble.
      if (xpath_decimal_parse(text + 2, decimal) && decimal->scale == 0) return XPathNumericType::kInteger;
      return XPathNumericType::kDouble;
    case kCarrierDouble:
      return XPathNumericType::kDouble;
    case kCarrierFloat:
      // A function item can show the same letter as a float, so it has to be ruled out before the
      // text is taken as a number.
      return carrier_is_function(text) ? XPathNumericType::kNone : XPathNumericType::kFloat;
    default:
      return XPathNumericType::kNone;
  }
}

// An untyped atomic value (a node's, a text's) takes part as xs:double.
XPathNumericType untyped_as_double(const QuorvelXPathResult *r, XPathNumericType type) {
  if (type != XPathNumericType::kNone) return type;
  // Only the kind and the item count decide here. An empty sequence or one of several items stays
  // kNone, which makes numeric_arithmetic answer undecided.
  bool single = r->kind == QUORVEL_XPATH_STRING ||
                (r->kind == QUORVEL_XPATH_NODESET && r->value.nodes != nullptr && r->value.nodes->count == 1);
  return single ? XPathNumericType::kDouble : XPathNumericType::kNone;
}

// These are the two types for which the classifiers fill the XPathDecimal, so a true answer for
// both operands is what permits exact_arithmetic to read them.
bool is_exact(XPathNumericType t) { return t == XPathNumericType::kInteger || t == XPathNumericType::kDecimal; }


// Records the error and returns a decided outcome with no result, so the caller stops instead of
// trying another kind of arithmetic. The code must have exactly eight characters, since nine bytes
// are copied to take the terminator along.
NumericOutcome failed(XPathEvalContext *ctx, const char *code, const char *message) {
  xpath_context_error(ctx, "%s: %s", code, message);
  std::memcpy(ctx->error_code, code, 9);
  return NumericOutcome{true, nullptr};
}

// *fits is false only when the value has fraction digits; size does not matter, as larger integers
// become text results. A null return with *fits true therefore means that memory ran out, and
// callers rely on telling the two apart.
QuorvelXPathResult *integer_result(const XPathDecimal &value, bool *fits) {
  constexpr unsigned __int128 kMax = static_cast<unsigned __int128>(INT64_MAX);
  *fits = value.scale == 0;
  if (!*fits) return nullptr;
  // Beyond 64 bits an integer keeps its exact digits as its text.
  if (value.coefficient > kMax + (value.negative ? 1 : 0)) return xpath_wide_integer_result(value);
  // The negation is done in signed 128 bits because a negative coefficient may be 2^63 here, whose
  // positive value does not fit in int64_t; the result -9223372036854775808 does.
  int64_t exact = value.negative ? static_cast<int64_t>(-static_cast<__int128>(value.coefficient))
                                 : static_cast<int64_t>(value.coefficient);
  QuorvelXPathResult *result = xpath_number_result(static_cast<double>(exact));
  if (result != nullptr) {
    // The double above may be rounded, for example 9007199254740993 to 9007199254740992. The flag
    // makes number_type take exact_integer instead, so it must be set together with that field.
    result->integer_flag = 1;
    result->exact_integer = exact;
  }
  return result;
}

// Integer arithmetic beyond the exact decimals, on the digits.
NumericOutcome big_arithmetic(XPathEvalContext *ctx, XPathOperatorKind code, const char *a, const char *b) {
  char *digits = nullptr;
  switch (xpath_big_integer_arith(xpath_decimal_op(code), a, b, &digits)) {
    case BigIntegerStatus::kOk:
      break;
    case BigIntegerStatus::kDivideByZero:
      return failed(ctx, "FOAR0001", "Division by zero");
    case BigIntegerStatus::kTooLarge:
      return failed(ctx, "FOAR0002", "Integer overflow: an operand is beyond the integer range");
    // These give a decided outcome with a null result and set no error code here.
    case BigIntegerStatus::kNoMemory:
    case BigIntegerStatus::kNotInteger:
      return NumericOutcome{true, nullptr};
  }
  QuorvelXPathResult *result = xpath_integer_text_result(digits);
  qv::rt_free(digits);
  return NumericOutcome{true, result};
}

NumericOutcome exact_arithmetic(XPathEvalContext *ctx, XPathOperatorKind code, const XPathDecimal &a,
                                const XPathDecimal &b, bool integers) {
  XPathDecimal out;
  DecimalStatus status = xpath_decimal_arith(xpath_decimal_op(code), a, b, &out);
  // Integers have no 128-bit limit, so an overflow is computed again on their digits. div is left
  // out because its quotient is a decimal, for which an overflow is the error FOAR0002.
  if (status == DecimalStatus::kOverflow && integers && code != XPATH_OP_DIV) {
    // A 128-bit coefficient has at most 39 digits, which leaves room for a sign and the
    // terminator. The formatter returns a length, and the terminator is written at that position.
    char a_text[48], b_text[48];
    a_text[xpath_decimal_format(a, a_text)] = '\0';
    b_text[xpath_decimal_format(b, b_text)] = '\0';
    return big_arithmetic(ctx, code, a_text, b_text);
  }
  if (status == DecimalStatus::kDivideByZero) return failed(ctx, "FOAR0001", "Division by zero");
  if (status == DecimalStatus::kOverflow) return failed(ctx, "FOAR0002", "Numeric overflow: the result is beyond the decimal range");
  // idiv gives an xs:integer even for decimals, and the other operators do so for two integers.
  // div does not: 7 div 2 leaves through xpath_decimal_result as 3.5, and 6 div 2 is an xs:decimal
  // too.
  if (code == XPATH_OP_IDIV || (integers && code != XPATH_OP_DIV)) {
    bool fits = false;
    QuorvelXPathResult *result = integer_result(out, &fits);
    if (!fits) return failed(ctx, "FOAR0002", "Integer overflow: the result is beyond the integer range");
    return NumericOutcome{true, result};
  }
  return NumericOutcome{true, xpath_decimal_result(out)};
}

}  // namespace

// Only a plain number or a sequence of exactly one carrier can have a numeric type here. Strings,
// nodes, booleans and null give kNone, and arithmetic turns single untyped values into doubles
// afterwards with untyped_as_double.
XPathNumericType xpath_numeric_type(const QuorvelXPathResult *value, XPathDecimal *decimal) {
  if (value == nullptr) return XPathNumericType::kNone;
  if (value->kind == QUORVEL_XPATH_NUMBER) return number_type(value, decimal);
  if (value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr || value->value.nodes->count != 1)
    return XPathNumericType::kNone;
  const QuorvelNode *item = value->value.nodes->items[0];
  // as_carrier may be applied only after this test, since markers and real nodes do not hold a
  // carrier's text.
  if (xpath_item_is_marker(item) || item->kind != QUORVEL_NODE_ITEM) return XPathNumericType::kNone;
  return carrier_type(as_carrier(item)->text, decimal);
}

namespace {

// Builds a number with two forms of the value: a double for callers that need one, and the exact
// digits in lexical, which number_type reads first.
QuorvelXPathResult *exact_typed_result(const XPathDecimal &value, const char *type_name) {
  char text[48];
  size_t length = xpath_decimal_format(value, text);
  QuorvelXPathResult *result = xpath_number_result(xpath_decimal_to_double(value));
  if (result == nullptr) return nullptr;
  result->type_name = xq_atomic_type_stable(type_name);
  result->lexical = qv::rt_strndup(text, length);
  // A result without its lexical text would later be read from the rounded double, so a failed
  // copy discards the whole result.
  if (result->lexical == nullptr) {
    xpath_result_free(result);
    return nullptr;
  }
  return result;
}

// op:numeric-integer-divide of two doubles: an xs:integer, FOAR0001 for a
// zero divisor, FOAR0002 for a NaN operand or an infinite dividend.
NumericOutcome double_integer_divide(XPathEvalContext *ctx, double x, double y) {
  // Zero is tested before NaN, so NaN idiv 0 reports FOAR0001. Negative zero compares equal to 0
  // and is caught as well.
  if (y == 0) return failed(ctx, "FOAR0001", "Integer division by zero");
  if (std::isnan(x) || std::isnan(y) || std::isinf(x))
    return failed(ctx, "FOAR0002", "Integer division of NaN or an infinity");
  double q = std::trunc(x / y);
  // Finite operands can still overflow: 1e308 idiv 1e-10 gives an infinite quotient. A finite
  // dividend over an infinite divisor passes with the quotient 0.
  if (!std::isfinite(q)) return failed(ctx, "FOAR0002", "Integer division overflow");
  // The bound is 2^63, so a quotient that reaches it in magnitude takes the digit-text route and
  // smaller ones go through integer_result.
  if (!(std::fabs(q) < 9223372036854775808.0)) {
    // The quotient's exact value as an integer beyond 64 bits.
    QuorvelXPathResult *quotient = xpath_number_result(q);
    if (quotient == nullptr) return NumericOutcome{true, nullptr};
    quotient->type_name = xq_atomic_type_stable("xs:double");
    char *digits = xpath_wide_integer_text(quotient);
    xpath_result_free(quotient);
    QuorvelXPathResult *result = digits != nullptr ? xpath_integer_text_result(digits) : nullptr;
    qv::rt_free(digits);
    return NumericOutcome{true, result};
  }
  XPathDecimal whole;
  xpath_decimal_from_double(q, &whole);
  bool fits = false;
  // q was truncated, so there is no fraction for fits to report and its value is not read.
  return NumericOutcome{true, integer_result(whole, &fits)};
}

}  // namespace

QuorvelXPathResult *xpath_decimal_result(const XPathDecimal &value) { return exact_typed_result(value, "xs:decimal"); }

// integer_flag stays unset, so the value is read back from lexical; xpath_is_wide_integer
// recognises results of this form.
QuorvelXPathResult *xpath_wide_integer_result(const XPathDecimal &value) {
  return exact_typed_result(value, "xs:integer");
}

// Counts characters, a minus sign included, so "-" with 36 digits is already beyond. The limit
// lies below the 39 digits of the largest 128-bit value. The text must not be null.
bool xpath_integer_beyond_decimals(const char *digits) { return std::strlen(digits) > 36; }

// Tests how the integer is stored, not how large it is: a short integer that has lexical text and
// no integer_flag qualifies too.
bool xpath_is_wide_integer(const QuorvelXPathResult *value) {
  return value != nullptr && value->kind == QUORVEL_XPATH_NUMBER && !value->integer_flag && value->lexical != nullptr &&
         value->type_name != nullptr && is_integer_type(value->type_name);
}

DecimalOp xpath_decimal_op(XPathOperatorKind code) {
  switch (code) {
    case XPATH_OP_PLUS: return DecimalOp::kAdd;
    case XPATH_OP_MINUS: return DecimalOp::kSubtract;
    case XPATH_OP_MULTIPLY: return DecimalOp::kMultiply;
    case XPATH_OP_DIV: return DecimalOp::kDivide;
    case XPATH_OP_IDIV: return DecimalOp::kIntegerDivide;
    // Any other operator falls here, so callers must pass arithmetic operators only.
    default: return DecimalOp::kModulo;
  }
}

NumericOutcome numeric_arithmetic(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelXPathResult *left,
                                  const QuorvelXPathResult *right) {
  // XPath 1.0 compatibility mode takes every operand as an xs:double; idiv
  // still answers an xs:integer there (XPath 2.0 section 3.4).
  if (!xpath_typed_rules(ctx)) {
    // The empty outcome is undecided and leaves the operation to the caller; only idiv in
    // compatibility mode is answered here.
    if (code != XPATH_OP_IDIV || !xpath_compatibility_mode(ctx)) return {};
    return double_integer_divide(ctx, xpath_to_number(left), xpath_to_number(right));
  }
  char a_buffer[24], b_buffer[24];
  // The returned text may lie in the buffer passed in, so both buffers have to live as long as the
  // digits are used. Null means that the operand is not an integer.
  const char *a_digits = xpath_integer_operand_text(left, a_buffer), *b_digits = xpath_integer_operand_text(right, b_buffer);
  // One long integer is enough to send both operands to digit arithmetic. This comes before the
  // classification below, whose 128-bit decimals might not hold it. div goes on, because its
  // result is not an integer.
  if (a_digits != nullptr && b_digits != nullptr && code != XPATH_OP_DIV &&
      (xpath_integer_beyond_decimals(a_digits) || xpath_integer_beyond_decimals(b_digits)))
    return big_arithmetic(ctx, code, a_digits, b_digits);
  const NumericOutcome wide = xpath_wide_exact_arithmetic(ctx, code, left, right);
  if (wide.decided) return wide;
  XPathDecimal a, b;
  XPathNumericType ta = untyped_as_double(left, xpath_numeric_type(left, &a));
  XPathNumericType tb = untyped_as_double(right, xpath_numeric_type(right, &b));
  if (ta == XPathNumericType::kNone || tb == XPathNumericType::kNone) return {};
  // Division, integer division and modulo of two exact operands by zero are
  // errors (FOAR0001); a double or float operand keeps the IEEE answers.
  if (is_exact(ta) && is_exact(tb)) return exact_arithmetic(ctx, code, a, b, ta == XPathNumericType::kInteger && tb == XPathNumericType::kInteger);
  double x = xpath_to_number(left), y = xpath_to_number(right);
  // Two exact operands have already returned, so at least one is a float or double here. A float
  // with a float, integer or decimal gives xs:float; a double on either side gives xs:double.
  bool single = (ta == XPathNumericType::kFloat || is_exact(ta)) && (tb == XPathNumericType::kFloat || is_exact(tb));
  if (code == XPATH_OP_IDIV) return double_integer_divide(ctx, x, y);
  double value = xpath_ieee_arithmetic(code, x, y);
  // The operation ran in double precision, so an xs:float result is rounded to float: xs:float(1)
  // div 3 becomes 0.3333333432674408 instead of 0.3333333333333333.
  if (single) value = static_cast<double>(static_cast<float>(value));
  QuorvelXPathResult *result = xpath_number_result(value);
  if (result != nullptr) result->type_name = xq_atomic_type_stable(single ? "xs:float" : "xs:double");
  return NumericOutcome{true, result};
}

// Tries the same order as arithmetic: long decimal text, long integer text, 128-bit decimal, then
// double. Outside the typed rules the exact probes are skipped and the type stays kNone, which
// leads straight to the double.
QuorvelXPathResult *xpath_numeric_negate(const XPathEvalContext *ctx, const QuorvelXPathResult *operand) {
  XPathDecimal d;
  // XPath 1.0 compatibility mode negates an integer or decimal as an
  // xs:double (XPath 2.0 §3.4), so -0 is the double negative zero there.
  XPathNumericType type = xpath_typed_rules(ctx) ? xpath_numeric_type(operand, &d) : XPathNumericType::kNone;
  char buffer[24];
  const char *digits = xpath_typed_rules(ctx) ? xpath_integer_operand_text(operand, buffer) : nullptr;
  char wide_buffer[48];
  bool wide_integer = false;
  const char *wide = xpath_typed_rules(ctx) ? xpath_exact_operand_text(operand, wide_buffer, &wide_integer) : nullptr;
  if (wide != nullptr && !wide_integer && xpath_decimal_text_is_wide(wide)) {
    char *negated = nullptr;
    // Subtracting from "0" on the digits keeps every digit of a number that XPathDecimal cannot
    // hold.
    if (xpath_big_decimal_arith(DecimalOp::kSubtract, "0", wide, &negated) != BigIntegerStatus::kOk) return nullptr;
    QuorvelXPathResult *result = xpath_decimal_text_result(negated);
    qv::rt_free(negated);
    return result;
  }
  if (digits != nullptr && xpath_integer_beyond_decimals(digits)) {
    char *negated = nullptr;
    if (xpath_big_integer_arith(DecimalOp::kSubtract, "0", digits, &negated) != BigIntegerStatus::kOk) return nullptr;
    QuorvelXPathResult *result = xpath_integer_text_result(negated);
    qv::rt_free(negated);
    return result;
  }
  if (type == XPathNumericType::kInteger || type == XPathNumericType::kDecimal) {
    // Exact zero has no sign, so negating it leaves 0 and not -0.
    if (d.coefficient != 0) d.negative = !d.negative;
    bool fits = false;
    if (type == XPathNumericType::kInteger) {
      // Negating -9223372036854775808 gives 2^63, which integer_result returns as a text integer
      // because it no longer fits in int64_t.
      QuorvelXPathResult *result = integer_result(d, &fits);
      if (fits) return result;
    }
    return xpath_decimal_result(d);
  }
  // Unary minus turns the double 0 into -0, which 0 - x would not do.
  QuorvelXPathResult *result = xpath_number_result(-xpath_to_number(operand));
  if (result == nullptr) return nullptr;
  if (type == XPathNumericType::kFloat) result->type_name = xq_atomic_type_stable("xs:float");
  // An untyped operand (a node, an xs:untypedAtomic) takes part as an
  // xs:double, and so does one that already is one.
  bool untyped = type == XPathNumericType::kNone && xpath_typed_rules(ctx);
  if ((type == XPathNumericType::kDouble || untyped) && operand->kind != QUORVEL_XPATH_NUMBER)
    result->type_name = xq_atomic_type_stable("xs:double");
  // A double that was a plain number keeps its own type name, and one without a name remains
  // without.
  if (type == XPathNumericType::kDouble && operand->kind == QUORVEL_XPATH_NUMBER)
    result->type_name = operand->type_name;
  return result;
}

namespace {

// The canonical decimal of a text of any size; false (nothing done) for a
// text the 128-bit decimals hold, true with *result set or NULL (FOCA0006
// for a text of too many digits; FORG0001 falls to the caller).
bool wide_decimal_cast(XPathEvalContext *ctx, const char *text, QuorvelXPathResult **result) {
  if (!xpath_decimal_text_is_wide(text)) return false;
  char *canonical = nullptr;
  // Adding "0" puts the text through the digit arithmetic, which both checks it and yields its
  // canonical form.
  switch (xpath_big_decimal_arith(DecimalOp::kAdd, text, "0", &canonical)) {
    case BigIntegerStatus::kOk:
      *result = xpath_decimal_text_result(canonical);
      qv::rt_free(canonical);
      return true;
    case BigIntegerStatus::kNoMemory:
      *result = nullptr;
      return true;
    case BigIntegerStatus::kTooLarge:
      *result = failed(ctx, "FOCA0006", "The text cast to xs:decimal has too many digits").result;
      return true;
    default:
      return false;
  }
}

}  // namespace

// Long exact digits are tried first, then the 128-bit decimal, then the string value of a
// non-numeric operand, and last a double or float. The order matters because the later routes
// could not keep all the digits of a long number.
QuorvelXPathResult *xpath_cast_to_decimal(XPathEvalContext *ctx, const QuorvelXPathResult *value) {
  XPathDecimal decimal;
  char buffer[48];
  bool integer = false;
  QuorvelXPathResult *wide = nullptr;
  if (const char *exact = xpath_exact_operand_text(value, buffer, &integer))
    if (wide_decimal_cast(ctx, exact, &wide)) return wide;
  XPathNumericType numeric = xpath_numeric_type(value, &decimal);
  if (numeric == XPathNumericType::kInteger || numeric == XPathNumericType::kDecimal)
    return xpath_decimal_result(decimal);
  if (numeric == XPathNumericType::kNone) {
    char *text = xpath_to_string(value);
    if (text == nullptr) return nullptr;
    if (wide_decimal_cast(ctx, text, &wide)) {
      qv::rt_free(text);
      return wide;
    }
    bool valid = xpath_decimal_parse(text, &decimal);
    if (!valid) {
      xpath_context_error(ctx, "FORG0001: Invalid lexical form for xs:decimal: '%s'", text);
      std::memcpy(ctx->error_code, "FORG0001", 9);
    }
    // The error message above prints the text, so it can be freed only after that.
    qv::rt_free(text);
    return valid ? xpath_decimal_result(decimal) : nullptr;
  }
  double number = xpath_to_number(value);
  if (xpath_decimal_from_double_whole(number, &decimal)) return xpath_decimal_result(decimal);
  if (std::isfinite(number)) {
    // Beyond the 128-bit decimals, above or below: the exact value, digit
    // by digit.
    char *exact = xpath_double_exact_decimal_text(number);
    QuorvelXPathResult *result = exact != nullptr ? xpath_decimal_text_result(exact) : nullptr;
    qv::rt_free(exact);
    return result;
  }
  // Only NaN and the infinities get this far, since each finite number has returned above.
  xpath_context_error(ctx, "FOCA0002: Cannot cast %s to xs:decimal", std::isnan(number) ? "NaN" : number < 0 ? "-INF" : "INF");
  std::memcpy(ctx->error_code, "FOCA0002", 9);
  return nullptr;
}

// An integer request for a value with a fraction, such as 2.5, gives an xs:decimal. When fits is
// true a null result is passed on as it is, so a failed allocation is not retried as a decimal.
QuorvelXPathResult *xpath_exact_result(const XPathDecimal &value, bool integer) {
  bool fits = false;
  QuorvelXPathResult *result = integer ? integer_result(value, &fits) : nullptr;
  return fits ? result : xpath_decimal_result(value);
}

// True means that the rounding was settled here, with *result possibly null after an error. False
// leaves *result for the caller to produce by other means, as for doubles and floats.
bool xpath_round_exact(XPathEvalContext *ctx, const QuorvelXPathResult *arg, double precision, DecimalRounding mode,
                       QuorvelXPathResult **result) {
  XPathDecimal value, rounded;
  const double whole_digits = std::isnan(precision) ? 0 : std::trunc(precision);
  // The clamp keeps the conversion to int64_t defined for a huge or infinite precision.
  const auto wide_digits = static_cast<int64_t>(whole_digits > 1e15 ? 1e15 : whole_digits < -1e15 ? -1e15 : whole_digits);
  if (xpath_wide_exact_round(ctx, arg, wide_digits, mode, result))
    return true;
  char buffer[24];
  const char *integer_digits = xpath_integer_operand_text(arg, buffer);
  // An xs:integer (not an untyped whole double, whose negative zero must
  // survive) rounded to zero or more fraction digits is left as it is,
  // every digit kept: no detour through a double.
  const bool typed_integer = arg->kind != QUORVEL_XPATH_NUMBER || arg->integer_flag || xpath_is_wide_integer(arg);
  // Written as a negated comparison so that a NaN precision, which counts as 0 digits, also takes
  // this path.
  if (integer_digits != nullptr && typed_integer && !(precision < 0)) {
    *result = xpath_integer_text_result(integer_digits);
    return true;
  }
  XPathNumericType type = xpath_numeric_type(arg, &value);
  // Sixty places exceed the 39 digits of a 128-bit coefficient, so the clamp keeps the conversion
  // to int defined while still reaching past every digit.
  int digits = std::isnan(precision) ? 0 : precision > 60 ? 60 : precision < -60 ? -60 : static_cast<int>(precision);
  const bool wide = type == XPathNumericType::kInteger && value.coefficient > static_cast<unsigned __int128>(INT64_MAX);
  // A decimal goes on for any precision. An integer does so only when digits left of the point are
  // rounded, such as -2 for hundreds, or when it exceeds int64_t; an untyped 3.0 with precision 0
  // returns false.
  if (type != XPathNumericType::kDecimal && !(type == XPathNumericType::kInteger && (digits < 0 || wide))) return false;
  if (xpath_decimal_round(value, digits, mode, &rounded) != DecimalStatus::kOk) {
    *result = failed(ctx, "FOAR0002", "Numeric overflow: the rounded value is beyond the decimal range").result;
    return true;
  }
  *result = xpath_exact_result(rounded, type == XPathNumericType::kInteger);
  return true;
}

// Truncates an exact decimal toward zero into *integer. It returns false for an integer, for a
// value without exact text and for a whole part outside int64_t, so the caller must test the
// answer before reading *integer.
bool xpath_decimal_truncated(const QuorvelXPathResult *value, int64_t *integer) {
  char buffer[48];
  bool is_integer = false;
  const char *text = xpath_exact_operand_text(value, buffer, &is_integer);
  if (text == nullptr || is_integer) return false;
  XPathDecimal decimal;
  if (!xpath_decimal_text_is_wide(text)) {
    // Few enough digits for the 128-bit decimal to hold them all.
    if (!xpath_decimal_parse_exact(text, &decimal)) return false;
    unsigned __int128 whole = decimal.coefficient;
    // Each division drops one fraction digit: 12.75 is 1275 with scale 2, then 127, then 12. The
    // sign is kept apart, so -12.75 gives -12 and not -13.
    for (int32_t i = 0; i < decimal.scale; ++i) whole /= 10;
    // A negative whole part may reach 2^63, one more than a positive one, so that
    // -9223372036854775808 is accepted.
    const unsigned __int128 limit = static_cast<unsigned __int128>(INT64_MAX) + (decimal.negative ? 1 : 0);
    if (whole > limit) return false;
    *integer = decimal.negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(whole)) : static_cast<int64_t>(whole);
    return true;
  }
  char *whole = xpath_decimal_truncated_text(value);
  if (whole == nullptr) return false;
  const char *end = whole + std::strlen(whole);
  const auto read = std::from_chars(whole, end, *integer);
  // The whole text must be consumed as well as in range. read.ptr points into that text, so the
  // comparison has to come before the free.
  const bool fits = read.ec == std::errc() && read.ptr == end;
  qv::rt_free(whole);
  return fits;
}
