// Type operators: instance of, castable as, cast as, treat as and
// typeswitch, over types named by their lexical names.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/values/atomic_types.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/cast_lexical.h"
#include "xpath/values/cast_matrix.h"
#include "xpath/values/conversions.h"
#include "xpath/values/duration_time.h"
#include "xpath/values/lexical_checks.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"
#include "xpath/values/numeric_promotion.h"
#include "xpath/context/operators.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath/front/sequence_type_match.h"
#include "xpath/eval/cast_operand.h"
#include "xpath/eval/function_lookup.h"
#include "xpath/eval/function_registry.h"
#include "xpath/eval/form_dispatch.h"
#include "xpath/values/value_carrier.h"
#include "xpath/eval/variable_scope.h"

namespace {

using std::string_view;

// A sequence type: the item type and its occurrence indicator (0 for none).
struct SeqType {
  string_view name;
  char occurrence;
  string_view whole;
};

SeqType read_type(const char *text, size_t length) {
  SeqType t{};
  t.whole = string_view(text, length);
  t.name = xpath_sequence_type_split(t.whole, &t.occurrence);
  return t;
}

bool in(string_view name, std::initializer_list<string_view> names) {
  for (string_view n : names)
    if (n == name) return true;
  return false;
}


// The carrier letter of a typed atomic family (dates and times, gregorian
// parts, binaries, QNames, durations, untypedAtomic); 0 for other types.
char family_of(string_view t) {
  char name[32];
  if (t.size() >= sizeof name) return 0;
  t.copy(name, t.size());
  name[t.size()] = '\0';
  return xq_atomic_family_mark(name);
}

// Whether a value of the named type (NULL: a plain string) is an instance
// of the type `t`, which is xs:string, xs:anyURI or of an atomic family.
bool family_member(const char *own, string_view t) {
  if (t == "xs:string" || t == "xs:anyURI") return own == nullptr ? t == "xs:string" : t == own;
  if (own == nullptr) return false;
  if (t == "xs:duration") return family_of(own) == kCarrierDuration;
  return t == own;
}

bool integer_like_instance(string_view t) {
  return in(t, {"xs:integer", "xs:int", "xs:long", "xs:short", "xs:byte", "xs:negativeInteger", "xs:positiveInteger",
                "xs:nonNegativeInteger", "xs:nonPositiveInteger", "xs:unsignedLong", "xs:unsignedInt",
                "xs:unsignedShort", "xs:unsignedByte"});
}

bool integer_like_cast(string_view t) { return xpath_atomic_derives(t, "xs:integer"); }

bool numeric_cast(string_view t) { return integer_like_cast(t) || in(t, {"xs:double", "xs:decimal", "xs:float"}); }

bool kind_test(string_view t) {
  return in(t, {"item()", "node()", "element()", "attribute()", "text()", "comment()", "processing-instruction()"}) ||
         t.substr(0, 8) == "element(";
}

bool four_number_types(string_view t) { return in(t, {"xs:integer", "xs:decimal", "xs:float", "xs:double"}); }

// A typed-number carrier: letters N, O, D, or F when it is not a function item.
bool typed_number(const char *text) {
  char letter = carrier_letter(text);
  return letter == kCarrierNumber || letter == kCarrierDouble || letter == kCarrierDecimal ||
         (letter == kCarrierFloat && !carrier_is_function(text));
}

// Whether a number result matches a type that is not a kind test.
bool number_matches(const QuorvelXPathResult *number, string_view type) {
  const char *own = number->type_name;
  if (own != nullptr && four_number_types(own) && four_number_types(type) && type != own &&
      !(string_view(own) == "xs:integer" && type == "xs:decimal"))
    return false;
  return true;
}

// A number of a definite type, by its carrier letter (D decimal, O double,
// F float, N an integer here), against one of the numeric types.
bool definite_number_passes(char letter, string_view type) {
  if (type == "xs:double") return letter == kCarrierDouble;
  if (type == "xs:float") return letter == kCarrierFloat;
  if (type == "xs:decimal") return letter == kCarrierDecimal || letter == kCarrierNumber;
  if (integer_like_instance(type)) return letter == kCarrierNumber;
  return true;
}

// The carrier letter of a number result whose type is definite: an exact
// integer, a decimal, a double or a float; 0 for an untyped number.
char definite_number_letter(const QuorvelXPathResult *value) {
  if (value->integer_flag && (value->type_name == nullptr || integer_like_instance(value->type_name) ||
                              string_view(value->type_name) == "xs:decimal"))
    return kCarrierNumber;
  if (value->type_name == nullptr) return 0;
  string_view own = value->type_name;
  if (own == "xs:decimal") return kCarrierDecimal;
  if (own == "xs:double") return kCarrierDouble;
  if (own == "xs:float") return kCarrierFloat;
  return 0;
}

bool integral(double v) { return !std::isnan(v) && v == std::floor(v); }

// Smallest and largest values of the integer types below xs:integer.
struct IntegerRange {
  string_view name;
  double low;
  double high;
};

constexpr IntegerRange kIntegerRanges[] = {
    {"xs:nonPositiveInteger", -HUGE_VAL, 0},
    {"xs:negativeInteger", -HUGE_VAL, -1},
    {"xs:long", -9223372036854775808.0, 9223372036854775807.0},
    {"xs:int", -2147483648.0, 2147483647.0},
    {"xs:short", -32768, 32767},
    {"xs:byte", -128, 127},
    {"xs:nonNegativeInteger", 0, HUGE_VAL},
    {"xs:unsignedLong", 0, 18446744073709551615.0},
    {"xs:unsignedInt", 0, 4294967295.0},
    {"xs:unsignedShort", 0, 65535},
    {"xs:unsignedByte", 0, 255},
    {"xs:positiveInteger", 1, HUGE_VAL},
};

// Whether the value lies within the range of the integer type.
bool integer_in_range(double v, string_view type) {
  for (const IntegerRange &range : kIntegerRanges)
    if (range.name == type) return v >= range.low && v <= range.high;
  return false;
}

// Whether a cast to an integer type keeps the value within the type's range
// (F&O 3.1 §19.2: FORG0001 otherwise); the 64-bit bounds are exclusive
// above, where the double next to the largest value is the power of two.
bool cast_in_range(double v, string_view type) {
  if (type == "xs:long") return v >= -9223372036854775808.0 && v < 9223372036854775808.0;
  if (type == "xs:unsignedLong") return v >= 0 && v < 18446744073709551616.0;
  return type == "xs:integer" || integer_in_range(v, type);
}

// The answer for a carrier whose type is definite against a built-in
// atomic type, by the derivation tree; nothing for the other cases.
std::optional<bool> carrier_passes_by_derivation(const QuorvelNode *item, string_view type) {
  const char *text = as_carrier(item)->text;
  if (xpath_atomic_type_name(type) == nullptr || carrier_is_function(text)) return std::nullopt;
  if (const char *derived = xpath_atomic_type_of_code(as_carrier(item)->derived_type))
    return xpath_atomic_derives(derived, type);
  switch (carrier_letter(text)) {
    case 0: return xpath_atomic_derives("xs:string", type);
    case kCarrierAnyUri: return xpath_atomic_derives("xs:anyURI", type);
    case kCarrierBoolean: return xpath_atomic_derives("xs:boolean", type);
    case kCarrierDecimal: return xpath_atomic_derives("xs:decimal", type);
    case kCarrierDouble: return xpath_atomic_derives("xs:double", type);
    case kCarrierFloat: return xpath_atomic_derives("xs:float", type);
    case kCarrierNumber: {
      size_t consumed = 0;
      double v = xpath_read_double(text + 2, &consumed);
      if (!integral(v)) return std::nullopt;
      return xpath_atomic_derives("xs:integer", type);
    }
    default: return std::nullopt;
  }
}

// The dynamic type of a single atomic value when the result says it.
string_view dynamic_type(const QuorvelXPathResult *value) {
  if (value->kind == QUORVEL_XPATH_BOOLEAN) return "xs:boolean";
  if (value->kind == QUORVEL_XPATH_STRING) return value->type_name != nullptr ? value->type_name : "xs:string";
  if (value->kind == QUORVEL_XPATH_NUMBER) {
    if (value->type_name != nullptr) return value->type_name;
    if (value->integer_flag) return "xs:integer";
    // A number without a type of its own (an integer literal, count(),
    // string-length(), ...) is an integer when its value is one.
    const double v = value->value.number;
    return integral(v) && std::fabs(v) < 9.2e18 ? "xs:integer" : "xs:double";
  }
  return {};
}

}  // namespace

// Whether one node-set item passes the type (instance of and typeswitch).
bool xpath_item_passes_plain_type(const QuorvelNode *item, string_view type) {
  if (xpath_item_is_marker(item)) return false;
  uint32_t kind = item->kind;
  if (type == "item()") return true;
  if (type == "node()") return kind <= QUORVEL_NODE_NAMESPACE || kind == QUORVEL_NODE_DOCUMENT;
  if (type == "element()" || type == "element(*)") return kind == QUORVEL_NODE_ELEMENT;
  if (type.substr(0, 8) == "element(" && type.back() == ')') {
    if (kind != QUORVEL_NODE_ELEMENT) return false;
    string_view wanted = type.substr(8, type.size() - 9);
    const char *local = quorvel_element_name(
        const_cast<QuorvelElement *>(reinterpret_cast<const QuorvelElement *>(item)));
    return local != nullptr && wanted == local;
  }
  if (type == "attribute()") return kind == QUORVEL_NODE_ATTRIBUTE;
  if (type == "text()") return kind == QUORVEL_NODE_TEXT || kind == QUORVEL_NODE_CDATA;
  if (type == "comment()") return kind == QUORVEL_NODE_COMMENT;
  if (type == "processing-instruction()") return kind == QUORVEL_NODE_PI;
  if (kind != QUORVEL_NODE_ITEM) return false;
  const char *text = as_carrier(item)->text;
  if (std::optional<bool> known = carrier_passes_by_derivation(item, type)) return *known;
  char family = family_of(type);
  if (type == "xs:string" || type == "xs:anyURI") return carrier_letter(text) == 0;
  if (family != 0 && family != kCarrierDuration) return carrier_letter(text) == family;
  if (type == "xs:duration") return carrier_letter(text) == kCarrierDuration;
  if (type == "xs:boolean") return carrier_letter(text) == kCarrierBoolean;
  double amount;
  if (type == "xs:yearMonthDuration")
    return carrier_letter(text) == kCarrierDuration && quorvel_dur_try_months(text + 2, &amount);
  if (type == "xs:dayTimeDuration")
    return carrier_letter(text) == kCarrierDuration && quorvel_dur_try_seconds(text + 2, &amount) &&
           !quorvel_dur_try_months(text + 2, &amount);
  if (!typed_number(text)) return false;
  if (char letter = carrier_letter(text); letter != kCarrierNumber) return definite_number_passes(letter, type);
  if (!integer_like_instance(type)) return true;
  size_t consumed = 0;
  return integral(xpath_read_double(text + 2, &consumed));
}

namespace {

bool item_passes(const QuorvelNode *item, string_view type) { return xpath_item_passes_plain_type(item, type); }

bool atomic_passes(const QuorvelXPathResult *value, string_view type) {
  if (type == "item()") return true;
  if (string_view actual = dynamic_type(value);
      !actual.empty() && xpath_atomic_type_name(actual) != nullptr && xpath_atomic_type_name(type) != nullptr)
    return xpath_atomic_derives(actual, type);
  if (type == "xs:string" || type == "xs:anyURI" || type == "xs:duration" ||
      (family_of(type) != 0 && family_of(type) != kCarrierDuration))
    return value->kind == QUORVEL_XPATH_STRING && family_member(value->type_name, type);
  if (type == "xs:boolean") return value->kind == QUORVEL_XPATH_BOOLEAN;
  if (type == "xs:yearMonthDuration" || type == "xs:dayTimeDuration")
    return value->kind == QUORVEL_XPATH_STRING && value->type_name != nullptr && type == value->type_name;
  if (kind_test(type) || value->kind != QUORVEL_XPATH_NUMBER) return false;
  if (char letter = definite_number_letter(value); letter != 0) return definite_number_passes(letter, type);
  if (!number_matches(value, type)) return false;
  return !integer_like_instance(type) || value->integer_flag || integral(value->value.number);
}

// A value against a type the structured matcher reads: node sets item by
// item, a single value through its carrier.
bool structured_instance_of(const QuorvelXPathResult *value, string_view type) {
  if (value->kind == QUORVEL_XPATH_NODESET) {
    const XPathNodeArray *nodes = value->value.nodes;
    uint64_t n = nodes != nullptr ? nodes->count : 0;
    return xpath_items_match_sequence_type(n > 0 ? nodes->items : nullptr, n, type);
  }
  // A map, array or function item travels as its carrier text.
  const char *text = value->kind == QUORVEL_XPATH_STRING ? value->value.string : nullptr;
  QuorvelNode *carrier = carrier_letter(text) != 0 ? as_segment_node(text, std::strlen(text))
                                                   : xpath_value_carrier(nullptr, value);
  if (carrier == nullptr) return false;
  const QuorvelNode *item = carrier;
  bool matched = xpath_items_match_sequence_type(&item, 1, type);
  xpath_nodeset_dispose_node(carrier);
  return matched;
}

bool instance_of(const QuorvelXPathResult *value, const SeqType &t) {
  if (xpath_sequence_type_structured(t.whole)) return structured_instance_of(value, t.whole);
  if (value->kind == QUORVEL_XPATH_NODESET) {
    uint64_t n = value->value.nodes != nullptr ? value->value.nodes->count : 0;
    if ((t.occurrence == '?' && n > 1) || (t.occurrence == '+' && n < 1) || (t.occurrence == 0 && n != 1))
      return false;
    if (n == 0) return t.occurrence == '?' || t.occurrence == '*';
    for (uint64_t i = 0; i < n; ++i)
      if (!item_passes(value->value.nodes->items[i], t.name)) return false;
    return true;
  }
  return atomic_passes(value, t.name);
}

bool name_part(string_view part) {
  if (part.empty()) return false;
  for (char c : part)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
          c == '_'))
      return false;
  return true;
}

// A whole floating-point text, trailing blanks allowed.
bool numeric_text(const char *s) {
  size_t length = std::strlen(s);
  while (length > 0 && (s[length - 1] == ' ' || s[length - 1] == '\t' || s[length - 1] == '\n' || s[length - 1] == '\r'))
    --length;
  size_t consumed = 0;
  xpath_read_double(string_view(s, length), &consumed);
  return length > 0 && consumed == length;
}

// Whether the text `s` of the value casts to `type`; `numeric_source`: the
// value is a number (a float's text "0.5" casts to an integer, the string
// "0.5" does not).
// A date or time text that ends in a timezone ("Z" or "+hh:mm", "-hh:mm").
bool has_timezone(string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  if (!text.empty() && text.back() == 'Z') return true;
  return text.size() > 6 && (text[text.size() - 6] == '+' || text[text.size() - 6] == '-') &&
         text[text.size() - 3] == ':';
}

bool castable_text(const QuorvelXPathResult *value, const char *s, string_view type, bool numeric_source) {
  if (numeric_cast(type)) {
    if (!numeric_text(s)) return false;
    if (!integer_like_cast(type)) return true;
    if (value->kind != QUORVEL_XPATH_STRING || numeric_source) {
      // As the cast: NaN and INF are refused; the range is the cast's to
      // judge.
      size_t used = 0;
      return std::isfinite(xpath_read_double(s, &used));
    }
    const char *p = s + (s[0] == '-');
    if (*p == '\0') return false;
    for (; *p != '\0'; ++p)
      if (*p < '0' || *p > '9') return false;
    return true;
  }
  if (type == "xs:boolean") return in(s, {"true", "false", "0", "1"});
  if (type == "xs:QName") {
    string_view text(s);
    size_t colon = text.find(':');
    return colon != string_view::npos && colon > 0 && text.find(':', colon + 1) == string_view::npos &&
           name_part(text.substr(0, colon)) && name_part(text.substr(colon + 1));
  }
  if (type == "xs:gYear") return xq_valid_gyear(s);
  if (type == "xs:gYearMonth") return xq_valid_gyearmonth(s);
  if (type == "xs:gMonthDay") return xq_valid_gmonthday(s);
  if (type == "xs:gDay") return xq_valid_gday(s);
  if (type == "xs:gMonth") return xq_valid_gmonth(s);
  if (type == "xs:hexBinary") return xq_valid_hex(s);
  if (type == "xs:base64Binary") return xq_valid_base64(s);
  if (type == "xs:dateTime") return xq_valid_datetime(s);
  if (type == "xs:dateTimeStamp") return xq_valid_datetime(s) && has_timezone(s);
  if (type == "xs:date") return xq_valid_date(s);
  double amount;
  if (type == "xs:time") return quorvel_time_norm_seconds(s, &amount, nullptr);
  if (type == "xs:yearMonthDuration") return quorvel_dur_try_months(s, &amount);
  if (type == "xs:dayTimeDuration") return quorvel_dur_try_seconds(s, &amount);
  if (type == "xs:duration") return xpath_duration_text_valid(s);
  return true;
}

// A text of digits with an optional sign that fits 64 bits.
bool read_exact_integer(const char *s, int64_t *value) {
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  if (*s == '\0') return false;
  const uint64_t limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
  uint64_t magnitude = 0;
  for (; *s != '\0'; ++s) {
    if (*s < '0' || *s > '9') return false;
    uint64_t digit = static_cast<uint64_t>(*s - '0');
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

// A sign and digits only: an integer text, whatever its size.
bool integer_digits(const char *s) {
  if (*s == '-' || *s == '+') ++s;
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

QuorvelXPathResult *typed_string(char *text, const char *type_name) {
  QuorvelXPathResult *result = xpath_string_result_take(text);
  if (result != nullptr) result->type_name = type_name;
  return result;
}

// An integer beyond 64 bits (a new text, taken over) as the integer type.
QuorvelXPathResult *wide_integer_cast(XPathEvalContext *ctx, char *wide, string_view type, const char *name) {
  const char *type_name = xpath_atomic_type_name(type);
  QuorvelXPathResult *result = nullptr;
  if (!xpath_wide_integer_fits(wide, type_name)) {
    xpath_context_error(ctx, "FORG0001: the value is beyond the range of %s", name);
    std::memcpy(ctx->error_code, "FORG0001", 9);
  } else if ((result = xpath_integer_text_result(wide)) != nullptr && type_name != nullptr) {
    result->type_name = type_name;
  }
  qv::rt_free(wide);
  return result;
}

QuorvelXPathResult *cast_as(XPathEvalContext *ctx, const QuorvelXPathResult *value, string_view type) {
  char *s = value->kind == QUORVEL_XPATH_NUMBER ? xpath_number_cast_text(value) : xpath_to_string(value);
  if (s == nullptr) return nullptr;
  if (type == "xs:string") return xpath_string_result_take(s);
  if (type == "xs:anyURI") return typed_string(s, xpath_atomic_type_name(type));
  // A number casts to xs:untypedAtomic through its xs:string text (F&O 3.1
  // §19.1.2.1).
  if (type == "xs:untypedAtomic") return typed_string(s, xq_atomic_type_stable("xs:untypedAtomic"));
  char name[80];
  std::snprintf(name, sizeof name, "%.*s", static_cast<int>(type.size()), type.data());
  if (type == "xs:hexBinary")  // the canonical form writes upper-case digits
    for (char *c = s; *c != '\0'; ++c)
      if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 'a' + 'A');
  if (xq_atomic_family_mark(name) != 0 ||
      in(type, {"xs:normalizedString", "xs:token", "xs:language", "xs:NMTOKEN", "xs:Name", "xs:NCName", "xs:ID",
                "xs:IDREF", "xs:ENTITY", "xs:yearMonthDuration", "xs:dayTimeDuration"}))
    return typed_string(s, xq_atomic_type_stable(name));
  if (type == "xs:boolean") {
    bool truth = std::strcmp(s, "true") == 0 || std::strcmp(s, "1") == 0;
    qv::rt_free(s);
    return xpath_boolean_result(truth);
  }
  if (value->kind == QUORVEL_XPATH_STRING && !xq_numeric_lexical(s)) {
    xpath_context_error(ctx, "Cannot cast '%s' to %s", s, name);
    std::memcpy(ctx->error_code, "FORG0001", 9);
    qv::rt_free(s);
    return nullptr;
  }
  if (type == "xs:decimal") {
    QuorvelXPathResult *exact = xpath_cast_to_decimal(ctx, value);
    qv::rt_free(s);
    return exact;
  }
  int64_t exact = 0;
  // A decimal or a decimal text casts to an integer exactly, never through
  // a double.
  bool exact_integer = integer_like_cast(type) && ((value->kind != QUORVEL_XPATH_NUMBER && read_exact_integer(s, &exact)) ||
                                                   xpath_decimal_truncated(value, &exact));
  if (integer_like_cast(type) && !exact_integer && value->kind == QUORVEL_XPATH_NUMBER && value->integer_flag) {
    exact = value->exact_integer;
    exact_integer = true;
  }
  // Beyond 64 bits an integer keeps its exact digits.
  if (integer_like_cast(type) && !exact_integer)
    if (char *wide = xpath_wide_integer_text(value)) {
      qv::rt_free(s);
      return wide_integer_cast(ctx, wide, type, name);
    }
  // An integer text beyond the exact range would round through a double:
  // refused instead.
  if (integer_like_cast(type) && !exact_integer && value->kind != QUORVEL_XPATH_NUMBER && integer_digits(s)) {
    qv::rt_free(s);
    xpath_context_error(ctx, "FOCA0003: the value is beyond the 64-bit range of %s", name);
    std::memcpy(ctx->error_code, "FOCA0003", 9);
    return nullptr;
  }
  qv::rt_free(s);
  double number = exact_integer ? static_cast<double>(exact) : xpath_to_number(value);
  if (!exact_integer && value->kind == QUORVEL_XPATH_STRING && value->value.string != nullptr) {
    size_t used = 0;
    number = xpath_read_double(value->value.string, &used);  // INF, -INF and NaN as the types write them
  }
  if (integer_like_cast(type)) number = std::trunc(number);
  if (integer_like_cast(type) && (std::isnan(number) || std::isinf(number))) {
    xpath_context_error(ctx, "FOCA0002: %s cannot be cast to %s", std::isnan(number) ? "NaN" : "INF", name);
    std::memcpy(ctx->error_code, "FOCA0002", 9);
    return nullptr;
  }
  bool in_range = !exact_integer                                   ? cast_in_range(number, type)
                  : type == "xs:long" || type == "xs:unsignedLong" ? type == "xs:long" || exact >= 0
                                                                   : cast_in_range(number, type);
  if (integer_like_cast(type) && !in_range) {
    xpath_context_error(ctx, "FORG0001: %.17g is beyond the range of %s", number, name);
    std::memcpy(ctx->error_code, "FORG0001", 9);
    return nullptr;
  }
  // An integer holds its exact digits (never an exponent form as text); one
  // beyond the 64-bit range is refused as the constructor functions refuse
  // it (FOCA0003, F&O 3.1 §19.1.2.3).
  if (integer_like_cast(type) && !exact_integer) {
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) {
      xpath_context_error(ctx, "FOCA0003: the value is beyond the 64-bit range of %s", name);
      std::memcpy(ctx->error_code, "FOCA0003", 9);
      return nullptr;
    }
    exact = static_cast<int64_t>(number);
    exact_integer = true;
  }
  if (type == "xs:float") number = static_cast<double>(static_cast<float>(number));
  QuorvelXPathResult *result = xpath_number_result(number);
  if (result == nullptr) return nullptr;
  if (exact_integer) {
    result->integer_flag = 1;
    result->exact_integer = exact;
  }
  if (type == "xs:float") result->type_name = xq_atomic_type_stable("xs:float");
  if (type == "xs:double") result->type_name = xq_atomic_type_stable("xs:double");
  if (integer_like_cast(type) && type != "xs:integer") result->type_name = xpath_atomic_type_name(type);
  if (type == "xs:decimal") {
    result->type_name = xq_atomic_type_stable("xs:decimal");
    result->lexical = xpath_number_to_string_xq_typed(0, number);
    if (result->lexical == nullptr) {
      xpath_result_free(result);
      return nullptr;
    }
  }
  return result;
}

bool duration_type(string_view t) { return in(t, {"xs:duration", "xs:yearMonthDuration", "xs:dayTimeDuration"}); }

// Whether the cast reads the source's text against the target's lexical
// space: every source but a number or boolean going to a number or
// boolean, whose value converts directly.
bool reads_lexical_form(string_view source, string_view target) {
  if (source.empty()) return false;
  bool value_source = source == "xs:boolean" || numeric_cast(source) || xpath_atomic_derives(source, "xs:decimal");
  bool value_target = target == "xs:boolean" || numeric_cast(target);
  return !(value_source && value_target);
}

// `cast as` and `castable as`: a typed source the casting table refuses
// fails (XPTY0004) or is not castable; one the table converts (a dateTime
// to a date, a number to a boolean, ...) gives the target its converted text.
QuorvelXPathResult *cast_or_castable(XPathEvalContext *ctx, const QuorvelXPathResult *value, string_view target,
                                     bool castable) {
  string_view source = xpath_cast_source_type(value);
  if (!source.empty() && !xpath_cast_allowed(source, target)) {
    if (castable) return xpath_boolean_result(false);
    xpath_context_error(ctx, "XPTY0004: a value of type %.*s cannot be cast to %.*s", static_cast<int>(source.size()),
                        source.data(), static_cast<int>(target.size()), target.data());
    std::memcpy(ctx->error_code, "XPTY0004", 9);
    return nullptr;
  }
  char *text = value->kind == QUORVEL_XPATH_NUMBER ? xpath_number_cast_text(value) : xpath_to_string(value);
  if (text == nullptr) return nullptr;
  char converted[256];
  bool changed = !source.empty() && xpath_cast_convert(source, text, target, converted, sizeof converted);
  QuorvelXPathResult *plain = nullptr;
  CastLexical lexical = CastLexical::Unknown;
  if (reads_lexical_form(source, target)) {
    const char *from = changed ? converted : text;
    char *canonical = static_cast<char *>(qv::rt_alloc(xpath_cast_lexical_room(std::strlen(from))));
    if (canonical == nullptr) {
      qv::rt_free(text);
      return nullptr;
    }
    lexical = xpath_cast_lexical(target, from, canonical);
    if (lexical == CastLexical::Invalid && !castable) {
      const char *form = numeric_cast(target) ? "Cannot cast '%.200s' to %.*s" : "FORG0001: '%.200s' is not a valid %.*s";
      xpath_context_error(ctx, form, from, static_cast<int>(target.size()), target.data());
      std::memcpy(ctx->error_code, "FORG0001", 9);
    }
    if (lexical == CastLexical::Valid) {
      changed = false;
      if ((plain = xpath_string_result_take(canonical)) == nullptr) {
        qv::rt_free(text);
        return nullptr;
      }
    } else {
      qv::rt_free(canonical);
    }
  }
  qv::rt_free(text);
  if (lexical == CastLexical::Invalid || lexical == CastLexical::Overflow) {
    if (castable) return xpath_boolean_result(false);
    if (lexical == CastLexical::Overflow) {
      const char *code = duration_type(target) ? "FODT0002" : "FODT0001";
      xpath_context_error(ctx, "%s: the value is beyond the range of %.*s", code, static_cast<int>(target.size()),
                          target.data());
      std::memcpy(ctx->error_code, code, 9);
    }
    return nullptr;
  }
  if (changed && (plain = xpath_string_result_take(qv::rt_strdup(converted))) == nullptr) return nullptr;
  const QuorvelXPathResult *read = plain != nullptr ? plain : value;
  QuorvelXPathResult *result = nullptr;
  // The typed families and xs:boolean are checked against their lexical
  // space here; the numeric types check their own text.
  bool checked = castable || target == "xs:boolean" || (family_of(target) != 0 && target != "xs:untypedAtomic");
  char *s = checked ? xpath_to_string(read) : nullptr;
  bool valid = s != nullptr && (lexical == CastLexical::Valid || castable_text(read, s, target, !source.empty() && numeric_cast(source)));
  if (castable) {
    // A number's range and its special values (NaN, INF) are the cast's to
    // judge: castable is whether the cast succeeds.
    if (valid && numeric_cast(target)) {
      QuorvelXPathResult *trial = cast_as(ctx, read, target);
      valid = trial != nullptr;
      xpath_result_free(trial);
      ctx->message[0] = '\0';
      ctx->error_code[0] = '\0';
    }
    result = s != nullptr ? xpath_boolean_result(valid) : nullptr;
  } else if (checked && s != nullptr && !valid) {
    xpath_context_error(ctx, "FORG0001: '%s' is not a valid %.*s", s, static_cast<int>(target.size()), target.data());
    std::memcpy(ctx->error_code, "FORG0001", 9);
  } else if (!checked || s != nullptr) {
    result = cast_as(ctx, read, target);
  }
  qv::rt_free(s);
  xpath_result_free(plain);
  return result;
}

// ---- typeswitch ----

bool clause_matches(const QuorvelXPathResult *value, string_view type) {
  if (value->kind != QUORVEL_XPATH_NODESET) {
    if (in(type, {"xs:string", "xs:anyURI", "xs:date", "xs:time", "xs:duration"}))
      return value->kind == QUORVEL_XPATH_STRING;
    if (type == "xs:boolean") return value->kind == QUORVEL_XPATH_BOOLEAN;
    if (type == "item()") return true;
    return !kind_test(type) && value->kind == QUORVEL_XPATH_NUMBER && number_matches(value, type);
  }
  uint64_t n = value->value.nodes != nullptr ? value->value.nodes->count : 0;
  if (n == 0) return true;
  for (uint64_t i = 0; i < n; ++i)
    if (!item_passes(value->value.nodes->items[i], type)) return false;
  return true;
}

// The items a typeswitch variable is bound to.
XPathNodeArray *clause_value(const QuorvelXPathResult *value) {
  XPathNodeArray *nodes = xpath_nodeset_new();
  if (nodes == nullptr) return nullptr;
  nodes->sequence = 1;
  bool ok = true;
  if (value->kind == QUORVEL_XPATH_NODESET) {
    for (uint64_t i = 0; ok && value->value.nodes != nullptr && i < value->value.nodes->count; ++i)
      ok = xpath_nodeset_add_item_copy(nodes, value->value.nodes->items[i]);
  } else {
    QuorvelNode *carrier = xpath_value_carrier(nullptr, value);
    ok = carrier != nullptr && xpath_nodeset_add(nodes, carrier) == QUORVEL_OK;
    if (ok) nodes->owns_carriers = 1;
    else xpath_nodeset_dispose_node(carrier);
  }
  if (ok) return nodes;
  xpath_nodeset_free(nodes);
  return nullptr;
}

// `E cast as xs:QName`: the xs:QName constructor's value, which resolves
// a prefix, or an unprefixed name's default element namespace, against the
// static context; the empty sequence needs `xs:QName?`.
QuorvelXPathResult *cast_to_qname(XPathEvalContext *ctx, const XPathAstNode *node, bool optional) {
  const XPathFunctionEntry *constructor = xpath_find_function(ctx, "xs:QName");
  if (constructor == nullptr || constructor->handler == nullptr) {
    xpath_context_error(ctx, "XPST0051: xs:QName has no constructor here");
    std::memcpy(ctx->error_code, "XPST0051", 9);
    return nullptr;
  }
  XPathAstNode *operand = node->children[0];
  QuorvelXPathResult *result = constructor->handler(ctx, &operand, 1, constructor->user_data, 1, 1);
  if (result == nullptr || optional || result->kind != QUORVEL_XPATH_NODESET || result->value.nodes == nullptr ||
      result->value.nodes->count != 0)
    return result;
  xpath_result_free(result);
  xpath_context_error(ctx, "XPTY0004: 'cast as xs:QName' is given the empty sequence");
  std::memcpy(ctx->error_code, "XPTY0004", 9);
  return nullptr;
}

}  // namespace

QuorvelXPathResult *xpath_cast_value(XPathEvalContext *ctx, const QuorvelXPathResult *value, std::string_view type) {
  return cast_or_castable(ctx, value, type, false);
}

QuorvelXPathResult *evaluate_type_operator(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (node->child_count == 0 || node->text == nullptr) return nullptr;
  XPathOperatorKind code = ast_operator(node);
  SeqType type = read_type(node->text, std::strlen(node->text));
  if (code == XPATH_OP_CAST_AS && type.name == "xs:QName") return cast_to_qname(ctx, node, type.occurrence == '?');
  QuorvelXPathResult *value = evaluate_expr(ctx, node->children[0]);
  if (value == nullptr) return nullptr;
  QuorvelXPathResult *result = nullptr;
  if (code == XPATH_OP_TREAT_AS) {
    if (instance_of(value, type)) return value;
    xpath_context_error(ctx, "XPDY0050: the value does not match the type %s of 'treat as'", node->text);
    std::memcpy(ctx->error_code, "XPDY0050", 9);
  } else if (code == XPATH_OP_INSTANCE_OF) {
    result = xpath_boolean_result(instance_of(value, type));
  } else {
    // XPath 3.1 §3.14.2: the operand is atomized; the empty sequence is
    // allowed by `T?` only, more than one item never.
    bool castable = code == XPATH_OP_CASTABLE_AS;
    bool optional = type.occurrence == '?';
    CastOperand operand = xpath_cast_operand(ctx, value);
    if (operand.count == CastOperandCount::One) {
      result = cast_or_castable(ctx, operand.item, type.name, castable);
    } else if (operand.count != CastOperandCount::Failed && castable) {
      result = xpath_boolean_result(operand.count == CastOperandCount::Empty && optional);
    } else if (operand.count == CastOperandCount::Empty && !optional) {
      xpath_context_error(ctx, "XPTY0004: 'cast as %s' is given the empty sequence", node->text);
      std::memcpy(ctx->error_code, "XPTY0004", 9);
    } else if (operand.count != CastOperandCount::Failed) {
      char what[96];
      std::snprintf(what, sizeof what, "'cast as %.80s'", node->text);
      result = xpath_cast_operand_other(ctx, operand, what);
    }
    cast_operand_release(&operand);
  }
  xpath_result_free(value);
  return result;
}

QuorvelXPathResult *evaluate_typeswitch(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (node->child_count < 2) return nullptr;
  QuorvelXPathResult *value = evaluate_expr(ctx, node->children[0]);
  if (value == nullptr) return nullptr;
  uint64_t cases = node->child_count - 2;
  uint64_t chosen = node->child_count - 1;  // the default
  char variable[96] = "";
  bool too_long = false;
  const char *cursor = node->text != nullptr ? node->text : "";
  for (uint64_t i = 0; i < cases; ++i) {
    const char *end = std::strchr(cursor, '\x01');
    size_t length = end != nullptr ? static_cast<size_t>(end - cursor) : std::strlen(cursor);
    string_view clause(cursor, length);
    size_t mark = clause.find('\x02');
    string_view type_text = mark == string_view::npos ? clause : clause.substr(mark + 1);
    SeqType type = read_type(type_text.data(), type_text.size());
    if (clause_matches(value, type.name)) {
      chosen = i + 1;
      if (mark != string_view::npos) {
        too_long = mark >= sizeof variable;
        if (!too_long) {
          std::memcpy(variable, cursor, mark);
          variable[mark] = '\0';
        }
      }
      break;
    }
    if (end == nullptr) break;
    cursor = end + 1;
  }
  QuorvelXPathResult *result = nullptr;
  if (variable[0] == '\0' || too_long) {
    result = evaluate_expr(ctx, node->children[chosen]);
  } else {
    XPathScope scope;
    XPathHiddenVariable hidden;
    if (xpath_scope_open(&scope, ctx) && xpath_bind_nodes(ctx->variables, variable, clause_value(value), &hidden)) {
      result = evaluate_expr(ctx, node->children[chosen]);
      xpath_unbind(ctx->variables, variable, &hidden);
    }
    xpath_scope_close(&scope);
  }
  xpath_result_free(value);
  return result;
}
