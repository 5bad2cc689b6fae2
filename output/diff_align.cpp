// Alignment of two child lists by their digests.
//
// The longest-common-subsequence table is kept as one bit per cell (the
// step from the cell to its left neighbour, which is 0 or 1), so a table
// of 2^24 cells takes 2 MiB; counts of a row are recovered by counting
// bits. Lists whose table would be larger are aligned only at their common
// prefix and suffix, and everything between is listed as changed.
#include <cstring>

#include "core/memory/alloc.h"
#include "output/diff.h"

namespace {

constexpr uint64_t kMaxTableCells = uint64_t{1} << 24;

struct EditList {
  DiffEdit *edits;
  size_t count;
  void add(uint8_t kind, size_t index) { edits[count++] = {kind, static_cast<uint32_t>(index)}; }
};

// Counts of row bits 1..j (bit j of the row is the step into column j).
uint64_t row_prefix_count(const uint64_t *row, size_t j) {
  uint64_t total = 0;
  size_t full = (j + 1) / 64;
  for (size_t w = 0; w < full; ++w) total += static_cast<uint64_t>(__builtin_popcountll(row[w]));
  size_t rest = (j + 1) % 64;
  if (rest) total += static_cast<uint64_t>(__builtin_popcountll(row[full] & ((uint64_t{1} << rest) - 1)));
  return total;
}

bool bit_at(const uint64_t *row, size_t j) { return (row[j / 64] >> (j % 64)) & 1; }

// The table walk over old[a0, a0 + n) and new[b0, b0 + m), both non-empty.
bool align_table(const uint64_t *a, size_t a0, size_t n, const uint64_t *b, size_t b0, size_t m, EditList *out) {
  const size_t words = (m + 1 + 63) / 64;
  auto *bits = static_cast<uint64_t *>(qv::rt_calloc((n + 1) * words, sizeof(uint64_t)));
  auto *prev = static_cast<uint32_t *>(qv::rt_calloc(2 * (m + 1), sizeof(uint32_t)));
  if (!bits || !prev) {
    qv::rt_free(bits);
    qv::rt_free(prev);
    return false;
  }
  uint32_t *cur = prev + (m + 1);
  for (size_t i = 1; i <= n; ++i) {
    uint64_t *row = bits + i * words;
    cur[0] = 0;
    for (size_t j = 1; j <= m; ++j) {
      uint32_t up = prev[j], left = cur[j - 1];
      cur[j] = a[a0 + i - 1] == b[b0 + j - 1] ? prev[j - 1] + 1 : (up > left ? up : left);
      if (cur[j] != cur[j - 1]) row[j / 64] |= uint64_t{1} << (j % 64);
    }
    uint32_t *swap = prev;
    prev = cur;
    cur = swap;
  }
  uint64_t c = prev[m];
  qv::rt_free(prev < cur ? prev : cur);
  size_t i = n, j = m;
  while (i > 0 && j > 0) {
    if (a[a0 + i - 1] == b[b0 + j - 1]) {
      out->add(kDiffEditMatch, a0 + i - 1);
      --i, --j, --c;
      continue;
    }
    uint64_t up = row_prefix_count(bits + (i - 1) * words, j);
    uint64_t left = c - (bit_at(bits + i * words, j) ? 1 : 0);
    if (up >= left) {
      out->add(kDiffEditDelete, a0 + i - 1);
      --i;
      c = up;
    } else {
      out->add(kDiffEditInsert, b0 + j - 1);
      --j;
      c = left;
    }
  }
  qv::rt_free(bits);
  while (i > 0) out->add(kDiffEditDelete, a0 + --i);
  while (j > 0) out->add(kDiffEditInsert, b0 + --j);
  return true;
}

}  // namespace

bool d_align(const uint64_t *a, size_t n, const uint64_t *b, size_t m, DiffEdit *edits, size_t *edit_count) {
  EditList out{edits, 0};
  // A common suffix is what the walk back from the ends matches first.
  while (n > 0 && m > 0 && a[n - 1] == b[m - 1]) {
    out.add(kDiffEditMatch, n - 1);
    --n, --m;
  }
  size_t prefix = 0;
  if (n > 0 && m > 0 && static_cast<uint64_t>(n + 1) * (m + 1) > kMaxTableCells) {
    while (prefix < n && prefix < m && a[prefix] == b[prefix]) ++prefix;
  }
  size_t rest_n = n - prefix, rest_m = m - prefix;
  if (rest_n > 0 && rest_m > 0 && static_cast<uint64_t>(rest_n + 1) * (rest_m + 1) <= kMaxTableCells) {
    if (!align_table(a, prefix, rest_n, b, prefix, rest_m, &out)) return false;
  } else {
    for (size_t j = m; j > prefix;) out.add(kDiffEditInsert, --j);
    for (size_t i = n; i > prefix;) out.add(kDiffEditDelete, --i);
  }
  for (size_t i = prefix; i > 0;) out.add(kDiffEditMatch, --i);
  *edit_count = out.count;
  return true;
}
