// The limits XML Schema sets on `all` groups (cos-all-limited): an `all`
// stands alone as the content model of a complex type, directly or through
// a reference to a named group that occurs once. A document read as XML
// Schema 1.0 at the caller's request is held to 1.0's further limits: the
// group occurs once and holds only element declarations that occur at most
// once (1.1 lifts both).
#include <cstring>
#include <string_view>

#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

int refuse_all_group(QuorvelXsd *xsd, QuorvelElement *at, const char *what) {
  xsd_set_error_at(xsd, at, 400, "%s", what);
  return -1;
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
// inside its complex content; XML Schema 1.1 also takes the group into
// another all group.
bool whole_content_model(QuorvelElement *parent, bool rules_of_10) {
  if (!parent || !xsd_in_xs(parent)) return false;
  std::string_view local = xsd_local(parent);
  if (local == "complexType" || (local == "all" && !rules_of_10)) return true;
  if (local != "extension" && local != "restriction") return false;
  QuorvelElement *content = quorvel_element_parent(parent);
  return content && xsd_is(content, "complexContent");
}

// What XML Schema 1.0 adds for the group itself: it occurs once, and holds
// element declarations that occur at most once.
int check_all_of_10(QuorvelXsd *xsd, QuorvelElement *all) {
  if (!occurs_at_most_once(all, "maxOccurs") || xsd_eq(xsd_attr(all, "maxOccurs"), "0"))
    return refuse_all_group(xsd, all, "cos-all-limited: an all group occurs once (maxOccurs='1')");
  for (QuorvelElement *c = xsd_first(all); c; c = xsd_next(c)) {
    if (!xsd_in_xs(c) || xsd_is(c, "annotation")) continue;
    if (!xsd_is(c, "element"))
      return refuse_all_group(xsd, c, "cos-all-limited: an all group holds element declarations only");
    if (!occurs_at_most_once(c, "maxOccurs") || !occurs_at_most_once(c, "minOccurs"))
      return refuse_all_group(xsd, c, "cos-all-limited: an element of an all group occurs at most once");
  }
  return 0;
}

int check_group_reference(QuorvelXsd *xsd, QuorvelElement *root, QuorvelElement *ref, bool rules_of_10) {
  const char *name = xsd_attr(ref, "ref");
  QuorvelElement *group = name ? named_group(root, name) : nullptr;
  if (!group || !holds_all(group)) return 0;
  if (!whole_content_model(quorvel_element_parent(ref), rules_of_10))
    return refuse_all_group(xsd, ref, "cos-all-limited: a group of an all model group stands alone as a content model");
  // 1.1 takes minOccurs='0' beside maxOccurs='1' as 1.0 does
  if (!xsd_eq(xsd_attr(ref, "maxOccurs") ? xsd_attr(ref, "maxOccurs") : "1", "1") ||
      !occurs_at_most_once(ref, "minOccurs"))
    return refuse_all_group(xsd, ref, "cos-all-limited: a reference to a group of an all model group occurs once");
  return 0;
}

}  // namespace

int xsd_check_all_groups(QuorvelXsd *xsd, QuorvelElement *root) {
  if (!root) return 0;
  bool rules_of_10 = !xsd->version_11 && xsd->asked_10;
  int level = 0;
  for (QuorvelElement *e = xsd_first(root); e; e = xsd_walk_next(e, root, !xsd_is(e, "annotation"), &level)) {
    if (rules_of_10 && xsd_is(e, "all") && check_all_of_10(xsd, e) != 0) return -1;
    if (xsd_is(e, "group") && xsd_attr(e, "ref") && check_group_reference(xsd, root, e, rules_of_10) != 0) return -1;
  }
  return 0;
}
