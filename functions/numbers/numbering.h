// Numbering by a format token: the presentation shared by format-integer
// and the components of format-date, format-time and format-dateTime
// (XPath and XQuery Functions and Operators 3.1, sections 4.6 and 9.8).
// A token is a decimal-digit pattern ("001", "#,##0", "١٢٣" and any other
// Unicode digit family, with regular or irregular grouping separators), a
// letter sequence ("a", "A"), roman numerals ("i", "I") or English words
// ("w", "W", "Ww"). Nothing here reads the process locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "functions/support/text_buffer.h"

enum class NumberingStyle { Digits, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman, LowerWords, UpperWords, TitleWords };

struct NumberingToken {
  NumberingStyle style;
  std::string_view text;  // the decimal-digit pattern (Digits only)
  uint32_t zero;          // code point of the digit family's zero
  int32_t mandatory;      // mandatory digits of the pattern
  int32_t optional;       // optional digits ('#') of the pattern
  int32_t interval;       // regular grouping interval; 0 when irregular or none
  uint32_t regular_separator;
};

// Reads a primary format token. A token with a decimal digit must be a
// valid decimal-digit pattern (one digit family, '#' only before the
// mandatory digits, separators neither first, last nor adjacent, no
// letters): false otherwise. Other tokens not named above ("#" among them)
// fall back to the pattern "1".
bool numbering_parse(std::string_view token, NumberingToken *out);

// The code point of the zero of the digit family `c` belongs to; 0 when `c`
// is not a decimal digit.
uint32_t numbering_digit_zero(uint32_t c);

// Writes the magnitude (ASCII decimal digits, no sign, no leading zeros
// unless it is "0") by the token, with at least `min_digits` digits for a
// digit pattern (at least its mandatory digits). `ordinal` adds English
// ordinal forms ("1st", "first"). Values a letter, roman or word sequence
// cannot hold (0, or beyond its range) are written as digits.
void numbering_write(const NumberingToken &token, std::string_view magnitude, int32_t min_digits, bool ordinal,
                     TextBuffer *out);

// The code point at *i of a UTF-8 text (a sequence cut short reads as its
// lead byte), moving *i past it.
uint32_t numbering_next_code_point(std::string_view text, size_t *i);

// Appends the UTF-8 form of a code point.
void numbering_put_code_point(TextBuffer *out, uint32_t c);

// How English number words are joined. Hyphenated: "one hundred
// twenty-one", "one thousand one". British, as Saxon-HE writes them: "and"
// after a hundred and before a last group below a hundred, tens and units
// apart ("one hundred and twenty one", "one thousand and one"), except in
// an ordinal's last pair ("twenty-first").
enum class EnglishWords { Hyphenated, British };

// English words for n, lower case ("twenty-one", "one hundred"), or their
// ordinal form ("twenty-first").
void numbering_english_words(TextBuffer *out, uint64_t n, bool ordinal,
                             EnglishWords style = EnglishWords::Hyphenated);
// The same for a magnitude of any number of decimal digits up to 66 (the
// vigintillions); false (nothing written) for a longer or another text.
bool numbering_english_words_text(TextBuffer *out, std::string_view magnitude, bool ordinal,
                                  EnglishWords style = EnglishWords::Hyphenated);
// Whether the word at text[at] is "and", which title case leaves in lower
// case ("One Hundred and One").
bool numbering_word_is_and(std::string_view text, size_t at);
