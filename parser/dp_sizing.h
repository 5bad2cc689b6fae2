// Sizing a parse's arena from the census of its input: the records the
// input can hold, so that the arena reserves neither too little (records
// past its end land in blocks of their own, far from the text) nor a worst
// case of every kind of record at once.
#pragma once

#include <cstddef>

#include "parser/text_search.h"

// The records the census lets the arena expect. Elements, leaves and texts
// are bounded: every '<' that does not open an end tag starts at most one
// element or leaf record (and one position record), every '<' ends at most
// one text run. Attributes and namespace declarations are expected at each
// '=' followed by a quote (a value written with space around its '=' is not
// counted; it costs a carve from the pool). The rarer records are expected
// where the census shows their cause: an extension record and an attribute
// prefix record per colon of a prefixed name, raw-attribute entries only
// when a '&' or a carriage return may rewrite a value. Records beyond the
// expectation (an extension for a default namespace declaration, say) are
// carved from the pool like any other request.
struct RecordBound {
  size_t items;       // elements and leaves
  size_t texts;       // text runs
  size_t attributes;  // attributes and namespace declarations
  size_t extensions;  // extension records
  size_t prefixes;    // attribute prefix records
  size_t raw;         // raw-attribute entries
};

RecordBound dp_record_bound(const TextCensus &census);

// Bytes of the record region: the records themselves, carved by bumping
// (element records with their trailing source positions when `positions`).
size_t dp_region_size(const RecordBound &bound, bool positions);

// Arena capacity: the working copy, the record region (element records with
// their positions) and room for what else the parse stores in the pool
// (interned names, prefix strings, the name table). Rewritten copies of values and texts (decoded
// references, normalised line ends) get room only when the census saw a '&'
// or a carriage return. What still does not fit goes to blocks of its own,
// so the sizing decides speed and memory, never correctness. False when the
// length is too large to size.
bool dp_arena_capacity(size_t len, const TextCensus &census, bool positions, size_t *out);
