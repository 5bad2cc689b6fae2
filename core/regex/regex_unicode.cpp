// Category names and the block names of earlier Unicode versions that
// XML Schema 1.0 patterns still use.
#include "core/regex/regex_unicode.h"

namespace qv {
namespace {

// Turns a category name into a bit mask by exact, case-sensitive comparison: one-letter names come
// first, from a table of ready-made unions, then two-letter names by their position in a second
// table. A name found in neither gives 0.
struct CategoryName {
  std::string_view name;
  uint32_t mask;
};

constexpr uint32_t bit(RegexCategory c) { return 1u << c; }

constexpr CategoryName kCategoryNames[] = {
    {"L", bit(kLu) | bit(kLl) | bit(kLt) | bit(kLm) | bit(kLo)},
    {"M", bit(kMn) | bit(kMc) | bit(kMe)},
    {"N", bit(kNd) | bit(kNl) | bit(kNo)},
    {"P", bit(kPc) | bit(kPd) | bit(kPs) | bit(kPe) | bit(kPi) | bit(kPf) | bit(kPo)},
    {"Z", bit(kZs) | bit(kZl) | bit(kZp)},
    {"S", bit(kSm) | bit(kSc) | bit(kSk) | bit(kSo)},
    {"C", bit(kCc) | bit(kCf) | bit(kCo) | bit(kCn) | bit(kCs)},
};

// A name's index is its bit number, so the order must stay that of RegexCategory: "Nd" at index 8
// gives 1 << 8, the same bit as bit(kNd) within "N".
constexpr std::string_view kSingleNames[] = {"Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl",
                                             "No", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Zs", "Zl",
                                             "Zp", "Sm", "Sc", "Sk", "So", "Cc", "Cf", "Co", "Cn", "Cs"};

}  // namespace

uint32_t regex_category_mask(std::string_view name) {
  for (const CategoryName &c : kCategoryNames)
    if (c.name == name) return c.mask;
  for (uint32_t i = 0; i < sizeof kSingleNames / sizeof kSingleNames[0]; ++i)
    if (kSingleNames[i] == name) return 1u << i;
  return 0;
}

}  // namespace qv
