// External parameter entities and external DTD subsets read from local
// files, relative to the document that refers to them.
#include "parser/local_entity_loader.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "parser/catalog/catalog.h"
#include "parser/catalog/local_uri.h"
#include "parser/dtd/xinclude.h"
#include "parser/file_input.h"

char *load_local_parameter_entity(void *base_uri, const char *system_id, size_t *length, QuorvelDtd *) {
  *length = 0;
  if (!system_id) return nullptr;
  const char *base = static_cast<const char *>(base_uri);
  char merged[kXIncludeUriSize];
  // Without a base, or when merging fails, the system identifier is used as it stands, provided it
  // fits the buffer with its NUL.
  if (!base || !*base || !xinclude_merge_uri(base, system_id, merged)) {
    if (std::strlen(system_id) >= sizeof merged) return nullptr;
    std::strcpy(merged, system_id);
  }
  char *mapped = qv::is_local_uri(merged) ? nullptr : qv::catalog_resolve_resource(merged);
  const char *uri = mapped ? mapped : merged;
  size_t size = 0;
  // The test is repeated because the catalog may have no answer or name something that is not
  // local; both end in NULL.
  char *text = qv::is_local_uri(uri) ? qv::load_local_file(uri, &size) : nullptr;
  qv::rt_free(mapped);
  if (!text) return nullptr;
  // The text moves from the runtime allocator's block to one from the hooks. An empty file still
  // gets one byte, so that it differs from a failure.
  auto *block = static_cast<char *>(qv::hook_alloc(size ? size : 1));
  if (block) std::memcpy(block, text, size);
  qv::rt_free(text);
  *length = block ? size : 0;
  return block;
}
