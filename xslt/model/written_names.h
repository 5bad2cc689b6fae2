// Names as a stylesheet writes them (declaration names, the names a call
// or a string argument gives): a lexical QName `prefix:local`, an NCName,
// or an EQName `Q{uri}local`, whose URI may hold colons of its own. One
// reader splits them all; one key form compares them.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/text/xml_chars.h"

struct XsltWrittenName {
  std::string_view prefix;  // of a lexical QName; empty without one
  std::string_view uri;     // of an EQName, without the white space around it
  std::string_view local;
  bool prefixed = false;    // a lexical QName with a colon (its prefix may be empty: not a QName)
  bool braced = false;      // an EQName
};

// The text without the XML white space around it.
inline std::string_view xslt_trim_space(std::string_view text) {
  while (!text.empty() && qv::is_xml_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && qv::is_xml_space(text.back())) text.remove_suffix(1);
  return text;
}

// The parts of the name, white space around it left out.
XsltWrittenName xslt_read_name(std::string_view text);

// The key the name is compared by: "{uri}local" for an EQName with a URI
// or a prefixed name whose prefix is bound to `prefix_uri`, the local name
// for no namespace (`Q{}local` too), and the name as written for an
// unbound prefix. A new heap string; NULL when memory runs out.
char *xslt_written_name_key(const XsltWrittenName &name, const char *prefix_uri);

// The same key written at `out` (not terminated), or only measured when
// `out` is NULL; its length.
size_t xslt_put_name_key(const XsltWrittenName &name, const char *prefix_uri, char *out);
