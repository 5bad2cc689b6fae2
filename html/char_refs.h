// Character references in HTML text and attribute values.
#pragma once

#include <cstddef>

struct QuorvelPool;
struct HtmlEntity;

// Decodes the bytes [start, end) into a new NUL-terminated pool buffer of
// (end - start) + 8 bytes, replacing each recognised reference by its UTF-8
// form. attribute_mode: 1 for attribute values, 0 for text; html5: the
// parse's mode. The decoded length goes to *out_length when given. NULL when
// the pool is exhausted.
char *h_decode_ex(QuorvelPool *pool, const char *start, const char *end, int attribute_mode, int html5,
                  size_t *out_length);

// The single-code-point reference of exactly this name (without ';'), or
// NULL.
const HtmlEntity *h_entity_find(const char *name, size_t length);

// Byte-wise order of two rows by name.
int h_ent_cmp(const HtmlEntity *a, const HtmlEntity *b);
