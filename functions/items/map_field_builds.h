// Maps built from the written fields of other maps, without decoding their
// entries (map:merge, map:put), and the result wrapping a map text.
#pragma once

#include "xpath/context/eval_context.h"
#include "xpath/values/result.h"

// A one-item sequence holding the map text, which is taken over (freed);
// NULL for a NULL text or when memory runs out.
QuorvelXPathResult *map_text_result(char *text);

enum class MergeByFields { Done, NotTaken, Failed };
// Merges the maps among the items of `maps` by copying their written
// fields: one entry per key (op:same-key), in the order keys first appear;
// a repeated key keeps its first value, its last with `keep_last`, or fails
// the call (FOJS0003) with `reject`. NotTaken, with nothing reported, when
// an item is an array or a key is not written as its own text; the caller
// then merges by decoding.
MergeByFields map_merge_by_fields(XPathEvalContext *ctx, const QuorvelXPathResult *maps, bool keep_last,
                                  bool reject, QuorvelXPathResult **result);

// map:put on a plain map text: the same fields with the entry of the same
// key (op:same-key) rewritten as `key` and `value` (item texts), or the
// entry appended. NULL with *failed when memory runs out; NULL without it
// when the text is no plain map or cannot be read (the caller then builds
// the map by decoding).
char *map_put_fields(const char *map_text, const char *key, const char *value, bool *failed);
