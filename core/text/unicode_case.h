// Full Unicode case mappings of UTF-8 text (upper-case and lower-case
// without the language-dependent rules; a capital sigma that ends a word
// lowers to the final sigma, as Unicode's Final_Sigma condition says).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

// One character whose mapping is not itself: `to` is the first character
// of the mapping, `more` the rest (0 where the mapping ends).
struct UnicodeCaseRow {
  char32_t from;
  char32_t to;
  char16_t more[2];
};

// A range of characters of one class for the final sigma: 'I' Case_Ignorable,
// 'C' Cased and not ignorable.
struct UnicodeSigmaContextRange {
  char32_t first;
  char32_t last;
  char kind;
};

// Generated tables, in code point order (unicode_case_tables.cpp), and the
// version of Unicode they were made from ("14.0.0").
extern const char kUnicodeCaseVersion[];
extern const UnicodeCaseRow kUnicodeUpperRows[];
extern const size_t kUnicodeUpperRowsCount;
extern const UnicodeCaseRow kUnicodeLowerRows[];
extern const size_t kUnicodeLowerRowsCount;
extern const UnicodeSigmaContextRange kUnicodeSigmaContext[];
extern const size_t kUnicodeSigmaContextCount;

// The row that maps the character, NULL when it maps to itself.
const UnicodeCaseRow *unicode_case_row(char32_t c, bool upper);

// The text with every character mapped to upper (or lower) case, as a new
// heap string; bytes that are not well-formed UTF-8 are kept as they are.
// NULL when memory runs out.
char *unicode_case_map(std::string_view text, bool upper);

}  // namespace qv
