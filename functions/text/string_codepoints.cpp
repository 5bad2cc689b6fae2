// compare, codepoint-equal, contains-token, string-to-codepoints and
// codepoints-to-string: strings compared and taken apart by code point.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/collation/collation.h"
#include "functions/support/handler_support.h"
#include "functions/support/library_functions.h"
#include "functions/items/sequence_items.h"
#include "functions/support/text_algorithms.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/number_text.h"

namespace {

// Compares strings, looks for a token in a text, builds collation keys and turns text into code
// points and back. The handlers evaluate their arguments into heap strings, then read the
// collation where one is given, and free those strings on both the failing and the normal way out
// before a result or nullptr is returned. In compare, codepoint-equal and string-to-codepoints a
// string may come back null, and an empty sequence is the answer. For codepoints-to-string each
// item must pass item_code_point, then is_xml_char, before put_utf8 encodes it, because the
// encoder does no checking.
bool token_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A code point that an XML string may hold.
bool is_xml_char(uint64_t cp) {
  // These three have to be accepted first, since the next test turns away everything below 0x20.
  if (cp == 0x9 || cp == 0xA || cp == 0xD) return true;
  if (cp < 0x20) return false;
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  if (cp == 0xFFFE || cp == 0xFFFF) return false;
  // The value is still 64 bits wide here, so 4294967361 is rejected instead of shrinking to 65,
  // the letter A, when the caller narrows it to 32 bits.
  return cp <= 0x10FFFF;
}

// Returns the number of bytes written, 1 to 4, and adds no terminating zero. The caller must leave
// room for four bytes and must have excluded surrogates and values above 0x10FFFF.
size_t put_utf8(uint32_t cp, char *out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp <= 0xFFFF) {
    // The top four bits go into the lead byte and six bits into each following byte: U+20AC
    // becomes E2 82 AC.
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// The code point an item stands for: a number read whole (a whole value);
// false for anything else.
bool item_code_point(const char *text, uint64_t *cp) {
  const char *value = carrier_text_value(text);
  size_t used = 0;
  double v = xpath_read_double(value, &used);
  // Written as !(v >= 0) so that NaN is refused along with negative numbers. The upper limit must
  // be tested before the cast, since converting a double outside the range of uint64_t is
  // undefined. The round trip catches fractions: 65.5 becomes 65 and no longer equals v.
  if (used == 0 || value[used] != '\0' || !(v >= 0) || v > 1e18 || v != static_cast<double>(static_cast<uint64_t>(v)))
    return false;
  *cp = static_cast<uint64_t>(v);
  return true;
}

}  // namespace

XPATH_CORE_HANDLER(fn_compare) {
  FN_UNUSED_EXTRAS;
  char *a = nullptr, *b = nullptr;
  if (!arg_string(ctx, args, nargs, 0, true, &a)) return nullptr;
  if (!arg_string(ctx, args, nargs, 1, true, &b)) {
    qv::rt_free(a);
    return nullptr;
  }
  Collation collation;
  QuorvelXPathResult *result = nullptr;
  // The collation is read even when an operand is null, so a collation that cannot be resolved
  // fails the call before the empty result is considered.
  if (nargs >= 3 && !collation_from_arg(ctx, args[2], &collation))
    result = nullptr;
  else if (a != nullptr && b != nullptr)
    result = fn_number_result(collation_compare(collation, a, b));
  else
    result = fn_nodeset_result(nullptr);
  qv::rt_free(a);
  qv::rt_free(b);
  return result;
}

// UTF-8 has one valid encoding per code point, so equal bytes mean equal code points and no
// collation is needed.
XPATH_CORE_HANDLER(fn_codepoint_equal) {
  FN_UNUSED_EXTRAS;
  char *a = nullptr, *b = nullptr;
  if (!arg_string(ctx, args, nargs, 0, true, &a)) return nullptr;
  if (!arg_string(ctx, args, nargs, 1, true, &b)) {
    qv::rt_free(a);
    return nullptr;
  }
  QuorvelXPathResult *result =
      a != nullptr && b != nullptr ? fn_boolean_result(std::strcmp(a, b) == 0) : fn_nodeset_result(nullptr);
  qv::rt_free(a);
  qv::rt_free(b);
  return result;
}

// collation-key($key, $collation?): an xs:base64Binary whose order and
// equality are those of the collation.
XPATH_CORE_HANDLER(fn_collation_key) {
  FN_UNUSED_EXTRAS;
  char *text = nullptr;
  if (!arg_string(ctx, args, nargs, 0, false, &text)) return nullptr;
  Collation collation;
  if (nargs >= 2 && !collation_from_arg(ctx, args[1], &collation)) {
    qv::rt_free(text);
    return nullptr;
  }
  char *encoded = collation_key(collation, text);
  qv::rt_free(text);
  if (encoded == nullptr) return fn_coded_error(ctx, "FOER0000", "collation-key: out of memory");
  QuorvelXPathResult *result = fn_string_result(encoded);
  // The key is held as an ordinary string result; the type name is what makes it a binary value.
  if (result != nullptr) result->type_name = xq_atomic_type_stable("xs:base64Binary");
  return result;
}

XPATH_CORE_HANDLER(fn_contains_token) {
  FN_UNUSED_EXTRAS;
  char *input = nullptr, *token = nullptr;
  if (!arg_text(ctx, args, nargs, 0, false, &input)) return nullptr;
  if (!arg_string(ctx, args, nargs, 1, false, &token)) {
    qv::rt_free(input);
    return nullptr;
  }
  Collation collation;
  if (nargs >= 3 && !collation_from_arg(ctx, args[2], &collation)) {
    qv::rt_free(input);
    qv::rt_free(token);
    return nullptr;
  }
  // Only t moves past the leading space; token keeps the start of the allocation, which is the
  // pointer to free.
  char *t = token;
  while (token_space(*t)) ++t;
  size_t t_len = std::strlen(t);
  while (t_len > 0 && token_space(t[t_len - 1])) --t_len;
  t[t_len] = '\0';
  bool found = false;
  // A token that was blank has t_len 0 and never matches. For the input "red  blue" and the token
  // "blue", the first round cuts out "red" and puts the space back, and the second skips both
  // spaces and finds "blue". Without putting the byte back, the loop condition would see the zero
  // and stop after the first token.
  for (char *p = input; t_len > 0 && !found && *p;) {
    while (token_space(*p)) ++p;
    char *start = p;
    while (*p && !token_space(*p)) ++p;
    // Each token is cut out in place for the comparison.
    char saved = *p;
    *p = '\0';
    found = collation.kind == Collation::Kind::Codepoint ? std::strcmp(start, t) == 0
                                                         : collation_compare(collation, start, t) == 0;
    *p = saved;
  }
  qv::rt_free(input);
  qv::rt_free(token);
  return fn_boolean_result(found);
}

XPATH_CORE_HANDLER(fn_string_to_codepoints) {
  FN_UNUSED_EXTRAS;
  char *text = nullptr;
  if (!arg_string(ctx, args, nargs, 0, true, &text)) return nullptr;
  QuorvelXPathResult *seq = seq_new();
  bool ok = seq != nullptr;
  // A null text skips the loop, which leaves the new, empty sequence as the result.
  for (const char *p = text; ok && p && *p;) {
    // A sequence cut short by the end of the text counts as its lead byte.
    size_t bytes = xpath_utf8_char_bytes(p);
    ok = seq_push_num(seq, xpath_utf8_code_point(p, bytes));
    p += bytes;
  }
  qv::rt_free(text);
  if (ok) return seq;
  xpath_result_free(seq);
  return nullptr;
}

// Code points that no XML text may hold (0, other controls, surrogates,
// U+FFFE, U+FFFF, values above U+10FFFF) fail with FOCH0001 instead of
// being written as bytes no reader accepts.
XPATH_CORE_HANDLER(fn_codepoints_to_string) {
  FN_UNUSED_EXTRAS;
  ItemList list;
  if (!collect_atoms_raw(ctx, args, nargs, 0, &list)) return nullptr;
  // Four bytes is the longest encoding of a code point, so the buffer never has to grow; an empty
  // list still gets the byte for the terminating zero.
  auto *out = static_cast<char *>(qv::rt_alloc(list.count * 4 + 1));
  size_t length = 0;
  bool ok = out != nullptr;
  for (size_t i = 0; ok && i < list.count; ++i) {
    const char *item = list.items[i] ? list.items[i] : "";
    uint64_t cp = 0;
    if (!item_code_point(item, &cp)) {
      xpath_context_error(ctx, "FORG0006: Not a code point: '%s'", carrier_text_value(item));
      // Nine bytes are the eight characters of the code and its terminating zero.
      std::memcpy(ctx->error_code, "FORG0006", 9);
      ok = false;
    } else if (!is_xml_char(cp)) {
      xpath_context_error(ctx, "FOCH0001: Code point %llu is not a valid XML character",
                          static_cast<unsigned long long>(cp));
      std::memcpy(ctx->error_code, "FOCH0001", 9);
      ok = false;
    } else {
      length += put_utf8(static_cast<uint32_t>(cp), out + length);
    }
  }
  item_list_free(&list);
  if (!ok) {
    qv::rt_free(out);
    return nullptr;
  }
  out[length] = '\0';
  return fn_string_result(out);
}
