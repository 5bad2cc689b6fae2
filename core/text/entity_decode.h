// Plain entity decoding: character data with the five predefined entities
// and character references turned into plain UTF-8. The document model
// decodes pending attribute values with it; the parsers and DTD-aware
// expansion (parser/entity_decode.h) build on it.
#pragma once

#include <cstddef>

#include "core/records/node_records.h"

struct QuorvelPool;

// Decodes `view` into a NUL-terminated copy in `pool`, or into a heap block
// the caller releases with quorvel_free_string when pool is NULL. A NULL
// view, NULL data or length 0 give a fresh empty string. NULL when memory
// runs out or decoding fails (strict mode: unknown entity or character
// reference without ';'; both modes: a bad digit in a character reference);
// an empty decoded result also counts as failure.
char *quorvel_decode_entities_view(const QuorvelStringView *view, QuorvelPool *pool);

// As quorvel_decode_entities_view, and sets *out_of_memory (when given)
// when the NULL comes from a failed allocation rather than from the text:
// a parser keeps the raw text of a malformed reference but fails on the
// other.
char *decode_entities_view_checked(const QuorvelStringView *view, QuorvelPool *pool, bool *out_of_memory);

// Decodes the NUL-terminated source into destination (at most
// destination_size - 1 bytes and a NUL). Returns the bytes written, 0 on
// failure or for an empty result.
size_t decode_entity(const char *source, char *destination, size_t destination_size);
