// What XML Schema 1.0 refuses and 1.1 allows, for a document the caller
// asked to read as 1.0: attributes 1.1 added to the schema for schema
// documents and the 'extension' token in a simple type's final list.
// Without a version from the caller these are taken as 1.1 has them, as
// the elements 1.1 added are.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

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
};

int refuse_in_10(QuorvelXsd *xsd, QuorvelElement *at, const char *what) {
  xsd_set_error_at(xsd, at, 400, "%s (the schema is read as XML Schema 1.0)", what);
  return -1;
}

int check_attributes(QuorvelXsd *xsd, QuorvelElement *e) {
  if (const char *name = xsd_attribute_of_11(e)) {
    char message[128];
    std::snprintf(message, sizeof message, "s4s-att-not-allowed: xs:%s takes no attribute '%s'", xsd_local(e), name);
    return refuse_in_10(xsd, e, message);
  }
  std::string_view local = xsd_local(e);
  if (local == "simpleType") {
    const char *final_list = xsd_attr(e, "final");
    if (final_list && std::strstr(final_list, "extension"))
      return refuse_in_10(xsd, e, "s4s-att-invalid-value: a simple type's final list takes no 'extension'");
  }
  return 0;
}

}  // namespace

const char *xsd_attribute_of_11(QuorvelElement *e) {
  std::string_view local = xsd_local(e);
  // (The names are string literals, so their data ends in a NUL.)
  for (const AddedAttribute &added : kAttributesOf11)
    if (added.element == local && xsd_attr(e, added.attribute.data())) return added.attribute.data();
  return nullptr;
}

int xsd_check_rules_of_10(QuorvelXsd *xsd, QuorvelElement *root) {
  if (xsd->version_11 || !xsd->asked_10 || !root) return 0;
  if (check_attributes(xsd, root) != 0) return -1;
  int level = 0;
  for (QuorvelElement *e = xsd_first(root); e; e = xsd_walk_next(e, root, !xsd_is(e, "annotation"), &level)) {
    if (!xsd_in_xs(e)) continue;
    if (check_attributes(xsd, e) != 0) return -1;
  }
  return 0;
}
