// The lexical spaces of the built-in atomic types as a cast from a string
// reads them (XML Schema Datatypes 1.1, F&O 3.1 §19.2): the whitespace
// facet, the pattern of each type, the value checks a pattern cannot say
// (days in a month, 24:00:00, ranges of the integer types) and the
// canonical form the cast's result carries.
#pragma once

#include <cstddef>
#include <string_view>

enum class CastLexical {
  Valid,     // the text is in the lexical space; `out` holds the canonical form
  Invalid,   // not in the lexical space (FORG0001)
  Overflow,  // a duration, date or time beyond what a value can hold (FODT0001/FODT0002)
  Unknown,   // a type this check does not cover: the text is read as it is
};

// Room `out` needs for a text of `length` bytes.
constexpr size_t xpath_cast_lexical_room(size_t length) { return length + 160; }

// Checks `text` against the lexical space of `target` and writes its
// canonical form to `out` (room as above, NUL-terminated) when Valid.
CastLexical xpath_cast_lexical(std::string_view target, std::string_view text, char *out);
