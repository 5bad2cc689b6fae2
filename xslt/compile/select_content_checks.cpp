// Instructions that take their value from a select attribute or from
// their content, not from both (XSLT 3.0): each has its own error code,
// and some admit a few XSLT children beside select (xsl:fallback; the
// xsl:catch of xsl:try, the xsl:sort of xsl:perform-sort).
#include <string_view>

#include "core/records/element.h"
#include "xslt/compile/xslt_compile.h"

namespace {

struct SelectOrContent {
  std::string_view element;
  const char *code;
  std::string_view admitted;  // XSLT children allowed beside select, space-separated
};

constexpr SelectOrContent kRules[] = {
    {"attribute", "XTSE0840", ""},
    {"break", "XTSE3125", "fallback"},
    {"catch", "XTSE3150", ""},
    {"comment", "XTSE0940", ""},
    {"map-entry", "XTSE3280", ""},
    {"merge-key", "XTSE3200", ""},
    {"namespace", "XTSE0910", ""},
    {"on-completion", "XTSE3125", "fallback"},
    {"on-empty", "XTSE3185", "fallback"},
    {"on-non-empty", "XTSE3185", "fallback"},
    {"perform-sort", "XTSE1040", "sort fallback"},
    {"processing-instruction", "XTSE0880", ""},
    {"sequence", "XTSE3185", "fallback"},
    {"sort", "XTSE1015", ""},
    {"try", "XTSE3140", "catch fallback"},
    {"value-of", "XTSE0870", ""},
};

// The first child that is content beside select: an element other than
// the admitted XSLT ones, or text other than white space. NULL when none.
QuorvelNode *content_child(QuorvelElement *element, std::string_view admitted_children) {
  for (QuorvelNode *child = quorvel_node_first_child(quorvel_element_as_node(element)); child;
       child = quorvel_node_next_sibling(child)) {
    int kind = quorvel_node_get_type(child);
    if (kind == QUORVEL_NODE_ELEMENT) {
      QuorvelElement *inner = quorvel_node_as_element(child);
      if (!xslt_uri_is_xslt(inner) || !list_has_word(admitted_children, xslt_local_name(inner))) return child;
    } else if ((kind == QUORVEL_NODE_TEXT && !only_xml_space(quorvel_text_node_get_content(child))) ||
               (kind == QUORVEL_NODE_CDATA && !only_xml_space(quorvel_cdata_node_get_content(child)))) {
      return child;
    }
  }
  return nullptr;
}

}  // namespace

bool xslt_check_select_or_content(const char *module_uri, QuorvelElement *element) {
  if (!element || !xslt_uri_is_xslt(element) || !quorvel_element_has_attribute(element, "select")) return true;
  const std::string_view local = xslt_local_name(element);
  for (const SelectOrContent &rule : kRules) {
    if (rule.element != local) continue;
    if (!content_child(element, rule.admitted)) return true;
    return xslt_rule_fail(module_uri, element, rule.code,
                          rule.admitted.empty() ? "a select attribute and content are both given"
                                                : "a select attribute and content other than its listed children "
                                                  "are both given");
  }
  return true;
}
