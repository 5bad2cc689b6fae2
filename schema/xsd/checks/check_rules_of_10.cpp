// What XML Schema 1.0 refuses and 1.1 allows, for a document the caller
// asked to read as 1.0: attributes 1.1 added to the schema for schema
// documents, the 'extension' token in a simple type's final list, and the
// limits 1.0 sets on `all` groups (cos-all-limited): an `all` occurs at
// most once, holds only element declarations that occur at most once, and
// stands alone as the content model of a complex type, directly or through
// a group reference. Without a version from the caller these are taken as
// 1.1 has them, as the elements 1.1 added are.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

constexpr size_t kMessageSize = 400;

struct AddedAttribute {
  std::string_view element;  // empty: any element of the namespace
  std::string_view attribute;
};

constexpr AddedAttribute kAttributesOf11[] = {
    {"any", "notNamespace"},          {"any", "notQName"},
    {"anyAttribute", "notNamespace"}, {"anyAttribute", "notQName"},
    {"element", "targetNamespace"},   {"attribute", "targetNamespace"},
    {"attribute", "inheritable"},     {"schema", "defaultAttributes"},
    {"schema", "xpathDefaultNamespace"}, {"complexType", "defaultAttributesApply"},
    {"selector", "xpathDefaultNamespace"}, {"field", "xpathDefaultNamespace"},
    {"key", "ref"},                   {"unique", "ref"},
    {"keyref", "ref"},
};

int refuse(QuorvelXsd *xsd, QuorvelElement *at, const char *what) {
  xsd_set_error_at(xsd, at, kMessageSize, "%s (the schema is read as XML Schema 1.0)", what);
  return -1;
}

int check_attributes(QuorvelXsd *xsd, QuorvelElement *e) {
  std::string_view local = xsd_local(e);
  for (const AddedAttribute &added : kAttributesOf11) {
    if (added.element != local) continue;
    char name[32];
    std::memcpy(name, added.attribute.data(), added.attribute.size());
    name[added.attribute.size()] = '\0';
    if (!xsd_attr(e, name)) continue;
    char message[128];
    std::snprintf(message, sizeof message, "s4s-att-not-allowed: xs:%s takes no attribute '%s'", xsd_local(e), name);
    return refuse(xsd, e, message);
  }
  if (local == "simpleType") {
    const char *final_list = xsd_attr(e, "final");
    if (final_list && std::strstr(final_list, "extension"))
      return refuse(xsd, e, "s4s-att-invalid-value: a simple type's final list takes no 'extension'");
  }
  return 0;
}

bool occurs_at_most_once(QuorvelElement *e, const char *which) {
  const char *text = xsd_attr(e, which);
  return !text || xsd_eq(text, "0") || xsd_eq(text, "1");
}

// The top-level group of the document with that local name, or NULL.
QuorvelElement *named_group(QuorvelElement *root, const char *ref) {
  const char *local = xsd_qname_local(ref);
  for (QuorvelElement *c = xsd_first(root); c; c = xsd_next(c))
    if (xsd_is(c, "group") && xsd_eq(xsd_attr(c, "name"), local)) return c;
  return nullptr;
}

bool holds_all(QuorvelElement *group) {
  for (QuorvelElement *c = xsd_first(group); c; c = xsd_next(c))
    if (xsd_is(c, "all")) return true;
  return false;
}

// Where a content model stands alone: a complex type, or the derivation
// inside its complex content.
bool whole_content_model(QuorvelElement *parent) {
  if (!parent || !xsd_in_xs(parent)) return false;
  std::string_view local = xsd_local(parent);
  if (local == "complexType") return true;
  if (local != "extension" && local != "restriction") return false;
  QuorvelElement *content = quorvel_element_parent(parent);
  return content && xsd_is(content, "complexContent");
}

int check_all(QuorvelXsd *xsd, QuorvelElement *all) {
  if (!occurs_at_most_once(all, "maxOccurs") || xsd_eq(xsd_attr(all, "maxOccurs"), "0"))
    return refuse(xsd, all, "cos-all-limited: an all group occurs once (maxOccurs='1')");
  for (QuorvelElement *c = xsd_first(all); c; c = xsd_next(c)) {
    if (!xsd_in_xs(c) || xsd_is(c, "annotation")) continue;
    if (!xsd_is(c, "element"))
      return refuse(xsd, c, "cos-all-limited: an all group holds element declarations only");
    if (!occurs_at_most_once(c, "maxOccurs") || !occurs_at_most_once(c, "minOccurs"))
      return refuse(xsd, c, "cos-all-limited: an element of an all group occurs at most once");
  }
  return 0;
}

int check_group_reference(QuorvelXsd *xsd, QuorvelElement *root, QuorvelElement *ref) {
  const char *name = xsd_attr(ref, "ref");
  QuorvelElement *group = name ? named_group(root, name) : nullptr;
  if (!group || !holds_all(group)) return 0;
  if (!whole_content_model(quorvel_element_parent(ref)))
    return refuse(xsd, ref, "cos-all-limited: a group of an all model group stands alone as a content model");
  if (!xsd_eq(xsd_attr(ref, "maxOccurs") ? xsd_attr(ref, "maxOccurs") : "1", "1") ||
      !occurs_at_most_once(ref, "minOccurs"))
    return refuse(xsd, ref, "cos-all-limited: a reference to a group of an all model group occurs once");
  return 0;
}

}  // namespace

int xsd_check_rules_of_10(QuorvelXsd *xsd, QuorvelElement *root) {
  if (xsd->version_11 || !xsd->asked_10 || !root) return 0;
  if (check_attributes(xsd, root) != 0) return -1;
  int level = 0;
  for (QuorvelElement *e = xsd_first(root); e; e = xsd_walk_next(e, root, !xsd_is(e, "annotation"), &level)) {
    if (!xsd_in_xs(e)) continue;
    if (check_attributes(xsd, e) != 0) return -1;
    if (xsd_is(e, "all") && check_all(xsd, e) != 0) return -1;
    if (xsd_is(e, "group") && xsd_attr(e, "ref") && check_group_reference(xsd, root, e) != 0) return -1;
  }
  return 0;
}
