// The xs: constructor functions. The string-like types keep their
// argument's text and mark the result with the type name; the numeric
// constructors and xs:boolean check the lexical form and fail with a
// message when it does not fit.
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/handler_support.h"
#include "functions/library_functions.h"
#include "functions/sequence_items.h"
#include "functions/text_algorithms.h"
#include "xpath/values/cast_matrix.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"
#include "xpath/values/numeric_promotion.h"

namespace {

// Bounds the texts copied into the stack buffers of the readers below, which have one byte more
// for the NUL.
constexpr size_t kNumberTextLimit = 120;
constexpr size_t kBoundedTextLimit = 39;

// The text with white space trimmed at both ends.
std::string_view trimmed(const char *text) {
  // The view points into text, so it is valid only as long as text is. Text of blanks alone gives
  // an empty view.
  const char *start = text;
  while (xpath_is_space(static_cast<unsigned char>(*start))) ++start;
  const char *end = start + std::strlen(start);
  while (end > start && xpath_is_space(static_cast<unsigned char>(end[-1]))) --end;
  return std::string_view(start, static_cast<size_t>(end - start));
}

// An optional sign and at least one digit: "-07" passes, while "", "+", "1.0" and "1e3" do not.
bool signed_digits(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (i == t.size()) return false;
  for (; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

// The double rounds above 2^53, so the exact value travels beside it: 9007199254740993 is
// 9007199254740992 as a double but stays intact in exact_integer.
QuorvelXPathResult *integer_result(int64_t value) {
  QuorvelXPathResult *r = fn_number_result(static_cast<double>(value));
  if (r != nullptr) {
    r->integer_flag = 1;
    r->exact_integer = value;
  }
  return r;
}

// A constructor function given the empty sequence returns it (XPath 3.1
// §3.1.5.2: its parameter is xs:anyAtomicType?).
bool empty_argument(const QuorvelXPathResult *arg) {
  return arg->kind == QUORVEL_XPATH_NODESET && fn_is_empty_nodeset(arg);
}

QuorvelXPathResult *copy_ctor(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index,
                              const char *type_name) {
  char *text = nullptr;
  // Only a call with a single argument may be given the empty sequence; its text then comes back
  // NULL and the result is an empty node set.
  const bool optional = nargs == 1;
  if (!arg_text(ctx, args, nargs, index, optional, &text)) return nullptr;
  if (optional && text == nullptr) return fn_nodeset_result(xpath_nodeset_new());
  QuorvelXPathResult *r = fn_string_result(text);
  if (r != nullptr) r->type_name = type_name;
  return r;
}

QuorvelXPathResult *cast_ctor(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, const char *type_name) {
  QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, 0);
  // A failed evaluation and an empty sequence are both handed back as they are; in the second case
  // the caller gets the argument itself, so it must not be freed here.
  if (value == nullptr || empty_argument(value)) return value;
  QuorvelXPathResult *cast = xpath_cast_value(ctx, value, type_name);
  xpath_result_free(value);
  return cast;
}

// Reads a whole trimmed text as a 64-bit integer; false on anything else
// or beyond 64 bits.
bool read_integer(std::string_view t, int64_t *value, bool *range_error) {
  // The view is not NUL-terminated at its end, since trimmed blanks may follow, so the reader gets
  // a terminated copy.
  char buf[kNumberTextLimit + 1];
  if (t.size() > kNumberTextLimit) return false;
  std::memcpy(buf, t.data(), t.size());
  buf[t.size()] = '\0';
  *range_error = false;
  size_t used = xpath_read_int64(buf, value, range_error);
  // The reader must have used the whole text: "12a" would stop after two characters and fail.
  return used == t.size() && !*range_error;
}

// Unlike read_integer it also refuses a text of exactly kNumberTextLimit characters, and an empty
// one before the reader sees it.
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
  // Nine bytes are the eight characters of the code and its NUL.
  std::memcpy(ctx->error_code, "FOCA0003", 9);
  return nullptr;
}

// The text of a one-item node set when it reads as signed digits (a node,
// or an integer item), so that it converts exactly; NULL otherwise.
char *integer_text_of(const QuorvelXPathResult *arg) {
  // With several items there is no single text to read, so only a count of one goes on. A text
  // that is returned belongs to the caller.
  if (arg->kind != QUORVEL_XPATH_NODESET || arg->value.nodes == nullptr || arg->value.nodes->count != 1) return nullptr;
  char *text = result_to_string(arg);
  if (text != nullptr && signed_digits(trimmed(text))) return text;
  qv::rt_free(text);
  return nullptr;
}

// xs:integer (integer mode), xs:double and xs:float (double mode).
QuorvelXPathResult *number_ctor(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool integer_mode) {
  // Sources are tried from the most exact to the least: a flagged integer, a decimal, a node or
  // item whose text is digits, a string, and last a conversion through a double.
  QuorvelXPathResult *arg = fn_eval_arg(ctx, args, nargs, 0);
  if (arg == nullptr || empty_argument(arg)) return arg;
  QuorvelXPathResult *result = nullptr;
  // Reads exact_integer and not the double beside it, which may have been rounded.
  if (integer_mode && arg->kind == QUORVEL_XPATH_NUMBER && arg->integer_flag) {
    result = integer_result(arg->exact_integer);
    xpath_result_free(arg);
    return result;
  }
  int64_t whole = 0;
  // A decimal drops its fraction without passing through a double, so large values keep their
  // digits.
  if (integer_mode && xpath_decimal_truncated(arg, &whole)) {
    xpath_result_free(arg);
    return integer_result(whole);
  }
  if (integer_mode)
    if (char *digits = integer_text_of(arg)) {
      xpath_result_free(arg);
      // The digits replace the argument as a string, so the string branch below parses them
      // exactly. The old argument is released first because arg is about to point elsewhere.
      arg = fn_string_result(digits);
      if (arg == nullptr) return nullptr;
    }
  if (arg->kind == QUORVEL_XPATH_STRING) {
    std::string_view t = trimmed(arg->value.string ? arg->value.string : "");
    // The length test here is stricter than the one in read_integer, so that function cannot fail
    // on length below.
    bool valid = !t.empty() && t.size() < kNumberTextLimit;
    if (valid && integer_mode) {
      valid = signed_digits(t);
      int64_t v = 0;
      bool range_error = false;
      // Once the digits are checked, a failed read can only mean a value beyond 64 bits, which
      // gets its own error code in the next branch and not the lexical one.
      if (valid && read_integer(t, &v, &range_error)) {
        result = integer_result(v);
      } else if (valid) {
        xpath_result_free(arg);
        return integer_range_error(ctx);
      }
    } else if (valid) {
      double d = 0;
      valid = read_double(t, &d);
      if (valid) result = fn_number_result(d);
    }
    if (!valid) {
      xpath_context_error(ctx, "Invalid lexical form for xs:%s", integer_mode ? "integer" : "double");
      xpath_result_free(arg);
      return nullptr;
    }
  } else {
    // Reached by kinds other than strings that none of the exact paths above took.
    double v = result_to_number(arg);
    if (!integer_mode) {
      result = fn_number_result(v);
    } else {
      // Cuts toward zero: 3.9 gives 3 and -3.9 gives -3. NaN and the infinities pass through
      // unchanged and are caught next.
      double t = std::trunc(v);
      if (std::isnan(t) || std::isinf(t)) {
        xpath_context_error(ctx, "Cannot convert %s to xs:integer", std::isnan(t) ? "NaN" : "INF");
        std::memcpy(ctx->error_code, "FOCA0002", 9);
      } else if (t >= -9223372036854775808.0 && t < 9223372036854775808.0) {
        // The upper bound is exclusive because 2^63 exists as a double but not as an int64_t, and
        // converting it would be undefined; -2^63 fits and is allowed.
        result = integer_result(static_cast<int64_t>(t));
      } else {
        // The NULL it returns is not needed: result is still NULL, and the argument is released
        // below.
        integer_range_error(ctx);
      }
    }
  }
  xpath_result_free(arg);
  return result;
}

// Brings any argument to an int64_t first and only then compares it with min and max, both
// inclusive. A failure on the way clears ok, so the argument is released in one place.
QuorvelXPathResult *bounded_integer(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, int64_t min,
                                    int64_t max, const char *type_name) {
  QuorvelXPathResult *arg = fn_eval_arg(ctx, args, nargs, 0);
  if (arg == nullptr || empty_argument(arg)) return arg;
  int64_t value = 0;
  bool ok = true;
  if (arg->kind == QUORVEL_XPATH_STRING) {
    std::string_view t = trimmed(arg->value.string ? arg->value.string : "");
    bool range_error = false;
    // The form is checked before the value is read, so "+", "1.0" and an empty text fail without
    // reaching the reader.
    if (!signed_digits(t) || t.size() > kBoundedTextLimit || !read_integer(t, &value, &range_error)) {
      xpath_context_error(ctx, "Invalid lexical form for %s", type_name);
      ok = false;
    }
  } else if (xpath_decimal_truncated(arg, &value)) {
    // A decimal converts exactly, not through a double.
  } else {
    double t = std::trunc(result_to_number(arg));
    // Written as a negated comparison so that NaN, which compares false, counts as out of range.
    // -2^63 has the magnitude 2^63 and needs the second test to be let through.
    if (!(std::fabs(t) < 9223372036854775808.0) && t != -9223372036854775808.0) {
      xpath_context_error(ctx, "Value out of range for %s", type_name);
      ok = false;
    } else {
      value = static_cast<int64_t>(t);
    }
  }
  xpath_result_free(arg);
  if (!ok) return nullptr;
  // A value that fits 64 bits may still be too large for the type: 200 passes the steps above but
  // exceeds the 127 of xs:byte.
  if (value < min || value > max) {
    xpath_context_error(ctx, "Value out of range for %s", type_name);
    return nullptr;
  }
  QuorvelXPathResult *r = integer_result(value);
  if (r != nullptr) r->type_name = type_name;
  return r;
}

}  // namespace

// Defines a handler that keeps the text of its first argument and puts the type name on it,
// without any check of the lexical form.
#define COPY_CTOR(handler, type)                    \
  XPATH_CORE_HANDLER(handler) {                     \
    FN_UNUSED_EXTRAS;                               \
    return copy_ctor(ctx, args, nargs, 0, type);    \
  }

// A constructor function of a typed family is the cast of its argument:
// typed sources convert by the casting table, texts are checked.
#define CAST_CTOR(handler, type)                     \
  XPATH_CORE_HANDLER(handler) {                      \
    FN_UNUSED_EXTRAS;                                \
    return cast_ctor(ctx, args, nargs, type);        \
  }

// xs:string takes any text, so copying is enough; the types after it go through the cast, which
// can refuse a text.
COPY_CTOR(fn_passthrough_ctor, "xs:string")
CAST_CTOR(fn_untyped_atomic_ctor, "xs:untypedAtomic")
CAST_CTOR(fn_anyuri_ctor, "xs:anyURI")
CAST_CTOR(fn_xs_date_t, "xs:date")
CAST_CTOR(fn_xs_datetime_t, "xs:dateTime")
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

// The lexical name of the last argument; a namespace URI argument is not
// kept.
XPATH_CORE_HANDLER(fn_qname_ctor) {
  FN_UNUSED_EXTRAS;
  // With two arguments the name is the second one and, as copy_ctor sees more than one argument,
  // it is not optional. With one argument an empty sequence gives an empty node set.
  return copy_ctor(ctx, args, nargs, nargs >= 2 ? 1 : 0, "xs:QName");
}

XPATH_CORE_HANDLER(fn_xs_boolean) {
  FN_UNUSED_EXTRAS;
  QuorvelXPathResult *arg = fn_eval_arg(ctx, args, nargs, 0);
  if (arg == nullptr || empty_argument(arg)) return arg;
  // Empty node sets have already been returned, so this one holds at least one item.
  if (arg->kind == QUORVEL_XPATH_NODESET) {
    // An item of a sequence: cast by its own type, as `cast as` does.
    QuorvelXPathResult *cast = xpath_cast_value(ctx, arg, "xs:boolean");
    xpath_result_free(arg);
    return cast;
  }
  bool value = false;
  bool ok = true;
  switch (arg->kind) {
    case QUORVEL_XPATH_BOOLEAN:
      value = arg->value.boolean != 0;
      break;
    case QUORVEL_XPATH_NUMBER:
      // NaN is not equal to 0, so it needs its own test to come out false.
      value = arg->value.number != 0 && !std::isnan(arg->value.number);
      break;
    case QUORVEL_XPATH_STRING: {
      const char *text = arg->value.string ? arg->value.string : "";
      std::string_view t = trimmed(text);
      // The comparison is exact after trimming: " true " is accepted, "TRUE" is not.
      if (t == "1" || t == "true") {
        value = true;
      } else if (!(t == "0" || t == "false")) {
        // text may point into the argument, so the message is made before the argument is released
        // below. It quotes the text with its blanks.
        xpath_context_error(ctx, "Cannot cast '%s' to xs:boolean", text);
        ok = false;
      }
      break;
    }
    default:
      break;
  }
  xpath_result_free(arg);
  return ok ? fn_boolean_result(value) : nullptr;
}

XPATH_CORE_HANDLER(fn_xs_integer) {
  FN_UNUSED_EXTRAS;
  return number_ctor(ctx, args, nargs, true);
}

XPATH_CORE_HANDLER(fn_xs_double) {
  FN_UNUSED_EXTRAS;
  QuorvelXPathResult *r = number_ctor(ctx, args, nargs, false);
  if (r != nullptr) r->type_name = "xs:double";
  return r;
}

XPATH_CORE_HANDLER(fn_xs_float) {
  FN_UNUSED_EXTRAS;
  QuorvelXPathResult *r = number_ctor(ctx, args, nargs, false);
  if (r != nullptr) {
    r->value.number = static_cast<float>(r->value.number);
    r->type_name = "xs:float";
  }
  return r;
}

XPATH_CORE_HANDLER(fn_xs_decimal) {
  FN_UNUSED_EXTRAS;
  QuorvelXPathResult *arg = fn_eval_arg(ctx, args, nargs, 0);
  if (arg == nullptr) return nullptr;
  // A node set without a list counts as empty too; it is returned itself and so is not freed.
  if (arg->kind == QUORVEL_XPATH_NODESET && (arg->value.nodes == nullptr || arg->value.nodes->count == 0)) return arg;
  QuorvelXPathResult *r = xpath_cast_to_decimal(ctx, arg);
  // The argument is released whether or not the cast succeeded; a failed cast passes its NULL on.
  xpath_result_free(arg);
  return r;
}

// The limits are inclusive and reach bounded_integer as int64_t, so each must fit that type.
#define BOUNDED_CTOR(handler, min, max, type)                      \
  XPATH_CORE_HANDLER(handler) {                                    \
    FN_UNUSED_EXTRAS;                                              \
    return bounded_integer(ctx, args, nargs, min, max, type);      \
  }

// Types open on one side take the int64_t limit there, as the result holds an int64_t. For
// xs:positiveInteger the text "0" reads well but lies below the minimum of 1 and fails as out of
// range.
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
