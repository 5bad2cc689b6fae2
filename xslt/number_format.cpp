// xsl:number format tokens: the prefix, the tokens (1, a, A, i, I and runs
// of decimal digits of the Unicode digit families) with their separators,
// and the decimal, alphabetic and Roman forms of one number.
#include "xslt/number_format.h"

#include <charconv>
#include <cstring>

#include "core/char_reference.h"
#include "functions/text_algorithms.h"

namespace {

// Zero digits of the decimal digit families accepted as tokens.
constexpr uint32_t kDigitZeros[] = {0x0660, 0x06F0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66,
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

bool ascii_starter(char c) { return c == '1' || c == 'a' || c == 'A' || c == 'i' || c == 'I'; }

bool is_starter(const char *p) {
  if (ascii_starter(*p)) return true;
  size_t length;
  return digit_family_zero(decode(p, &length)) != 0;
}

// Reads one token at p; returns the position after it.
const char *read_token(const char *p, NumberToken *token) {
  size_t length;
  uint32_t code = decode(p, &length);
  uint32_t zero = digit_family_zero(code);
  if (zero == 0) {
    token->kind = ascii_starter(*p) ? *p : '1';
    return p + length;
  }
  token->kind = 'd';
  token->zero = zero;
  token->width = 0;
  while (*p) {
    code = decode(p, &length);
    if (digit_family_zero(code) == 0) break;
    ++token->width;
    p += length;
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

void write_decimal(uint64_t n, char *out) {
  auto end = std::to_chars(out, out + 20, n).ptr;
  *end = 0;
}

// Inserts the separator between groups of `size` characters from the right.
void apply_grouping(char *text, int32_t size, char separator) {
  if (size <= 0 || separator == 0) return;
  char grouped[128];
  size_t length = std::strlen(text), out = 0;
  for (size_t i = 0; i < length && out < 125; ++i) {
    if (i > 0 && (length - i) % static_cast<size_t>(size) == 0 && out < 124) grouped[out++] = separator;
    grouped[out++] = text[i];
  }
  grouped[out] = 0;
  std::memcpy(text, grouped, out + 1);
}

void format_one(const NumberToken &token, uint64_t n, int32_t grouping_size, char grouping_separator,
                Writer &writer) {
  char text[128];
  if (token.kind == 'd') {
    char digits[21];
    write_decimal(n, digits);
    size_t count = std::strlen(digits);
    size_t pad = token.width > count ? token.width - count : 0;
    size_t length = 0;
    for (size_t i = 0; i < pad + count && length + 3 <= 123; ++i) {
      uint32_t digit = i < pad ? 0 : static_cast<uint32_t>(digits[i - pad] - '0');
      length += qv::encode_utf8(token.zero + digit, text + length);
    }
    writer.put(text, length);
    return;
  }
  bool upper = token.kind == 'A' || token.kind == 'I';
  if (n == 0 && token.kind != '1') {
    std::strcpy(text, "0");
  } else if (token.kind == 'a' || token.kind == 'A') {
    write_alphabetic(n, upper, text);
  } else if ((token.kind == 'i' || token.kind == 'I') && n < 4000) {
    write_roman(n, upper, text);
  } else {
    write_decimal(n, text);
  }
  apply_grouping(text, grouping_size, grouping_separator);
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
  const char *p = text;
  while (*p && !is_starter(p)) ++p;
  number_copy_whole_chars(format->prefix, text, static_cast<size_t>(p - text), kNumberTextMax);
  if (!*p) {
    format->tokens[0].kind = '1';
    format->token_count = 1;
    return;
  }
  while (*p && format->token_count < kNumberMaxTokens) {
    NumberToken *token = &format->tokens[format->token_count++];
    p = read_token(p, token);
    const char *separator = p;
    while (*p && !is_starter(p) && static_cast<size_t>(p - separator) < kNumberTextMax) {
      size_t length;
      decode(p, &length);
      p += length;
    }
    number_copy_whole_chars(token->separator, separator, static_cast<size_t>(p - separator), kNumberTextMax);
  }
}

void number_format_write(const NumberFormat *format, const uint64_t *numbers, size_t count, int32_t grouping_size,
                         char grouping_separator, char *out) {
  Writer writer{out, 0, kNumberOutputMax};
  out[0] = 0;
  writer.put(format->prefix);
  size_t tokens = format->token_count;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) {
      if (tokens == 1)
        writer.put(".");
      else
        writer.put(format->tokens[(i - 1 < tokens - 2) ? i - 1 : tokens - 2].separator);
    }
    const NumberToken &token = format->tokens[i < tokens - 1 ? i : tokens - 1];
    format_one(token, numbers[i], grouping_size, grouping_separator, writer);
  }
  if (count >= tokens) writer.put(format->tokens[tokens - 1].separator);
}
