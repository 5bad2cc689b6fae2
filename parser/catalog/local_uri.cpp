// URIs that name local files.
#include <cstring>

#include "parser/catalog/local_uri.h"
#include "parser/dtd/xinclude.h"

namespace qv {

const char *local_path_of_uri(const char *uri) {
  if (std::strncmp(uri, "file://", 7) == 0) return uri + 7;
  if (std::strncmp(uri, "file:", 5) == 0) return uri + 5;
  return uri;
}

bool is_local_uri(const char *uri) {
  return uri != nullptr && (!xinclude_has_scheme(uri) || std::strncmp(uri, "file:", 5) == 0);
}

}  // namespace qv
