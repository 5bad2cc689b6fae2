// Grouping key values and their comparison texts.
#include "xslt/run/grouping_keys.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/collation/collation.h"
#include "functions/dates/datetime_arith.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/duration_time.h"
#include "xpath/values/item_texts.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"
#include "xpath/values/pseudo_node.h"

namespace {

// A comparison text: the family letter, then the family's text.
char *tagged(char family, std::string_view text) {
  // The two extra bytes hold the family letter and the terminator: 's' with "abc" takes 5 bytes
  // and gives "sabc".
  auto *out = static_cast<char *>(qv::rt_alloc(text.size() + 2));
  if (!out) return nullptr;
  out[0] = family;
  std::memcpy(out + 1, text.data(), text.size());
  out[text.size() + 1] = '\0';
  return out;
}

// Numbers of every type share one family: the value, shortest exact form.
char *number_comparison(const char *lexical) {
  // A lexical form from which no number could be read counts as NaN.
  size_t used = 0;
  double v = xpath_read_double(lexical, &used);
  if (!used) v = NAN;
  char text[40];
  // NaN and zero get fixed texts, so all NaN keys fall together and -0, which would print as "-0",
  // matches 0. Seventeen significant digits keep any two different doubles apart; 1, 1.0 and 1e0
  // all give "n1".
  if (std::isnan(v)) std::snprintf(text, sizeof text, "NaN");
  else if (v == 0) std::snprintf(text, sizeof text, "0");
  else std::snprintf(text, sizeof text, "%.17g", v);
  return tagged('n', text);
}

// Dates, times and dateTimes as the instant they name in seconds (a value
// without a timezone is read as UTC); the lexical form when it does not
// parse.
char *instant_comparison(char letter, const char *lexical) {
  XPathDateTimeParts parts{};
  if (!h_dt_parse_parts(lexical, &parts)) return tagged(letter, lexical);
  double seconds = parts.hour * 3600.0 + parts.minute * 60.0 + parts.seconds;
  // A time has no date, so it stays a count of seconds within the day.
  if (letter != kCarrierTime) seconds += static_cast<double>(h_days_from_civil(parts.year, parts.month, parts.day)) * 86400.0;
  // The offset is in minutes. 12:00:00+02:00 gives 43200 - 7200 = 36000, the same text as
  // 10:00:00Z.
  if (parts.has_tz) seconds -= static_cast<double>(parts.tz_offset) * 60.0;
  char text[48];
  std::snprintf(text, sizeof text, "%.17g", seconds);
  return tagged(letter, text);
}

// Months and seconds stay separate because a month has no fixed length. P1Y and P12M both give
// "12/0", while P1M and P30D differ.
char *duration_comparison(const char *lexical) {
  DurationParts parts;
  if (!duration_parse(lexical, &parts)) return tagged(kCarrierDuration, lexical);
  char text[64];
  std::snprintf(text, sizeof text, "%.17g/%.17g", parts.months, parts.seconds);
  return tagged(kCarrierDuration, text);
}

char *string_comparison(const char *text, const Collation &collation) {
  // Under the codepoint collation the text serves as its own key; any other collation supplies a
  // key that is equal for strings it holds equal.
  if (collation.kind == Collation::Kind::Codepoint) return tagged('s', text);
  char *key = collation_key(collation, text);
  if (!key) return nullptr;
  char *out = tagged('s', key);
  qv::rt_free(key);
  return out;
}

// The letter picks the family. The four number letters merge into 'n', while dates, times and
// dateTimes keep their own, so a date never equals a dateTime even at the same instant.
char *comparison_of(const char *item, const Collation &collation) {
  char letter = carrier_letter(item);
  // In a typed item text the payload starts after the letter and one more character.
  const char *payload = letter ? item + 2 : carrier_text_value(item);
  switch (letter) {
    case kCarrierNumber:
    case kCarrierDecimal:
    case kCarrierFloat:
    case kCarrierDouble:
      return number_comparison(payload);
    case kCarrierDateTime:
    case kCarrierDate:
    case kCarrierTime:
      return instant_comparison(letter, payload);
    case kCarrierDuration:
      return duration_comparison(payload);
    case kCarrierBoolean:
      return tagged(kCarrierBoolean, payload[0] == 't' ? "true" : "false");
    case 0:
      return string_comparison(payload, collation);
    default:
      return tagged(letter, payload);
  }
}

// The item text a key keeps: strings, untyped values and the string values
// of nodes as plain texts, typed values as they are.
char *key_item_of(const QuorvelNode *item) {
  if (item->kind == QUORVEL_NODE_ITEM) {
    const char *text = as_carrier(item)->text;
    if (!text) return qv::rt_strdup("");
    char letter = carrier_letter(text);
    // An xs:anyURI key groups with the equal string, as `eq` compares them.
    if (letter == kCarrierUntypedAtomic || letter == kCarrierAnyUri) return xpath_carrier_plain_text(text + 2);
    // These items stand for nodes or carry no type letter, so their string value becomes the key.
    if (letter == kCarrierAttribute || letter == kCarrierNodeRef || letter == 0) {
      char *value = get_node_text(item);
      if (!value) return nullptr;
      char *plain = xpath_carrier_plain_text(value);
      qv::rt_free(value);
      return plain;
    }
    // The letter stays in the text because comparison_of needs it to choose the family.
    return qv::rt_strdup(text);
  }
  char *value = get_node_text(item);
  if (!value) return nullptr;
  char *plain = xpath_carrier_plain_text(value);
  qv::rt_free(value);
  return plain;
}

}  // namespace

GroupingKeyValues::~GroupingKeyValues() {
  for (size_t i = 0; i < count_; ++i) {
    qv::rt_free(items_[i]);
    qv::rt_free(comparisons_[i]);
  }
  qv::rt_free(items_);
  qv::rt_free(comparisons_);
}

// Takes ownership of the item, which is freed on every failing path. A null item counts as a
// failed allocation, so callers can pass the result of a text function straight in.
bool GroupingKeyValues::push(char *item, const Collation &collation) {
  if (!item) return false;
  if (count_ == capacity_) {
    size_t grown = capacity_ ? capacity_ * 2 : 4;
    auto *items = static_cast<char **>(qv::rt_realloc(items_, grown * sizeof(char *)));
    if (!items) {
      qv::rt_free(item);
      return false;
    }
    // Stored at once, since the realloc may have released the old block. If the second realloc
    // fails, capacity_ still has its old value, which both arrays can hold.
    items_ = items;
    auto *comparisons = static_cast<char **>(qv::rt_realloc(comparisons_, grown * sizeof(char *)));
    if (!comparisons) {
      qv::rt_free(item);
      return false;
    }
    comparisons_ = comparisons;
    capacity_ = grown;
  }
  // Made before anything is stored, so a failure leaves both arrays with the same count_ entries.
  char *comparison = comparison_of(item, collation);
  if (!comparison) {
    qv::rt_free(item);
    return false;
  }
  items_[count_] = item;
  comparisons_[count_++] = comparison;
  return true;
}

// Appends to the values already held. A null value adds no key and succeeds; after a failure, the
// keys pushed earlier remain.
bool GroupingKeyValues::read(const QuorvelXPathResult *value, const Collation &collation) {
  if (!value) return true;
  if (value->kind == QUORVEL_XPATH_NODESET) {
    const XPathNodeArray *nodes = value->value.nodes;
    for (uint64_t i = 0; nodes && i < nodes->count; ++i) {
      if (xpath_item_is_marker(nodes->items[i])) continue;
      if (!push(key_item_of(nodes->items[i]), collation)) return false;
    }
    return true;
  }
  if (value->kind == QUORVEL_XPATH_STRING && !value->type_name)
    return push(xpath_carrier_plain_text(value->value.string ? value->value.string : ""), collation);
  char *text = xpath_item_text_of(nullptr, value);
  // Untyped text loses its letter so that it groups with equal strings. If either text is null,
  // push reports the failure.
  if (text && carrier_letter(text) == kCarrierUntypedAtomic) {
    char *plain = xpath_carrier_plain_text(text + 2);
    qv::rt_free(text);
    text = plain;
  }
  return push(text, collation);
}

// The caller must free the text. An empty string fills the slot for the destructor, so
// joined_comparison has to be called first if the real text is needed there.
char *GroupingKeyValues::take_comparison(size_t i) {
  char *text = comparisons_[i];
  comparisons_[i] = qv::rt_strdup("");
  return text;
}

char *GroupingKeyValues::joined_comparison() const {
  // Starts at 1 for the terminator; each text then adds its length and one separator.
  size_t length = 1;
  for (size_t i = 0; i < count_; ++i) length += std::strlen(comparisons_[i]) + 1;
  auto *out = static_cast<char *>(qv::rt_alloc(length));
  if (!out) return nullptr;
  size_t at = 0;
  for (size_t i = 0; i < count_; ++i) {
    size_t n = std::strlen(comparisons_[i]);
    std::memcpy(out + at, comparisons_[i], n);
    at += n;
    // The separator keeps the boundaries between values: "a", "b" gives "sa\x01sb\x01", but the
    // single value "ab" gives "sab\x01".
    out[at++] = '\x01';
  }
  out[at] = '\0';
  return out;
}

char *GroupingKeyValues::item_text(size_t i) const { return qv::rt_strdup(items_[i]); }

char *GroupingKeyValues::sequence_text() const {
  if (count_ == 0) return qv::rt_strndup(kCarrierEmptySequence.data(), kCarrierEmptySequence.size());
  if (count_ == 1) return qv::rt_strdup(items_[0]);
  auto *views = static_cast<std::string_view *>(qv::rt_alloc(count_ * sizeof(std::string_view)));
  if (!views) return nullptr;
  // The views borrow the item texts, so only the array of views is freed after encoding.
  for (size_t i = 0; i < count_; ++i) views[i] = items_[i];
  char *text = xpath_carrier_sequence_encode(views, count_);
  qv::rt_free(views);
  return text;
}
