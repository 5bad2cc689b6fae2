// Attributes of an element in canonical order, written with their values
// decoded and escaped by the canonical rules.
#pragma once

#include <string_view>

#include "core/records/node_records.h"
#include "output/scratch_array.h"

struct OutputBuffer;
struct QuorvelAttribute;

struct CanonicalAttribute {
  QuorvelAttribute *attribute;
  std::string_view name;   // as stored, prefix included
  std::string_view local;  // after the first ':'
  std::string_view uri;    // empty when none
  size_t order;            // position on the element, to keep ties stable
};

// Canonical order: by namespace URI, then local name, then position.
bool canonical_attribute_before(const CanonicalAttribute &a, const CanonicalAttribute &b);

// The element's attributes, namespace declarations left out, sorted by
// namespace URI and then local name. False without memory.
bool collect_canonical_attributes(const QuorvelElement *element, ScratchArray<CanonicalAttribute> *out);

// Writes ' ' name '="' value '"'. A value still holding references is
// decoded into a temporary copy first (with strict mode off when
// `lenient`); a value the decoder refuses is written as stored. False
// without memory.
bool write_canonical_attribute(OutputBuffer *out, const CanonicalAttribute &attribute, bool lenient);
