// The types sum and avg accept.
#include "functions/sequences/aggregate_types.h"

#include <cstring>
#include <string_view>

#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/duration_time.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"
#include "xpath/values/pseudo_node.h"

namespace {

enum class Summand { Number, YearMonth, DayTime, Unread, Refused };

// A duration by its parts: a year-month or a day-time duration, else
// (both parts, or a text that is no duration) refused.
Summand duration_summand(const char *text) {
  DurationParts parts{};
  if (!duration_parse(text, &parts)) return Summand::Refused;
  if (parts.has_year_month && parts.has_day_time) return Summand::Refused;
  return parts.has_day_time ? Summand::DayTime : Summand::YearMonth;
}

// A text item without a type. Some sequence forms (the simple map among
// them) still hand on numbers and durations as bare texts, so a text that
// reads whole as a number or a duration counts as one.
Summand plain_summand(const char *text) {
  size_t used = 0;
  std::string_view t(text);
  xpath_read_double(t, &used);
  if (used > 0 && used == t.size()) return Summand::Number;
  Summand s = duration_summand(text);
  return s == Summand::YearMonth || s == Summand::DayTime ? s : Summand::Refused;
}

Summand item_summand(const QuorvelNode *item) {
  if (xpath_item_is_marker(item)) return Summand::Unread;
  if (item->kind != QUORVEL_NODE_ITEM) return Summand::Number;  // a node: its untyped value
  const char *text = as_carrier(item)->text;
  switch (carrier_letter(text)) {
    case kCarrierNumber:
    case kCarrierDecimal:
    case kCarrierDouble:
    case kCarrierUntypedAtomic:
    case kCarrierNodeRef:
    case kCarrierAttribute: return Summand::Number;
    case kCarrierFloat: return carrier_is_function(text) ? Summand::Refused : Summand::Number;
    case kCarrierDuration: return duration_summand(text + 2);
    case kCarrierMap: return Summand::Unread;  // an array gives its members
    case 0: return plain_summand(carrier_text_value(text));
    default: return Summand::Refused;
  }
}

Summand value_summand(const QuorvelXPathResult *value) {
  switch (value->kind) {
    case QUORVEL_XPATH_NUMBER: return Summand::Number;
    case QUORVEL_XPATH_STRING: {
      std::string_view type = value->type_name != nullptr ? value->type_name : "";
      if (type == "xs:untypedAtomic") return Summand::Number;
      if (type == "xs:yearMonthDuration") return Summand::YearMonth;
      if (type == "xs:dayTimeDuration") return Summand::DayTime;
      if (carrier_letter(value->value.string) != 0) return Summand::Unread;
      // Not every duration result names its type yet: a text without a
      // type that reads as a duration counts as one.
      if (value->type_name == nullptr && value->value.string != nullptr) {
        Summand s = duration_summand(value->value.string);
        if (s == Summand::YearMonth || s == Summand::DayTime) return s;
      }
      return Summand::Refused;
    }
    default: return Summand::Refused;
  }
}

}  // namespace

bool aggregate_items_comparable(XPathEvalContext *ctx, const QuorvelXPathResult *value, const char *function) {
  if (value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr) return true;
  // The class of each typed item: numbers are one class, strings and URIs
  // another, every other type its own (its carrier letter). Nodes and
  // untyped values take the class of what they meet and are not counted.
  constexpr int kNone = -1, kNumbers = 256, kStrings = 257;
  int seen = kNone;
  const XPathNodeArray *nodes = value->value.nodes;
  for (uint64_t i = 0; i < nodes->count; ++i) {
    const QuorvelNode *item = nodes->items[i];
    if (xpath_item_is_marker(item) || item->kind != QUORVEL_NODE_ITEM) continue;
    const char *text = as_carrier(item)->text;
    if (text == nullptr || carrier_is_function(text)) continue;
    const char letter = carrier_letter(text);
    int kind = static_cast<unsigned char>(letter);
    if (carrier_letter_is_numeric(letter)) {
      kind = kNumbers;
    } else if (carrier_letter_is_string(letter)) {
      // Not every duration names its type yet (see plain_summand).
      const Summand s = letter == 0 ? plain_summand(carrier_text_value(text)) : Summand::Refused;
      kind = s == Summand::YearMonth || s == Summand::DayTime ? static_cast<unsigned char>(kCarrierDuration) : kStrings;
    } else if (letter == kCarrierUntypedAtomic || letter == kCarrierNodeRef || letter == kCarrierAttribute ||
               letter == kCarrierMap) {
      continue;
    }
    if (seen != kNone && seen != kind) {
      xpath_context_error(ctx, "FORG0006: %s() takes values of one comparable type", function);
      std::memcpy(ctx->error_code, "FORG0006", 9);
      return false;
    }
    seen = kind;
  }
  return true;
}

bool aggregate_items_summable(XPathEvalContext *ctx, const QuorvelXPathResult *value, const char *function) {
  Summand kind = Summand::Unread;
  bool refused = false;
  auto take = [&](Summand s) {
    if (s == Summand::Unread) return;
    if (s == Summand::Refused || (kind != Summand::Unread && kind != s)) refused = true;
    kind = s;
  };
  if (value->kind == QUORVEL_XPATH_NODESET) {
    const XPathNodeArray *nodes = value->value.nodes;
    for (uint64_t i = 0; !refused && nodes != nullptr && i < nodes->count; ++i) take(item_summand(nodes->items[i]));
  } else {
    take(value_summand(value));
  }
  if (!refused) return true;
  xpath_context_error(ctx, "FORG0006: %s() takes numbers, or durations of one kind", function);
  std::memcpy(ctx->error_code, "FORG0006", 9);
  return false;
}
