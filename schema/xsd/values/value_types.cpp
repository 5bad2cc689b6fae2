// The table of value types and the canonical forms of key values.
#include "schema/xsd/values/value_types.h"

#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/values/value_order.h"

namespace {

// capacity must be a power of two for the mask to work. The index comes from bits 20 upwards,
// after the multiplication has spread the low bits of the address into them.
size_t slot_of(const QuorvelElement *element, const char *attribute, size_t capacity) {
  uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(element));
  if (attribute)
    for (const char *p = attribute; *p; ++p) key = (key ^ static_cast<unsigned char>(*p)) * 1099511628211ULL;
  key *= 0x9E3779B97F4A7C15ULL;
  return static_cast<size_t>(key >> 20) & (capacity - 1);
}

bool same_value(const QuorvelElement *element, const char *attribute, const QuorvelElement *e, const char *a) {
  if (element != e) return false;
  // A null attribute stands for the element's own value, which must not match an attribute of the
  // same element.
  if (!attribute || !a) return attribute == a;
  return std::strcmp(attribute, a) == 0;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// "-0012.500" as "-12.5", "+0.0" as "0"; NULL when the text is no decimal.
char *canonical_decimal(const char *value) {
  // Unlike read_decimal, this one accepts spaces around the number.
  const char *p = value;
  while (is_space(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  const char *int_start = p;
  while (*p >= '0' && *p <= '9') ++p;
  const char *int_end = p;
  const char *frac_start = p, *frac_end = p;
  if (*p == '.') {
    frac_start = ++p;
    while (*p >= '0' && *p <= '9') ++p;
    frac_end = p;
  }
  const char *rest = p;
  while (is_space(*rest)) ++rest;
  if (*rest || (int_start == int_end && frac_start == frac_end)) return nullptr;
  while (int_start < int_end && *int_start == '0') ++int_start;
  while (frac_end > frac_start && frac_end[-1] == '0') --frac_end;
  // Clears the sign so that "-0.0" and "0" get the same key.
  if (int_start == int_end && frac_start == frac_end) negative = false;
  const size_t int_length = static_cast<size_t>(int_end - int_start);
  const size_t frac_length = static_cast<size_t>(frac_end - frac_start);
  // The 6 extra bytes cover the two tag characters, the sign, a lone '0', the point and the
  // terminator.
  auto *out = static_cast<char *>(qv::rt_alloc(int_length + frac_length + 6));
  if (!out) return nullptr;
  // The byte 1 in front is not a legal XML 1.0 character, so a typed key cannot equal a plain text
  // one; the letter after it keeps decimal, float and double keys apart.
  char *w = out;
  *w++ = '\x01';
  *w++ = 'd';
  if (negative) *w++ = '-';
  if (int_length) {
    std::memcpy(w, int_start, int_length);
    w += int_length;
  } else {
    *w++ = '0';
  }
  if (frac_length) {
    *w++ = '.';
    std::memcpy(w, frac_start, frac_length);
    w += frac_length;
  }
  *w = '\0';
  return out;
}

// A float or double by the bits of its value (every NaN is one value; 0 and
// -0 stay apart, as they are not identical), tagged with the type.
char *canonical_floating(const char *value, bool single) {
  double d = 0;
  if (!xsd_read_double(value, &d)) return nullptr;
  uint64_t bits = 0;
  if (d != d) {
    bits = 0x7FF8000000000000ULL;
  } else if (single) {
    // The value is rounded to float before its bits are taken; "1" gives 3f800000, printed after
    // eight zeros.
    float f = static_cast<float>(d);
    uint32_t b32 = 0;
    std::memcpy(&b32, &f, sizeof b32);
    bits = b32;
  } else {
    std::memcpy(&bits, &d, sizeof bits);
  }
  auto *out = static_cast<char *>(qv::rt_alloc(2 + 16 + 1));
  if (!out) return nullptr;
  out[0] = '\x01';
  out[1] = single ? 'f' : 'g';
  for (int i = 0; i < 16; ++i) out[2 + i] = "0123456789abcdef"[(bits >> (60 - 4 * i)) & 0xF];
  out[18] = '\0';
  return out;
}

}  // namespace

XsdValueTypes::~XsdValueTypes() { qv::rt_free(slots_); }

bool XsdValueTypes::grow() {
  // Doubling from 256 keeps the capacity a power of two, as slot_of needs.
  const size_t capacity = capacity_ ? capacity_ * 2 : 256;
  auto *slots = static_cast<Slot *>(qv::rt_calloc(capacity, sizeof(Slot)));
  // The old table is still in place on this path, so earlier notes survive.
  if (!slots) return false;
  for (size_t i = 0; i < capacity_; ++i) {
    if (!slots_[i].element) continue;
    size_t at = slot_of(slots_[i].element, slots_[i].attribute, capacity);
    while (slots[at].element) at = (at + 1) & (capacity - 1);
    slots[at] = slots_[i];
  }
  qv::rt_free(slots_);
  slots_ = slots;
  capacity_ = capacity;
  return true;
}

// Reads the last step of each alternative of each field path: an
// attribute or element name (its prefix dropped), or a wildcard or the
// context node, which any name may stand for.
bool XsdValueTypes::wanted(bool attribute, const char *local) {
  // The names are gathered on the first call and kept, so xsd_ must be set before it, as note
  // does.
  if (!names_built_) {
    names_built_ = true;
    for (const XsdIdentityConstraintSet *set = xsd_->identity_sets; set; set = set->next) {
      for (const XsdIdentityConstraint *c = set->constraints; c; c = c->next) {
        for (size_t f = 0; f < c->field_count && f < kXsdMaxFields; ++f) {
          for (const char *p = c->fields[f]; p && *p;) {
            const char *end = std::strchr(p, '|');
            if (!end) end = p + std::strlen(p);
            // The step is found by walking back from the end of the alternative: "x:row/@id" stops
            // at '@' and gives attribute "id", while "a/x:b" gives element "b".
            const char *step = end;
            while (step > p && step[-1] != '/' && step[-1] != ':' && step[-1] != '@') --step;
            const bool at = step > p && step[-1] == '@';
            const char *stop = step;
            while (stop < end && !is_space(*stop)) ++stop;
            const size_t length = static_cast<size_t>(stop - step);
            // A step without a fixed name, an empty one included, sets a flag that makes wanted
            // accept any name of that kind.
            if (length == 0 || *step == '*' || *step == '.' || std::memchr(step, '(', length)) {
              (at ? any_attribute_ : any_element_) = true;
            } else if (!names_.push(FieldName{step, length, at})) {
              any_element_ = any_attribute_ = true;  // without room, every value is noted
            }
            p = *end ? end + 1 : end;
          }
        }
      }
    }
  }
  if (attribute ? any_attribute_ : any_element_) return true;
  const size_t length = std::strlen(local);
  for (size_t i = 0; i < names_.size(); ++i) {
    const FieldName &n = names_[i];
    if (n.attribute == attribute && n.length == length && std::memcmp(n.name, local, length) == 0) return true;
  }
  return false;
}

void XsdValueTypes::note(const QuorvelXsd *xsd, const QuorvelElement *element, const char *name, bool is_attribute,
                         const char *root) {
  if (!element || !root || !name) return;
  xsd_ = xsd;
  if (!wanted(is_attribute, name)) return;
  // Only numbers have key forms of their own: other values compare by
  // their text and need no note. Roots are the schema's strings, so the
  // answers are kept by their addresses.
  RootMemo &memo = roots_[(reinterpret_cast<uintptr_t>(root) >> 3) % kRootMemos];
  // An entry of the memo holds one root, and another root that falls on it replaces it. Equal
  // names at different addresses are just looked up again.
  if (memo.root != root) {
    const XsdOrder order = xsd_order_of(root);
    memo = RootMemo{root, order == XsdOrder::kDecimal || order == XsdOrder::kFloat || order == XsdOrder::kDouble};
  }
  if (!memo.numeric) return;
  const char *attribute = is_attribute ? name : nullptr;
  // At most half the slots are filled, so the probing loops here and in find reach an empty slot.
  // With 256 slots the 129th value causes growth. If that fails, this note is dropped.
  if ((used_ + 1) * 2 > capacity_ && !grow()) return;
  size_t at = slot_of(element, attribute, capacity_);
  while (slots_[at].element && !same_value(slots_[at].element, slots_[at].attribute, element, attribute))
    at = (at + 1) & (capacity_ - 1);
  // Noting the same value again replaces its root without raising the count.
  if (!slots_[at].element) ++used_;
  slots_[at] = Slot{element, attribute, root};
}

const char *XsdValueTypes::find(const QuorvelElement *element, const char *attribute) const {
  if (!element || !capacity_) return nullptr;
  for (size_t at = slot_of(element, attribute, capacity_); slots_[at].element; at = (at + 1) & (capacity_ - 1))
    if (same_value(slots_[at].element, slots_[at].attribute, element, attribute)) return slots_[at].root;
  return nullptr;
}

// With xs:decimal as root, "1.0" and "01" get the same key; with a null or non-numeric root they
// keep their texts and differ.
char *xsd_key_value(const char *root, const char *value) {
  char *typed = nullptr;
  switch (root ? xsd_order_of(root) : XsdOrder::kNone) {
    case XsdOrder::kDecimal:
      typed = canonical_decimal(value);
      break;
    case XsdOrder::kFloat:
      typed = canonical_floating(value, true);
      break;
    case XsdOrder::kDouble:
      typed = canonical_floating(value, false);
      break;
    default:
      break;
  }
  // Plain text is also the fallback when the number does not read or its key cannot be allocated.
  // The result is a new string on both paths.
  return typed ? typed : qv::rt_strdup(value);
}
