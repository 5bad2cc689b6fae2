// Format tokens of format-integer and the date picture markers: reading a
// token and writing a magnitude by it.
#include "functions/numbers/numbering.h"

#include <cstring>

#include "functions/support/text_algorithms.h"

namespace {

// The zeros of the Unicode decimal digit families (category Nd).
constexpr uint32_t kDigitZeros[] = {
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,   0xC66,
    0xCE6,   0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,
    0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,
    0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0,
    0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x16A60,
    0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E950, 0x1FBF0};

// Magnitudes beyond this are written as digits by the roman style.
constexpr uint64_t kRomanLimit = 4000000;

// One decoded character with the bytes it took, so that a caller moves on by adding `bytes` to its
// index.
struct CodePoint {
  uint32_t value;
  size_t bytes;
};

// Requires i < text.size(), since the lead byte is read first. A sequence that would run past the
// end is taken as one byte with its raw value, so the index cannot pass the end.
CodePoint code_point_at(std::string_view text, size_t i) {
  size_t bytes = xpath_utf8_char_bytes(text.data() + i);
  if (bytes > text.size() - i) bytes = 1;
  return {bytes == 1 ? static_cast<unsigned char>(text[i]) : xpath_utf8_code_point(text.data() + i, bytes), bytes};
}

bool is_ascii_letter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// '#' holds a digit place just as a real digit does, so both count when separator positions are
// measured.
bool is_pattern_digit(uint32_t c) { return c == '#' || numbering_digit_zero(c) != 0; }

// The digit places ('#' and decimal digits) of a pattern.
int32_t pattern_digit_count(std::string_view text) {
  int32_t digits = 0;
  for (size_t i = 0; i < text.size();) {
    CodePoint c = code_point_at(text, i);
    i += c.bytes;
    if (is_pattern_digit(c.value)) ++digits;
  }
  return digits;
}

// Reads a decimal-digit pattern; false when it breaks the pattern rules.
bool parse_digits(std::string_view text, NumberingToken *out) {
  out->style = NumberingStyle::Digits;
  // A view into the caller's token, which must live as long as the result: separator_at reads the
  // pattern again for irregular grouping.
  out->text = text;
  out->zero = 0;
  out->mandatory = out->optional = 0;
  bool previous_separator = true;  // a pattern may not start with a separator
  uint32_t separator = 0;
  bool one_separator = true;
  int32_t separators = 0;
  for (size_t i = 0; i < text.size();) {
    CodePoint c = code_point_at(text, i);
    i += c.bytes;
    if (c.value == '#') {
      // Optional places come before mandatory ones: "#0" passes, "0#" fails.
      if (out->mandatory > 0) return false;
      ++out->optional;
      previous_separator = false;
    } else if (uint32_t zero = numbering_digit_zero(c.value)) {
      // The first digit fixes the family; U+0661 after '0' fails the pattern.
      if (out->zero != 0 && out->zero != zero) return false;
      out->zero = zero;
      ++out->mandatory;
      previous_separator = false;
    } else {
      // The flag starts out true and is set again after each separator, so this one test turns
      // down both a leading separator and two in a row.
      if (previous_separator || is_ascii_letter(c.value)) return false;
      if (separators > 0 && c.value != separator) one_separator = false;
      separator = c.value;
      ++separators;
      previous_separator = true;
    }
  }
  // A flag still set here means that the pattern ends in a separator.
  if (previous_separator || out->mandatory == 0) return false;
  // Separator positions, counted in digits from the right.
  out->interval = 0;
  out->regular_separator = separator;
  // With mixed separators, as in "0.000,000", the interval stays 0 and separator_at looks up the
  // positions in the pattern instead.
  if (separators == 0 || !one_separator) return true;
  // The walk goes forward only, as the check above did: a walk backward
  // could split a malformed sequence differently from the forward decode
  // and see a separator where the pattern has none.
  const int32_t digits = pattern_digit_count(text);
  // `last_left` ends as the number of digits before the last separator: 1 in "#,##0", which makes
  // `first` 4 - 1 = 3.
  int32_t last_left = 0, left = 0;
  for (size_t i = 0; i < text.size();) {
    CodePoint c = code_point_at(text, i);
    i += c.bytes;
    if (is_pattern_digit(c.value))
      ++left;
    else
      last_left = left;
  }
  // The k-th separator from the right stands k * first digits from the right.
  const int32_t first = digits - last_left;
  if (first <= 0) return true;
  bool regular = true;
  int32_t index = 0;
  left = 0;
  for (size_t i = 0; i < text.size();) {
    CodePoint c = code_point_at(text, i);
    i += c.bytes;
    if (is_pattern_digit(c.value)) {
      ++left;
      continue;
    }
    const int32_t from_right = separators - index;
    // In "0,00,000" `first` is 3, but the leftmost separator has 6 - 1 = 5 digits to its right
    // instead of 3 * 2 = 6, so the grouping is irregular.
    if (digits - left != first * from_right) regular = false;
    ++index;
  }
  // Every multiple of the interval below the digit count holds a separator.
  if (regular && (digits - 1) / first == separators) out->interval = first;
  // "0000,000" is valid but keeps interval 0: (7 - 1) / 3 = 2 separators would be needed and it
  // has one. "#,##0" gets interval 3, as (4 - 1) / 3 = 1.
  return true;
}

// The separator written after `remaining` digits from the right, or 0.
uint32_t separator_at(const NumberingToken &t, int32_t remaining) {
  // A regular interval goes on past the pattern's own length: "#,##0" separates 1234567 at 6 and
  // at 3 remaining digits.
  if (t.interval > 0) return remaining % t.interval == 0 ? t.regular_separator : 0;
  // Irregular separators stand only where the pattern has them: "0,00,000" gives one at 5 and one
  // at 3 remaining digits, and none further left.
  const int32_t digits = pattern_digit_count(t.text);
  int32_t left = 0;
  for (size_t i = 0; i < t.text.size();) {
    CodePoint c = code_point_at(t.text, i);
    i += c.bytes;
    if (is_pattern_digit(c.value))
      ++left;
    else if (digits - left == remaining)
      return c.value;
  }
  return 0;
}

// The tens digit is tested first, so 11, 12, 13 and 111 take "th" while 21 takes "st".
const char *english_suffix(std::string_view digits) {
  size_t n = digits.size();
  int last = n > 0 ? digits[n - 1] - '0' : 0;
  int tens = n > 1 ? digits[n - 2] - '0' : 0;
  if (tens == 1) return "th";
  return last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
}

void write_digits(const NumberingToken &t, std::string_view magnitude, int32_t min_digits, bool ordinal,
                  TextBuffer *out) {
  // Both widths are minimums; a longer magnitude is written in full.
  int32_t want = min_digits > t.mandatory ? min_digits : t.mandatory;
  int32_t length = static_cast<int32_t>(magnitude.size());
  int32_t total = length > want ? length : want;
  uint32_t zero = t.zero != 0 ? t.zero : '0';
  for (int32_t i = 0; i < total; ++i) {
    // Negative while padding: "7" with three digits wanted gives -2, -1, 0 and so "007". Padding
    // zeros count for the grouping too.
    int32_t from_left = i - (total - length);
    int digit = from_left >= 0 ? magnitude[from_left] - '0' : 0;
    numbering_put_code_point(out, zero + static_cast<uint32_t>(digit));
    int32_t remaining = total - i - 1;
    if (remaining > 0)
      if (uint32_t separator = separator_at(t, remaining)) numbering_put_code_point(out, separator);
  }
  if (ordinal) text_buffer_put(out, english_suffix(magnitude));
}

// Letters count from 1 with no zero, so n is lowered before each division: 28 becomes 27, giving
// 'b' with 1 left, then 0, giving 'a'. Written in reverse, that is "ab". Zero would write nothing,
// so numbering_write keeps it away.
void write_letters(uint64_t n, char base, TextBuffer *out) {
  // The largest 64-bit value takes 14 letters.
  char letters[16];
  size_t count = 0;
  while (n > 0) {
    --n;
    letters[count++] = static_cast<char>(base + n % 26);
    n /= 26;
  }
  while (count > 0) text_buffer_put_char(out, letters[--count]);
}

// Taking the largest step that fits is enough because the table descends and includes the
// subtractive pairs: 1994 is m, cm, xc, iv.
void write_roman(uint64_t n, bool upper, TextBuffer *out) {
  struct Step {
    unsigned value;
    const char *lower;
    const char *upper;
  };
  static constexpr Step kSteps[] = {{1000, "m", "M"}, {900, "cm", "CM"}, {500, "d", "D"}, {400, "cd", "CD"},
                                    {100, "c", "C"},  {90, "xc", "XC"},  {50, "l", "L"},  {40, "xl", "XL"},
                                    {10, "x", "X"},   {9, "ix", "IX"},   {5, "v", "V"},   {4, "iv", "IV"},
                                    {1, "i", "I"}};
  for (const Step &s : kSteps)
    while (n >= s.value) {
      text_buffer_put(out, upper ? s.upper : s.lower);
      n -= s.value;
    }
}

// False (nothing written) for a magnitude beyond the named scales.
bool write_words(std::string_view magnitude, NumberingStyle style, bool ordinal, TextBuffer *out) {
  // Marks where the new words begin, so the case change below leaves earlier buffer text alone.
  size_t start = out->length;
  if (!numbering_english_words_text(out, magnitude, ordinal)) return false;
  // A failed buffer counts as handled: false would send numbering_write on to the digit form.
  if (out->failed) return true;
  bool word_start = true;
  for (size_t i = start; i < out->length; ++i) {
    char &c = out->data[i];
    // Title case starts anew after a hyphen as well: "Twenty-One".
    bool upper = style == NumberingStyle::UpperWords || (style == NumberingStyle::TitleWords && word_start);
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    word_start = c == ' ' || c == '-';
  }
  return true;
}

// The magnitude as a 64-bit count; false when it has more digits.
bool small_value(std::string_view magnitude, uint64_t *value) {
  // Nineteen nines are below 2^64, so the loop cannot overflow; a 20-digit value is refused even
  // when it would fit.
  if (magnitude.size() > 19) return false;
  uint64_t v = 0;
  for (char c : magnitude) v = v * 10 + static_cast<uint64_t>(c - '0');
  *value = v;
  return true;
}

}  // namespace

uint32_t numbering_next_code_point(std::string_view text, size_t *i) {
  CodePoint c = code_point_at(text, *i);
  *i += c.bytes;
  return c.value;
}

// A family is ten consecutive code points, so c - zero is the digit's value: U+0663 gives 0x660
// and the value 3.
uint32_t numbering_digit_zero(uint32_t c) {
  for (uint32_t zero : kDigitZeros)
    if (c >= zero && c <= zero + 9) return zero;
  return 0;
}

// Each trailing byte carries six bits: U+0663 becomes 0xD9 0xA3.
void numbering_put_code_point(TextBuffer *out, uint32_t c) {
  char bytes[4];
  size_t n = 0;
  if (c < 0x80) {
    bytes[n++] = static_cast<char>(c);
  } else if (c < 0x800) {
    bytes[n++] = static_cast<char>(0xC0 | (c >> 6));
    bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    bytes[n++] = static_cast<char>(0xE0 | (c >> 12));
    bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes[n++] = static_cast<char>(0xF0 | (c >> 18));
    bytes[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  text_buffer_put(out, bytes, n);
}

bool numbering_parse(std::string_view token, NumberingToken *out) {
  *out = NumberingToken{NumberingStyle::Digits, {}, '0', 1, 0, 0, 0};
  for (size_t i = 0; i < token.size();) {
    CodePoint c = code_point_at(token, i);
    i += c.bytes;
    // One decimal digit anywhere commits the token to the pattern rules, so "a1" fails instead of
    // falling back to "1".
    if (numbering_digit_zero(c.value) != 0) return parse_digits(token, out);
  }
  static constexpr struct {
    std::string_view token;
    NumberingStyle style;
  } kNamed[] = {{"a", NumberingStyle::LowerAlpha}, {"A", NumberingStyle::UpperAlpha},
                {"i", NumberingStyle::LowerRoman}, {"I", NumberingStyle::UpperRoman},
                {"w", NumberingStyle::LowerWords}, {"W", NumberingStyle::UpperWords},
                {"Ww", NumberingStyle::TitleWords}};
  // Names match whole and by case, so "ww" is no word style and keeps the digit style set above.
  for (const auto &named : kNamed)
    if (token == named.token) out->style = named.style;
  if (out->style == NumberingStyle::Digits) out->text = "1";
  return true;
}

void numbering_write(const NumberingToken &token, std::string_view magnitude, int32_t min_digits, bool ordinal,
                     TextBuffer *out) {
  uint64_t n = 0;
  bool small = small_value(magnitude, &n);
  switch (token.style) {
    case NumberingStyle::LowerAlpha:
    case NumberingStyle::UpperAlpha:
      // Zero has no letter form, and n means nothing unless `small` holds; the break leads to the
      // digits after the switch.
      if (!small || n == 0) break;
      write_letters(n, token.style == NumberingStyle::LowerAlpha ? 'a' : 'A', out);
      return;
    case NumberingStyle::LowerRoman:
    case NumberingStyle::UpperRoman:
      // The limit keeps the run of "m" to 3999 at most.
      if (!small || n == 0 || n >= kRomanLimit) break;
      write_roman(n, token.style == NumberingStyle::UpperRoman, out);
      return;
    case NumberingStyle::LowerWords:
    case NumberingStyle::UpperWords:
    case NumberingStyle::TitleWords:
      if (!write_words(magnitude, token.style, ordinal, out)) break;
      return;
    case NumberingStyle::Digits:
      write_digits(token, magnitude, min_digits, ordinal, out);
      return;
  }
  // Reached by the breaks above. Padding and ordinals still apply here: a zero in a letter style
  // becomes "0", or "0th" as an ordinal.
  NumberingToken plain{NumberingStyle::Digits, "1", '0', 1, 0, 0, 0};
  write_digits(plain, magnitude, min_digits, ordinal, out);
}
