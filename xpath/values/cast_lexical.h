// The lexical spaces of the built-in atomic types as a cast from a string
// reads them (XML Schema Datatypes 1.1, F&O 3.1 §19.2): the whitespace
// facet, the pattern of each type, the value checks a pattern cannot say
// (days in a month, 24:00:00, ranges of the integer types) and the
// canonical form the cast's result carries.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A date, time or gregorian value as its fields; the fields its type lacks
// are those of the reference dateTime 1972-12-31T00:00:00.
struct XsdDateFields {
  int64_t year = 1972;
  int month = 12, day = 31, hour = 0, minute = 0, second = 0;
  std::string_view fraction;  // digits after the point, trailing zeros removed
  bool zone = false;
  int zone_minutes = 0;
};

// Reads a value of a date or time type (xs:dateTime, xs:date, xs:time and
// the gregorian types) from its text; false when the text is not one.
bool xpath_read_date_fields(std::string_view type, std::string_view text, XsdDateFields *fields);
