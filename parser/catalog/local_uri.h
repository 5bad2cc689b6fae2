// URIs that name local files: plain paths and "file:" URIs.
#pragma once

#include <cstddef>

namespace qv {

// The file path a URI names: "file://" (with an empty host) or "file:" is
// dropped; anything else is returned as it is.
const char *local_path_of_uri(const char *uri);

// The file path a URI names, as a new heap string (rt_free): for a "file:"
// URI its path with the percent-escapes decoded (RFC 3986 §2.1), anything
// else copied as it is. NULL when memory runs out.
char *local_file_path(const char *uri);

// The bytes and a NUL of the file a plain path or a "file:" URI names (as
// local_file_path reads it), in a heap buffer (quorvel_free_string), *length
// its length; NULL with the reason in the last error when it cannot be read.
char *load_local_file(const char *uri, size_t *length);

// True for a plain path (no scheme) or a "file:" URI: something that names a
// file on this machine rather than a network resource or a URN.
bool is_local_uri(const char *uri);

// The absolute URI a stored location stands for, as a new heap string
// (rt_free): a text with a scheme is copied as it is; a file path becomes
// "file://" and the path made absolute against the working directory, with
// the characters a URI cannot hold (spaces, controls, non-ASCII bytes,
// "%", `"<>\^`{|}`) percent-escaped (RFC 3986 §2.1, RFC 8089). NULL when memory
// runs out.
char *absolute_file_uri(const char *location);

}  // namespace qv
