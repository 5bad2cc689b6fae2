// Matching one catalog file's entries against a lookup.
#pragma once

#include <cstddef>

#include "parser/dtd/xinclude.h"

namespace qv {

// What is looked up: a URI reference, or an external identifier (either
// part may be NULL).
struct CatalogQuery {
  bool uri_mode = false;
  const char *uri = nullptr;
  const char *system_id = nullptr;
  const char *public_id = nullptr;  // white space normalised
};

// What one catalog file says about a query: a result, catalogs to delegate
// to (best match first), or further catalogs to consult after this one.
struct CatalogOutcome {
  static constexpr int kMaxListed = 8;
  char result[kXIncludeUriSize] = {};
  bool found = false;
  int delegate_count = 0;
  bool delegate_public = false;  // the delegates answer for the public identifier
  char delegates[kMaxListed][kXIncludeUriSize] = {};
  int next_count = 0;
  char next[kMaxListed][kXIncludeUriSize] = {};
};

// Reads the catalog file `catalog_uri` and matches its entries; a file that
// cannot be read or parsed (or memory running out) matches nothing.
void catalog_match_file(const char *catalog_uri, const CatalogQuery &query, CatalogOutcome *outcome);

}  // namespace qv
