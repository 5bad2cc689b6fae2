// Pool copies of scanned bytes: lower-cased names and texts with NUL bytes
// replaced.
#pragma once

#include <cstddef>

struct QuorvelPool;

// NUL-terminated ASCII-lower-cased pool copy; NULL when allocation fails.
char *h_pooled_lower(QuorvelPool *pool, const char *bytes, size_t length);
// NUL-terminated pool copy (length * 3 + 5 bytes) in which every NUL byte is
// replaced by EF BF BD (U+FFFD); its length goes to *out_length when given.
// NULL when allocation fails.
char *h_nul_fffd_copy(QuorvelPool *pool, const char *bytes, size_t length, size_t *out_length = nullptr);
