// Portable byte-search kernels, built on the runtime's one-byte memory
// search.
#include <cstring>

#include "parser/text_search.h"
#include "parser/text_search_kernels.h"

// Searches and counts bytes with plain loops and memchr, keeping no state between calls. The
// dispatcher picks these functions when AVX2 is absent. The AVX2 census also hands census_scalar
// the bytes left after its last block, so both must count by the same rules.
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
    // Stopping at starts keeps buf[i + 2] in range: with len 5, starts is 3, so i is at most 2.
    const void *hit = std::memchr(buf + off, a, starts - off);
    if (!hit) return -1;
    size_t i = static_cast<size_t>(static_cast<const char *>(hit) - buf);
    if (buf[i + 1] == b && buf[i + 2] == c) return static_cast<ptrdiff_t>(i);
    // Step one byte, since candidates may overlap: seeking "]]>" in "]]]>", offset 0 fails and
    // offset 1 matches.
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

void census_scalar(const char *src, size_t len, TextCensus *out) {
  TextCensus c{0, 0, 0, 0, 0, len, false, false};
  for (size_t i = 0; i < len; ++i) {
    char b = src[i];
    auto u = static_cast<unsigned char>(b);
    c.odd_bytes |= u >= 0x80 || (u < 0x20 && u != '\t' && u != '\n' && u != '\r');
    c.bracket |= b == ']';
    // Past the end next is 0, which completes no pair: a final '<' adds to lt but not to close.
    unsigned char next = i + 1 < len ? static_cast<unsigned char>(src[i + 1]) : 0;
    c.lt += b == '<';
    c.close += b == '<' && next == '/';
    c.assign += b == '=' && (next == '"' || next == '\'');
    c.colon += b == ':' && next >= 'A';
    c.rewrite += b == '&' || b == '\r';
  }
  const void *zero = std::memchr(src, 0, len);
  if (zero) c.first_zero = static_cast<size_t>(static_cast<const char *>(zero) - src);
  *out = c;
}

void census_copy_scalar(const char *src, size_t len, char *copy, TextCensus *out) {
  census_scalar(src, len, out);
  std::memcpy(copy, src, len);
}
