// libxml2, linked in-process, as the reference reader of the documents the
// tests read and write.
#pragma once

#include <string>
#include <string_view>

namespace qvtest {

struct OracleVerdict {
  bool well_formed = false;
  std::string canonical;  // Canonical XML 1.0 without comments, when well-formed
  std::string errors;     // libxml2's messages, when not
};

// Parses the bytes namespace-aware (no network, no entity substitution
// beyond the predefined ones) and canonicalizes the document.
OracleVerdict libxml2_read(std::string_view bytes);

}  // namespace qvtest
