// Pool copies of scanned bytes.
#include "html/text_copies.h"

#include "core/memory/pool.h"
#include "html/bytes.h"

// Makes NUL-terminated pool strings from byte ranges, either lower-cased or with NUL bytes
// widened; the source needs no terminator.
char *h_pooled_lower(QuorvelPool *pool, const char *bytes, size_t length) {
  auto *copy = static_cast<char *>(quorvel_pool_alloc(pool, length + 1));
  if (!copy) return nullptr;
  for (size_t i = 0; i < length; ++i) copy[i] = h_lower(bytes[i]);
  copy[length] = '\0';
  return copy;
}

char *h_nul_fffd_copy(QuorvelPool *pool, const char *bytes, size_t length, size_t *out_length) {
  // Every byte may grow to three; for a, NUL, b this reserves 3 * 3 + 5 = 14 bytes and uses 5 plus
  // the terminator.
  auto *copy = static_cast<char *>(quorvel_pool_alloc(pool, length * 3 + 5));
  if (!copy) return nullptr;
  size_t o = 0;
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] == '\0') {
      copy[o++] = '\xEF';
      copy[o++] = '\xBF';
      copy[o++] = '\xBD';
    } else {
      copy[o++] = bytes[i];
    }
  }
  copy[o] = '\0';
  if (out_length) *out_length = o;
  return copy;
}
