// Tree diff: the operations that turn one document's root element into
// another's, and the pieces the comparison is built from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/node_records.h"
#include "output/digest.h"

enum DiffOpType : int32_t {
  kDiffInsert = 1,
  kDiffDelete = 2,
  kDiffText = 3,
  kDiffAttribute = 4,
};

struct DiffOp {
  int32_t type;  // DiffOpType
  char *path;    // heap strings, never NULL
  char *name;
  char *before;
  char *after;
};

struct QuorvelDiff {
  DiffOp *ops;
  uint64_t count;
  uint64_t capacity;  // 16 at the first operation, then doubling
};

// Paths are cut at this many characters; a root's name part at 255.
inline constexpr size_t kDiffPathMax = 511;
inline constexpr size_t kDiffRootNameMax = 255;

// A path under construction: at most kDiffPathMax characters and a NUL.
struct DiffPath {
  char text[kDiffPathMax + 1];
  size_t length;
};

// Records an operation (NULL strings as empty). False when memory ran out;
// the operation is then not recorded.
bool d_push(QuorvelDiff *diff, int32_t type, const char *path, const char *name, const char *before,
            const char *after);
void d_release(QuorvelDiff *diff);

// "/" and the root's local name.
void d_root_path(DiffPath *out, const char *name);
// parent "/" name, and "[index]" when `indexed`; index is the 1-based
// position among the same-named element siblings (0 for other nodes, whose
// name is empty).
void d_child_path(DiffPath *out, const DiffPath &parent, const char *name, uint64_t index, bool indexed);

// Attribute and namespace-declaration changes of a pair of elements.
bool d_diff_attributes(QuorvelDiff *diff, QuorvelElement *old_element, QuorvelElement *new_element,
                       const char *path);
bool d_diff_declarations(QuorvelDiff *diff, QuorvelElement *old_element, QuorvelElement *new_element,
                         const char *path);

// One step of a child alignment, listed from the end of the children
// towards their start.
struct DiffEdit {
  uint8_t kind;  // kDiffEditMatch, kDiffEditDelete, kDiffEditInsert
  uint32_t index;
};
inline constexpr uint8_t kDiffEditMatch = 0;
inline constexpr uint8_t kDiffEditDelete = 1;
inline constexpr uint8_t kDiffEditInsert = 2;

// Aligns two digest sequences by a longest common subsequence, walked back
// from the ends (equal digests match; otherwise a deletion when it keeps
// the longer subsequence or ties, else an insertion). Lists too long for
// the table have their common prefix and suffix matched and the rest left
// unaligned (all deleted and inserted), so no difference is ever hidden.
// `edits` receives at most n + m entries; false when memory ran out.
bool d_align(const uint64_t *old_digests, size_t n, const uint64_t *new_digests, size_t m, DiffEdit *edits,
             size_t *edit_count);

// The whole comparison of two root elements with equal names.
bool d_diff_roots(QuorvelDiff *diff, QuorvelElement *old_root, QuorvelElement *new_root, unsigned flags);
