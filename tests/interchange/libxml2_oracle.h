// libxml2, linked in-process, as the reference reader of the documents the
// tests read and write.
#pragma once

#include <string>
#include <string_view>

#include "quorvel.h"

namespace qvtest {

struct OracleVerdict {
  bool well_formed = false;
  std::string canonical;  // Canonical XML 1.0 without comments, when well-formed
  std::string names;      // the tree by expanded names (see expanded_names), when well-formed
  std::string errors;     // libxml2's messages, when not
};

// Parses the bytes namespace-aware (no network, no entity substitution
// beyond the predefined ones) and canonicalizes the document.
OracleVerdict libxml2_read(std::string_view bytes);

// The document's tree as this library reads it, in the form of
// OracleVerdict::names: elements as {uri}local with their attributes
// (declarations left out) sorted, text and CDATA merged, comments and
// instructions.
std::string expanded_names(QuorvelDocument *doc);

}  // namespace qvtest
