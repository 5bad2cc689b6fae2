// Map lookups answered by a hashed index. A map is one carrier text; a
// lookup reads it entry by entry. A map with many entries looked up again
// and again (`let $m := map:merge(...)` then `$m($k)` in a loop) gets an
// index of its keys' identities (op:same-key), kept in the evaluation
// context beside the join tables. Such a map's text is a shared block
// (pseudo_node.h) that every copy of the map's carrier holds: the index
// holds it as well and is found again by the block's address, so that a
// later lookup costs one probe whatever the map's size.
#pragma once

#include <string_view>

#include "xpath/context/eval_context.h"

struct QuorvelNode;
struct XPathMapIndexCache;

// The value field (escaped, a view into `map`) of the entry whose key is
// the same key as `key` (an item text) in a map that is not an array:
// 1 found, 0 absent, -1 when memory runs out or the text is malformed.
// `holder` is the carrier whose text `map` is (NULL when there is none):
// only a map held by a carrier is indexed.
int xpath_map_find_indexed(XPathEvalContext *ctx, const QuorvelNode *holder, const char *map, std::string_view key,
                           std::string_view *value_field);

// The same for the member of an array at `position`, written as plain
// digits ("1" to "n", no sign or leading zero), as the array's keys are: a
// long array looked up again and again costs one probe per lookup.
int xpath_array_find_indexed(XPathEvalContext *ctx, const QuorvelNode *holder, const char *array,
                             std::string_view position, std::string_view *value_field);

// Frees a cache of map indexes, letting go of the maps it holds; NULL is
// ignored.
void xpath_map_index_cache_free(XPathMapIndexCache *cache);
