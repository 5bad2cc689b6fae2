// QuorvelStringView helpers: comparison with a C string and NUL-terminated copies.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "core/memory/pool.h"

int quorvel_sv_equals_cstr(QuorvelStringView view, const char *text) {
  if (!text) return 0;
  if (view.length == 0) return text[0] == '\0';
  if (!view.data) return 0;
  // strnlen stops at the text's NUL, so a shorter text is never read past.
  if (strnlen(text, view.length + 1) != view.length) return 0;
  return std::memcmp(view.data, text, view.length) == 0;
}

char *quorvel_sv_to_cstr_pooled(QuorvelStringView view, QuorvelPool *pool) {
  bool empty = view.length == 0 || !view.data;
  if (!pool) return empty ? qv::rt_strdup("") : qv::rt_strndup(view.data, view.length);
  if (empty) return quorvel_pool_strdup(pool, "");
  if (pool->intern_table) return quorvel_pool_intern_string(pool, view);
  return quorvel_pool_strndup(pool, view.data, view.length);
}
