// The value number() gives: the argument cast to xs:double, so NaN for a
// value whose type has no cast to it.
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/conversions.h"
#include "xpath/context/eval_context.h"
#include "xpath/values/number_text.h"
#include "xpath/values/value_carrier.h"
#include "xpath/context/language_rules.h"

namespace {

// Typed values that do not cast to xs:double: dates and times, durations,
// URIs, names and binaries (as a typed text or as a one-item carrier).
bool has_no_double_cast(const QuorvelXPathResult *r) {
  static constexpr const char *kTypes[] = {
      "xs:anyURI", "xs:QName",      "xs:NOTATION",   "xs:hexBinary", "xs:base64Binary", "xs:date",
      "xs:dateTime", "xs:dateTimeStamp", "xs:time", "xs:gYear",     "xs:gYearMonth",   "xs:gMonthDay",
      "xs:gDay",   "xs:gMonth",     "xs:duration",   "xs:dayTimeDuration", "xs:yearMonthDuration"};
  if (r->kind == QUORVEL_XPATH_STRING && r->type_name != nullptr) {
    for (const char *type : kTypes)
      if (std::strcmp(r->type_name, type) == 0) return true;
    return false;
  }
  char letter = carrier_letter(xpath_sole_carrier_text(r));
  return letter != 0 && std::strchr("ETtYJKQHXWZdR", letter) != nullptr;
}

}  // namespace

double xpath_number_function_value(const QuorvelXPathResult *result) {
  if (result != nullptr && has_no_double_cast(result)) return std::nan("");
  return xpath_to_number(result);
}

double xpath_number_function_value_in(const XPathEvalContext *ctx, const QuorvelXPathResult *result) {
  double value = xpath_number_function_value(result);
  // XPath 2.0 on, compatibility mode included, number() is the cast to
  // xs:double (F&O 3.1 fn:number): "INF", "-INF" and a leading '+' read too.
  if (!std::isnan(value) || result == nullptr || !xpath_later_rules(ctx)) return value;
  // Only untyped values and strings: other types keep their own cast.
  bool text_kind = result->kind == QUORVEL_XPATH_STRING
                       ? result->type_name == nullptr || std::strcmp(result->type_name, "xs:string") == 0 ||
                             std::strcmp(result->type_name, "xs:untypedAtomic") == 0
                       : result->kind == QUORVEL_XPATH_NODESET && carrier_letter(xpath_sole_carrier_text(result)) == 0;
  if (!text_kind) return value;
  char *text = quorvel_xpath_result_string(result);
  if (text == nullptr) return value;
  value = xpath_typed_number_text(text);
  qv::rt_free(text);
  return value;
}
