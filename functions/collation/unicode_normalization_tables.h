// The tables behind the Unicode normalization forms, generated from the
// Unicode character database by tools/gen_unicode_normalization.py. Every
// table is sorted by code point; the Hangul syllables are left out (they
// decompose and compose by arithmetic).
#pragma once

#include <cstddef>
#include <cstdint>

namespace unicode_tables {

// Code points first..last have canonical combining class `klass`; code
// points in no run have class 0.
struct CombiningRun {
  uint32_t first;
  uint32_t last;
  uint8_t klass;
};

// Code points first..first+count-1 decompose fully into `length` code points
// of kDecompositionPool from `offset` on. A run of count > 1 has length 1 and
// maps first+i to pool[offset]+i.
struct Decomposition {
  uint32_t first;
  uint16_t count;
  uint16_t offset;
  uint8_t length;
};

// first followed by second composes to `composite` (a primary composite).
struct Composition {
  uint32_t first;
  uint32_t second;
  uint32_t composite;
};

extern const CombiningRun kCombiningRuns[];
extern const size_t kCombiningRunCount;
extern const uint32_t kDecompositionPool[];
// Canonical decompositions, and the compatibility ones where they differ.
extern const Decomposition kCanonicalDecompositions[];
extern const size_t kCanonicalDecompositionsCount;
extern const Decomposition kCompatibilityDecompositions[];
extern const size_t kCompatibilityDecompositionsCount;
extern const Composition kCompositions[];
extern const size_t kCompositionCount;

}  // namespace unicode_tables
