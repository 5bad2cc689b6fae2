// Atomic equality by type family: untyped texts, booleans by value, numbers
// by value (decimals exactly), dates and times as instants in UTC,
// durations by months and seconds, QNames by expanded name, every other
// family by its lexical text.
#include "xpath/values/wide_exact_numbers.h"
#include "xpath/values/atomic_equal.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/duration_time.h"
#include "xpath/values/number_text.h"
#include "xpath/values/typed_compare.h"

namespace {

enum Family : char { kUntyped = 0, kNumeric = 'N' };

char family_of(const char *text) {
  char letter = carrier_letter(text);
  switch (letter) {
    case 0:
    case kCarrierAttribute:
    case kCarrierMap:
    // xs:anyURI is promoted to xs:string and xs:untypedAtomic compared as
    // one: both are equal to the string of the same text.
    case kCarrierAnyUri:
    case kCarrierUntypedAtomic:
      return kUntyped;
    case kCarrierDouble:
    case kCarrierNumber:
      return kNumeric;
    default:
      return letter;
  }
}

bool is_number_family(char family) {
  return family == kNumeric || family == kCarrierDecimal || family == kCarrierFloat;
}

bool same_time(const char *a, const char *b, bool *both_times) {
  double ua, ub;
  *both_times = quorvel_time_norm_seconds(a, &ua, nullptr) && quorvel_time_norm_seconds(b, &ub, nullptr);
  return *both_times && ua == ub;
}

// The digits of a plain decimal without sign, leading zeros of the integer
// part and trailing zeros of the fraction; false for other texts.
bool decimal_canonical(std::string_view t, bool *negative, std::string_view *integer, std::string_view *fraction) {
  *negative = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  size_t point = t.find('.');
  *integer = t.substr(0, point);
  *fraction = point == std::string_view::npos ? std::string_view() : t.substr(point + 1);
  if (integer->empty() && fraction->empty()) return false;
  for (char c : *integer)
    if (c < '0' || c > '9') return false;
  for (char c : *fraction)
    if (c < '0' || c > '9') return false;
  while (!integer->empty() && integer->front() == '0') integer->remove_prefix(1);
  while (!fraction->empty() && fraction->back() == '0') fraction->remove_suffix(1);
  if (integer->empty() && fraction->empty()) *negative = false;  // -0.0 is 0
  return true;
}

int numbers_equal(char fa, const char *pa, char fb, const char *pb, int nan_equal, bool exact) {
  if (exact) {
    bool na, nb;
    std::string_view ia, fra, ib, frb;
    if (decimal_canonical(pa, &na, &ia, &fra) && decimal_canonical(pb, &nb, &ib, &frb))
      return na == nb && ia == ib && fra == frb;
  }
  size_t used;
  double a = xpath_read_double(pa, &used);
  if (!used) a = NAN;
  double b = xpath_read_double(pb, &used);
  if (!used) b = NAN;
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? nan_equal != 0 : 0;
  // A float side is compared in single precision, and so is a decimal
  // compared with a float; a double keeps its full precision.
  bool single = fa == kCarrierFloat || fb == kCarrierFloat;
  auto narrow = [single](char family, double v) {
    return single && (family == kCarrierFloat || family == kCarrierDecimal) ? static_cast<double>(static_cast<float>(v))
                                                                            : v;
  };
  return narrow(fa, a) == narrow(fb, b);
}

bool durations_equal(const char *a, const char *b) {
  DurationParts x, y;
  if (duration_parse(a, &x) && duration_parse(b, &y)) return x.months == y.months && x.seconds == y.seconds;
  return std::strcmp(a, b) == 0;
}

}  // namespace

extern "C" int quorvel_atom_seq_eq_n(const char *a, const char *b, int nan_equal) {
  if (!a || !b) return 0;
  char fa = family_of(a), fb = family_of(b);
  const char *va = carrier_text_value(a), *vb = carrier_text_value(b);
  if (fa == kUntyped && fb == kUntyped) {
    bool both_times;
    bool equal_times = same_time(va, vb, &both_times);
    return both_times ? equal_times : std::strcmp(va, vb) == 0;
  }
  if (fa == kUntyped || fb == kUntyped) return 0;
  if (fa == kCarrierBoolean && fb == kCarrierBoolean) return (a[2] == 't') == (b[2] == 't');
  if (is_number_family(fa) && is_number_family(fb))
    return numbers_equal(fa, a + 2, fb, b + 2, nan_equal, xpath_exact_carrier_digits(a) != nullptr && xpath_exact_carrier_digits(b) != nullptr);
  if (fa != fb) return 0;
  if (fa == kCarrierTime) {
    bool both_times;
    bool equal_times = same_time(a + 2, b + 2, &both_times);
    return both_times ? equal_times : std::strcmp(a + 2, b + 2) == 0;
  }
  if (fa == kCarrierDuration) return durations_equal(a + 2, b + 2);
  if (const int same = xpath_temporal_texts_equal(fa, a + 2, b + 2); same >= 0) return same;
  if (fa == kCarrierQName) {
    const CarriedQName x = xpath_carried_qname(a + 2), y = xpath_carried_qname(b + 2);
    return x.uri == y.uri && x.local == y.local;
  }
  return std::strcmp(a + 2, b + 2) == 0;
}
