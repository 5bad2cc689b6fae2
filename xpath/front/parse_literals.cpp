// String and number literals.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "core/memory/alloc.h"
#include "core/text/char_reference.h"
#include "core/text/predefined_entities.h"
#include "xpath/front/decimal_value.h"
#include "xpath/front/packed_text.h"
#include "xpath/front/parser_internal.h"

namespace {

int digit_value(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool xml_char(uint32_t code) {
  return code == 9 || code == 10 || code == 13 ||
         (code >= 32 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF));
}

// The replacement of a reference `&name;` (the bytes between '&' and ';'),
// appended to out; false when it is none of the recognised ones.
bool append_reference(PackedText &out, std::string_view name) {
  if (const char *replacement = qv::predefined_entity_replacement(name)) {
    out.append(replacement);
    return true;
  }
  if (name.size() < 2 || name[0] != '#') return false;
  bool hex = name[1] == 'x' || name[1] == 'X';
  std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return false;
  uint32_t code = 0;
  for (char c : digits) {
    int value = digit_value(c, hex);
    if (value < 0) return false;
    code = code * (hex ? 16 : 10) + static_cast<uint32_t>(value);
    if (code > 0x110000) code = 0x110001;  // saturates above the last code point
  }
  if (!xml_char(code)) return false;
  char bytes[4];
  out.append(bytes, qv::encode_utf8(code, bytes));
  return true;
}

// Decodes doubled quotes and, when `references` is set, the character and
// entity references of a literal's content.
char *decode_literal(std::string_view content, char quote, bool references) {
  PackedText out;
  size_t i = 0;
  while (i < content.size()) {
    char c = content[i];
    if (c == quote && i + 1 < content.size() && content[i + 1] == quote) {
      out.append(quote);
      i += 2;
      continue;
    }
    if (c == '&' && references) {
      // A reference needs its ';' within 12 bytes of the '&'.
      size_t limit = content.size() < i + 13 ? content.size() : i + 13;
      size_t semicolon = content.find(';', i + 1);
      if (semicolon != std::string_view::npos && semicolon < limit &&
          append_reference(out, content.substr(i + 1, semicolon - i - 1))) {
        i = semicolon + 1;
        continue;
      }
    }
    out.append(c);
    ++i;
  }
  return out.release();
}

// Parses a number's text without regard to the process locale. A value too
// large for a double becomes infinity, one too small zero, as strtod gives.
double number_value(std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc::result_out_of_range) return value;
  // Decimal exponent of the leading significant digit decides the side.
  long exponent = 0;
  bool seen_point = false, seen_digit = false;
  long integer_digits = 0, leading_fraction_zeros = 0;
  const char *cursor = text.data();
  for (; cursor < end && *cursor != 'e' && *cursor != 'E'; ++cursor) {
    if (*cursor == '.') {
      seen_point = true;
    } else if (!seen_digit && *cursor == '0') {
      if (seen_point) ++leading_fraction_zeros;
    } else {
      if (!seen_point) ++integer_digits;
      seen_digit = true;
    }
  }
  if (cursor < end) std::from_chars(cursor + 1 + (cursor[1] == '+'), end, exponent);
  // Only the side matters: an exponent this far out decides it whatever the
  // digits count, and keeping it here keeps the sum below from overflowing.
  constexpr long kDecisive = long{1} << 40;
  exponent = std::clamp(exponent, -kDecisive, kDecisive);
  long magnitude = (integer_digits > 0 ? integer_digits - 1 : -(leading_fraction_zeros + 1)) + exponent;
  return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

}  // namespace

XPathAstNode *parse_string_literal(const XPathToken &token, bool references) {
  XPathAstNode *node = ast_node_new(XPATH_AST_STRING);
  if (!node) return nullptr;
  char quote = token.text[0];
  std::string_view content(token.text + 1, static_cast<size_t>(token.length) - 2);
  if ((!references || content.find('&') == std::string_view::npos) && content.find(quote) == std::string_view::npos)
    node->text = qv::rt_strndup(content.data(), content.size());
  else
    node->text = decode_literal(content, quote, references);
  if (!node->text) {
    ast_node_free(node);
    return nullptr;
  }
  return node;
}

XPathAstNode *parse_number_literal(const XPathToken &token) {
  XPathAstNode *node = ast_node_new(XPATH_AST_NUMBER);
  if (!node) return nullptr;
  std::string_view text = token_view(token);
  node->number = number_value(text);
  const char *type = nullptr;
  if (text.find_first_of("eE") != std::string_view::npos)
    type = "xs:double";
  else if (text.find('.') != std::string_view::npos)
    type = "xs:decimal";
  if (type && !(node->text = qv::rt_strdup(type))) {
    ast_node_free(node);
    return nullptr;
  }
  // A decimal keeps its digits, and so does an integer beyond the doubles'
  // exact range: the double alone would round them. A decimal of more
  // digits than the 128-bit values hold keeps its text as written.
  bool decimal = type != nullptr && type[4] == 'e';  // "xs:decimal", not "xs:double"
  bool long_integer = type == nullptr && text.size() > 15;
  char canonical[48];
  XPathDecimal exact;
  if (decimal && xpath_decimal_parse_exact(text, &exact)) text = std::string_view(canonical, xpath_decimal_format(exact, canonical));
  if ((decimal || long_integer) && !(node->second_text = qv::rt_strndup(text.data(), text.size()))) {
    ast_node_free(node);
    return nullptr;
  }
  return node;
}
