// EXSLT string functions. Texts are split and padded by whole UTF-8
// characters, never inside a multi-byte sequence; the pieces are plain
// string items of a node set.
#include <cmath>
#include <cstring>
#include <string_view>

#include <strings.h>

#include "core/memory/alloc.h"
#include "functions/exslt/exslt_functions.h"
#include "functions/support/argument_texts.h"
#include "functions/support/handler_support.h"
#include "functions/text/string_sequence.h"
#include "functions/support/text_algorithms.h"
#include "functions/support/text_buffer.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/context/eval_context.h"
#include "xpath/values/node_array.h"

namespace {

// The string arguments of one call (missing optional ones as NULL).
using StringArgs = ArgumentTexts<3>;

// Bytes of the character at p, never past the terminating NUL.
size_t char_bytes(const char *p) {
  size_t bytes = xpath_utf8_char_bytes(p);
  for (size_t i = 1; i < bytes; ++i)
    if (p[i] == '\0') return i;
  return bytes;
}

// True when the character [p, p + bytes) occurs in the set of characters.
bool char_in(const char *p, size_t bytes, const char *set) {
  for (const char *s = set; *s; s += char_bytes(s))
    if (char_bytes(s) == bytes && std::memcmp(s, p, bytes) == 0) return true;
  return false;
}

// Bytes of the first `chars` characters of the text (all of it when
// shorter).
size_t utf8_prefix_bytes(const char *text, size_t chars) {
  const char *p = text;
  for (size_t i = 0; i < chars && *p; ++i) p += char_bytes(p);
  return static_cast<size_t>(p - text);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms,
// surrogates or code points beyond U+10FFFF.
bool valid_utf8(const char *text) {
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  while (*p) {
    unsigned char c = *p;
    size_t bytes = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (bytes == 0) return false;
    for (size_t i = 1; i < bytes; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F) || (c == 0xF0 && p[1] < 0x90) ||
        (c == 0xF4 && p[1] > 0x8F))
      return false;
    p += bytes;
  }
  return true;
}

// Each character of the text as one piece.
void split_characters(StringSequence *pieces, const char *text) {
  for (const char *p = text; *p; p += char_bytes(p)) string_sequence_push(pieces, p, char_bytes(p));
}

// The strings an argument gives: the string value of each node of a node
// set, in document order, else the argument as one string.
class StringList {
 public:
  StringList() = default;
  StringList(const StringList &) = delete;
  StringList &operator=(const StringList &) = delete;
  ~StringList() {
    for (size_t i = 0; i < count_; ++i) qv::rt_free(items_[i]);
    qv::rt_free(items_);
  }
  // False (with the error raised or memory out) when the argument fails.
  bool read(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index) {
    QuorvelXPathResult *arg = fn_eval_arg(ctx, args, nargs, index);
    if (arg == nullptr) return false;
    bool ok = true;
    if (arg->kind == QUORVEL_XPATH_NODESET) {
      const XPathNodeArray *nodes = arg->value.nodes;
      for (uint64_t i = 0; ok && nodes != nullptr && i < nodes->count; ++i)
        if (!xpath_item_is_marker(nodes->items[i])) ok = add(get_node_text(nodes->items[i]));
    } else {
      ok = add(fn_result_text(ctx, arg));
    }
    xpath_result_free(arg);
    return ok;
  }
  size_t count() const { return count_; }
  const char *operator[](size_t i) const { return items_[i]; }

 private:
  bool add(char *text) {
    if (text == nullptr) return false;
    auto **grown = static_cast<char **>(qv::rt_realloc(items_, (count_ + 1) * sizeof(char *)));
    if (grown == nullptr) {
      qv::rt_free(text);
      return false;
    }
    items_ = grown;
    items_[count_++] = text;
    return true;
  }
  char **items_ = nullptr;
  size_t count_ = 0;
};

// Replaces, scanning from the start, the longest search string that
// matches at each place (the first of equal length) by the replacement of
// the same position, or by nothing when there is none; replaced text is
// not searched again. Empty search strings match nothing.
char *replace_each(const char *text, const StringList &searches, const StringList &replacements) {
  TextBuffer out{};
  text_buffer_put(&out, "", 0);
  for (const char *p = text; *p;) {
    size_t best = searches.count(), best_length = 0;
    for (size_t i = 0; i < searches.count(); ++i) {
      size_t length = std::strlen(searches[i]);
      if (length > best_length && std::strncmp(p, searches[i], length) == 0) best = i, best_length = length;
    }
    if (best == searches.count()) {
      size_t bytes = char_bytes(p);
      text_buffer_put(&out, p, bytes);
      p += bytes;
      continue;
    }
    if (best < replacements.count()) text_buffer_put(&out, replacements[best], std::strlen(replacements[best]));
    p += best_length;
  }
  return text_buffer_take(&out);
}

}  // namespace

// str:replace (EXSLT): the search and replacement arguments may be node
// sets, pairing their strings by position.
XPATH_CORE_HANDLER(exslt_str_replace) {
  (void)user_data, (void)min_args, (void)max_args;
  StringArgs a;
  if (!fn_eval_string(ctx, args, nargs, 0, &a.text[0])) return nullptr;
  StringList searches, replacements;
  if (!searches.read(ctx, args, nargs, 1) || !replacements.read(ctx, args, nargs, 2)) return nullptr;
  const char *text = a.text[0];
  if (text[0] == '\0') return fn_string_result_copy(text);
  if (searches.count() != 1 || replacements.count() != 1) return fn_string_result(replace_each(text, searches, replacements));
  const char *search = searches[0], *replacement = replacements[0];
  if (search[0] == '\0') {
    // An empty search text matches between each two characters.
    TextBuffer out{};
    for (const char *p = text; *p;) {
      size_t bytes = char_bytes(p);
      if (p != text) text_buffer_put(&out, replacement, std::strlen(replacement));
      text_buffer_put(&out, p, bytes);
      p += bytes;
    }
    return fn_string_result(text_buffer_take(&out));
  }
  size_t search_length = std::strlen(search);
  TextBuffer out{};
  const char *p = text;
  for (const char *hit = std::strstr(p, search); hit != nullptr; hit = std::strstr(p, search)) {
    text_buffer_put(&out, p, static_cast<size_t>(hit - p));
    text_buffer_put(&out, replacement, std::strlen(replacement));
    p = hit + search_length;
  }
  text_buffer_put(&out, p, std::strlen(p));
  return fn_string_result(text_buffer_take(&out));
}

XPATH_CORE_HANDLER(exslt_str_tokenize) {
  (void)user_data, (void)min_args, (void)max_args;
  StringArgs a;
  if (!a.read(ctx, args, nargs, nargs > 1 ? 2 : 1)) return nullptr;
  const char *text = a.text[0], *delimiters = nargs > 1 ? a.text[1] : " \t\n\r";
  StringSequence pieces{};
  if (delimiters[0] == '\0') {
    // No delimiters: every character is a token of its own.
    split_characters(&pieces, text);
  } else {
    // Tokens are the runs between delimiters; empty runs are no tokens.
    const char *token = text;
    for (const char *p = text; *p;) {
      size_t bytes = char_bytes(p);
      if (char_in(p, bytes, delimiters)) {
        if (p != token) string_sequence_push(&pieces, token, static_cast<size_t>(p - token));
        token = p + bytes;
      }
      p += bytes;
    }
    if (*token) string_sequence_push(&pieces, token, std::strlen(token));
  }
  return string_sequence_finish(&pieces, false);
}

XPATH_CORE_HANDLER(exslt_str_split) {
  (void)user_data, (void)min_args, (void)max_args;
  StringArgs a;
  if (!a.read(ctx, args, nargs, nargs > 1 ? 2 : 1)) return nullptr;
  const char *text = a.text[0], *pattern = nargs > 1 ? a.text[1] : " ";
  StringSequence pieces{};
  if (pattern[0] == '\0') {
    split_characters(&pieces, text);
  } else {
    // The pattern matches without regard to ASCII case; empty pieces are
    // left out.
    size_t pattern_length = std::strlen(pattern);
    const char *token = text;
    for (const char *p = text; *p;) {
      if (strncasecmp(p, pattern, pattern_length) != 0) {
        p += char_bytes(p);
        continue;
      }
      if (p != token) string_sequence_push(&pieces, token, static_cast<size_t>(p - token));
      p += pattern_length;
      token = p;
    }
    if (*token) string_sequence_push(&pieces, token, std::strlen(token));
  }
  return string_sequence_finish(&pieces, false);
}

XPATH_CORE_HANDLER(exslt_str_concat) {
  (void)user_data, (void)min_args, (void)max_args;
  QuorvelXPathResult *arg = fn_eval_arg(ctx, args, nargs, 0);
  if (arg == nullptr) return nullptr;
  if (arg->kind != QUORVEL_XPATH_NODESET) {
    xpath_result_free(arg);
    xpath_context_error(ctx, "str:concat: the argument is not a node-set");
    return nullptr;
  }
  TextBuffer out{};
  text_buffer_put(&out, "", 0);
  if (arg->kind == QUORVEL_XPATH_NODESET && arg->value.nodes != nullptr) {
    const XPathNodeArray *nodes = arg->value.nodes;
    for (uint64_t i = 0; i < nodes->count && !out.failed; ++i) {
      if (xpath_item_is_marker(nodes->items[i])) continue;
      char *value = get_node_text(nodes->items[i]);
      if (value == nullptr) out.failed = 1;
      else text_buffer_put(&out, value, std::strlen(value));
      qv::rt_free(value);
    }
  }
  xpath_result_free(arg);
  return fn_string_result(text_buffer_take(&out));
}

XPATH_CORE_HANDLER(exslt_str_padding) {
  (void)user_data, (void)min_args, (void)max_args;
  double length = 0;
  if (!fn_eval_number(ctx, args, nargs, 0, &length)) return nullptr;
  StringArgs a;
  if (nargs > 1 && !fn_eval_string(ctx, args, nargs, 1, &a.text[0])) return nullptr;
  // The padding text repeated, the last copy cut to the length asked for.
  const char *fill = a.text[0] != nullptr && a.text[0][0] != '\0' ? a.text[0] : " ";
  if (std::isnan(length) || length < 0) length = 0;
  if (length > kExsltPaddingLimit) length = kExsltPaddingLimit;
  size_t count = static_cast<size_t>(length);
  TextBuffer out{};
  text_buffer_put(&out, "", 0);
  const char *p = fill;
  for (size_t i = 0; i < count && !out.failed; ++i) {
    if (*p == '\0') p = fill;
    size_t bytes = char_bytes(p);
    text_buffer_put(&out, p, bytes);
    p += bytes;
  }
  return fn_string_result(text_buffer_take(&out));
}

XPATH_CORE_HANDLER(exslt_str_align) {
  (void)user_data, (void)min_args, (void)max_args;
  StringArgs a;
  if (!a.read(ctx, args, nargs, nargs > 2 ? 3 : 2)) return nullptr;
  const char *text = a.text[0], *padding = a.text[1];
  const char *alignment = nargs > 2 ? a.text[2] : "left";
  size_t text_chars = xpath_utf8_length(text), padding_chars = xpath_utf8_length(padding);
  TextBuffer out{};
  text_buffer_put(&out, "", 0);
  if (text_chars >= padding_chars) {
    // Too long: cut to the padding's length.
    text_buffer_put(&out, text, utf8_prefix_bytes(text, padding_chars));
    return fn_string_result(text_buffer_take(&out));
  }
  size_t spare = padding_chars - text_chars;
  size_t before = std::strcmp(alignment, "right") == 0 ? spare : std::strcmp(alignment, "center") == 0 ? spare / 2 : 0;
  size_t head = utf8_prefix_bytes(padding, before);
  text_buffer_put(&out, padding, head);
  text_buffer_put(&out, text, std::strlen(text));
  const char *tail = padding + utf8_prefix_bytes(padding, before + text_chars);
  text_buffer_put(&out, tail, std::strlen(tail));
  return fn_string_result(text_buffer_take(&out));
}

XPATH_CORE_HANDLER(exslt_str_encode_uri) {
  (void)user_data, (void)min_args, (void)max_args;
  StringArgs a;
  if (!fn_eval_string(ctx, args, nargs, 0, &a.text[0])) return nullptr;
  QuorvelXPathResult *reserved_arg = fn_eval_arg(ctx, args, nargs, 1);
  if (reserved_arg == nullptr) return nullptr;
  bool escape_reserved = xpath_to_boolean(reserved_arg) != 0;
  xpath_result_free(reserved_arg);
  if (nargs > 2) {
    if (!fn_eval_string(ctx, args, nargs, 2, &a.text[1])) return nullptr;
    if (strcasecmp(a.text[1], "UTF-8") != 0) {
      xpath_context_error(ctx, "str:encode-uri: encoding %s is not supported (UTF-8 only)", a.text[1]);
      return nullptr;
    }
  }
  // Letters, digits and the unreserved marks stay; with escape-reserved
  // false the reserved characters stay too.
  const char *kept = escape_reserved ? "-_.!~*'()" : "-_.!~*'();/?:@&=+$,[]";
  constexpr char kHex[] = "0123456789ABCDEF";
  TextBuffer out{};
  text_buffer_put(&out, "", 0);
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(a.text[0]); *p; ++p) {
    bool plain = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
                 (*p < 0x80 && std::strchr(kept, *p) != nullptr);
    char escaped[3] = {'%', kHex[*p >> 4], kHex[*p & 15]};
    if (plain)
      text_buffer_put(&out, reinterpret_cast<const char *>(p), 1);
    else
      text_buffer_put(&out, escaped, 3);
  }
  return fn_string_result(text_buffer_take(&out));
}

XPATH_CORE_HANDLER(exslt_str_decode_uri) {
  (void)user_data, (void)min_args, (void)max_args;
  StringArgs a;
  if (!a.read(ctx, args, nargs, 1)) return nullptr;
  // Each %XX becomes its byte (a zero byte ends the text); other text and
  // incomplete escapes stay. Bytes that are no UTF-8 give "".
  std::string_view text(a.text[0]);
  TextBuffer out{};
  text_buffer_put(&out, "", 0);
  for (size_t i = 0; i < text.size(); ++i) {
    int high = i + 2 < text.size() && text[i] == '%' ? hex_value(text[i + 1]) : -1;
    int low = high >= 0 ? hex_value(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      text_buffer_put(&out, &text[i], 1);
      continue;
    }
    char byte = static_cast<char>(high * 16 + low);
    if (byte == '\0') break;
    text_buffer_put(&out, &byte, 1);
    i += 2;
  }
  char *decoded = text_buffer_take(&out);
  if (decoded != nullptr && !valid_utf8(decoded)) decoded[0] = '\0';
  return fn_string_result(decoded);
}
