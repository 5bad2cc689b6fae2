// Portable byte-search kernels, built on the runtime's one-byte memory
// search.
#include <cstring>

#include "parser/text_search.h"
#include "parser/text_search_kernels.h"

int contains_scalar(const char *buf, size_t len, char c) {
  // Short runs are cheaper to walk than to hand to memchr.
  if (len <= 16) {
    for (size_t i = 0; i < len; ++i)
      if (buf[i] == c) return 1;
    return 0;
  }
  return std::memchr(buf, c, len) != nullptr;
}

ptrdiff_t find3_scalar(const char *buf, size_t len, char a, char b, char c) {
  if (len <= 2) return -1;
  // A match can start only within the first len - 2 bytes.
  const size_t starts = len - 2;
  size_t off = 0;
  while (off < starts) {
    const void *hit = std::memchr(buf + off, a, starts - off);
    if (!hit) return -1;
    size_t i = static_cast<size_t>(static_cast<const char *>(hit) - buf);
    if (buf[i + 1] == b && buf[i + 2] == c) return static_cast<ptrdiff_t>(i);
    off = i + 1;
  }
  return -1;
}

size_t count_scalar(const char *buf, size_t len, char c) {
  size_t count = 0;
  const char *p = buf;
  const char *end = buf + len;
  while (p < end) {
    const void *hit = std::memchr(p, c, static_cast<size_t>(end - p));
    if (!hit) break;
    ++count;
    p = static_cast<const char *>(hit) + 1;
  }
  return count;
}

namespace {

// A letter, '_' or a byte above 0x7F: what may follow a prefix's colon.
bool census_name_start(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x80 || u == '_' || static_cast<unsigned char>((u | 0x20) - 'a') < 26;
}

}  // namespace

void census_scalar(const char *src, size_t len, TextCensus *out) {
  size_t lt = 0, dq = 0, sq = 0, close = 0, colon = 0, rewrite = 0, assign = 0;
  for (size_t i = 0; i < len; ++i) {
    char c = src[i];
    lt += c == '<';
    dq += c == '"';
    sq += c == '\'';
    close += c == '<' && i + 1 < len && src[i + 1] == '/';
    colon += c == ':' && i + 1 < len && census_name_start(src[i + 1]);
    rewrite += c == '&' || c == '\r';
    assign += c == '=' && i + 1 < len && (src[i + 1] == '"' || src[i + 1] == '\'');
  }
  const void *zero = std::memchr(src, 0, len);
  *out = TextCensus{lt, dq, sq, zero ? static_cast<size_t>(static_cast<const char *>(zero) - src) : len,
                    close, colon, rewrite, assign};
}
