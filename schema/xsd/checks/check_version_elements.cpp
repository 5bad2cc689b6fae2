// Elements that XML Schema 1.1 added to the language are not in the XML
// Schema 1.0 schema for schema documents. A document the caller asked to
// read as 1.0 that still holds one after conditional inclusion
// (vc:minVersion="1.1" takes them out for a 1.0 processor) is refused at that
// element; without a version from the caller, a document that holds one,
// or an attribute 1.1 added, is read as 1.1, so that no assertion or
// alternative is dropped unseen and 1.1's constructs keep their meaning.
#include <string_view>

#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

constexpr std::string_view kElementsOf11[] = {"assert",      "assertion", "override", "openContent",
                                              "defaultOpenContent", "alternative"};

bool added_in_11(QuorvelElement *e) {
  const char *local = xsd_local(e);
  if (!local || !xsd_in_xs(e)) return false;
  for (std::string_view name : kElementsOf11)
    if (name == local) return true;
  return false;
}

// The next element after `e` in document order below `root`; the content
// of annotations (free text and markup for people and tools) is passed by.
QuorvelElement *next_below(QuorvelElement *e, QuorvelElement *root) {
  bool annotation = xsd_in_xs(e) && std::string_view(xsd_local(e)) == "annotation";
  if (!annotation)
    if (QuorvelElement *child = xsd_first(e)) return child;
  for (; e && e != root; e = quorvel_element_parent(e))
    if (QuorvelElement *sibling = xsd_next(e)) return sibling;
  return nullptr;
}

// Whether an element or one of its ancestors carries an attribute of the
// versioning namespace, so that conditional inclusion decides whether a
// 1.0 reading keeps it.
bool under_version_condition(QuorvelElement *e, QuorvelElement *root) {
  constexpr std::string_view kVersioning = "http://www.w3.org/2007/XMLSchema-versioning";
  for (; e; e = e == root ? nullptr : quorvel_element_parent(e))
    for (QuorvelAttribute *a = quorvel_element_first_attribute(e); a; a = quorvel_attribute_next(a)) {
      const char *uri = quorvel_attribute_namespace_uri(a);
      if (uri && kVersioning == uri) return true;
    }
  return false;
}

}  // namespace

QuorvelElement *xsd_first_element_of_11(QuorvelElement *root) {
  for (QuorvelElement *e = root && xsd_first(root) ? root : nullptr; e; e = next_below(e, root))
    if (((e != root && added_in_11(e)) || (xsd_in_xs(e) && xsd_attribute_of_11(e))) &&
        !under_version_condition(e, root))
      return e;
  return nullptr;
}

int xsd_check_version_elements(QuorvelXsd *xsd, QuorvelElement *root) {
  if (xsd->version_11 || !xsd->asked_10 || !root) return 0;
  for (QuorvelElement *e = xsd_first(root) ? root : nullptr; e; e = next_below(e, root)) {
    if (e == root || !added_in_11(e)) continue;
    xsd_set_error_at(xsd, e, 512,
                     "s4s-elt-invalid-content: xs:%s belongs to XML Schema 1.1; a schema read as XML Schema 1.0 "
                     "cannot hold it (vc:minVersion='1.1' keeps it from a 1.0 processor)",
                     xsd_local(e));
    return -1;
  }
  return 0;
}
