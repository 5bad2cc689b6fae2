// The characters and names XML 1.0 (fifth edition) and Namespaces in XML
// allow, read from UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

inline constexpr size_t kAllCharacters = static_cast<size_t>(-1);

// Offset of the first byte that does not start a well-formed UTF-8
// sequence of an XML Char (#x9 | #xA | #xD | [#x20-#xD7FF] |
// [#xE000-#xFFFD] | [#x10000-#x10FFFF]); kAllCharacters when there is none.
size_t first_non_xml_char(std::string_view text);

// White space as XML 1.0 production S has it: space, tab, line feed,
// carriage return.
inline constexpr bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A Name without colons (NCName).
bool is_ncname(std::string_view name);
// A Name of XML 1.0 (colons anywhere, start character first).
bool is_xml_name(std::string_view name);
// An Nmtoken: one or more name characters (colons included).
bool is_nmtoken(std::string_view name);
// NCName, or NCName ':' NCName.
bool is_qname(std::string_view name);

}  // namespace qv
