// Number results as text in the XPath 2.0+ modes, by their numeric type.
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/values/conversions.h"
#include "xpath/front/decimal_value.h"
#include "xpath/values/number_text.h"
#include "xpath/values/numeric_promotion.h"
#include "xpath/values/wide_exact_numbers.h"

char *xpath_number_cast_text(const QuorvelXPathResult *r) {
  if (r->integer_flag || xpath_is_wide_integer(r)) return xpath_number_result_text(r);
  std::string_view type = r->type_name ? r->type_name : "";
  char buffer[64];
  if (type == "xs:decimal") {
    if (char *wide = xpath_wide_decimal_text(r)) return wide;
    XPathDecimal decimal;
    // The lexical form is preferred because a double holds a decimal such as 0.1 only
    // approximately. If neither it nor the double converts, control falls through to the last
    // return.
    bool exact = r->lexical != nullptr && xpath_decimal_parse(r->lexical, &decimal);
    if (exact || xpath_decimal_from_double(r->value.number, &decimal))
      return qv::rt_strndup(buffer, xpath_decimal_format(decimal, buffer));
  }
  // The two double forms differ from 1e6 up: 1000000 gives "1.0E6" here but "1000000" from the
  // last return, which serves the remaining types.
  if (type == "xs:double" || type == "xs:float")
    return qv::rt_strndup(buffer, xpath_number_format_cast(type == "xs:float", r->value.number, buffer));
  return xpath_number_to_string_xq_typed(0, r->value.number);
}
