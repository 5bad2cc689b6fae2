// Map lookups answered by a hashed index. A map is one carrier text; a
// lookup reads it entry by entry. A map with many entries looked up again
// and again (`let $m := map:merge(...)` then `$m($k)` in a loop) gets an
// index of its keys' identities (op:same-key), kept in the evaluation
// context beside the join tables and found again by the map's content, so
// that each later lookup costs a comparison of the text and one probe.
#pragma once

#include <string_view>

#include "xpath/context/eval_context.h"

struct XPathMapIndexCache;

// The value field (escaped, a view into `map`) of the entry whose key is
// the same key as `key` (an item text) in a map that is not an array: 1
// found, 0 absent, -1 when memory runs out or the text is malformed.
int xpath_map_find_indexed(XPathEvalContext *ctx, const char *map, std::string_view key,
                           std::string_view *value_field);

// Frees a cache of map indexes; NULL is ignored.
void xpath_map_index_cache_free(XPathMapIndexCache *cache);
