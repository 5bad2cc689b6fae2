// xsl:number format tokens (XSLT 1.0 section 7.7.1): a format is split into
// alphanumeric tokens and the punctuation between them. A token of decimal
// digits ending in one (of any Unicode digit family) gives decimal numbers
// padded to its width; a, A, i and I give the alphabetic and Roman forms,
// w, W and Ww English words; any other token gives decimal numbers.
#include "xslt/compile/number_format.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/text/char_reference.h"
#include "functions/numbers/numbering.h"
#include "functions/support/text_buffer.h"
#include "functions/support/text_algorithms.h"

namespace {

// Zero digits of the decimal digit families accepted as tokens.
constexpr uint32_t kDigitZeros[] = {0x0030, 0x0660, 0x06F0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66,
                                    0x0C66, 0x0CE6, 0x0D66, 0x0E50, 0x0ED0, 0x0F20, 0xFF10};

// Decodes one UTF-8 character; its byte length (at least 1) in *length.
// A sequence cut short by the end of the text counts as one byte.
uint32_t decode(const char *text, size_t *length) {
  size_t bytes = xpath_utf8_char_bytes(text);
  for (size_t i = 1; i < bytes; ++i)
    if (text[i] == 0) bytes = 1;
  *length = bytes;
  return xpath_utf8_code_point(text, bytes);
}

// The family zero of a Unicode decimal digit, 0 for any other character.
uint32_t digit_family_zero(uint32_t code) {
  for (uint32_t zero : kDigitZeros)
    if (code >= zero && code <= zero + 9) return zero;
  return 0;
}

// Whether a character outside ASCII counts as punctuation: the Latin-1
// symbols and the punctuation, arrow, mathematical, technical, shape and
// symbol blocks; every other character counts as a letter or digit.
bool wide_punctuation(uint32_t code) {
  if (code >= 0xA0 && code <= 0xBF)
    return code != 0xAA && code != 0xB2 && code != 0xB3 && code != 0xB5 && code != 0xB9 && code != 0xBA &&
           (code < 0xBC || code > 0xBE);
  return code == 0xD7 || code == 0xF7 || (code >= 0x2000 && code <= 0x206F) || (code >= 0x2190 && code <= 0x2BFF) ||
         (code >= 0x3000 && code <= 0x303F) || (code >= 0xFE30 && code <= 0xFE4F) ||
         (code >= 0xFF00 && code <= 0xFF0F) || (code >= 0xFF1A && code <= 0xFF20) ||
         (code >= 0xFF3B && code <= 0xFF40) || (code >= 0xFF5B && code <= 0xFF65) ||
         (code >= 0x10100 && code <= 0x1013F);
}

// Whether the character at p belongs to a format token; its byte length in
// *length.
bool is_alphanumeric(const char *p, size_t *length) {
  uint32_t code = decode(p, length);
  if (code < 0x80) return (code >= '0' && code <= '9') || (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
  return !wide_punctuation(code);
}

// Reads the token at p (an alphanumeric run); returns the position after it.
const char *read_token(const char *p, NumberToken *token) {
  const char *start = p;
  size_t length = 0;
  uint32_t zero = 0;
  uint32_t last = 0;
  uint32_t width = 0;
  bool digits = true;
  while (*p && is_alphanumeric(p, &length)) {
    last = decode(p, &length);
    uint32_t family = digit_family_zero(last);
    if (family == 0 || (zero != 0 && family != zero)) digits = false;
    zero = family;
    ++width;
    p += length;
  }
  token->width = width;
  token->zero = zero;
  if (digits && last == zero + 1) {
    token->kind = 'd';
  } else if (p - start == 1 && (*start == 'a' || *start == 'A' || *start == 'i' || *start == 'I' || *start == 'w' ||
                                 *start == 'W')) {
    token->kind = *start;
  } else if (p - start == 2 && start[0] == 'W' && start[1] == 'w') {
    token->kind = 'T';
  } else {  // a sequence this library has no form for: decimal numbers
    token->kind = 'd';
    token->zero = '0';
    token->width = 1;
  }
  return p;
}

// Appends bytes to a bounded text; once a piece had to be cut, nothing
// more is added.
struct Writer {
  char *out;
  size_t length;
  size_t limit;
  bool full = false;
  void put(const char *text, size_t n) {
    if (full) return;
    size_t copied = number_copy_whole_chars(out + length, text, n, limit - length);
    length += copied;
    full = copied < n;
  }
  void put(const char *text) { put(text, std::strlen(text)); }
};

void write_alphabetic(uint64_t n, bool upper, char *out) {
  char reversed[16];
  size_t count = 0;
  while (n > 0 && count < 15) {
    --n;
    reversed[count++] = static_cast<char>((upper ? 'A' : 'a') + n % 26);
    n /= 26;
  }
  for (size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  out[count] = 0;
}

void write_roman(uint64_t n, bool upper, char *out) {
  static constexpr struct {
    uint64_t value;
    const char *text;
  } kRoman[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  size_t length = 0;
  for (const auto &r : kRoman)
    while (n >= r.value) {
      for (const char *t = r.text; *t; ++t) out[length++] = upper ? static_cast<char>(*t - 'a' + 'A') : *t;
      n -= r.value;
    }
  out[length] = 0;
}

// Writes the decimal digits in the token's digit family, padded with zeros
// to its width and grouped from the right.
void write_digits(const NumberToken &token, std::string_view digits, int32_t grouping_size,
                  const char *grouping_separator, Writer &writer) {
  size_t count = digits.size();
  size_t width = token.width < kNumberOutputMax ? token.width : kNumberOutputMax;
  size_t pad = width > count ? width - count : 0;
  bool grouped = grouping_size > 0 && grouping_separator && *grouping_separator;
  for (size_t i = 0; i < pad + count && !writer.full; ++i) {
    size_t left = pad + count - i;
    if (grouped && i > 0 && left % static_cast<size_t>(grouping_size) == 0) writer.put(grouping_separator);
    uint32_t digit = i < pad ? 0 : static_cast<uint32_t>(digits[i - pad] - '0');
    char encoded[4];
    writer.put(encoded, qv::encode_utf8(token.zero + digit, encoded));
  }
}

// English words in the token's case: lower, upper, or each word
// capitalised. A magnitude beyond 64 bits is written from its digits (up
// to the vigintillions); false when it has too many for words.
bool write_words(char kind, uint64_t n, std::string_view wide, bool ordinal, EnglishWords style, Writer &writer) {
  TextBuffer words{};
  if (wide.empty()) {
    numbering_english_words(&words, n, ordinal, style);
  } else if (!numbering_english_words_text(&words, wide, ordinal, style)) {
    text_buffer_free(&words);
    return false;
  }
  char *text = text_buffer_take(&words);
  if (!text) return true;
  bool word_start = true;
  const std::string_view all(text);
  for (char *c = text; *c; ++c) {
    bool letter = *c >= 'a' && *c <= 'z';
    const bool title = kind == 'T' && word_start && !numbering_word_is_and(all, static_cast<size_t>(c - text));
    if (letter && (kind == 'W' || title)) *c = static_cast<char>(*c - 'a' + 'A');
    word_start = !letter;
  }
  writer.put(text);
  qv::rt_free(text);
  return true;
}

// The English ordinal suffix of a number written in decimal digits.
const char *ordinal_suffix(std::string_view digits) {
  const int last = digits.empty() ? 0 : digits.back() - '0';
  const int tens = digits.size() < 2 ? 0 : digits[digits.size() - 2] - '0';
  if (tens == 1) return "th";
  switch (last) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

// One number by its token: n, or the decimal digits `wide` when that is
// not empty (a number beyond 64 bits, which only digits and words write;
// the letter and Roman forms give way to digits there as they do for 0).
void format_one(const NumberToken &token, uint64_t n, std::string_view wide, int32_t grouping_size,
                const char *grouping_separator, bool ordinal, EnglishWords style, Writer &writer) {
  if ((token.kind == 'w' || token.kind == 'W' || token.kind == 'T') &&
      write_words(token.kind, n, wide, ordinal, style, writer))
    return;
  char digits[21];
  if (wide.empty()) *std::to_chars(digits, digits + 20, n).ptr = 0;
  const std::string_view decimal_digits = wide.empty() ? std::string_view(digits) : wide;
  const bool letters = token.kind == 'a' || token.kind == 'A' || token.kind == 'i' || token.kind == 'I';
  if (!letters || !wide.empty() || n == 0 || ((token.kind == 'i' || token.kind == 'I') && n >= 4000)) {
    NumberToken decimal = token;
    if (token.kind != 'd') decimal.zero = '0', decimal.width = 1;
    write_digits(decimal, decimal_digits, grouping_size, grouping_separator, writer);
    if (ordinal) writer.put(ordinal_suffix(decimal_digits));
    return;
  }
  char text[128];
  bool upper = token.kind == 'A' || token.kind == 'I';
  if (token.kind == 'a' || token.kind == 'A')
    write_alphabetic(n, upper, text);
  else
    write_roman(n, upper, text);
  writer.put(text);
}

}  // namespace

size_t number_copy_whole_chars(char *out, const char *text, size_t length, size_t limit) {
  size_t n = length < limit ? length : limit;
  // Back off from a cut that falls inside a character.
  if (n < length)
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(out, text, n);
  out[n] = 0;
  return n;
}

void number_format_parse(const char *text, NumberFormat *format) {
  std::memset(format, 0, sizeof(*format));
  size_t length = 0;
  const char *p = text;
  while (*p && !is_alphanumeric(p, &length)) p += length;
  number_copy_whole_chars(format->prefix, text, static_cast<size_t>(p - text), kNumberTextMax);
  if (!*p) {  // no token at all: the default one, the text kept in front
    format->tokens[0].kind = 'd';
    format->tokens[0].zero = '0';
    format->tokens[0].width = 1;
    format->token_count = 1;
    format->default_token = 1;
    return;
  }
  while (*p && format->token_count < kNumberMaxTokens) {
    NumberToken *token = &format->tokens[format->token_count++];
    p = read_token(p, token);
    const char *separator = p;
    while (*p && !is_alphanumeric(p, &length)) p += length;
    number_copy_whole_chars(token->separator, separator, static_cast<size_t>(p - separator), kNumberTextMax);
  }
}

void number_format_write(const NumberFormat *format, const uint64_t *numbers, size_t count, int32_t grouping_size,
                         const char *grouping_separator, char *out) {
  number_format_write_ordinal(format, numbers, count, grouping_size, grouping_separator, false, out);
}

void number_format_write_ordinal(const NumberFormat *format, const uint64_t *numbers, size_t count,
                                 int32_t grouping_size, const char *grouping_separator, bool ordinal, char *out) {
  number_format_write_wide(format, numbers, nullptr, count, grouping_size, grouping_separator, ordinal, out);
}

void number_format_write_wide(const NumberFormat *format, const uint64_t *numbers, const char *const *wide,
                              size_t count, int32_t grouping_size, const char *grouping_separator, bool ordinal,
                              char *out) {
  Writer writer{out, 0, kNumberOutputMax};
  out[0] = 0;
  writer.put(format->prefix);
  size_t tokens = format->token_count;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) writer.put(tokens == 1 ? "." : format->tokens[(i - 1 < tokens - 2) ? i - 1 : tokens - 2].separator);
    const NumberToken &token = format->tokens[i < tokens - 1 ? i : tokens - 1];
    const std::string_view digits = wide != nullptr && wide[i] != nullptr ? std::string_view(wide[i]) : std::string_view();
    format_one(token, numbers[i], digits, grouping_size, grouping_separator, ordinal,
               format->british_words ? EnglishWords::British : EnglishWords::Hyphenated, writer);
  }
  writer.put(format->tokens[tokens - 1].separator);
}
