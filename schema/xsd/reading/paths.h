// Schema locations: joining with the base directory, normalising, the
// directory part, loading a schema document from a file, and how deeply
// documents may include one another.
#pragma once

#include <cstddef>

#include "quorvel.h"

inline constexpr size_t kXsdPathSize = 4096;

// Documents nest includes at most this deep: the main document is at
// depth 0 and the locations of a document at this depth are not followed.
inline constexpr int kXsdMaxIncludeDepth = 16;

// The file named by a schemaLocation: an absolute location as it stands,
// otherwise base "/" location. False when the result does not fit.
bool xsd_path_join(const char *base, const char *location, char *out);
// Drops empty and "." segments and lets ".." remove the segment before it;
// a leading ".." of a relative path is kept (it climbs out of the start),
// one that would climb above the root of an absolute path is dropped. At
// most 512 segments; an empty result is ".".
void xsd_path_normalize(const char *path, char *out);
// The directory part of a path: up to its last '/' (or '\\' when
// `backslash`), "/" when that is the first byte; false when there is none.
bool xsd_path_directory(const char *path, bool backslash, char *out);

// Whether the path names a regular file (a location that resolves to a
// resource, whatever the resource holds).
bool xsd_path_is_file(const char *path);

// Reads and parses a schema document, without the elements conditional
// inclusion leaves out for a processor of that version. NULL when the file
// cannot be read or parsed; *out_of_memory is set when that was for want
// of memory.
QuorvelDocument *xsd_load_document(const char *path, bool version_11, bool *out_of_memory);
