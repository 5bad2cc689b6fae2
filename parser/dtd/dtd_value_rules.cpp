/*
 * Decides whether an attribute value has the lexical form its declared type asks for. A list of
 * allowed names takes precedence over the type's name; otherwise the type selects a test of the
 * trimmed value or of each token in it. Whether an ID is unique or a reference resolves is left to
 * the caller.
 */
#include "parser/dtd/dtd_value_rules.h"

#include <cstring>

#include "parser/dtd/dtd.h"

namespace qv::dtd {

std::string_view trim_value(std::string_view value) {
  size_t first = 0, last = value.size();
  while (first < last && is_xml_space(value[first])) ++first;
  while (last > first && is_xml_space(value[last - 1])) --last;
  return value.substr(first, last - first);
}

bool name_list_has(std::string_view list, std::string_view name) {
  for (size_t start = 0;;) {
    const size_t bar = list.find('|', start);
    // The last item has no bar after it, and a length of npos takes the rest of the list.
    const std::string_view item = list.substr(start, bar == std::string_view::npos ? bar : bar - start);
    if (trim_value(item) == name) return true;
    if (bar == std::string_view::npos) return false;
    start = bar + 1;
  }
}

bool value_fits_type(const DtdAttributeDeclaration *declaration, std::string_view value) {
  const char *type = declaration->type;
  if (!type) return true;
  const std::string_view token = trim_value(value);
  if (declaration->allowed) return name_list_has(declaration->allowed, token);
  const auto names = [](std::string_view list, bool (*fits)(std::string_view)) {
    // each_value_token answers true when there are no tokens, so a blank list must be refused
    // separately.
    return !trim_value(list).empty() && each_value_token(list, fits);
  };
  if (std::strcmp(type, "ID") == 0 || std::strcmp(type, "IDREF") == 0 || std::strcmp(type, "ENTITY") == 0)
    return is_xml_name(token);
  if (std::strcmp(type, "IDREFS") == 0 || std::strcmp(type, "ENTITIES") == 0) return names(value, is_xml_name);
  if (std::strcmp(type, "NMTOKEN") == 0) return is_nmtoken(token);
  if (std::strcmp(type, "NMTOKENS") == 0) return names(value, is_nmtoken);
  return true;
}

}  // namespace qv::dtd
