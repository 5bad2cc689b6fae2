// Appending to the arrays of a compiled query, one element at a time.
#include "core/memory/alloc.h"
#include "xquery/query.h"

namespace {

template <typename T>
bool append_one(T *&array, uint64_t &count, const T &value) {
  auto *grown = static_cast<T *>(qv::rt_realloc(array, static_cast<size_t>(count + 1) * sizeof(T)));
  if (!grown) return false;
  array = grown;
  array[count++] = value;
  return true;
}

}  // namespace

bool xq_append_declaration(QuorvelXQuery *query, const XQueryPrologDecl &declaration) {
  return append_one(query->declarations, query->declaration_count, declaration);
}
