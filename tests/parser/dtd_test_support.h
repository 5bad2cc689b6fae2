// Helpers shared by the DTD tests.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "parser/dtd/dtd.h"
#include "quorvel.h"

namespace dtdtest {

struct DtdFree {
  void operator()(QuorvelDtd *dtd) const { quorvel_dtd_free(dtd); }
};
// Owns a stand-alone DTD for the length of a test.
using DtdPtr = std::unique_ptr<QuorvelDtd, DtdFree>;

inline DtdPtr parse(std::string_view text) { return DtdPtr(quorvel_dtd_parse(text.data(), text.size())); }

inline int read_more(QuorvelDtd *dtd, std::string_view text) {
  return quorvel_dtd_parse_external_subset(dtd, text.data(), text.size());
}

inline bool has_element(const QuorvelDtd *dtd, std::string_view name) { return dtd_lookup_element(dtd, name); }

inline std::string numbered(std::string_view name, int number) {
  return std::string(name).append(std::to_string(number));
}

// Joins the pieces (g++ 12 misreports chains of string concatenations).
inline std::string cat(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

// The replacement text of a parameter entity, or NULL.
inline const char *parameter_text(const QuorvelDtd *dtd, std::string_view name) {
  const DtdEntityDeclaration *entity = dtd_lookup_entity_declaration(dtd, cat({"%", name}));
  return entity ? entity->replacement : nullptr;
}

}  // namespace dtdtest
