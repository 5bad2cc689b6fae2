// Axis numbers by name.
#include <string_view>

#include "xpath/front/ast.h"

namespace {

// In axis-number order.
constexpr std::string_view kAxisNames[] = {
    "ancestor",  "ancestor-or-self", "attribute", "child",     "descendant",        "descendant-or-self", "following",
    "following-sibling", "namespace", "parent", "preceding", "preceding-sibling", "self",
};

}  // namespace

// The index of the match is returned as the axis number, so the table must keep the enum's order:
// "self" sits at index 12, XPATH_AXIS_SELF. Matching is case-sensitive, so "Self" gives child.
XPathAxis xpath_axis_from_name(const char *name) {
  if (!name) return XPATH_AXIS_CHILD;
  std::string_view wanted(name);
  for (uint32_t axis = 0; axis < sizeof kAxisNames / sizeof kAxisNames[0]; ++axis)
    if (kAxisNames[axis] == wanted) return static_cast<XPathAxis>(axis);
  return XPATH_AXIS_CHILD;
}
