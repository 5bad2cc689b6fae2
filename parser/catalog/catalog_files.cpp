// The catalog files of a lookup.
#include <cstdlib>
#include <cstring>

#include "core/memory/alloc.h"
#include "parser/catalog/catalog_files.h"

namespace qv {

namespace {

constexpr const char *kDefaultCatalog = "/etc/xml/catalog";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// A variable that is set but blank leaves the list empty and still returns true; the default
// catalog is used only when it is unset.
bool CatalogFiles::start_with_configured() {
  clear();
  const char *configured = std::getenv("XML_CATALOG_FILES");
  if (configured == nullptr) return push_front(kDefaultCatalog, std::strlen(kDefaultCatalog));
  // The first file listed is consulted first: push them from the last.
  const char *starts[kCapacity];
  size_t lengths[kCapacity];
  int n = 0;
  // Names past the first kCapacity are ignored.
  for (const char *p = configured; *p && n < kCapacity;) {
    while (is_blank(*p)) ++p;
    const char *start = p;
    while (*p && !is_blank(*p)) ++p;
    // White space at the end of the value leaves an empty run, which is no file name.
    if (p > start) {
      starts[n] = start;
      lengths[n++] = static_cast<size_t>(p - start);
    }
  }
  while (n > 0) {
    --n;
    if (!push_front(starts[n], lengths[n])) return false;
  }
  return true;
}

bool CatalogFiles::push_front(const char *uri, size_t length) {
  if (count_ >= kCapacity) return true;
  // The bytes at `uri` may run on into the next name of the list, so the copy gets its own NUL.
  auto *copy = static_cast<char *>(rt_alloc(length + 1));
  if (copy == nullptr) return false;
  std::memcpy(copy, uri, length);
  copy[length] = '\0';
  items_[count_++] = copy;
  return true;
}

CatalogFiles::~CatalogFiles() {
  clear();
  while (consulted_count_ > 0) rt_free(consulted_[--consulted_count_]);
}

const char *CatalogFiles::take() {
  while (count_ > 0 && consulted_count_ < kMaxConsulted) {
    char *next = items_[--count_];
    bool seen = false;
    for (int i = 0; i < consulted_count_ && !seen; ++i) seen = std::strcmp(consulted_[i], next) == 0;
    if (seen) {
      rt_free(next);
      continue;
    }
    // Ownership moves from items_ to consulted_, so the returned string outlives clear() and is
    // freed only by the destructor.
    consulted_[consulted_count_++] = next;
    return next;
  }
  return nullptr;
}

void CatalogFiles::clear() {
  while (count_ > 0) rt_free(items_[--count_]);
}

}  // namespace qv
