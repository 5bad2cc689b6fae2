// Building element records, their names and their attributes: shared by
// the single-pass parser and the build pass of the tape parser, so that
// both make the same records from the same markup.
#pragma once

#include <cstddef>
#include <cstdint>

#include "parser/dp_state.h"

// The element whose start tag is being read.
struct DpOpenTag {
  QuorvelElement *element = nullptr;
  ElementExtension *extension = nullptr;
  QuorvelAttribute *last_attribute = nullptr;
  QuorvelNamespace *namespace_tail = nullptr;
  DpRawAttribute *raw_tail = nullptr;
  uint32_t attribute_count = 0;
  // The raw attribute list is kept as a list of its own: some attribute
  // differs from what the source gave (see core/attributes/raw_attributes.h).
  bool raw_listed = false;
  const char *local = nullptr;
  size_t local_length = 0;
};

// The element's extension record, carved from the record region on first
// need; NULL when memory runs out.
ElementExtension *dp_ensure_extension(DpState &s, DpOpenTag &tag);
// Appends {name, value} to the raw attribute list.
bool dp_add_raw(DpState &s, DpOpenTag &tag, const char *name, const char *value);
// Starts keeping the raw list as a list of its own, with an entry for each
// attribute linked so far: until now each stood as the source gave it.
bool dp_list_raw(DpState &s, DpOpenTag &tag);

// Scans the element's name from `name`, splits a prefixed name at its last
// colon (dp_local_part) and stores the local name, its length and its hash
// (which restarts after every colon, so it covers the local name only).
// The prefix is zero-terminated in place; the caller terminates the name.
bool dp_name_element(DpState &s, DpOpenTag &tag, char *name, char **name_end_out);

// Links an attribute whose name (NUL-terminated, `colon` its last colon or
// NULL) and quoted value (NUL-terminated) lie in the working copy: the value
// normalised when it holds a tab or line end, kept pending or decoded when
// it holds '&', the prefix record for a prefixed name and the raw list when
// the stored value differs from the source. False after dp_fail.
bool dp_attribute_store(DpState &s, DpOpenTag &tag, char *name, size_t name_length, const char *colon, char *value,
                        size_t value_length, bool has_amp, bool has_control);
