// Stylesheet parameters given as plain strings (xsltproc's --stringparam):
// each value becomes an XPath string literal (a concat() of pieces when it
// holds both quote characters) and the run takes the usual
// (name, expression) pairs.
#include <cstdint>
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/eval/external_strings.h"
#include "xslt/model/apply_internal.h"

char *xslt_string_literal(const char *value) {
  size_t length = std::strlen(value);
  bool has_apostrophe = std::memchr(value, '\'', length) != nullptr;
  bool has_quote = std::memchr(value, '"', length) != nullptr;
  if (!has_apostrophe || !has_quote) {
    auto *out = static_cast<char *>(qv::rt_alloc(length + 3));
    if (out == nullptr) return nullptr;
    char quote = has_apostrophe ? '"' : '\'';
    out[0] = quote;
    std::memcpy(out + 1, value, length);
    out[length + 1] = quote;
    out[length + 2] = '\0';
    return out;
  }
  // concat('a', "'", 'b', ...): each apostrophe becomes a piece of its own.
  size_t apostrophes = 0;
  for (size_t i = 0; i < length; ++i) apostrophes += value[i] == '\'';
  constexpr char kOpen[] = "concat(''";
  constexpr char kApostrophe[] = ", \"'\", '";
  size_t size = sizeof kOpen - 1 + length + apostrophes * (sizeof kApostrophe - 1 + 1) + 3;
  auto *out = static_cast<char *>(qv::rt_alloc(size));
  if (out == nullptr) return nullptr;
  char *p = out;
  std::memcpy(p, kOpen, sizeof kOpen - 2);  // "concat('"
  p += sizeof kOpen - 2;
  for (size_t i = 0; i < length; ++i) {
    if (value[i] != '\'') {
      *p++ = value[i];
      continue;
    }
    *p++ = '\'';
    std::memcpy(p, kApostrophe, sizeof kApostrophe - 1);
    p += sizeof kApostrophe - 1;
  }
  std::memcpy(p, "')", 3);
  return out;
}

namespace {

// The (name, expression) pairs for the (name, string) pairs; NULL when a
// value is not XML text or memory runs out (nothing is left allocated then).
char **literal_params(const char *const *params, size_t count) {
  if (count > SIZE_MAX / (4 * sizeof(char *))) return nullptr;
  auto **out = static_cast<char **>(qv::rt_alloc((2 * count + 1) * sizeof(char *)));
  if (out == nullptr) return nullptr;
  for (size_t i = 0; i < 2 * count; ++i) out[i] = nullptr;
  for (size_t i = 0; i < count; ++i) {
    const char *value = params[2 * i + 1] ? params[2 * i + 1] : "";
    const bool text_ok = xpath_external_string_ok(value, "string parameter", params[2 * i]);
    out[2 * i + 1] = text_ok ? xslt_string_literal(value) : nullptr;
    if (out[2 * i + 1] == nullptr) {
      for (size_t k = 0; k < i; ++k) qv::rt_free(out[2 * k + 1]);
      qv::rt_free(out);
      return nullptr;
    }
    out[2 * i] = const_cast<char *>(params[2 * i]);
  }
  return out;
}

void free_literal_params(char **params, size_t count) {
  if (params == nullptr) return;
  for (size_t i = 0; i < count; ++i) qv::rt_free(params[2 * i + 1]);
  qv::rt_free(params);
}

}  // namespace

extern "C" {

QUORVEL_API QuorvelDocument *quorvel_xslt_apply_stringparams(const QuorvelXslt *xslt, QuorvelDocument *source,
                                                             const char *const *params, size_t count) {
  if (count != 0 && params == nullptr) return nullptr;
  char **literals = literal_params(params, count);
  if (literals == nullptr) return nullptr;
  QuorvelDocument *result = apply_doc_ex(xslt, source, literals, count);
  free_literal_params(literals, count);
  return result;
}

QUORVEL_API char *quorvel_xslt_apply_string_stringparams(const QuorvelXslt *xslt, QuorvelDocument *source,
                                                         const char *const *params, size_t count) {
  if (count != 0 && params == nullptr) return nullptr;
  char **literals = literal_params(params, count);
  if (literals == nullptr) return nullptr;
  char *result = apply_string_ex(xslt, source, literals, count);
  free_literal_params(literals, count);
  return result;
}

}  // extern "C"
