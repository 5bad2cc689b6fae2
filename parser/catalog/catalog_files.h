// The list of catalog files a lookup consults, in the order it consults
// them: a bounded stack of URIs, so that nextCatalog and delegate entries
// never make the lookup recurse or loop.
#pragma once

#include <cstddef>

namespace qv {

class CatalogFiles {
 public:
  // Catalog files consulted by one lookup at most.
  static constexpr int kMaxConsulted = 64;

  CatalogFiles() = default;
  CatalogFiles(const CatalogFiles &) = delete;
  CatalogFiles &operator=(const CatalogFiles &) = delete;
  ~CatalogFiles();

  // The catalogs of XML_CATALOG_FILES (white-space separated) when it is
  // set, else /etc/xml/catalog. False when memory runs out.
  bool start_with_configured();
  // Puts `uri` (length bytes) first; false when memory runs out (a full
  // list drops the entry).
  bool push_front(const char *uri, size_t length);
  // The next catalog to consult, or NULL when none is left or the lookup
  // has consulted kMaxConsulted files; a catalog consulted before (a loop of
  // nextCatalog entries) is passed over. Owned by the list.
  const char *take();
  void clear();

 private:
  static constexpr int kCapacity = 64;
  char *items_[kCapacity] = {};  // items_[count_ - 1] is consulted next
  int count_ = 0;
  char *consulted_[kMaxConsulted] = {};
  int consulted_count_ = 0;
};

}  // namespace qv
