// Canonical XML: the inclusive (Canonical XML 1.0) and exclusive (Exclusive
// XML Canonicalization 1.0) writers and the calling thread's with-comments
// switch.
#pragma once

#include <cstdint>

#include "core/records/node_records.h"

struct OutputBuffer;
class C14nSubset;

enum class C14nMode { kInclusive, kExclusive };

// Writes the canonical form of the element's subtree. `inclusive_prefixes`
// (NULL-terminated, may be NULL) is read in exclusive mode only; "#default"
// names the default namespace. False when memory ran out (the buffer's text
// is then incomplete). With a subset, the walk writes only what the subset
// holds of the subtree.
bool c14n_write_element(OutputBuffer *out, QuorvelElement *element, C14nMode mode,
                        const char *const *inclusive_prefixes, bool comments, const C14nSubset *subset = nullptr);
// The same through the general writer alone, which c14n_write_element
// leaves the subtrees that render namespaces (output/c14n_plain_writer.h
// takes the others); comparisons of the two call it directly.
bool c14n_write_general(OutputBuffer *out, QuorvelElement *element, C14nMode mode,
                        const char *const *inclusive_prefixes, bool comments, const C14nSubset *subset = nullptr);

// The canonical form of the part of the document the subset holds, as a
// new string (NULL when memory runs out or the document has no root).
char *c14n_canonicalize_subset(QuorvelDocument *doc, const C14nSubset &subset, C14nMode mode,
                               const char *const *inclusive_prefixes, bool comments);

// The calling thread's with-comments switch, 0 by default.
int32_t c14n_with_comments();
void c14n_set_with_comments(int32_t flag);

// Holds the switch at a value for a scope and restores the previous value
// when the scope ends, whichever way it is left.
class C14nCommentsScope {
 public:
  explicit C14nCommentsScope(int32_t flag) : saved_(c14n_with_comments()) { c14n_set_with_comments(flag ? 1 : 0); }
  ~C14nCommentsScope() { c14n_set_with_comments(saved_); }
  C14nCommentsScope(const C14nCommentsScope &) = delete;
  C14nCommentsScope &operator=(const C14nCommentsScope &) = delete;

 private:
  int32_t saved_;
};
