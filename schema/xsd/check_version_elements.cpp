// Elements that XML Schema 1.1 added to the language are not in the XML
// Schema 1.0 schema for schema documents: a document read as 1.0 that still
// holds one after conditional inclusion (vc:minVersion="1.1" takes them out
// for a 1.0 processor) is refused at that element.
#include <string_view>

#include "schema/xsd/checks.h"
#include "schema/xsd/support.h"
#include "schema/xsd/tree.h"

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

}  // namespace

int xsd_check_version_elements(QuorvelXsd *xsd, QuorvelElement *root) {
  if (xsd->version_11 || !root) return 0;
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
