// The default mode of stylesheet elements: [xsl:]default-mode on the
// element or its nearest ancestor that carries one names the mode that a
// template rule without `mode` belongs to and that xsl:apply-templates
// without `mode` (or with "#default") uses. Names come back expanded, as
// xslt_expanded_names writes them; NULL stands for the unnamed mode.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "core/text/xml_chars.h"
#include "xslt/compile/xslt_compile.h"

namespace {

// Calls `each` with every white-space separated token of the list.
template <typename Each>
void each_token(const char *list, Each each) {
  for (const char *p = list; *p;) {
    while (qv::is_xml_space(*p)) ++p;
    const char *start = p;
    while (*p && !qv::is_xml_space(*p)) ++p;
    if (p == start) break;
    each(std::string_view(start, static_cast<size_t>(p - start)));
  }
}

QuorvelElement *parent_element(QuorvelElement *element) {
  QuorvelNode *parent = quorvel_node_parent(quorvel_element_as_node(element));
  return parent && parent->kind == QUORVEL_NODE_ELEMENT ? quorvel_node_as_element(parent) : nullptr;
}

// The expanded default mode in scope; *found is false for the unnamed
// mode, and the answer NULL with *found true means no memory.
char *default_in_scope(QuorvelElement *element, bool *found) {
  *found = false;
  for (QuorvelElement *e = element; e; e = parent_element(e)) {
    const char *value = xslt_standard_attribute(e, "default-mode");
    if (!value) continue;
    while (qv::is_xml_space(*value)) ++value;
    size_t length = std::strlen(value);
    while (length > 0 && qv::is_xml_space(value[length - 1])) --length;
    if (std::string_view(value, length) == "#unnamed" || length == 0) return nullptr;
    *found = true;
    return xslt_expanded_names(e, value, length);
  }
  return nullptr;
}

}  // namespace

char *xslt_default_mode(QuorvelElement *element, bool *failed) {
  bool named = false;
  char *name = default_in_scope(element, &named);
  if (named && !name) *failed = true;
  return name;
}

char *xslt_template_modes(QuorvelElement *element, const char *modes, bool *failed) {
  if (!modes) return xslt_default_mode(element, failed);
  bool named = false;
  char *fallback = nullptr;
  if (std::strstr(modes, "#default")) {
    fallback = default_in_scope(element, &named);
    if (named && !fallback) {
      *failed = true;
      return nullptr;
    }
  }
  const char *stand_in = fallback ? fallback : "#unnamed";
  // Room for every token, "#default" as its stand-in.
  size_t room = 1;
  each_token(modes, [&](std::string_view token) {
    room += (token == "#default" ? std::strlen(stand_in) : token.size()) + 1;
  });
  char *joined = static_cast<char *>(qv::rt_alloc(room));
  if (!joined) {
    qv::rt_free(fallback);
    *failed = true;
    return nullptr;
  }
  size_t used = 0;
  each_token(modes, [&](std::string_view token) {
    if (token == "#default") token = stand_in;
    if (used > 0) joined[used++] = ' ';
    std::memcpy(joined + used, token.data(), token.size());
    used += token.size();
  });
  joined[used] = 0;
  qv::rt_free(fallback);
  // The stand-in is expanded already: its "{uri}" stays as it is.
  char *expanded = xslt_expanded_names(element, joined, used);
  qv::rt_free(joined);
  if (!expanded) *failed = true;
  return expanded;
}
