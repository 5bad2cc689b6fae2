// Typed readings of sort and merge keys.
#include "xslt/run/typed_key.h"

#include <cmath>

#include "xpath/values/carrier_format.h"
#include "xpath/values/number_text.h"
#include "xpath/values/typed_compare.h"
#include "xpath/values/value_carrier.h"

// Turns a sort or merge key's value into a number and orders two such numbers. The reader sets
// only the fields that apply and clears none, so the key must come in zeroed.
void xslt_read_typed_key(const QuorvelXPathResult *result, XsltTypedKey *key) {
  OrderingKey ordering = xpath_ordering_key(result);
  if (ordering.family != nullptr) {
    key->family = ordering.family;
    key->unordered = !ordering.ordered;
    key->number = ordering.value;
    return;
  }
  if (result->kind == QUORVEL_XPATH_NUMBER) {
    key->typed_number = true;
    key->number = result->value.number;
    return;
  }
  const char *text = xpath_sole_carrier_text(result);
  char letter = carrier_letter(text);
  if (letter != kCarrierNumber && letter != kCarrierDecimal && letter != kCarrierFloat && letter != kCarrierDouble)
    return;
  key->typed_number = true;
  // The number's text starts after a two-character prefix.
  key->number = xpath_text_to_number(text + 2, true);
}

int xslt_compare_key_numbers(double a, double b) {
  bool a_nan = std::isnan(a), b_nan = std::isnan(b);
  // Without this test NaN would tie with every number: 1 and 2 would both equal NaN, yet 1 < 2, an
  // inconsistent order for sorting.
  if (a_nan || b_nan) return a_nan == b_nan ? 0 : (a_nan ? -1 : 1);
  return a < b ? -1 : (a > b ? 1 : 0);
}
