// Map key identities (op:same-key), the key text of a value and the index
// of a map's keys.
#include "xpath/values/map_keys.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/big_magnitude.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/date_services.h"
#include "xpath/values/duration_time.h"
#include "xpath/values/item_texts.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"

namespace map_key_forms {

// Decides when two map keys are the same and finds keys quickly. A key text is reduced to an
// identity, a family letter followed by a canonical form, so that equal keys of different types
// give equal bytes. MapKeyIndex hashes identities into an open-addressed table and keeps their
// bytes in one pool, while xpath_carrier_map_find scans an encoded map and compares identities
// field by field. Other functions make the key text from a value. Running out of memory is
// reported apart from a key that is not there.
template <typename Buffer>
bool append(Buffer *out, std::string_view text) {
  for (char c : text)
    if (!out->push(c)) return false;
  return true;
}

bool append_double_text(MapKeyIdentity *out, double value) {
  // The shortest round-trip text of a double has at most 24 characters, so to_chars cannot run out
  // of room here.
  char buffer[32];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return append(out, std::string_view(buffer, written.ptr - buffer));
}

// Multiplies in place, least significant limb first. With limbs below the base the carry stays
// below the factor, so the 64-bit product cannot overflow; what is left of the carry becomes new
// top limbs.
bool multiply_small(MagnitudeLimbs *limbs, uint32_t factor) {
  uint64_t carry = 0;
  for (size_t i = 0; i < limbs->size(); ++i) {
    uint64_t product = uint64_t{(*limbs)[i]} * factor + carry;
    (*limbs)[i] = static_cast<uint32_t>(product % kMagnitudeBase);
    carry = product / kMagnitudeBase;
  }
  for (; carry != 0; carry /= kMagnitudeBase)
    if (!limbs->push(static_cast<uint32_t>(carry % kMagnitudeBase))) return false;
  return true;
}

// The exact decimal value of a finite non-zero double's magnitude, with
// the fraction's trailing zeros dropped: every double is a finite decimal.
bool append_exact_magnitude(MapKeyIdentity *out, double magnitude) {
  int exponent = 0;
  double fraction = std::frexp(magnitude, &exponent);
  // frexp gives a fraction from 0.5 up to 1, so scaling it by 2^53 yields the whole mantissa as an
  // exact integer.
  uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  // Ends only because the mantissa is not zero, hence the precondition. Example: 0.75 becomes 3
  // with exponent -2. An odd mantissa times a power of 5 stays odd, so the digits never end in 0
  // and match the trimmed form of a decimal.
  for (; (mantissa & 1) == 0; mantissa >>= 1) ++exponent;
  MagnitudeLimbs limbs;
  for (uint64_t m = mantissa; m != 0; m /= kMagnitudeBase)
    if (!limbs.push(static_cast<uint32_t>(m % kMagnitudeBase))) return false;
  // m * 2^e: doubled e times; m * 2^-e = m * 5^e / 10^e.
  size_t fraction_digits = 0;
  // At most 29 doublings a step, so the shifted factor fits in 32 bits.
  for (int left = exponent; left > 0; left -= 29)
    if (!multiply_small(&limbs, 1u << (left < 29 ? left : 29))) return false;
  if (exponent < 0) fraction_digits = static_cast<size_t>(-exponent);
  // 5^13 is 1220703125 and fits in 32 bits, 5^14 does not. For 0.75 the 3 is multiplied by 25,
  // giving 75 with two fraction digits.
  for (int left = -exponent; left > 0; left -= 13) {
    uint32_t power = 1;
    for (int i = 0; i < (left < 13 ? left : 13); ++i) power *= 5;
    if (!multiply_small(&limbs, power)) return false;
  }
  qv::GrowableArray<char, 64> digits;
  // Makes room for exactly the digits of the number, which magnitude_write then fills in.
  for (size_t i = magnitude_digit_count(limbs); i > 0; --i)
    if (!digits.push('0')) return false;
  magnitude_write(limbs, 1, digits.data());
  const std::string_view all(digits.data(), digits.size());
  if (fraction_digits == 0) return append(out, all);
  // No digits are left for the whole part, so zeros fill the gap after the point: 0.0625 has the
  // digits 625 and four fraction digits, which needs one zero.
  if (all.size() <= fraction_digits) {
    if (!append(out, "0.")) return false;
    for (size_t pad = all.size(); pad < fraction_digits; ++pad)
      if (!out->push('0')) return false;
    return append(out, all);
  }
  // The point goes before the last fraction digits: 2.5 arrives as "25" with one fraction digit
  // and leaves as "2.5".
  return append(out, all.substr(0, all.size() - fraction_digits)) && out->push('.') &&
         append(out, all.substr(all.size() - fraction_digits));
}

bool append_double_identity(MapKeyIdentity *out, double value) {
  if (std::isnan(value)) return append(out, "NaN");
  if (std::isinf(value)) return append(out, value < 0 ? "-INF" : "INF");
  // Catches negative zero as well, so both zeros share one identity, and keeps zero away from the
  // mantissa loop, which would not end on it.
  if (value == 0) return out->push('0');
  return (value > 0 || out->push('-')) && append_exact_magnitude(out, std::fabs(value));
}

// A decimal or integer text in its shortest form: no sign on zero, no
// leading zeros, no trailing fraction zeros, no point without a fraction.
bool append_decimal_identity(MapKeyIdentity *out, std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  std::string_view whole = text, fraction;
  if (size_t point = text.find('.'); point != std::string_view::npos) {
    whole = text.substr(0, point);
    fraction = text.substr(point + 1);
  }
  while (!whole.empty() && whole[0] == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  // Tested before the sign is written, so "-0.0" gives "0". Other texts keep their sign: "-007.50"
  // gives "-7.5", and ".5" gives "0.5".
  if (whole.empty() && fraction.empty()) return out->push('0');
  if (negative && !out->push('-')) return false;
  if (!append(out, whole.empty() ? std::string_view("0") : whole)) return false;
  return fraction.empty() || (out->push('.') && append(out, fraction));
}

bool all_digits(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

double parse_double(std::string_view text, bool single) {
  // std::from_chars does not accept a leading plus sign.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  // A single is rounded to float first and then widened, so the float 0.1 becomes
  // 0.100000001490116119384765625 and differs from the double 0.1.
  if (single) {
    float value = 0;
    auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    return parsed.ec == std::errc() ? static_cast<double>(value) : std::nan("");
  }
  double value = 0;
  auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  return parsed.ec == std::errc() ? value : std::nan("");
}

bool has_timezone(std::string_view text) {
  const size_t n = text.size();
  // The length test keeps n - 6 inside the text. The colon tells an offset from a date's hyphens:
  // "2024-01-15" has '-' six from the end, but no ':' three from the end.
  return n > 6 && (text[n - 1] == 'Z' || ((text[n - 6] == '+' || text[n - 6] == '-') && text[n - 3] == ':'));
}

// Dates, times and dates with times: the instant in seconds from a fixed
// point of the kind (a value without a timezone read as UTC), and whether
// the value has a timezone, which keys with and without never share.
bool append_instant_identity(MapKeyIdentity *out, char letter, const char *payload) {
  const char *origin = letter == kCarrierDate ? "1972-12-31" : letter == kCarrierDateTime ? "1972-12-31T00:00:00"
                                                                                          : "00:00:00";
  double seconds = 0;
  // A payload the calendar reader rejects stands for itself, so such keys are the same only when
  // their texts are.
  if (!quorvel_dt_difference(payload, origin, &seconds)) return append(out, payload);
  return out->push(has_timezone(payload) ? 'Z' : 'L') && append_double_text(out, seconds);
}

// A key without the derived-type mark it may carry: an xs:token key is
// the same key as the xs:string of the same text (op:same-key).
std::string_view without_derived_mark(std::string_view key) {
  // The length is tested before the cut, so a truncated mark is left in place as part of the key.
  return !key.empty() && key[0] == kCarrierDerivedMark && key.size() >= kCarrierDerivedMarkLength
             ? key.substr(kCarrierDerivedMarkLength)
             : key;
}

}  // namespace map_key_forms

using namespace map_key_forms;

// Builds the identity in out, replacing what was there; false means memory ran out. Strings,
// untyped values and URIs share 's' and numbers of all types share 'n', so the decimal 1.0 and the
// double 1 both give "n1".
bool xpath_map_key_identity(std::string_view key, MapKeyIdentity *out) {
  out->clear();
  key = without_derived_mark(key);
  if (key.empty() || key[0] != kCarrierMark) {
    // The plain mark only says that text follows; without it the key equals the same string
    // written with no mark.
    if (!key.empty() && key[0] == kCarrierPlainMark) key.remove_prefix(1);
    return out->push('s') && append(out, key);
  }
  const char letter = key.size() > 1 ? key[1] : 0;
  const std::string_view payload = key.substr(key.size() > 1 ? 2 : key.size());
  // The calendar readers take NUL-terminated texts; a key may be a field
  // inside a map text.
  qv::GrowableArray<char, 64> terminated;
  if (!append(&terminated, payload) || !terminated.push('\0')) return false;
  switch (letter) {
    case kCarrierUntypedAtomic:
    case kCarrierAnyUri: return out->push('s') && append(out, payload);
    case kCarrierNumber:
      // Integer texts skip the double: 9007199254740993 would round to 9007199254740992 there and
      // merge two different keys.
      if (all_digits(payload)) return out->push('n') && append_decimal_identity(out, payload);
      return out->push('n') && append_double_identity(out, parse_double(payload, false));
    case kCarrierDecimal: return out->push('n') && append_decimal_identity(out, payload);
    case kCarrierDouble: return out->push('n') && append_double_identity(out, parse_double(payload, false));
    case kCarrierFloat:
      // Function items also reach this case by their letter; they are no numbers and keep their
      // whole text as identity.
      if (carrier_is_function(key.data())) break;
      return out->push('n') && append_double_identity(out, parse_double(payload, true));
    case kCarrierBoolean: return out->push('b') && out->push(!payload.empty() && payload[0] == 't' ? '1' : '0');
    case kCarrierDate:
    case kCarrierDateTime:
    case kCarrierTime: return out->push(letter) && append_instant_identity(out, letter, terminated.data());
    case kCarrierQName: {
      // Only the URI and the local name count, with a separator between them so that their
      // boundary stays visible.
      const CarriedQName name = xpath_carried_qname(payload);
      return out->push(letter) && append(out, name.uri) && out->push(kCarrierKeyEnd) && append(out, name.local);
    }
    case kCarrierDuration: {
      DurationParts parts{};
      if (!duration_parse(terminated.data(), &parts)) break;
      return out->push(letter) && append_double_text(out, parts.months) && out->push(',') &&
             append_double_text(out, parts.seconds);
    }
    case kCarrierHexBinary:
      if (!out->push(letter)) return false;
      // Hex digits are raised to upper case, because "0f" and "0F" are the same bytes.
      for (char c : payload)
        if (!out->push(c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c)) return false;
      return true;
    default: break;
  }
  // Whatever has no canonical form is its own identity. It still begins with the carrier mark, so
  // it cannot meet a string or number identity.
  return append(out, key);
}

bool xpath_map_keys_same(std::string_view a, std::string_view b, bool *failed) {
  *failed = false;
  a = without_derived_mark(a);
  b = without_derived_mark(b);
  const bool plain_a = a.empty() || (a[0] != kCarrierMark && a[0] != kCarrierPlainMark);
  const bool plain_b = b.empty() || (b[0] != kCarrierMark && b[0] != kCarrierPlainMark);
  // For two unmarked keys the identity would be 's' and the same text, so comparing the texts
  // directly gives the same answer without building either.
  if (plain_a && plain_b) return a == b;
  MapKeyIdentity x, y;
  if (!xpath_map_key_identity(a, &x) || !xpath_map_key_identity(b, &y)) {
    *failed = true;
    return false;
  }
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size()) == 0;
}

char *xpath_map_key_item_text(const QuorvelNode *item) {
  if (xpath_item_is_node(item)) {
    char *value = get_node_text(item);
    // A node is atomized: its string value becomes an untyped atomic key, which shares its
    // identity with the equal string.
    char *text = value != nullptr ? xpath_carrier_typed_text(kCarrierUntypedAtomic, value) : nullptr;
    qv::rt_free(value);
    return text;
  }
  // The key keeps its derived type (xs:token, xs:int, ...).
  char *text = xpath_node_item_text_typed(item);
  // A date carrier with nothing after its letter is cut to the empty text, the same text that a
  // key without items gives.
  if (text != nullptr && carrier_letter(text) == kCarrierDate && text[2] == '\0') text[0] = '\0';
  return text;
}

char *xpath_map_key_text(const XPathEvalContext *ctx, const QuorvelXPathResult *key) {
  if (key->kind == QUORVEL_XPATH_NODESET) {
    const XPathNodeArray *items = key->value.nodes;
    const QuorvelNode *single = nullptr;
    size_t count = 0;
    // Markers are skipped. The last real item is remembered, and it is used only when it turns out
    // to be the only one.
    for (uint64_t i = 0; items != nullptr && i < items->count; ++i)
      if (!xpath_item_is_marker(items->items[i])) {
        single = items->items[i];
        ++count;
      }
    if (count == 0) return qv::rt_strdup("");
    if (count == 1) return xpath_map_key_item_text(single);
    return xpath_value_text(ctx, key);
  }
  char *text = xpath_item_text_typed_of(ctx, key);
  if (text != nullptr && carrier_letter(text) == kCarrierDate && text[2] == '\0') text[0] = '\0';
  return text;
}

namespace map_key_forms {

uint64_t identity_hash(std::string_view identity) {
  uint64_t hash = 1469598103934665603ull;
  // Bytes are taken as unsigned, so characters above 127 do not sign-extend into the upper bits of
  // the hash.
  for (unsigned char c : identity) hash = (hash ^ c) * 1099511628211ull;
  // Spread the bits (the 64-bit finalizer of MurmurHash3): FNV alone leaves
  // the low bits of keys that differ in their last digit close together,
  // which the index's power-of-two table would pile into runs.
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ull;
  return hash ^ (hash >> 33);
}

}  // namespace map_key_forms

MapKeyIndex::~MapKeyIndex() { qv::rt_free(slots_); }

bool MapKeyIndex::grow() { return rehash(capacity_ == 0 ? 16 : capacity_ * 2); }

// Makes room for count keys in all at no more than half load: 100 keys on an empty index double 16
// up to 256, since 128 / 2 is still too few.
bool MapKeyIndex::reserve(size_t count) {
  size_t capacity = capacity_ == 0 ? 16 : capacity_;
  while (capacity / 2 < count) {
    // Refuses before the doubled table's size in bytes could overflow size_t.
    if (capacity > (static_cast<size_t>(-1) / sizeof(Slot)) / 4) return false;
    capacity *= 2;
  }
  return capacity == capacity_ || rehash(capacity);
}

bool MapKeyIndex::rehash(size_t capacity) {
  // Zeroed slots are free ones: a large table comes from fresh zero pages
  // without a pass that writes them.
  auto *slots = static_cast<Slot *>(qv::rt_calloc(capacity, sizeof(Slot)));
  // The old table is untouched until the new one is complete, so the index remains usable after a
  // failure.
  if (slots == nullptr) return false;
  for (size_t i = 0; i < capacity_; ++i) {
    if (slots_[i].held == 0) continue;
    // The mask replaces a modulo and needs a power-of-two capacity. Stored hashes are reused, and
    // no identities are compared because the keys held are already distinct.
    size_t at = slots_[i].hash & (capacity - 1);
    while (slots[at].held != 0) at = (at + 1) & (capacity - 1);
    slots[at] = slots_[i];
  }
  qv::rt_free(slots_);
  slots_ = slots;
  capacity_ = capacity;
  return true;
}

// Gives the slot that holds the identity or the free slot where it belongs. It needs a non-empty
// table with a free slot in it, which the half-load rule of insert guarantees; otherwise the loop
// would not end.
size_t MapKeyIndex::probe(uint64_t hash, std::string_view identity) const {
  size_t at = hash & (capacity_ - 1);
  for (;; at = (at + 1) & (capacity_ - 1)) {
    const Slot &slot = slots_[at];
    if (slot.held == 0) return at;
    // The hash and the length are cheap filters; the bytes in the pool decide, so colliding hashes
    // do not merge keys.
    if (slot.hash == hash && slot.length == identity.size() &&
        std::memcmp(pool_.data() + slot.offset, identity.data(), identity.size()) == 0)
      return at;
  }
}

// Adds the key under the entry number unless the same key is there already; held receives the
// number that stands, the first one given for a duplicate. False means memory ran out.
bool MapKeyIndex::insert(std::string_view key, size_t entry, size_t *held) {
  MapKeyIdentity identity;
  if (!xpath_map_key_identity(key, &identity)) return false;
  // Growth comes before the probe, because rehashing moves the slots and would leave the reference
  // below dangling. A table of 16 takes 8 keys; the ninth makes 18 > 16 and doubles it.
  if ((used_ + 1) * 2 > capacity_ && !grow()) return false;
  const std::string_view text(identity.data(), identity.size());
  const uint64_t hash = identity_hash(text);
  Slot &slot = slots_[probe(hash, text)];
  if (slot.held != 0) {
    *held = slot.held - 1;
    return true;
  }
  const size_t offset = pool_.size();
  if (!append(&pool_, text)) {
    // Drops a half-written identity, so a failed insert leaves no stray bytes in the pool.
    pool_.truncate(offset);
    return false;
  }
  // The entry is stored plus one, because 0 in held marks a free slot; entry 0 is therefore held
  // as 1.
  slot = Slot{hash, offset, text.size(), entry + 1};
  ++used_;
  *held = entry;
  return true;
}

size_t MapKeyIndex::find(std::string_view key, bool *failed) const {
  *failed = false;
  // An index that never grew has no slots, and probing it would read through a null table.
  if (capacity_ == 0) return kAbsent;
  MapKeyIdentity identity;
  if (!xpath_map_key_identity(key, &identity)) {
    *failed = true;
    return kAbsent;
  }
  const std::string_view text(identity.data(), identity.size());
  // For a missing key held is 0 and the subtraction wraps around, so kAbsent has to be the largest
  // size_t value.
  return slots_[probe(identity_hash(text), text)].held - 1;
}

// Searches the map text in order: 1 with the value's field, 0 when the key is absent or the text
// is no map, -1 when memory runs out. The field is a view into the map, still encoded, and lasts
// only as long as that text.
int xpath_carrier_map_find(const char *map, std::string_view key, std::string_view *value_field) {
  CarrierFieldReader reader{};
  if (map == nullptr || !carrier_fields_begin(map, &reader)) return 0;
  MapKeyIdentity wanted, seen;
  if (!xpath_map_key_identity(key, &wanted)) return -1;
  const bool wanted_string = wanted.size() > 0 && wanted[0] == 's';
  // The wanted key without its family letter, for direct comparison with unmarked fields.
  const std::string_view wanted_text(wanted.data() + 1, wanted.size() > 0 ? wanted.size() - 1 : 0);
  std::string_view field, value;
  while (carrier_fields_next(&reader, &field, &value)) {
    // A plain string key is its own identity after the family letter.
    if (field.find(kCarrierFieldEscape) == std::string_view::npos &&
        (field.empty() ||
         (field[0] != kCarrierMark && field[0] != kCarrierPlainMark && field[0] != kCarrierDerivedMark))) {
      if (wanted_string && field == wanted_text) {
        *value_field = value;
        return 1;
      }
      // An unmarked field is a string, so failing the direct comparison settles it without
      // building an identity.
      continue;
    }
    // Typed keys by identity, decoded first when escaped.
    char *decoded = nullptr;
    std::string_view plain = field;
    // Marks can be judged only after decoding, since the escaped form of a key differs from the
    // text its identity is made from.
    if (field.find(kCarrierFieldEscape) != std::string_view::npos) {
      bool malformed = false;
      decoded = xpath_carrier_field_decode(field, &malformed);
      if (decoded == nullptr) return -1;
      plain = decoded;
    }
    const bool read = xpath_map_key_identity(plain, &seen);
    // The identity holds its own copy of the bytes, so the decoded text can go before the
    // comparison; for an unescaped field the pointer is NULL.
    qv::rt_free(decoded);
    if (!read) return -1;
    if (seen.size() == wanted.size() && std::memcmp(seen.data(), wanted.data(), seen.size()) == 0) {
      *value_field = value;
      return 1;
    }
  }
  return 0;
}
