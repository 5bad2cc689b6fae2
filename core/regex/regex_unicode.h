// Unicode data for the regular expressions of XML Schema: the general
// category of every code point, as runs, and the named blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

// Category numbers, in the order of the generated table.
enum RegexCategory : uint8_t {
  kLu, kLl, kLt, kLm, kLo, kMn, kMc, kMe, kNd, kNl, kNo, kPc, kPd, kPs, kPe, kPi,
  kPf, kPo, kZs, kZl, kZp, kSm, kSc, kSk, kSo, kCc, kCf, kCo, kCn, kCs,
};

// From `first` up to the next run's first code point, every code point has
// `category`.
struct RegexCategoryRun {
  uint32_t first;
  uint8_t category;
};

struct RegexBlock {
  const char *name;  // "Is" and the block's name without spaces
  uint32_t first;
  uint32_t last;
};

extern const RegexCategoryRun kRegexCategoryRuns[];
extern const size_t kRegexCategoryRunCount;
extern const RegexBlock kRegexBlocks[];
extern const size_t kRegexBlockCount;

// The mask (bit per category number) a category name stands for: one bit
// for "Lu", every L category for "L"; 0 for a name that is none.
uint32_t regex_category_mask(std::string_view name);

}  // namespace qv
