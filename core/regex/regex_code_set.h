// Sets of code points for character classes: sorted, disjoint ranges built
// from single characters, ranges, categories, blocks and the class escapes,
// with complement and subtraction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/memory/growable_array.h"

namespace qv {

inline constexpr uint32_t kRegexMaxCodePoint = 0x10FFFF;

struct RegexRange {
  uint32_t first;
  uint32_t last;
};

class RegexCodeSet {
 public:
  // Each adder returns false when memory runs out.
  bool add(uint32_t first, uint32_t last);
  // Every code point of the categories in `mask`.
  bool add_categories(uint32_t mask);
  // Everything of `other` (or, with `complement`, everything outside it).
  bool add_set(const RegexCodeSet &other, bool complement);
  // The set of a class escape letter (s i c d w, or the upper-case
  // complement); *known is false for any other letter.
  bool add_escape(char letter, bool *known);
  // The set named in \p{name} (or its complement for \P); *known is false
  // for a name that is neither a category nor a block.
  bool add_property(std::string_view name, bool complement, bool *known);

  // Every case variant of the code points in [first, last] (the range
  // itself is not added).
  bool add_case_variants(uint32_t first, uint32_t last);

  // Sorts and merges the ranges; the sets given to add_set, complement and
  // subtract, and the ranges read by contains, must be normalised.
  void normalize();
  bool complement();
  bool subtract(const RegexCodeSet &other);

  size_t size() const { return ranges_.size(); }
  const RegexRange *ranges() const { return ranges_.data(); }

 private:
  GrowableArray<RegexRange, 8> ranges_;
};

// Whether `c` falls in the sorted, disjoint `ranges`.
bool regex_ranges_contain(const RegexRange *ranges, size_t count, uint32_t c);

// Decodes one UTF-8 character at `p` (before `end`), returning its code
// point and moving `p` past it. A byte that does not open a well-formed
// sequence (shortest form, no surrogate, nothing past U+10FFFF, whole
// before `end`) reads as itself, one byte: every matcher reads every
// subject the same way, and no code point leaves the Unicode range.
uint32_t regex_next_code_point(const char *&p, const char *end);

}  // namespace qv
