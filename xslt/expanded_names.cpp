// Names that XSLT compares as expanded QNames (modes, template names): each
// prefixed name is rewritten at compile time as "{uri}local", so that two
// prefixes bound to one namespace name the same thing and equal text means
// equal names afterwards.
#include <cstring>

#include "core/alloc.h"
#include "core/element.h"
#include "xpath/binding_sets.h"
#include "xslt/xslt_compile.h"

namespace {

bool is_list_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The namespace a prefix of `length` bytes is bound to on the element;
// NULL when unbound.
const char *prefix_uri(QuorvelElement *element, const char *prefix, size_t length) {
  char buffer[128];
  if (length >= sizeof buffer) return nullptr;
  std::memcpy(buffer, prefix, length);
  buffer[length] = 0;
  if (std::strcmp(buffer, "xml") == 0) return "http://www.w3.org/XML/1998/namespace";
  return quorvel_element_lookup_namespace(element, buffer);
}

}  // namespace

char *xslt_expanded_names(QuorvelElement *element, const char *list, size_t length) {
  // Each name grows at most by the length of its namespace and two braces.
  size_t room = length + 1;
  for (const char *p = list, *end = list + length; p < end;) {
    while (p < end && is_list_space(*p)) ++p;
    const char *start = p;
    while (p < end && !is_list_space(*p)) ++p;
    const char *colon = static_cast<const char *>(std::memchr(start, ':', static_cast<size_t>(p - start)));
    if (colon && *start != '#')
      if (const char *uri = prefix_uri(element, start, static_cast<size_t>(colon - start))) room += std::strlen(uri) + 2;
  }
  char *out = static_cast<char *>(qv::rt_alloc(room));
  if (!out) return nullptr;
  size_t used = 0;
  for (const char *p = list, *end = list + length; p < end;) {
    while (p < end && is_list_space(*p)) ++p;
    const char *start = p;
    while (p < end && !is_list_space(*p)) ++p;
    if (p == start) break;
    if (used > 0) out[used++] = ' ';
    // An EQName Q{uri}local is written {uri}local, as a prefixed name is.
    if (p - start > 2 && start[0] == 'Q' && start[1] == '{') ++start;
    const char *colon = static_cast<const char *>(std::memchr(start, ':', static_cast<size_t>(p - start)));
    const char *uri = colon && *start != '#' ? prefix_uri(element, start, static_cast<size_t>(colon - start)) : nullptr;
    if (uri) {
      size_t uri_length = std::strlen(uri);
      out[used++] = '{';
      std::memcpy(out + used, uri, uri_length);
      used += uri_length;
      out[used++] = '}';
      start = colon + 1;
    }
    std::memcpy(out + used, start, static_cast<size_t>(p - start));
    used += static_cast<size_t>(p - start);
  }
  out[used] = 0;
  return out;
}

char *xslt_expanded_name_in(const QuorvelXPathNamespaceSet *namespaces, const char *name) {
  const char *colon = std::strchr(name, ':');
  const char *uri =
      colon && colon > name ? quorvel_xpath_ns_lookup(namespaces, name, static_cast<size_t>(colon - name)) : nullptr;
  return xslt_output_name_key(name, uri);
}
