// The operation list of a diff and its accessors.
#include "core/memory/alloc.h"
#include "output/diff.h"

namespace {

void free_op(DiffOp *op) {
  qv::rt_free(op->path);
  qv::rt_free(op->name);
  qv::rt_free(op->before);
  qv::rt_free(op->after);
}

// A null diff or an index past the end gives null, which the string accessors pass on to their
// caller.
const DiffOp *op_at(const QuorvelDiff *diff, size_t index) {
  return diff && index < diff->count ? &diff->ops[index] : nullptr;
}

const char *op_string(const QuorvelDiff *diff, size_t index, char *DiffOp::*field) {
  const DiffOp *op = op_at(diff, index);
  return op ? op->*field : nullptr;
}

}  // namespace

// All four strings are copied, so callers may reuse or free theirs afterwards, as the walk does
// with its path buffer.
bool d_push(QuorvelDiff *diff, int32_t type, const char *path, const char *name, const char *before,
            const char *after) {
  if (diff->count == diff->capacity) {
    uint64_t capacity = diff->capacity ? diff->capacity * 2 : 16;
    void *grown = qv::rt_realloc(diff->ops, capacity * sizeof(DiffOp));
    // The old array stays valid when growing fails, and ops and capacity are still unchanged, so
    // the diff can be released normally.
    if (!grown) return false;
    diff->ops = static_cast<DiffOp *>(grown);
    diff->capacity = capacity;
  }
  // The operation is built aside and stored only once every copy has succeeded. The count
  // therefore covers complete operations only, which d_release relies on when it frees their
  // strings. A failed push may still leave a larger capacity behind.
  DiffOp op{type, qv::rt_strdup(path ? path : ""), qv::rt_strdup(name ? name : ""),
            qv::rt_strdup(before ? before : ""), qv::rt_strdup(after ? after : "")};
  if (!op.path || !op.name || !op.before || !op.after) {
    free_op(&op);
    return false;
  }
  diff->ops[diff->count++] = op;
  return true;
}

void d_release(QuorvelDiff *diff) {
  if (!diff) return;
  for (uint64_t i = 0; i < diff->count; ++i) free_op(&diff->ops[i]);
  qv::rt_free(diff->ops);
  qv::rt_free(diff);
}

extern "C" {

QUORVEL_API void quorvel_diff_free(QuorvelDiff *diff) { d_release(diff); }

QUORVEL_API size_t quorvel_diff_op_count(QuorvelDiff *diff) { return diff ? diff->count : 0; }

QUORVEL_API int quorvel_diff_op_type(QuorvelDiff *diff, size_t index) {
  // The type 0 returned for a missing operation matches no DiffOpType value, as those start at 1.
  const DiffOp *op = op_at(diff, index);
  return op ? op->type : 0;
}

// The string returned here, as by the other string accessors, belongs to the diff and is valid
// until quorvel_diff_free.
QUORVEL_API const char *quorvel_diff_op_path(QuorvelDiff *diff, size_t index) {
  return op_string(diff, index, &DiffOp::path);
}

QUORVEL_API const char *quorvel_diff_op_name(QuorvelDiff *diff, size_t index) {
  return op_string(diff, index, &DiffOp::name);
}

QUORVEL_API const char *quorvel_diff_op_before(QuorvelDiff *diff, size_t index) {
  return op_string(diff, index, &DiffOp::before);
}

QUORVEL_API const char *quorvel_diff_op_after(QuorvelDiff *diff, size_t index) {
  return op_string(diff, index, &DiffOp::after);
}

}  // extern "C"
