// The format-token grammar of xsl:number: a format text split into a
// prefix, up to 32 alphanumeric tokens with the punctuation after each (the
// last one's is the suffix), and the writing of a list of numbers with
// those tokens.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kNumberTextMax = 47;      // prefix and separators
inline constexpr size_t kNumberMaxTokens = 32;
inline constexpr size_t kNumberMaxValues = 64;
inline constexpr size_t kNumberOutputMax = 510;

struct NumberToken {
  // 'a', 'A', 'i', 'I', 'd' for a decimal digit run, or English words:
  // 'w' lower case, 'W' upper case, 'T' title case ("Ww").
  char kind;
  uint32_t width;      // 'd': number of digits
  uint32_t zero;       // 'd': code point of the family's zero digit
  char separator[kNumberTextMax + 1];  // the punctuation after the token
};

struct NumberFormat {
  char prefix[kNumberTextMax + 1];
  NumberToken tokens[kNumberMaxTokens];
  size_t token_count;
  uint32_t default_token;  // the text has no token: the default one was taken
  uint32_t british_words;  // words in the British form (XSLT 2.0 on, as Saxon-HE writes them)
};

// Splits a format text into prefix and tokens.
void number_format_parse(const char *text, NumberFormat *format);

// Writes the numbers with the format into `out` (room for
// kNumberOutputMax + 1 bytes), cut at a character boundary; decimal forms
// are grouped by `grouping_separator` (any text, none when NULL or empty)
// every `grouping_size` digits.
void number_format_write(const NumberFormat *format, const uint64_t *numbers, size_t count, int32_t grouping_size,
                         const char *grouping_separator, char *out);
// The same with English ordinal forms ("1st", "first") when `ordinal` is set.
void number_format_write_ordinal(const NumberFormat *format, const uint64_t *numbers, size_t count,
                                 int32_t grouping_size, const char *grouping_separator, bool ordinal, char *out);

// The same where wide[i], when the array and it are not NULL, gives the
// decimal digits of a number beyond 64 bits (numbers[i] is then ignored).
void number_format_write_wide(const NumberFormat *format, const uint64_t *numbers, const char *const *wide,
                              size_t count, int32_t grouping_size, const char *grouping_separator, bool ordinal,
                              char *out);

// Copies at most `limit` bytes of `text` into `out` without splitting a
// UTF-8 character, and terminates it; the number of bytes copied.
size_t number_copy_whole_chars(char *out, const char *text, size_t length, size_t limit);
