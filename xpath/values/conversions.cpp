// Effective boolean value, number value and string value of a result.
#include "xpath/values/wide_exact_numbers.h"
#include "xpath/values/conversions.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/memory/alloc.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"
#include "xpath/values/numeric_promotion.h"
#include "xpath/values/pseudo_node.h"

namespace {

// Reduces a result to one boolean, one double or one heap string. xpath_to_boolean,
// xpath_number_value and xpath_to_string each switch on the result's kind and also answer for a
// null result. The number and the string of a node set come from its first item alone, found by
// first_item. A typed item keeps its value as text behind a mark and a type letter, so the code
// looks at text[1] for the type and reads the value from text + 2.
bool true_number(double v) { return v != 0 && !std::isnan(v); }

// The first item of a node-set result, NULL when there is none (or it is a
// marker).
const QuorvelNode *first_item(const QuorvelXPathResult *r) {
  const XPathNodeArray *a = r->kind == QUORVEL_XPATH_NODESET ? r->value.nodes : nullptr;
  if (!a || a->count == 0 || xpath_item_is_marker(a->items[0])) return nullptr;
  return a->items[0];
}

}  // namespace

int xpath_item_text_boolean(const char *text, bool sequence) {
  // Unmarked text is true outside a sequence whatever it says; inside one its text value must not
  // be empty.
  if (text[0] != kCarrierMark) return !sequence || carrier_text_value(text)[0] != '\0';
  char letter = text[1];
  switch (letter) {
    case kCarrierBoolean:
      return text[2] == 't';
    case kCarrierDecimal:
    case kCarrierFloat:
    case kCarrierNumber:
    case kCarrierDouble: {
      size_t used = 0;
      double v = xpath_read_double(text + 2, &used);
      // Zero, NaN and text from which no number could be read are false.
      return used && true_number(v);
    }
    case kCarrierDate:
      return text[2] != '\0';  // "\x03E" alone is the empty sequence
    case kCarrierUntypedAtomic:
    case kCarrierAnyUri:
      return text[2] != '\0';  // true when not empty, as a string
    default:
      return 1;
  }
}

namespace {

// A typed numeric item (not a function item).
bool is_numeric_carrier(const QuorvelNode *item) {
  if (item->kind != QUORVEL_NODE_ITEM) return false;
  const char *t = as_carrier(item)->text;
  if (t == nullptr || t[0] != kCarrierMark) return false;
  // A function item is turned away even when its letter is a numeric one.
  return carrier_letter_is_numeric(t[1]) && !carrier_is_function(t);
}

// The number value of the first item of a node set (NaN for none, a marker
// or an empty text).
double first_item_number(const QuorvelXPathResult *r, bool trailing_space) {
  const QuorvelNode *item = first_item(r);
  if (!item) return std::numeric_limits<double>::quiet_NaN();
  bool no_memory = false;
  return xpath_item_number(item, trailing_space, &no_memory);
}

}  // namespace

double xpath_item_number(const QuorvelNode *item, bool trailing_space, bool *no_memory) {
  if (is_numeric_carrier(item)) return xpath_typed_number_text(as_carrier(item)->text + 2);
  char *text = get_node_text(item);
  // The flag is only set here, not cleared, so the caller must start it at false.
  if (text == nullptr) *no_memory = true;
  double v = text && text[0] ? xpath_text_to_number(text, trailing_space) : std::numeric_limits<double>::quiet_NaN();
  qv::rt_free(text);
  return v;
}

char *xpath_number_result_text(const QuorvelXPathResult *r) {
  // The wide forms go first, since value.number is a double and may not hold all their digits.
  if (xpath_is_wide_integer(r)) return qv::rt_strdup(r->lexical);
  if (char *wide = xpath_wide_decimal_text(r)) return wide;
  if (!r->integer_flag) {
    if (r->typed_flag == kNumberTextXsd) return xpath_number_cast_text(r);
    return r->typed_flag == kNumberTextDecimal ? xpath_number_to_decimal_string(r->value.number)
                                               : xpath_number_to_string(r->value.number);
  }
  char buffer[32];
  // 32 bytes hold the longest value, the 20 characters of -9223372036854775808. to_chars writes no
  // NUL, hence the explicit length given to rt_strndup.
  auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(r->exact_integer)).ptr;
  return qv::rt_strndup(buffer, static_cast<size_t>(end - buffer));
}

int xpath_to_boolean(const QuorvelXPathResult *r) {
  if (!r) return 0;
  switch (r->kind) {
    case QUORVEL_XPATH_NODESET: {
      const XPathNodeArray *a = r->value.nodes;
      if (!a || a->count == 0) return 0;
      // Several items are true whatever they hold; only a single item is looked into.
      if (a->count > 1) return 1;
      const QuorvelNode *item = first_item(r);
      if (!item) return 0;
      // A plain node is true by existing, even when its string value is empty; only an item with a
      // text of its own is judged by its value.
      if (item->kind != QUORVEL_NODE_ITEM || !as_carrier(item)->text) return 1;
      return xpath_item_text_boolean(as_carrier(item)->text, a->sequence != 0);
    }
    case QUORVEL_XPATH_BOOLEAN:
      return r->value.boolean != 0;
    case QUORVEL_XPATH_NUMBER:
      return true_number(r->value.number);
    case QUORVEL_XPATH_STRING:
      // Only emptiness counts, so the strings "0" and "false" are both true.
      return r->value.string && r->value.string[0];
    default:
      return 0;
  }
}

double xpath_to_number(const QuorvelXPathResult *r) { return xpath_number_value(r, true); }

double xpath_number_value(const QuorvelXPathResult *r, bool trailing_space) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  if (!r) return nan;
  switch (r->kind) {
    case QUORVEL_XPATH_NODESET:
      return first_item_number(r, trailing_space);
    case QUORVEL_XPATH_BOOLEAN:
      return r->value.boolean ? 1 : 0;
    case QUORVEL_XPATH_NUMBER:
      return r->value.number;
    case QUORVEL_XPATH_STRING:
      return r->value.string ? xpath_text_to_number(r->value.string, trailing_space) : nan;
    default:
      return nan;
  }
}

char *xpath_to_string(const QuorvelXPathResult *r) {
  if (!r) return qv::rt_strdup("");
  switch (r->kind) {
    case QUORVEL_XPATH_NODESET: {
      // Items after the first are ignored. An empty set gives a new "" rather than NULL, so the
      // caller frees the result the same way and can take NULL as a memory failure.
      const QuorvelNode *item = first_item(r);
      return item ? get_node_text(item) : qv::rt_strdup("");
    }
    case QUORVEL_XPATH_BOOLEAN:
      return qv::rt_strdup(r->value.boolean ? "true" : "false");
    case QUORVEL_XPATH_NUMBER:
      return xpath_number_result_text(r);
    case QUORVEL_XPATH_STRING:
      return qv::rt_strdup(r->value.string ? r->value.string : "");
    default:
      return qv::rt_strdup("");
  }
}
