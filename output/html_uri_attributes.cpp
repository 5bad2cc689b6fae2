// The attributes of HTML 4.01 whose values are URIs, by element: the html
// and xhtml output methods %-escape what lies beyond printable ASCII in
// them (Serialization 3.0 §7.3).
#include <cstddef>
#include <string_view>

#include "core/records/element.h"
#include "output/html_elements.h"

namespace {

// Decides whether an attribute holds a URI by looking up the pair of element and attribute name in
// a fixed table. The attribute name alone is not enough: "cite" counts on "q" but not on "a". Both
// names are compared with ASCII case folded, and a missing element or local name gives false.
struct UriAttribute {
  std::string_view element;
  std::string_view attribute;
};

constexpr UriAttribute kUriAttributes[] = {
    {"a", "href"},          {"a", "name"},          {"applet", "codebase"}, {"area", "href"},
    {"base", "href"},       {"blockquote", "cite"}, {"body", "background"}, {"button", "datasrc"},
    {"del", "cite"},        {"div", "datasrc"},     {"form", "action"},     {"frame", "longdesc"},
    {"frame", "src"},       {"head", "profile"},    {"iframe", "longdesc"}, {"iframe", "src"},
    {"img", "longdesc"},    {"img", "src"},         {"img", "usemap"},      {"input", "datasrc"},
    {"input", "src"},       {"input", "usemap"},    {"ins", "cite"},        {"link", "href"},
    {"object", "archive"},  {"object", "classid"},  {"object", "codebase"}, {"object", "data"},
    {"object", "datasrc"},  {"object", "usemap"},   {"q", "cite"},          {"script", "for"},
    {"script", "src"},      {"select", "datasrc"},  {"span", "datasrc"},    {"table", "datasrc"},
    {"textarea", "datasrc"},
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds only the first argument; the second must already be lower case, so a table entry with a
// capital letter would never match.
bool same_ignoring_case(std::string_view a, std::string_view lowered) {
  if (a.size() != lowered.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lowered[i]) return false;
  return true;
}

}  // namespace

bool html_uri_attribute(const QuorvelElement *element, std::string_view attribute) {
  if (element == nullptr) return false;
  const char *local = element_local_name(element);
  if (local == nullptr) return false;
  const std::string_view name(local);
  // An element can own several rows, so a row with the right element but another attribute does
  // not end the scan: img@usemap is found after img@longdesc and img@src.
  for (const UriAttribute &entry : kUriAttributes)
    if (same_ignoring_case(name, entry.element) && same_ignoring_case(attribute, entry.attribute)) return true;
  return false;
}
