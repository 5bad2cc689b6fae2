// URIs that name local files: plain paths and "file:" URIs.
#pragma once

namespace qv {

// The file path a URI names: "file://" (with an empty host) or "file:" is
// dropped; anything else is returned as it is.
const char *local_path_of_uri(const char *uri);

// True for a plain path (no scheme) or a "file:" URI: something that names a
// file on this machine rather than a network resource or a URN.
bool is_local_uri(const char *uri);

}  // namespace qv
