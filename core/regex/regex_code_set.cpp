// Code-point sets of character classes.
#include "core/regex/regex_code_set.h"

#include <algorithm>

#include "core/regex/regex_case.h"
#include "core/regex/regex_unicode.h"

namespace qv {
namespace {

// XML 1.0 (fifth edition) NameStartChar, and what NameChar adds to it.
constexpr RegexRange kNameStart[] = {
    {':', ':'},       {'A', 'Z'},       {'_', '_'},       {'a', 'z'},         {0xC0, 0xD6},
    {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},   {0x37F, 0x1FFF},    {0x200C, 0x200D},
    {0x2070, 0x218F}, {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF},   {0xFDF0, 0xFFFD},
    {0x10000, 0xEFFFF},
};
// The first two ranges lie below ':', where kNameStart begins, so the two tables appended together
// are out of order until normalize() runs.
constexpr RegexRange kNameMore[] = {{'-', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}};
constexpr RegexRange kSpace[] = {{0x09, 0x0A}, {0x0D, 0x0D}, {0x20, 0x20}};

// Block names of earlier Unicode versions, kept by XML Schema 1.0.
struct OldBlock {
  std::string_view name;
  RegexRange range;
};
// A name may have several rows, as IsPrivateUse does, so a lookup has to read the whole table and
// gather every hit.
constexpr OldBlock kOldBlocks[] = {
    {"IsGreek", {0x370, 0x3FF}},
    {"IsCombiningMarksforSymbols", {0x20D0, 0x20FF}},
    {"IsCyrillicSupplementary", {0x500, 0x52F}},
    {"IsPrivateUse", {0xE000, 0xF8FF}},
    {"IsPrivateUse", {0xF0000, 0xFFFFF}},
    {"IsPrivateUse", {0x100000, 0x10FFFF}},
};

template <size_t N>
bool add_all(RegexCodeSet &set, const RegexRange (&ranges)[N]) {
  for (const RegexRange &r : ranges)
    if (!set.add(r.first, r.last)) return false;
  return true;
}

}  // namespace

// Joins a range only when it directly continues the last one: 0x30-0x39 followed by 0x3A-0x3A
// becomes 0x30-0x3A. Ranges that come out of order or overlap are stored as given until
// normalize() runs. An empty range (first > last) counts as success; false means the array could
// not grow.
bool RegexCodeSet::add(uint32_t first, uint32_t last) {
  if (first > last) return true;
  if (ranges_.size() && ranges_.back().last + 1 == first) {
    ranges_.back().last = last;
    return true;
  }
  return ranges_.push(RegexRange{first, last});
}

// Adds the other members of each orbit that touches the range, not the range itself: for K alone
// it adds k and the Kelvin sign. They arrive in orbit order, so the set needs normalize()
// afterwards.
bool RegexCodeSet::add_case_variants(uint32_t first, uint32_t last) {
  for (size_t i = regex_case_lower_bound(first); i < kRegexCaseLinkCount && kRegexCaseLinks[i].code_point <= last;
       ++i) {
    const uint32_t start = kRegexCaseLinks[i].code_point;
    for (uint32_t c = kRegexCaseLinks[i].next; c != start; c = regex_case_next(c))
      if (!add(c, c)) return false;
  }
  return true;
}

bool RegexCodeSet::add_categories(uint32_t mask) {
  for (size_t i = 0; i < kRegexCategoryRunCount; ++i) {
    if (!(mask >> kRegexCategoryRuns[i].category & 1)) continue;
    // A run stores only its start; it reaches to just before the next run, and the final one to
    // the last code point.
    uint32_t last = i + 1 < kRegexCategoryRunCount ? kRegexCategoryRuns[i + 1].first - 1 : kRegexMaxCodePoint;
    if (!add(kRegexCategoryRuns[i].first, last)) return false;
  }
  return true;
}

// With `complement` it adds the gaps between the ranges of `other`, which must therefore be
// normalized. For 0x09-0x0A, 0x0D and 0x20 these are 0-0x08, 0x0B-0x0C, 0x0E-0x1F and 0x21 up to
// kRegexMaxCodePoint.
bool RegexCodeSet::add_set(const RegexCodeSet &other, bool complement) {
  uint32_t next = 0;  // the first code point not yet looked at
  for (size_t i = 0; i < other.size(); ++i) {
    const RegexRange &r = other.ranges_[i];
    if (complement) {
      if (r.first > next && !add(next, r.first - 1)) return false;
    } else if (!add(r.first, r.last)) {
      return false;
    }
    next = r.last + 1;
  }
  if (complement && next <= kRegexMaxCodePoint) return add(next, kRegexMaxCodePoint);
  return true;
}

// An unknown letter is reported through `known` while the call still returns true; false is left
// for running out of memory. The class is built in a set of its own, so that complementing it does
// not touch what this set already holds.
bool RegexCodeSet::add_escape(char letter, bool *known) {
  *known = true;
  bool upper = letter >= 'A' && letter <= 'Z';
  char lower = upper ? static_cast<char>(letter - 'A' + 'a') : letter;
  RegexCodeSet set;
  bool ok = true;
  switch (lower) {
    case 's': ok = add_all(set, kSpace); break;
    case 'i': ok = add_all(set, kNameStart); break;
    case 'c': ok = add_all(set, kNameStart) && add_all(set, kNameMore); break;
    case 'd': ok = set.add_categories(1u << kNd); break;
    case 'w':
      // Everything but punctuation, separators and the C categories.
      ok = set.add_categories(regex_category_mask("P") | regex_category_mask("Z") | regex_category_mask("C"));
      // The set holds what \w excludes, so the sense flips: \w adds its complement and \W adds it
      // as it is.
      upper = !upper;
      break;
    default: *known = false; return true;
  }
  if (!ok) return false;
  set.normalize();
  return add_set(set, upper);
}

bool RegexCodeSet::add_property(std::string_view name, bool complement, bool *known) {
  RegexCodeSet set;
  *known = true;
  if (uint32_t mask = regex_category_mask(name)) {
    if (!set.add_categories(mask)) return false;
  } else {
    bool found = false;
    for (size_t i = 0; i < kRegexBlockCount; ++i) {
      // No early exit on a match, because one name can stand for several ranges.
      if (name != kRegexBlocks[i].name) continue;
      found = true;
      if (!set.add(kRegexBlocks[i].first, kRegexBlocks[i].last)) return false;
    }
    for (const OldBlock &b : kOldBlocks) {
      if (name != b.name) continue;
      found = true;
      if (!set.add(b.range.first, b.range.last)) return false;
    }
    if (!found) {
      *known = false;
      return true;
    }
  }
  set.normalize();
  return add_set(set, complement);
}

// Sorts by first code point, then merges in place: 5-9, 1-3, 4-4 becomes the single range 1-9.
// Complementing, subtracting and binary search all rely on this order.
void RegexCodeSet::normalize() {
  RegexRange *r = ranges_.data();
  size_t n = ranges_.size();
  if (n < 2) return;
  std::sort(r, r + n, [](const RegexRange &a, const RegexRange &b) { return a.first < b.first; });
  size_t out = 0;
  for (size_t i = 1; i < n; ++i) {
    if (r[i].first <= r[out].last || r[i].first == r[out].last + 1) {
      // A range inside the previous one must not shorten it: 1-9 then 3-4 stays 1-9.
      if (r[i].last > r[out].last) r[out].last = r[i].last;
    } else {
      r[++out] = r[i];
    }
  }
  ranges_.truncate(out + 1);
}

bool RegexCodeSet::complement() {
  RegexCodeSet inverse;
  if (!inverse.add_set(*this, true)) return false;
  // Cleared only once the inverse is complete, so a failure while building it leaves the set
  // unchanged.
  ranges_.clear();
  return add_set(inverse, false);
}

// Intersects this set with the complement of `other`; both must be normalized. For a-z minus the
// vowels the pieces kept are b-d, f-h, j-n, p-t and v-z.
bool RegexCodeSet::subtract(const RegexCodeSet &other) {
  RegexCodeSet outside;
  if (!outside.add_set(other, true)) return false;
  RegexCodeSet kept;
  size_t j = 0;
  for (size_t i = 0; i < size(); ++i) {
    const RegexRange &a = ranges_[i];
    while (j < outside.size() && outside.ranges_[j].last < a.first) ++j;
    // Scans from j without moving it, since one outside range may also overlap the next range of
    // this set.
    for (size_t k = j; k < outside.size() && outside.ranges_[k].first <= a.last; ++k) {
      const RegexRange &b = outside.ranges_[k];
      if (!kept.add(std::max(a.first, b.first), std::min(a.last, b.last))) return false;
    }
  }
  ranges_.clear();
  return add_set(kept, false);
}

// Binary search, so the ranges must be sorted and disjoint; an empty list contains nothing.
bool regex_ranges_contain(const RegexRange *ranges, size_t count, uint32_t c) {
  size_t low = 0, high = count;
  while (low < high) {
    size_t mid = (low + high) / 2;
    if (ranges[mid].last < c) low = mid + 1;
    else if (ranges[mid].first > c) high = mid;
    else return true;
  }
  return false;
}

// Needs p < end, as the first byte is read unchecked. A malformed or cut-off sequence yields its
// lead byte as the value and advances by one byte, so a caller's loop still makes progress.
uint32_t regex_next_code_point(const char *&p, const char *end) {
  const auto *at = reinterpret_cast<const unsigned char *>(p);
  const unsigned char lead = at[0];
  ++p;
  if (lead < 0x80) return lead;
  // The sequence the lead byte opens, with the range its second byte must
  // fall in so that the form is the shortest one, no surrogate and no
  // code point past U+10FFFF (Unicode, table 3-7).
  int more = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) more = 1;
  else if (lead >= 0xE0 && lead <= 0xEF) more = 2, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
  else if (lead >= 0xF0 && lead <= 0xF4) more = 3, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
  else return lead;
  if (end - reinterpret_cast<const char *>(at) <= more) return lead;
  if (at[1] < low || at[1] > high) return lead;
  // Keeps the payload bits of the lead byte; each following byte adds six. E2 82 AC gives 0x2,
  // then 0x82, then 0x20AC.
  uint32_t c = lead & (more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07);
  for (int i = 1; i <= more; ++i) {
    if ((at[i] & 0xC0) != 0x80) return lead;
    c = (c << 6) | (at[i] & 0x3F);
  }
  p = reinterpret_cast<const char *>(at + 1 + more);
  return c;
}

}  // namespace qv
