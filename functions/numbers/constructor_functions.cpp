// The xs: constructor functions. Under the typed rules (XPath 2.0 and
// later) a constructor is `$arg cast as T?` (XPath 3.1 §3.18.1): its
// argument is atomized, the empty sequence gives the empty sequence and
// more than one item fails with XPTY0004; the builders below then read the
// one item. The string-like types keep the item's text and mark the result
// with the type name; the numeric constructors and xs:boolean check the
// lexical form and fail with a message when it does not fit.
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/support/handler_support.h"
#include "functions/support/library_functions.h"
#include "functions/items/sequence_items.h"
#include "functions/support/text_algorithms.h"
#include "xpath/context/language_rules.h"
#include "xpath/eval/cast_operand.h"
#include "xpath/values/cast_matrix.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"
#include "xpath/values/numeric_promotion.h"
#include "xpath/values/value_carrier.h"

namespace {

constexpr size_t kNumberTextLimit = 120;
constexpr size_t kBoundedTextLimit = 39;

// The text with white space trimmed at both ends.
std::string_view trimmed(const char *text) {
  const char *start = text;
  while (xpath_is_space(static_cast<unsigned char>(*start))) ++start;
  const char *end = start + std::strlen(start);
  while (end > start && xpath_is_space(static_cast<unsigned char>(end[-1]))) --end;
  return std::string_view(start, static_cast<size_t>(end - start));
}

bool signed_digits(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (i == t.size()) return false;
  for (; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

QuorvelXPathResult *integer_result(int64_t value) {
  QuorvelXPathResult *r = fn_number_result(static_cast<double>(value));
  if (r != nullptr) {
    r->integer_flag = 1;
    r->exact_integer = value;
  }
  return r;
}

// Builds the value of a constructor from its argument (under the typed
// rules: one atomic item).
using Builder = QuorvelXPathResult *(*)(XPathEvalContext *ctx, const QuorvelXPathResult *arg, const char *type_name);

// Evaluates the argument and builds. Under the typed rules the argument is
// taken as a cast operand first; in the XPath 1.0 compatibility mode several
// items still reach the builder, which reads the first. The XPath 1.0 mode
// builds from the argument as it is.
QuorvelXPathResult *construct(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, const char *type_name,
                              Builder build) {
  QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, 0);
  if (value == nullptr) return nullptr;
  QuorvelXPathResult *result = nullptr;
  if (!xpath_later_rules(ctx)) {
    result = build(ctx, value, type_name);
  } else {
    CastOperand operand = xpath_cast_operand(ctx, value);
    if (operand.count == CastOperandCount::One)
      result = build(ctx, operand.item, type_name);
    else if (operand.count == CastOperandCount::Many && xpath_compatibility_mode(ctx))
      result = build(ctx, value, type_name);
    else
      result = xpath_cast_operand_other(ctx, operand, type_name);
    cast_operand_release(&operand);
  }
  xpath_result_free(value);
  return result;
}

// The text of an argument: a node set's first item's string value, or the
// text of an atomic result.
char *value_text(const QuorvelXPathResult *arg) {
  if (arg->kind != QUORVEL_XPATH_NODESET) return scalar_str(arg);
  return quorvel_xpath_result_string(const_cast<QuorvelXPathResult *>(arg));
}

QuorvelXPathResult *copy_ctor(XPathEvalContext *ctx, const QuorvelXPathResult *arg, const char *type_name) {
  (void)ctx;
  QuorvelXPathResult *r = fn_string_result(value_text(arg));
  if (r != nullptr) r->type_name = type_name;
  return r;
}

QuorvelXPathResult *cast_ctor(XPathEvalContext *ctx, const QuorvelXPathResult *arg, const char *type_name) {
  if (fn_is_empty_nodeset(arg)) return xpath_empty_sequence();
  return xpath_cast_value(ctx, arg, type_name);
}

// Reads a whole trimmed text as a 64-bit integer; false on anything else
// or beyond 64 bits.
bool read_integer(std::string_view t, int64_t *value, bool *range_error) {
  char buf[kNumberTextLimit + 1];
  if (t.size() > kNumberTextLimit) return false;
  std::memcpy(buf, t.data(), t.size());
  buf[t.size()] = '\0';
  *range_error = false;
  size_t used = xpath_read_int64(buf, value, range_error);
  return used == t.size() && !*range_error;
}

// The special values of xs:double and xs:float are written exactly so
// ("inf" or "Nan" is no double); other letters are exponent marks.
bool double_letters_valid(std::string_view t) {
  for (char c : t)
    if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && c != 'e' && c != 'E')
      return t == "INF" || t == "-INF" || t == "+INF" || t == "NaN";
  return true;
}

bool read_double(std::string_view t, double *value) {
  char buf[kNumberTextLimit + 1];
  if (t.empty() || t.size() >= kNumberTextLimit) return false;
  std::memcpy(buf, t.data(), t.size());
  buf[t.size()] = '\0';
  size_t used = 0;
  *value = xpath_read_double(buf, &used);
  return used == t.size();
}

// Fails the call for an integer beyond the 64-bit range: it is never
// rounded to a nearby value.
QuorvelXPathResult *integer_range_error(XPathEvalContext *ctx) {
  xpath_context_error(ctx, "Integer beyond the 64-bit range");
  std::memcpy(ctx->error_code, "FOCA0003", 9);
  return nullptr;
}

// The text of a one-item node set when it reads as signed digits (a node,
// or an integer item), so that it converts exactly; NULL otherwise.
char *integer_text_of(const QuorvelXPathResult *arg) {
  if (arg->kind != QUORVEL_XPATH_NODESET || arg->value.nodes == nullptr || arg->value.nodes->count != 1) return nullptr;
  char *text = result_to_string(arg);
  if (text != nullptr && signed_digits(trimmed(text))) return text;
  qv::rt_free(text);
  return nullptr;
}

// An integer beyond 64 bits (a new text, taken over) for xs:integer or a
// type derived from it: the unbounded types and xs:unsignedLong hold it by
// its digits.
QuorvelXPathResult *wide_bounded(XPathEvalContext *ctx, char *wide, const char *type_name) {
  QuorvelXPathResult *r = nullptr;
  if (!xpath_wide_integer_fits(wide, type_name)) {
    xpath_context_error(ctx, "Value out of range for %s", type_name != nullptr ? type_name : "xs:integer");
    std::memcpy(ctx->error_code, "FORG0001", 9);
  } else if ((r = xpath_integer_text_result(wide)) != nullptr && type_name != nullptr) {
    r->type_name = type_name;
  }
  qv::rt_free(wide);
  return r;
}

// xs:integer (integer mode), xs:double and xs:float (double mode).
QuorvelXPathResult *number_ctor(XPathEvalContext *ctx, const QuorvelXPathResult *value, bool integer_mode) {
  const QuorvelXPathResult *arg = value;
  if (integer_mode && arg->kind == QUORVEL_XPATH_NUMBER && arg->integer_flag) return integer_result(arg->exact_integer);
  int64_t whole = 0;
  if (integer_mode && xpath_decimal_truncated(arg, &whole)) return integer_result(whole);
  if (integer_mode)
    if (char *wide = xpath_wide_integer_text(arg)) return wide_bounded(ctx, wide, nullptr);
  QuorvelXPathResult *digits_result = nullptr;  // a node's or integer item's digits, read as a text
  if (integer_mode)
    if (char *digits = integer_text_of(arg)) {
      if ((digits_result = fn_string_result(digits)) == nullptr) return nullptr;
      arg = digits_result;
    }
  QuorvelXPathResult *result = nullptr;
  if (arg->kind == QUORVEL_XPATH_STRING) {
    std::string_view t = trimmed(arg->value.string ? arg->value.string : "");
    bool valid = !t.empty() && t.size() < kNumberTextLimit;
    if (valid && integer_mode) {
      valid = signed_digits(t);
      int64_t v = 0;
      bool range_error = false;
      if (valid && read_integer(t, &v, &range_error)) {
        result = integer_result(v);
      } else if (valid) {
        xpath_result_free(digits_result);
        return integer_range_error(ctx);
      }
    } else if (valid) {
      double d = 0;
      valid = double_letters_valid(t) && read_double(t, &d);
      if (valid) result = fn_number_result(d);
    }
    if (!valid) {
      xpath_context_error(ctx, "Invalid lexical form for xs:%s", integer_mode ? "integer" : "double");
      std::memcpy(ctx->error_code, "FORG0001", 9);
    }
  } else {
    double v = result_to_number(arg);
    if (!integer_mode) {
      result = fn_number_result(v);
    } else {
      double t = std::trunc(v);
      if (std::isnan(t) || std::isinf(t)) {
        xpath_context_error(ctx, "Cannot convert %s to xs:integer", std::isnan(t) ? "NaN" : "INF");
        std::memcpy(ctx->error_code, "FOCA0002", 9);
      } else if (t >= -9223372036854775808.0 && t < 9223372036854775808.0) {
        result = integer_result(static_cast<int64_t>(t));
      } else {
        integer_range_error(ctx);
      }
    }
  }
  xpath_result_free(digits_result);
  return result;
}

QuorvelXPathResult *bounded_integer(XPathEvalContext *ctx, const QuorvelXPathResult *arg, int64_t min, int64_t max,
                                    const char *type_name) {
  int64_t value = 0;
  bool ok = true;
  if (char *wide = xpath_wide_integer_text(arg)) return wide_bounded(ctx, wide, type_name);
  if (arg->kind == QUORVEL_XPATH_STRING) {
    std::string_view t = trimmed(arg->value.string ? arg->value.string : "");
    bool range_error = false;
    if (!signed_digits(t) || t.size() > kBoundedTextLimit || !read_integer(t, &value, &range_error)) {
      xpath_context_error(ctx, "Invalid lexical form for %s", type_name);
      std::memcpy(ctx->error_code, "FORG0001", 9);
      ok = false;
    }
  } else if (arg->kind == QUORVEL_XPATH_NUMBER && arg->integer_flag) {
    value = arg->exact_integer;
  } else if (xpath_decimal_truncated(arg, &value)) {
    // A decimal converts exactly, not through a double.
  } else {
    double t = std::trunc(result_to_number(arg));
    if (!(std::fabs(t) < 9223372036854775808.0) && t != -9223372036854775808.0) {
      xpath_context_error(ctx, "Value out of range for %s", type_name);
      std::memcpy(ctx->error_code, "FORG0001", 9);
      ok = false;
    } else {
      value = static_cast<int64_t>(t);
    }
  }
  if (!ok) return nullptr;
  if (value < min || value > max) {
    xpath_context_error(ctx, "Value out of range for %s", type_name);
    std::memcpy(ctx->error_code, "FORG0001", 9);
    return nullptr;
  }
  QuorvelXPathResult *r = integer_result(value);
  if (r != nullptr) r->type_name = type_name;
  return r;
}

// Under the typed rules one node or typed item is cast by the casting
// table: a node's text is read in the target's lexical space, a typed item
// converts by its type.
bool cast_by_table(const XPathEvalContext *ctx, const QuorvelXPathResult *arg) {
  return xpath_later_rules(ctx) && arg->kind == QUORVEL_XPATH_NODESET &&
         arg->value.nodes != nullptr && arg->value.nodes->count == 1;
}

QuorvelXPathResult *boolean_ctor(XPathEvalContext *ctx, const QuorvelXPathResult *arg, const char *type_name) {
  if (cast_by_table(ctx, arg)) return xpath_cast_value(ctx, arg, type_name);
  bool value = false;
  switch (arg->kind) {
    case QUORVEL_XPATH_BOOLEAN:
      value = arg->value.boolean != 0;
      break;
    case QUORVEL_XPATH_NUMBER:
      value = arg->value.number != 0 && !std::isnan(arg->value.number);
      break;
    case QUORVEL_XPATH_STRING: {
      const char *text = arg->value.string ? arg->value.string : "";
      std::string_view t = trimmed(text);
      if (t == "1" || t == "true") {
        value = true;
      } else if (!(t == "0" || t == "false")) {
        xpath_context_error(ctx, "Cannot cast '%s' to xs:boolean", text);
        std::memcpy(ctx->error_code, "FORG0001", 9);
        return nullptr;
      }
      break;
    }
    default:
      value = !fn_is_empty_nodeset(arg);
      break;
  }
  return fn_boolean_result(value);
}

QuorvelXPathResult *integer_ctor(XPathEvalContext *ctx, const QuorvelXPathResult *arg, const char *type_name) {
  if (cast_by_table(ctx, arg)) return xpath_cast_value(ctx, arg, type_name);
  return number_ctor(ctx, arg, true);
}

QuorvelXPathResult *double_ctor(XPathEvalContext *ctx, const QuorvelXPathResult *arg, const char *type_name) {
  if (cast_by_table(ctx, arg)) return xpath_cast_value(ctx, arg, type_name);
  QuorvelXPathResult *r = number_ctor(ctx, arg, false);
  if (r != nullptr) r->type_name = "xs:double";
  return r;
}

QuorvelXPathResult *float_ctor(XPathEvalContext *ctx, const QuorvelXPathResult *arg, const char *type_name) {
  if (cast_by_table(ctx, arg)) return xpath_cast_value(ctx, arg, type_name);
  QuorvelXPathResult *r = number_ctor(ctx, arg, false);
  if (r != nullptr) {
    r->value.number = static_cast<float>(r->value.number);
    r->type_name = "xs:float";
  }
  return r;
}

QuorvelXPathResult *decimal_ctor(XPathEvalContext *ctx, const QuorvelXPathResult *arg, const char *) {
  if (fn_is_empty_nodeset(arg)) return xpath_empty_sequence();
  return xpath_cast_to_decimal(ctx, arg);
}

}  // namespace

#define CTOR(handler, type, builder)                      \
  XPATH_CORE_HANDLER(handler) {                           \
    FN_UNUSED_EXTRAS;                                     \
    return construct(ctx, args, nargs, type, builder);    \
  }

// A constructor function of a typed family is the cast of its argument:
// typed sources convert by the casting table, texts are checked.
#define CAST_CTOR(handler, type) CTOR(handler, type, cast_ctor)

CTOR(fn_passthrough_ctor, "xs:string", copy_ctor)
CAST_CTOR(fn_untyped_atomic_ctor, "xs:untypedAtomic")
CAST_CTOR(fn_anyuri_ctor, "xs:anyURI")
CAST_CTOR(fn_xs_date_t, "xs:date")
CAST_CTOR(fn_xs_datetime_t, "xs:dateTime")
CAST_CTOR(fn_xs_datetimestamp_t, "xs:dateTimeStamp")
CAST_CTOR(fn_duration_ctor, "xs:duration")
CAST_CTOR(fn_daytimeduration_ctor, "xs:dayTimeDuration")
CAST_CTOR(fn_yearmonthduration_ctor, "xs:yearMonthDuration")
CAST_CTOR(fn_ncname_ctor, "xs:NCName")
CAST_CTOR(fn_name_ctor, "xs:Name")
CAST_CTOR(fn_token_ctor, "xs:token")
CAST_CTOR(fn_normalizedstring_ctor, "xs:normalizedString")
CAST_CTOR(fn_language_ctor, "xs:language")
CAST_CTOR(fn_nmtoken_ctor, "xs:NMTOKEN")
CAST_CTOR(fn_id_ctor, "xs:ID")
CAST_CTOR(fn_idref_ctor, "xs:IDREF")
CAST_CTOR(fn_entity_ctor, "xs:ENTITY")
CAST_CTOR(fn_hexbinary_ctor, "xs:hexBinary")
CAST_CTOR(fn_base64binary_ctor, "xs:base64Binary")
CAST_CTOR(fn_gyear_ctor, "xs:gYear")
CAST_CTOR(fn_gyearmonth_ctor, "xs:gYearMonth")
CAST_CTOR(fn_gmonthday_ctor, "xs:gMonthDay")
CAST_CTOR(fn_gmonth_ctor, "xs:gMonth")
CAST_CTOR(fn_gday_ctor, "xs:gDay")
CAST_CTOR(fn_time_ctor, "xs:time")
CTOR(fn_qname_ctor, "xs:QName", xpath_qname_from_value)
CTOR(fn_xs_boolean, "xs:boolean", boolean_ctor)
CTOR(fn_xs_integer, "xs:integer", integer_ctor)
CTOR(fn_xs_double, "xs:double", double_ctor)
CTOR(fn_xs_float, "xs:float", float_ctor)
CTOR(fn_xs_decimal, "xs:decimal", decimal_ctor)

// The integer types derived from xs:integer, by their value range.
#define BOUNDED_CTOR(handler, min, max, type)                                                        \
  XPATH_CORE_HANDLER(handler) {                                                                      \
    FN_UNUSED_EXTRAS;                                                                                \
    return construct(ctx, args, nargs, type,                                                         \
                     [](XPathEvalContext *c, const QuorvelXPathResult *arg, const char *name) {      \
                       return cast_by_table(c, arg) ? xpath_cast_value(c, arg, name)                \
                                                    : bounded_integer(c, arg, min, max, name);       \
                     });                                                                             \
  }

BOUNDED_CTOR(fn_xs_byte, -128, 127, "xs:byte")
BOUNDED_CTOR(fn_xs_short, -32768, 32767, "xs:short")
BOUNDED_CTOR(fn_xs_int, INT32_MIN, INT32_MAX, "xs:int")
BOUNDED_CTOR(fn_xs_long, INT64_MIN, INT64_MAX, "xs:long")
BOUNDED_CTOR(fn_xs_ubyte, 0, 255, "xs:unsignedByte")
BOUNDED_CTOR(fn_xs_ushort, 0, 65535, "xs:unsignedShort")
BOUNDED_CTOR(fn_xs_uint, 0, 4294967295LL, "xs:unsignedInt")
BOUNDED_CTOR(fn_xs_ulong, 0, INT64_MAX, "xs:unsignedLong")
BOUNDED_CTOR(fn_xs_posint, 1, INT64_MAX, "xs:positiveInteger")
BOUNDED_CTOR(fn_xs_nonneg, 0, INT64_MAX, "xs:nonNegativeInteger")
BOUNDED_CTOR(fn_xs_negint, INT64_MIN, -1, "xs:negativeInteger")
BOUNDED_CTOR(fn_xs_nonpos, INT64_MIN, 0, "xs:nonPositiveInteger")
