// Helpers of the Schematron reader: recognition by local name, attribute
// and text access, failure messages and scope tables.
#include <cstdio>
#include <cstring>

#include "schema/schematron/sch_reader.h"

namespace qv {

// A null name becomes "", so callers can pass the result straight to strcmp. Only the first colon
// splits: "sch:rule" gives "rule", "a:b:c" gives "b:c".
const char *sch_local_name(const char *name) {
  if (name == nullptr) return "";
  const char *colon = std::strchr(name, ':');
  return colon != nullptr ? colon + 1 : name;
}

bool sch_named(QuorvelElement *element, const char *local) {
  return std::strcmp(sch_local_name(quorvel_element_name(element)), local) == 0;
}

// Prefixes are ignored, so when "x:name" and "name" are both present, whichever comes first in the
// attribute list wins.
const char *sch_attribute(QuorvelElement *element, const char *local) {
  for (QuorvelAttribute *a = quorvel_element_first_attribute(element); a != nullptr; a = quorvel_attribute_next(a)) {
    if (std::strcmp(sch_local_name(quorvel_attribute_get_name(a)), local) == 0)
      return quorvel_attribute_get_value(element, a);
  }
  return nullptr;
}

// The match is exact: "1", "TRUE" or a padded "true" all count as false, as does an absent
// attribute.
bool sch_is_true(QuorvelElement *element, const char *local) {
  const char *value = sch_attribute(element, local);
  return value != nullptr && std::strcmp(value, "true") == 0;
}

const char *sch_text(QuorvelElement *element) {
  const char *text = quorvel_element_text(element);
  return text != nullptr ? text : "";
}

// Later failures are dropped, so the message keeps the first cause. `format` may consume at most
// one string argument; longer results are cut to 159 characters plus the terminator.
void sch_fail(SchReader &reader, const char *format, const char *name) {
  if (reader.failed) return;
  reader.failed = true;
  std::snprintf(reader.message, sizeof reader.message, format, name != nullptr ? name : "");
}

// Takes ownership whatever the outcome, so the caller must not use or free `text` after false.
// Null is accepted, which lets a failed allocation be passed in unchecked.
bool sch_keep(SchReader &reader, char *text) {
  if (text == nullptr) return false;
  if (reader.owned.push(text)) return true;
  rt_free(text);
  return false;
}

const char *sch_parameter_attribute(SchReader &reader, QuorvelElement *element, const char *local,
                                    const SchScope &scope) {
  const char *written = sch_attribute(element, local);
  if (written == nullptr || std::strchr(written, '$') == nullptr) return written;
  char *expanded = sch_substitute_parameters(written, scope.data(), scope.size());
  // When keeping fails, `expanded` is already freed, so only `written` may be returned.
  return sch_keep(reader, expanded) ? expanded : written;
}

// Passing the previous result as `after` resumes the walk. Both outputs are meaningful only when
// an element is returned, since a skipped "let" also overwrites them.
QuorvelElement *sch_next_let(QuorvelElement *parent, QuorvelElement *after, const char **name, const char **value) {
  QuorvelElement *c = after != nullptr ? quorvel_element_next_sibling_any(after) : quorvel_element_first_child_any(parent);
  for (; c != nullptr; c = quorvel_element_next_sibling_any(c)) {
    if (!sch_named(c, "let")) continue;
    *name = sch_attribute(c, "name");
    *value = sch_attribute(c, "value");
    if (*name != nullptr && *value != nullptr) return c;
  }
  return nullptr;
}

// Looks at direct children only; `name` must not be null.
uint64_t sch_count_named(QuorvelElement *parent, const char *local, const char *name) {
  uint64_t count = 0;
  for (QuorvelElement *c = quorvel_element_first_child_any(parent); c != nullptr;
       c = quorvel_element_next_sibling_any(c)) {
    if (!sch_named(c, local)) continue;
    const char *other = sch_attribute(c, "name");
    if (other != nullptr && std::strcmp(other, name) == 0) ++count;
  }
  return count;
}

long sch_scope_find(const SchScope &scope, const char *name) {
  for (size_t i = 0; i < scope.size(); ++i)
    if (std::strcmp(scope[i].name, name) == 0) return static_cast<long>(i);
  return -1;
}

// Pointers are stored without copying, so both texts must outlive the table. Replacing keeps the
// entry's position and its original name pointer.
bool sch_scope_set(SchScope &scope, const char *name, const char *value, int32_t macro) {
  const long at = sch_scope_find(scope, name);
  if (at >= 0) {
    scope[static_cast<size_t>(at)].value = const_cast<char *>(value);
    scope[static_cast<size_t>(at)].macro = macro;
    return true;
  }
  return scope.push(SchematronLet{const_cast<char *>(name), const_cast<char *>(value), macro});
}

}  // namespace qv
