// Hash steps of the structural digest and the per-call flags.
#include <cstdlib>
#include <cstring>

#include "output/digest.h"

uint64_t digest_bytes(uint64_t h, const char *bytes, size_t length) {
  const auto *p = reinterpret_cast<const unsigned char *>(bytes);
  size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    h = digest_byte(h, p[i]);
    h = digest_byte(h, p[i + 1]);
    h = digest_byte(h, p[i + 2]);
    h = digest_byte(h, p[i + 3]);
  }
  for (; i < length; ++i) h = digest_byte(h, p[i]);
  return h;
}

uint64_t digest_run(uint64_t h, const char *bytes, size_t length) {
  if (!bytes) length = 0;
  // The length step hashes length + 1 as a single value, so that an empty
  // string and an absent one hash alike and "ab" + "c" differs from "a" + "bc".
  h = (h ^ (static_cast<uint64_t>(length) + 1)) * kFnvPrime64;
  return digest_bytes(h, bytes, length);
}

uint64_t digest_number(uint64_t h, uint64_t value) {
  for (int i = 0; i < 8; ++i) h = digest_byte(h, static_cast<unsigned char>(value >> (8 * i)));
  return h;
}

uint64_t digest_string(uint64_t h, const char *text) { return digest_run(h, text, text ? std::strlen(text) : 0); }

unsigned digest_effective_flags(unsigned flags) {
  const char *order = std::getenv("QUORVEL_DIGEST_ATTR_ORDER");
  if (order && order[0] != '\0' && order[0] != '0') flags |= kDigestKeepAttrOrder;
  return flags;
}
