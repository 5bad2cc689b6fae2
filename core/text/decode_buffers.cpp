/*
 * Decides where decoded text lives: in a pool when one is given, otherwise in a heap block that
 * the discard call frees.
 */
#include "core/text/decode_buffers.h"

#include <cstdint>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/pool.h"

namespace qv {

bool decode_view_is_empty(const QuorvelStringView *view) {
  return !view || !view->data || view->length == 0;
}

char *decode_view_copy(const QuorvelStringView *view) {
  // The copy takes length + 1 bytes, a sum that would wrap to 0 at SIZE_MAX.
  if (view->length >= SIZE_MAX) return nullptr;
  return rt_strndup(view->data, static_cast<size_t>(view->length));
}

char *decode_result_alloc(QuorvelPool *pool, size_t size) {
  void *block = pool ? quorvel_pool_alloc(pool, size) : rt_alloc(size);
  return static_cast<char *>(block);
}

void decode_result_discard(QuorvelPool *pool, char *result) {
  if (!pool) rt_free(result);
}

char *decode_result_empty(QuorvelPool *pool) {
  char *result = decode_result_alloc(pool, 1);
  if (result) result[0] = '\0';
  return result;
}

}  // namespace qv
