// EXSLT string functions. Texts are split and padded by whole UTF-8
// characters, never inside a multi-byte sequence; the pieces are plain
// string items of a node set.
#include <cmath>
#include <cstring>

#include "core/alloc.h"
#include "functions/exslt_functions.h"
#include "functions/handler_support.h"
#include "functions/string_sequence.h"
#include "functions/text_algorithms.h"
#include "functions/text_buffer.h"
#include "xpath/carrier_text.h"
#include "xpath/node_array.h"

namespace {

// The string arguments of one call (missing optional ones as NULL).
struct StringArgs {
  // Every slot starts as NULL because the destructor hands all three to rt_free, including those a
  // failed or shorter read never filled.
  char *text[3] = {nullptr, nullptr, nullptr};
  ~StringArgs() {
    for (char *t : text) qv::rt_free(t);
  }
  // Evaluates the first count arguments in order and stops at the first failure. Texts read before
  // it stay in their slots for the destructor, so a handler can return at once.
  bool read(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t count) {
    for (size_t i = 0; i < count && i < 3; ++i)
      if (!fn_eval_string(ctx, args, nargs, i, &text[i])) return false;
    return true;
  }
};

// Bytes of the character at p, never past the terminating NUL.
size_t char_bytes(const char *p) {
  size_t bytes = xpath_utf8_char_bytes(p);
  // A sequence cut short by the end of the text counts only the bytes present: if three are
  // announced and p[2] is NUL, the answer is 2. Without this, a loop stepping by char_bytes would
  // jump over the terminator.
  for (size_t i = 1; i < bytes; ++i)
    if (p[i] == '\0') return i;
  return bytes;
}

// True when the character [p, p + bytes) occurs in the set of characters.
bool char_in(const char *p, size_t bytes, const char *set) {
  // The set is walked by whole characters, so a byte inside a longer character cannot match by
  // itself. The length test comes first, which keeps memcmp within both characters.
  for (const char *s = set; *s; s += char_bytes(s))
    if (char_bytes(s) == bytes && std::memcmp(s, p, bytes) == 0) return true;
  return false;
}

// Each character of the text as one piece.
void split_characters(StringSequence *pieces, const char *text) {
  for (const char *p = text; *p; p += char_bytes(p)) string_sequence_push(pieces, p, char_bytes(p));
}

}  // namespace

XPATH_CORE_HANDLER(exslt_str_replace) {
  (void)user_data, (void)min_args, (void)max_args;
  StringArgs a;
  if (!a.read(ctx, args, nargs, 3)) return nullptr;
  const char *text = a.text[0], *search = a.text[1], *replacement = a.text[2];
  // An empty search text has to leave here: strstr would find it at p each time and the loop below
  // would not advance. The result is a copy because the text itself is freed with a.
  if (text[0] == '\0' || search[0] == '\0') return fn_string_result_copy(text);
  size_t search_length = std::strlen(search);
  TextBuffer out{};
  const char *p = text;
  // Matches are taken from left to right without overlap, and inserted text is not searched again,
  // since p moves only through the source. Replacing "aa" by "b" in "aaa" gives "ba".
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
  if (!a.read(ctx, args, nargs, 2)) return nullptr;
  const char *text = a.text[0], *delimiters = a.text[1];
  StringSequence pieces{};
  if (text[0] != '\0' && delimiters[0] == '\0') {
    // No delimiters: every character is a token of its own.
    split_characters(&pieces, text);
  } else if (text[0] != '\0') {
    const char *token = text;
    for (const char *p = text; *p;) {
      size_t bytes = char_bytes(p);
      // Each delimiter character closes a token by itself, so "a,,b" with "," pushes "a", a
      // zero-length piece and "b".
      if (char_in(p, bytes, delimiters)) {
        string_sequence_push(&pieces, token, static_cast<size_t>(p - token));
        token = p + bytes;
      }
      p += bytes;
    }
    // The last token has no delimiter after it and is pushed here; a text without delimiters
    // arrives whole.
    string_sequence_push(&pieces, token, std::strlen(token));
  }
  return string_sequence_finish(&pieces, false);
}

XPATH_CORE_HANDLER(exslt_str_split) {
  (void)user_data, (void)min_args, (void)max_args;
  StringArgs a;
  if (!a.read(ctx, args, nargs, 2)) return nullptr;
  const char *text = a.text[0], *pattern = a.text[1];
  StringSequence pieces{};
  // As in exslt_str_replace, an empty pattern would match at p forever, so it takes the path by
  // characters.
  if (pattern[0] == '\0') {
    split_characters(&pieces, text);
  } else {
    size_t pattern_length = std::strlen(pattern);
    const char *p = text;
    // The pattern counts as a whole here, unlike the delimiter set of exslt_str_tokenize: "a-b--c"
    // split at "--" gives "a-b" and "c".
    for (const char *hit = std::strstr(p, pattern); hit != nullptr; hit = std::strstr(p, pattern)) {
      string_sequence_push(&pieces, p, static_cast<size_t>(hit - p));
      p = hit + pattern_length;
    }
    string_sequence_push(&pieces, p, std::strlen(p));
  }
  return string_sequence_finish(&pieces, false);
}

XPATH_CORE_HANDLER(exslt_str_concat) {
  (void)user_data, (void)min_args, (void)max_args;
  QuorvelXPathResult *arg = fn_eval_arg(ctx, args, nargs, 0);
  if (arg == nullptr) return nullptr;
  TextBuffer out{};
  text_buffer_put(&out, "", 0);
  if (arg->kind == QUORVEL_XPATH_NODESET && arg->value.nodes != nullptr) {
    const XPathNodeArray *nodes = arg->value.nodes;
    for (uint64_t i = 0; i < nodes->count && !out.failed; ++i) {
      if (xpath_item_is_marker(nodes->items[i])) continue;
      char *value = get_node_text(nodes->items[i]);
      // A member whose text cannot be read marks the buffer as failed, which ends the loop, so
      // that the member is not silently left out of the joined text.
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
  // The padding text is kept in a slot of a, so it lives until the handler returns; fill may point
  // into it during the copying below.
  if (nargs > 1 && !fn_eval_string(ctx, args, nargs, 1, &a.text[0])) return nullptr;
  // The fill is the first whole character of the padding text, or a space.
  const char *fill = a.text[0] != nullptr && a.text[0][0] != '\0' ? a.text[0] : " ";
  size_t fill_bytes = char_bytes(fill);
  // NaN and negative lengths must become 0 before the cast to size_t, which is undefined for them.
  // The limit on the next line does the same for infinity.
  if (std::isnan(length) || length < 0) length = 0;
  if (length > kExsltPaddingLimit) length = kExsltPaddingLimit;
  size_t count = static_cast<size_t>(length);
  // The length counts characters, not bytes: 3 characters of a two-byte fill need 3 * 2 + 1 = 7
  // bytes.
  char *out = static_cast<char *>(qv::rt_alloc(count * fill_bytes + 1));
  if (out == nullptr) return nullptr;
  for (size_t i = 0; i < count; ++i) std::memcpy(out + i * fill_bytes, fill, fill_bytes);
  out[count * fill_bytes] = '\0';
  return fn_string_result(out);
}
