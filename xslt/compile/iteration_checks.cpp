// Static rules of xsl:iterate's control instructions (XSLT 3.0 §8.4):
// xsl:break and xsl:next-iteration stand in a tail position of the
// iterate's body (XTSE3120); xsl:next-iteration passes only parameters
// that the iterate declares (XTSE3130). A select beside content (XTSE3125)
// is judged with the other instructions that take one or the other
// (select_content_checks.cpp).
#include <cstring>
#include <string_view>

#include "core/records/element.h"
#include "xslt/compile/xslt_compile.h"

namespace {

bool is_xsl(QuorvelElement *element, std::string_view local) {
  return element && xslt_uri_is_xslt(element) && xslt_local_name(element) == local;
}

// Whether nothing but white space, xsl:fallback and (after the body of an
// xsl:try) xsl:catch follows the element among its siblings. An
// xsl:on-completion written after the body, as early drafts of XSLT 3.0
// placed it, is no instruction either.
bool last_instruction(QuorvelElement *element) {
  for (QuorvelNode *after = quorvel_node_next_sibling(quorvel_element_as_node(element)); after;
       after = quorvel_node_next_sibling(after)) {
    int kind = quorvel_node_get_type(after);
    if (kind == QUORVEL_NODE_TEXT && only_xml_space(quorvel_text_node_get_content(after))) continue;
    if (kind == QUORVEL_NODE_CDATA && only_xml_space(quorvel_cdata_node_get_content(after))) continue;
    if (kind == QUORVEL_NODE_COMMENT || kind == QUORVEL_NODE_PI) continue;
    if (kind == QUORVEL_NODE_ELEMENT) {
      QuorvelElement *next = quorvel_node_as_element(after);
      if (is_xsl(next, "fallback") || is_xsl(next, "catch") || is_xsl(next, "on-completion")) continue;
    }
    return false;
  }
  return true;
}

// The innermost xsl:iterate whose body holds the element in a tail
// position: up through xsl:if, xsl:choose branches, xsl:try and xsl:catch,
// each the last instruction of its own sequence constructor. NULL when the
// element stands anywhere else.
QuorvelElement *iterate_in_tail_position(QuorvelElement *element) {
  QuorvelElement *at = element;
  while (at && last_instruction(at)) {
    QuorvelElement *parent = quorvel_element_parent(at);
    if (!parent || !xslt_uri_is_xslt(parent)) return nullptr;
    std::string_view local = xslt_local_name(parent);
    if (local == "iterate") return parent;
    if (local == "if" || local == "try") at = parent;
    else if (local == "when" || local == "otherwise" || local == "catch") at = quorvel_element_parent(parent);
    else return nullptr;
  }
  return nullptr;
}

std::string_view trimmed(const char *text) {
  std::string_view view = text ? text : "";
  size_t start = view.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  size_t end = view.find_last_not_of(" \t\r\n");
  return view.substr(start, end - start + 1);
}

bool declares_param(QuorvelElement *iterate, std::string_view name) {
  for (QuorvelElement *child = quorvel_element_first_child_any(iterate); child;
       child = quorvel_element_next_sibling_any(child))
    if (is_xsl(child, "param") && trimmed(quorvel_element_attribute(child, "name")) == name) return true;
  return false;
}

}  // namespace

bool xslt_check_iteration_rules(const char *module_uri, QuorvelElement *element) {
  if (!element || !xslt_uri_is_xslt(element)) return true;
  std::string_view local = xslt_local_name(element);
  if (local != "break" && local != "next-iteration") return true;
  QuorvelElement *iterate = iterate_in_tail_position(element);
  if (!iterate)
    return xslt_rule_fail(module_uri, element, "XTSE3120", "stands other than in a tail position of xsl:iterate");
  if (local == "break") return true;
  for (QuorvelElement *child = quorvel_element_first_child_any(element); child;
       child = quorvel_element_next_sibling_any(child)) {
    if (is_xsl(child, "with-param") && !declares_param(iterate, trimmed(quorvel_element_attribute(child, "name"))))
      return xslt_rule_fail(module_uri, child, "XTSE3130", "names no parameter of the enclosing xsl:iterate");
  }
  return true;
}
