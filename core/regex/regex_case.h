// Case-blind matching: the characters a simple (one-to-one) Unicode case
// mapping relates, in orbits (K, k and the Kelvin sign form one).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// One member of an orbit and the next member; the table is sorted by
// `code_point` and following `next` from any member visits the orbit.
struct RegexCaseLink {
  uint32_t code_point;
  uint32_t next;
};

extern const RegexCaseLink kRegexCaseLinks[];
extern const size_t kRegexCaseLinkCount;

// The next member of c's orbit (c itself when it has no case variant).
uint32_t regex_case_next(uint32_t c);
// Whether a and b are equal or case variants of each other.
bool regex_case_equal(uint32_t a, uint32_t b);
// The index of the first table entry whose code point is at least c.
size_t regex_case_lower_bound(uint32_t c);

}  // namespace qv
