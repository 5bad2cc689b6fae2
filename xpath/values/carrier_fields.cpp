// Writing and reading maps, arrays and sequences as carrier texts.
#include "xpath/values/carrier_fields.h"

#include <charconv>
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/carrier_format.h"

namespace {

// A growing heap text; `failed` sticks after the first allocation failure.
struct TextBuilder {
  char *data = nullptr;
  size_t length = 0, capacity = 0;
  bool failed = false;

  ~TextBuilder() { qv::rt_free(data); }

  bool reserve(size_t extra) {
    if (failed) return false;
    // One byte beyond the request is always counted, so take can add the NUL. With length 30,
    // capacity 32 and 5 more bytes, 36 are needed and the capacity doubles to 64.
    if (length + extra + 1 <= capacity) return true;
    size_t grown = capacity ? capacity : 32;
    while (grown < length + extra + 1) grown *= 2;
    auto *d = static_cast<char *>(qv::rt_realloc(data, grown));
    // data still holds the old pointer here, so the destructor can free it. Later appends do
    // nothing, which lets callers append without checks and test only the result of take.
    if (!d) return !(failed = true);
    data = d;
    capacity = grown;
    return true;
  }
  void byte(char c) {
    if (reserve(1)) data[length++] = c;
  }
  void bytes(std::string_view s) {
    if (reserve(s.size())) {
      std::memcpy(data + length, s.data(), s.size());
      length += s.size();
    }
  }
  void escaped(std::string_view s) {
    for (char c : s) {
      switch (c) {
        // The literals are split because a hexadecimal escape would otherwise swallow the digit or
        // letter after it. Escaping keeps nested entry bytes out of the outer level: an inner 0x02
        // is stored as 0x0E '2', so a scan for 0x02 stops only at this level's entries.
        case kCarrierKeyEnd: bytes("\x0E" "1"); break;
        case kCarrierEntryStart: bytes("\x0E" "2"); break;
        case kCarrierFieldEscape: bytes("\x0E" "E"); break;
        default: byte(c);
      }
    }
  }
  // Hands the text over (NUL-terminated), or NULL after a failure.
  char *take() {
    // Even an empty text needs a block for its NUL, hence the reserve of zero bytes.
    if (!reserve(0)) return nullptr;
    data[length] = '\0';
    char *out = data;
    // Ownership passes to the caller; without this the destructor would free the returned text.
    data = nullptr;
    return out;
  }
};

void position_key(size_t position, char *out, std::string_view *key) {
  auto end = std::to_chars(out, out + 24, position).ptr;
  *key = std::string_view(out, static_cast<size_t>(end - out));
}

// Reads a key that is exactly a position 1..n written without sign or
// leading zeros; 0 otherwise.
size_t key_position(std::string_view key, size_t n) {
  if (key.empty() || key[0] == '0') return 0;
  size_t value = 0;
  auto r = std::from_chars(key.data(), key.data() + key.size(), value);
  // The whole key must be consumed, and a value that overflows or exceeds n is refused. With n =
  // 3, "2" gives 2, while "02", "2x" and "4" give 0.
  if (r.ec != std::errc() || r.ptr != key.data() + key.size() || value > n) return 0;
  return value;
}

// Counts with the same walker that decode_fields uses, so both see the same n entries. A text that
// is not composite counts 0.
size_t count_fields(const char *text) {
  CarrierFieldReader reader{};
  size_t n = 0;
  std::string_view k, v;
  if (carrier_fields_begin(text, &reader))
    while (carrier_fields_next(&reader, &k, &v)) ++n;
  return n;
}

// At least one slot is requested, so that NULL means a failed allocation and not an empty list.
// The zero fill lets a partly decoded array be freed slot by slot.
char **new_items(size_t n) { return static_cast<char **>(qv::rt_calloc(n ? n : 1, sizeof(char *))); }

// Decodes the n fields of a map or sequence text into `values` (and the
// keys into `keys` when given), each at its array position with
// `by_position`. On failure every string made and `values` are freed (the
// caller frees `keys`).
bool decode_fields(const char *text, char **keys, char **values, size_t n, bool by_position, bool marked = false) {
  if (n == 0) return true;
  CarrierFieldReader reader{};
  carrier_fields_begin(text, &reader);
  std::string_view k, v;
  bool malformed = false;
  for (size_t i = 0; carrier_fields_next(&reader, &k, &v); ++i) {
    // Key "2" fills slot 1. By position, the text must already have passed xpath_carrier_is_array,
    // as decode_list ensures: a key_position of 0 would wrap around to a huge index.
    size_t slot = by_position ? key_position(k, n) - 1 : i;
    const auto decode = marked ? xpath_carrier_field_decode_marked : xpath_carrier_field_decode;
    if (keys && !(keys[slot] = decode(k, &malformed))) break;
    values[slot] = decode(v, &malformed);
    if (!values[slot]) break;
    // Success is reported only once the nth field is stored; any other way out of the loop reaches
    // the cleanup.
    if (i + 1 == n) return true;
  }
  if (keys)
    for (size_t i = 0; i < n; ++i) qv::rt_free(keys[i]);
  free_items(values, n);
  return false;
}

}  // namespace

namespace {

// Writes a prefix and one field per value; `key_of(i, digits)` gives the key
// of entry i (keys are escaped unless they are positions), or nothing for a
// sequence.
template <typename KeyOf>
char *encode_fields(std::string_view prefix, const std::string_view *values, size_t count, KeyOf key_of) {
  TextBuilder b;
  b.bytes(prefix);
  char digits[24];
  for (size_t i = 0; i < count; ++i) {
    b.byte(kCarrierEntryStart);
    // key_of writes the key into the builder itself and returns whether a key was written, so
    // sequences get no separator.
    if (key_of(i, digits, b)) b.byte(kCarrierKeyEnd);
    b.escaped(values[i]);
  }
  return b.take();
}

}  // namespace

char *xpath_carrier_map_encode(const std::string_view *keys, const std::string_view *values, size_t count) {
  return encode_fields(kCarrierMapPrefix, values, count, [keys](size_t i, char *, TextBuilder &b) {
    b.escaped(keys[i]);
    return true;
  });
}

char *xpath_carrier_array_encode(const std::string_view *members, size_t count) {
  return encode_fields(kCarrierArrayPrefix, members, count, [](size_t i, char *digits, TextBuilder &b) {
    std::string_view key;
    // Positions start at 1. They hold digits only, so they go in without escaping.
    position_key(i + 1, digits, &key);
    b.bytes(key);
    return true;
  });
}

char *xpath_carrier_sequence_encode(const std::string_view *items, size_t count) {
  return encode_fields(kCarrierSequencePrefix, items, count, [](size_t, char *, TextBuilder &) { return false; });
}

bool xpath_carrier_is_map(const char *text) {
  return xpath_carrier_is_plain_map(text) ||
         (text && std::strncmp(text, kCarrierArrayPrefix.data(), kCarrierArrayPrefix.size()) == 0);
}

bool xpath_carrier_is_plain_map(const char *text) {
  return text && std::strncmp(text, kCarrierMapPrefix.data(), kCarrierMapPrefix.size()) == 0;
}

bool xpath_carrier_is_sequence(const char *text) {
  return text && std::strncmp(text, kCarrierSequencePrefix.data(), kCarrierSequencePrefix.size()) == 0;
}

bool carrier_fields_begin(const char *text, CarrierFieldReader *reader) {
  // Sequences are told apart first because their entries have no key part to split off.
  reader->sequence = xpath_carrier_is_sequence(text);
  if (!reader->sequence && !xpath_carrier_is_map(text)) return false;
  reader->cursor = text + kCarrierMapPrefix.size();  // both prefixes have four bytes
  return true;
}

bool carrier_fields_next(CarrierFieldReader *reader, std::string_view *key, std::string_view *value) {
  const char *p = reader->cursor;
  if (*p != kCarrierEntryStart) return false;
  ++p;
  *key = std::string_view();
  if (!reader->sequence) {
    const char *end = std::strchr(p, kCarrierKeyEnd);
    // The cursor has not moved, so an entry without a key end stops the walk for later calls too.
    if (!end) return false;
    *key = std::string_view(p, static_cast<size_t>(end - p));
    p = end + 1;
  }
  const char *end = p;
  while (*end && *end != kCarrierEntryStart) ++end;
  *value = std::string_view(p, static_cast<size_t>(end - p));
  // The value runs to the next entry start or the NUL, which is where the following call looks for
  // its 0x02.
  reader->cursor = end;
  return true;
}

char *xpath_carrier_field_decode(std::string_view escaped, bool *malformed) {
  char *text = xpath_carrier_field_decode_marked(escaped, malformed);
  // A failed decode gives NULL, which counts as unmarked and is returned as it is.
  if (carrier_derived_code(text) != 0) {
    const size_t rest = std::strlen(text + kCarrierDerivedMarkLength);
    // The ranges overlap, so memmove is needed; the extra byte carries the NUL along. A text of
    // 0x0E "T1fabc" becomes "abc".
    std::memmove(text, text + kCarrierDerivedMarkLength, rest + 1);
  }
  return text;
}

char *xpath_carrier_field_decode_marked(std::string_view escaped, bool *malformed) {
  *malformed = false;
  // Each escape pair shrinks to one byte, so the escaped length plus the NUL is enough room.
  auto *out = static_cast<char *>(qv::rt_alloc(escaped.size() + 1));
  if (!out) return nullptr;
  size_t at = 0;
  for (size_t i = 0; i < escaped.size(); ++i) {
    char c = escaped[i];
    if (c == kCarrierFieldEscape) {
      // An escape byte at the very end reads as code 0 and is malformed, like an unknown code.
      char code = i + 1 < escaped.size() ? escaped[++i] : 0;
      c = code == '1' ? kCarrierKeyEnd : code == '2' ? kCarrierEntryStart : code == 'E' ? kCarrierFieldEscape : 0;
      if (!c) {
        *malformed = true;
        qv::rt_free(out);
        return nullptr;
      }
    }
    out[at++] = c;
  }
  out[at] = '\0';
  return out;
}

void free_items(char **items, size_t count) {
  if (!items) return;
  for (size_t i = 0; i < count; ++i) qv::rt_free(items[i]);
  qv::rt_free(items);
}

bool xpath_carrier_is_array(const char *text) {
  // xpath_carrier_is_map accepts both prefixes, so ruling out the plain map leaves the array
  // prefix.
  if (!xpath_carrier_is_map(text) || xpath_carrier_is_plain_map(text)) return false;
  size_t n = count_fields(text);
  // An array without entries is valid and has no keys to check.
  if (n == 0) return true;
  // Arrays the library writes hold their keys in order: answer those
  // without allocating, so that running out of memory cannot turn an
  // array into a map.
  CarrierFieldReader in_order{};
  carrier_fields_begin(text, &in_order);
  std::string_view key, value;
  size_t expected = 1;
  while (carrier_fields_next(&in_order, &key, &value) && key_position(key, n) == expected) ++expected;
  // expected passes n only if every key matched in order; otherwise the keys may still be a
  // permutation.
  if (expected == n + 1) return true;
  // Each position 1..n exactly once: a bitmap of the positions seen.
  auto *seen = static_cast<unsigned char *>(qv::rt_calloc(n + 1, 1));
  if (!seen) return false;
  CarrierFieldReader reader{};
  carrier_fields_begin(text, &reader);
  std::string_view k, v;
  bool array = true;
  while (array && carrier_fields_next(&reader, &k, &v)) {
    size_t position = key_position(k, n);
    // A key outside 1..n or one seen before ends the check. As there are n entries, n distinct
    // positions cover the range: with n = 3, keys 2, 3, 1 pass and 2, 1, 2 fail at the third.
    array = position && !seen[position];
    if (array) seen[position] = 1;
  }
  qv::rt_free(seen);
  return array;
}

namespace {

// The members of an array or the items of a sequence, decoded.
int decode_list(const char *text, bool array, char ***out, size_t *count, bool marked) {
  *out = nullptr;
  *count = 0;
  if (array ? !xpath_carrier_is_array(text) : !xpath_carrier_is_sequence(text)) return 0;
  size_t n = count_fields(text);
  char **items = new_items(n);
  // When decoding fails, decode_fields has already freed items and its strings. The outputs are
  // set only after success, so a failure leaves them NULL and 0. An empty list succeeds with a
  // non-NULL array that the caller must still free.
  if (!items || !decode_fields(text, nullptr, items, n, array, marked)) return 0;
  *out = items;
  *count = n;
  return 1;
}

}  // namespace

int xpath_carrier_array_members(const char *text, char ***members, size_t *count) {
  return decode_list(text, true, members, count, false);
}

int xpath_carrier_sequence_items(const char *text, char ***items, size_t *count) {
  return decode_list(text, false, items, count, false);
}

int xpath_carrier_array_members_marked(const char *text, char ***members, size_t *count) {
  return decode_list(text, true, members, count, true);
}

int xpath_carrier_sequence_items_marked(const char *text, char ***items, size_t *count) {
  return decode_list(text, false, items, count, true);
}

namespace {

int map_entries(const char *text, char ***keys, char ***values, size_t *count, bool marked) {
  *keys = *values = nullptr;
  *count = 0;
  // Arrays pass too and yield their position keys as strings, with entries in written order and
  // not sorted by position.
  if (!xpath_carrier_is_map(text)) return 0;
  size_t n = count_fields(text);
  char **ks = new_items(n), **vs = new_items(n);
  // One of the two allocations may have succeeded, so both are released.
  if (!ks || !vs) {
    qv::rt_free(ks);
    qv::rt_free(vs);
    return 0;
  }
  if (!decode_fields(text, ks, vs, n, false, marked)) {
    // decode_fields has freed the values and each key string, which leaves only the key array
    // itself.
    qv::rt_free(ks);
    return 0;
  }
  *keys = ks;
  *values = vs;
  *count = n;
  return 1;
}

}  // namespace

int xpath_carrier_map_entries(const char *text, char ***keys, char ***values, size_t *count) {
  return map_entries(text, keys, values, count, false);
}

// The flag applies to both halves of an entry, so marks on keys are kept as well as those on
// values.
int xpath_carrier_map_entries_marked(const char *text, char ***keys, char ***values, size_t *count) {
  return map_entries(text, keys, values, count, true);
}
