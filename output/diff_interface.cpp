// The exported diff entry point.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "output/diff.h"

namespace {

void set_status(int *status, int value) {
  if (status) *status = value;
}

// Roots with equal local names are compared in depth. Otherwise the old root is recorded as
// deleted and the new one as inserted, both at path "/", and a missing root simply drops its
// operation. Two documents without roots give an empty diff that still counts as success.
bool diff_documents(QuorvelDiff *diff, QuorvelElement *old_root, QuorvelElement *new_root, unsigned flags) {
  if (old_root && new_root) {
    const char *old_name = element_local_name(old_root), *new_name = element_local_name(new_root);
    if (std::strcmp(old_name ? old_name : "", new_name ? new_name : "") == 0) {
      return d_diff_roots(diff, old_root, new_root, flags);
    }
  }
  if (old_root && !d_push(diff, kDiffDelete, "/", element_local_name(old_root), "", "")) return false;
  if (new_root && !d_push(diff, kDiffInsert, "/", element_local_name(new_root), "", "")) return false;
  return true;
}

}  // namespace

extern "C" {

// Any allocation failure fails the whole call: a diff that silently lacks
// operations would describe different trees as closer than they are.
QUORVEL_API QuorvelDiff *quorvel_diff(QuorvelDocument *old_doc, QuorvelDocument *new_doc, unsigned flags,
                                      int *status) {
  if (!old_doc || !new_doc) {
    set_status(status, QUORVEL_ERROR_NULL);
    return nullptr;
  }
  auto *diff = static_cast<QuorvelDiff *>(qv::rt_calloc(1, sizeof(QuorvelDiff)));
  // The mask drops every caller flag except kDigestSkipBlankText before the digest code sees them.
  if (!diff || !diff_documents(diff, quorvel_document_root(old_doc), quorvel_document_root(new_doc),
                               digest_effective_flags(flags & kDigestSkipBlankText))) {
    // Operations recorded before the failure are freed together with the list, so the caller gets
    // null and has nothing to release.
    d_release(diff);
    set_status(status, QUORVEL_ERROR_MEMORY);
    return nullptr;
  }
  set_status(status, QUORVEL_OK);
  return diff;
}

}  // extern "C"
