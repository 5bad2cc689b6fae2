// Reading the encoding name from an XML declaration at the start of a text
// whose markup characters are ASCII bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace qv {

struct DeclaredEncoding {
  std::string_view name;  // empty when the declaration names none
  size_t offset = 0;      // byte offset of the name's first character
  bool valid_name = true; // the name follows EncName ([A-Za-z] ([A-Za-z0-9._] | '-')*)
};

// Scans "<?xml" S ... "?>" at text[0]. Returns false when there is no
// declaration there or it is too malformed to read (the parser reports
// that); true otherwise, with the encoding pseudo-attribute in *out.
bool read_declared_encoding(const char *text, size_t len, DeclaredEncoding *out);

}  // namespace qv
