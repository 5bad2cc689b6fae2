// Names that XSLT compares as expanded QNames (modes, template names): each
// prefixed name is rewritten at compile time as "{uri}local", so that two
// prefixes bound to one namespace name the same thing and equal text means
// equal names afterwards.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "core/text/xml_chars.h"
#include "xpath/eval/binding_sets.h"
#include "xslt/compile/declared_names.h"
#include "xslt/model/written_names.h"
#include "xslt/compile/xslt_compile.h"

namespace {

// The namespace a prefix of `length` bytes is bound to on the element;
// NULL when unbound.
const char *prefix_uri(QuorvelElement *element, const char *prefix, size_t length) {
  // The prefix points into a longer text with no NUL after it, so it is copied here to be
  // terminated. The buffer takes up to 127 bytes; a longer prefix is answered as unbound.
  char buffer[128];
  if (length >= sizeof buffer) return nullptr;
  std::memcpy(buffer, prefix, length);
  buffer[length] = 0;
  // The xml prefix is bound by the namespaces standard itself and need not be declared, so it is
  // answered before the element is asked.
  if (std::strcmp(buffer, "xml") == 0) return "http://www.w3.org/XML/1998/namespace";
  return quorvel_element_lookup_namespace(element, buffer);
}

}  // namespace

// Returns a new heap string the caller frees, NULL when memory runs out. A list of nothing but
// white space gives an empty string, not NULL.
char *xslt_expanded_names(QuorvelElement *element, const char *list, size_t length) {
  // Measured first, then written: one key per name, single spaces between.
  auto each = [&](char *out) {
    // Both passes run this same code and differ just in whether `out` is set. The count must not
    // depend on `out`, or the second pass would write past the room the first one measured.
    size_t used = 0;
    for (const char *p = list, *end = list + length; p < end;) {
      while (p < end && qv::is_xml_space(*p)) ++p;
      const char *start = p;
      while (p < end && !qv::is_xml_space(*p)) ++p;
      if (p == start) break;
      if (used > 0) {
        if (out) out[used] = ' ';
        ++used;
      }
      const std::string_view token(start, static_cast<size_t>(p - start));
      if (token.front() == '{') {  // expanded already
        if (out) std::memcpy(out + used, token.data(), token.size());
        used += token.size();
        continue;
      }
      const XsltWrittenName name = xslt_read_name(token);
      // A prefix that is empty or starts with '#' is not looked up as a namespace; the key is then
      // made with a NULL uri.
      const char *uri = name.prefix.empty() || name.prefix.front() == '#'
                            ? nullptr
                            : prefix_uri(element, name.prefix.data(), name.prefix.size());
      used += xslt_put_name_key(name, uri, out ? out + used : nullptr);
    }
    return used;
  };
  const size_t room = each(nullptr);
  char *out = static_cast<char *>(qv::rt_alloc(room + 1));
  if (!out) return nullptr;
  each(out);
  out[room] = 0;
  return out;
}

char *xslt_variable_name(QuorvelElement *element) {
  const char *name = quorvel_element_attribute(element, "name");
  if (!name) return nullptr;
  return xslt_expanded_names(element, name, std::strlen(name));
}

char *xslt_expanded_name_in(const QuorvelXPathNamespaceSet *namespaces, const char *name) {
  const XsltWrittenName written = xslt_read_name(name);
  const char *uri = written.prefix.empty()
                        ? nullptr
                        : quorvel_xpath_ns_lookup(namespaces, written.prefix.data(), written.prefix.size());
  return xslt_written_name_key(written, uri);
}

// Unlike xslt_expanded_names, names may also be parted by commas, and an unprefixed name takes the
// default namespace of the lookup. With p bound to u and no default, "a, p:b" becomes "{}a {u}b".
char *xslt_element_names(const char *list, const XsltPrefixLookup &lookup) {
  if (!list) return nullptr;
  std::string_view rest = list;
  auto separator = [](char c) { return qv::is_xml_space(c) || c == ','; };
  // Each name grows at most by its namespace and three characters.
  size_t room = rest.size() + 1;
  for (std::string_view scan = rest; !scan.empty();) {
    while (!scan.empty() && separator(scan.front())) scan.remove_prefix(1);
    size_t end = 0;
    while (end < scan.size() && !separator(scan[end])) ++end;
    const std::string_view name = scan.substr(0, end);
    scan.remove_prefix(end);
    // Names already in braces are copied as they are or lose their Q, so they need no room beyond
    // their own length.
    if (name.empty() || name.front() == '{' || name.starts_with("Q{")) continue;
    const size_t colon = name.find(':');
    const char *uri = lookup.uri(colon == std::string_view::npos ? std::string_view() : name.substr(0, colon));
    // The three characters are the two braces and the space put before the name.
    room += (uri ? std::strlen(uri) : 0) + 3;
  }
  char *out = static_cast<char *>(qv::rt_alloc(room));
  if (!out) return nullptr;
  size_t used = 0;
  auto put = [&](std::string_view text) {
    std::memcpy(out + used, text.data(), text.size());
    used += text.size();
  };
  while (!rest.empty()) {
    while (!rest.empty() && separator(rest.front())) rest.remove_prefix(1);
    size_t end = 0;
    while (end < rest.size() && !separator(rest[end])) ++end;
    std::string_view name = rest.substr(0, end);
    rest.remove_prefix(end);
    // An empty name here means that just separators were left at the end of the list.
    if (name.empty()) break;
    if (used > 0) put(" ");
    // Dropping the Q turns "Q{u}x" into "{u}x", which the next test then copies unchanged.
    if (name.starts_with("Q{")) name.remove_prefix(1);
    if (name.front() == '{') {
      put(name);
      continue;
    }
    const size_t colon = name.find(':');
    const char *uri = lookup.uri(colon == std::string_view::npos ? std::string_view() : name.substr(0, colon));
    if (colon != std::string_view::npos && !uri) {
      put(name);  // an unbound prefix: kept as written
      continue;
    }
    put("{");
    if (uri) put(uri);
    put("}");
    put(colon == std::string_view::npos ? name : name.substr(colon + 1));
  }
  out[used] = 0;
  return out;
}

const char *XsltPrefixLookup::uri(std::string_view prefix) const {
  if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
  // The element wins over the namespace set when both are given. It is asked for its default
  // namespace with a NULL prefix, while the set leaves that to default_namespace.
  if (element) {
    if (prefix.empty()) return quorvel_element_lookup_namespace(element, nullptr);
    return prefix_uri(element, prefix.data(), prefix.size());
  }
  if (prefix.empty()) return default_namespace;
  return quorvel_xpath_ns_lookup(namespaces, prefix.data(), prefix.size());
}
