// Looking up case variants in the generated orbit table.
#include "core/regex/regex_case.h"

namespace qv {

size_t regex_case_lower_bound(uint32_t c) {
  size_t low = 0, high = kRegexCaseLinkCount;
  while (low < high) {
    size_t mid = low + (high - low) / 2;
    if (kRegexCaseLinks[mid].code_point < c)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

uint32_t regex_case_next(uint32_t c) {
  size_t at = regex_case_lower_bound(c);
  return at < kRegexCaseLinkCount && kRegexCaseLinks[at].code_point == c ? kRegexCaseLinks[at].next : c;
}

bool regex_case_equal(uint32_t a, uint32_t b) {
  if (a == b) return true;
  // Orbits are short (at most four members), so the walk ends at once.
  for (uint32_t c = regex_case_next(a); c != a; c = regex_case_next(c))
    if (c == b) return true;
  return false;
}

}  // namespace qv
