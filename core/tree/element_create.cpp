// Element construction: the record, its name (interned or copied, split at
// the prefix colon), the name hash, and the on-demand extension record.
#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/link_checked.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"

namespace {

constexpr size_t kMaxNameLengthField = 255;

// Position of the colon that splits a name into prefix and local name, or
// 0 when the name stays whole: it needs at least 3 bytes, a colon after at
// least one byte, and at least one byte after that first colon.
size_t prefix_split_position(const char *name, size_t length) {
  if (length < 3) return 0;
  const void *colon = std::memchr(name, ':', length);
  if (!colon) return 0;
  size_t at = static_cast<size_t>(static_cast<const char *>(colon) - name);
  if (at == 0 || at + 1 >= length) return 0;
  return at;
}

}  // namespace

ElementExtension *element_extension_create(QuorvelElement *element, QuorvelPool *pool, QuorvelDocument *doc) {
  if (!element) return nullptr;
  if (ElementExtension *existing = element_extension_link(element)) return existing;
  if (!pool) return nullptr;
  auto *block = static_cast<ElementExtensionBlock *>(quorvel_pool_alloc(pool, sizeof(ElementExtensionBlock)));
  if (!block) return nullptr;
  std::memset(block, 0, sizeof *block);
  return element_extension_place(element, block, pool, doc);
}

ElementExtension *element_extension_place(QuorvelElement *element, ElementExtensionBlock *block, QuorvelPool *pool,
                                          QuorvelDocument *doc) {
  block->pool = pool;
  if (!link_store_checked(element, &element->extension, &block->extension, doc)) return nullptr;
  return &block->extension;
}

ElementExtension *element_extension(QuorvelElement *element, bool create) {
  if (!element) return nullptr;
  if (ElementExtension *existing = element_extension_link(element)) return existing;
  if (!create) return nullptr;
  QuorvelDocument *doc = quorvel_element_get_document(element);
  if (!doc || !doc->pool) return nullptr;
  return element_extension_create(element, doc->pool, doc);
}

ElementStorage element_storage(QuorvelElement *element) {
  ElementStorage storage{nullptr, nullptr, nullptr};
  if (!element) return storage;
  storage.document = quorvel_element_get_document(element);
  if (storage.document && storage.document->pool) {
    storage.pool = storage.document->pool;
    storage.extension = element_extension_create(element, storage.pool, storage.document);
    return storage;
  }
  storage.extension = element_extension_link(element);
  if (storage.extension) storage.pool = element_extension_pool(storage.extension);
  return storage;
}

QuorvelElement *quorvel_element_create_with_view(const char *name, size_t length, QuorvelPool *pool) {
  if (!name || length == 0 || !pool) return nullptr;
  auto *element = static_cast<QuorvelElement *>(quorvel_pool_alloc(pool, sizeof(QuorvelElement)));
  if (!element) return nullptr;
  std::memset(element, 0, sizeof *element);
  element->header.kind = QUORVEL_NODE_ELEMENT;

  // A prefixed name is split on the element's own copy, so it must not be
  // the shared interned string.
  size_t split = prefix_split_position(name, length);
  char *stored = split == 0 ? quorvel_pool_intern_string(pool, QuorvelStringView{name, length})
                            : quorvel_pool_strndup(pool, name, length);
  if (!stored) return nullptr;

  char *local = stored;
  size_t local_length = length;
  if (split != 0) {
    ElementExtension *extension = element_extension_create(element, pool, nullptr);
    if (!extension) return nullptr;
    stored[split] = '\0';
    extension->prefix = stored;
    local = stored + split + 1;
    local_length = length - split - 1;
  }
  if (!link_store_checked(element, &element->local_name, local, nullptr)) return nullptr;
  element->name_length =
      static_cast<uint8_t>(local_length < kMaxNameLengthField ? local_length : kMaxNameLengthField);
  element->name_hash = element_name_hash(local, local_length);
  return element;
}

void quorvel_element_set_parent(QuorvelElement *element, QuorvelNode *parent) {
  if (!element) return;
  link_store(element, &element->parent, parent);
}
