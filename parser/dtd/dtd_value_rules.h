// What an attribute's declared type asks of a value, lexically (XML 1.0
// section 3.3.1): shared by the checks of declared defaults and of the
// values a document gives.
#pragma once

#include <string_view>

#include "core/text/xml_chars.h"

struct DtdAttributeDeclaration;

namespace qv::dtd {

// Calls f(token) for each token between XML white space; stops at the
// first false (and answers false).
template <typename F>
bool each_value_token(std::string_view value, F f) {
  size_t i = 0;
  for (;;) {
    while (i < value.size() && is_xml_space(value[i])) ++i;
    if (i == value.size()) return true;
    const size_t start = i;
    while (i < value.size() && !is_xml_space(value[i])) ++i;
    if (!f(value.substr(start, i - start))) return false;
  }
}

// The value without leading and trailing XML white space.
std::string_view trim_value(std::string_view value);

// Whether the name is one of a list written "a | b | c" (white space
// around each name ignored).
bool name_list_has(std::string_view list, std::string_view name);

// Whether the value, normalized as a tokenized value, has the form the
// declared type asks: a Name for ID, IDREF and ENTITY, Names for IDREFS and
// ENTITIES, an Nmtoken or Nmtokens, one of the listed names for an
// enumeration or NOTATION. CDATA takes every value.
bool value_fits_type(const DtdAttributeDeclaration *declaration, std::string_view value);

}  // namespace qv::dtd
