// Static rules of xsl:for-each-group and xsl:sort that the attribute
// tables do not express: exactly one way of grouping (XTSE1080), no
// collation or composite with the pattern kinds (XTSE1090), stable only on
// the first sort key (XTSE1017), and no current-group() (XTSE1060) or
// current-grouping-key() (XTSE1070) within a pattern.
#include <cstring>
#include <string_view>

#include "core/records/element.h"
#include "functions/collation/collation.h"
#include "xslt/compile/language_tag.h"
#include "xslt/compile/xslt_compile.h"

namespace {



bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == ':';
}

// Whether the expression text calls the function: its name standing alone
// (or after the fn: prefix), then "(" after optional white space. String
// literals are skipped.
bool calls(std::string_view text, std::string_view function) {
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (text.compare(i, function.size(), function) != 0) continue;
    bool starts = i == 0 || !name_char(text[i - 1]) || (i >= 3 && text.compare(i - 3, 3, "fn:") == 0 &&
                                                        (i == 3 || !name_char(text[i - 4])));
    size_t after = i + function.size();
    if (!starts || (after < text.size() && name_char(text[after]))) continue;
    while (after < text.size() && (text[after] == ' ' || text[after] == '\t' || text[after] == '\n' || text[after] == '\r'))
      ++after;
    if (after < text.size() && text[after] == '(') return true;
  }
  return false;
}

// The pattern attributes of the element, by element name.
struct PatternAttributes {
  std::string_view element;
  const char *attributes[2];
};

constexpr PatternAttributes kPatterns[] = {
    {"template", {"match", nullptr}},
    {"key", {"match", nullptr}},
    {"accumulator-rule", {"match", nullptr}},
    {"number", {"count", "from"}},
    {"for-each-group", {"group-starting-with", "group-ending-with"}},
};

bool patterns_ok(const char *uri, QuorvelElement *element, std::string_view local) {
  for (const PatternAttributes &entry : kPatterns) {
    if (entry.element != local) continue;
    for (const char *name : entry.attributes) {
      const char *text = name ? quorvel_element_attribute(element, name) : nullptr;
      if (!text) continue;
      if (calls(text, "current-group"))
        return xslt_rule_fail(uri, element, "XTSE1060", "current-group() may not be used within a pattern");
      if (calls(text, "current-grouping-key"))
        return xslt_rule_fail(uri, element, "XTSE1070", "current-grouping-key() may not be used within a pattern");
    }
  }
  return true;
}

bool group_ok(const char *uri, QuorvelElement *element) {
  const bool by = quorvel_element_attribute(element, "group-by") != nullptr;
  const bool adjacent = quorvel_element_attribute(element, "group-adjacent") != nullptr;
  const bool starting = quorvel_element_attribute(element, "group-starting-with") != nullptr;
  const bool ending = quorvel_element_attribute(element, "group-ending-with") != nullptr;
  if (by + adjacent + starting + ending != 1)
    return xslt_rule_fail(uri, element, "XTSE1080",
                "exactly one of group-by, group-adjacent, group-starting-with and group-ending-with is required");
  if ((starting || ending) && (quorvel_element_attribute(element, "collation") ||
                               quorvel_element_attribute(element, "composite")))
    return xslt_rule_fail(uri, element, "XTSE1090",
                "collation and composite apply only to group-by and group-adjacent");
  return true;
}

// stable may stand only on the first xsl:sort of an instruction; a lang
// written plainly is a language tag, a collation one this library knows.
bool sorts_ok(const char *uri, QuorvelElement *element) {
  bool first = true;
  for (QuorvelElement *child = quorvel_element_first_child_any(element); child;
       child = quorvel_element_next_sibling_any(child)) {
    if (!xslt_uri_is_xslt(child) || xslt_local_name(child) != "sort") continue;
    if (!first && quorvel_element_attribute(child, "stable"))
      return xslt_rule_fail(uri, child, "XTSE1017", "stable is allowed only on the first sort key");
    first = false;
    const char *lang = quorvel_element_attribute(child, "lang");
    if (lang && !std::strchr(lang, '{') && !xslt_is_language_tag(lang))
      return xslt_rule_fail(uri, child, "XTSE0020", "lang is no language tag");
    // A collation written plainly is known now (XTDE1035 may be raised
    // statically).
    const char *collation = quorvel_element_attribute(child, "collation");
    Collation known;
    if (collation && !std::strchr(collation, '{') && !collation_from_uri(collation, &known))
      return xslt_rule_fail(uri, child, "XTDE1035", "the collation is not supported");
  }
  return true;
}

}  // namespace

bool xslt_check_grouping_rules(const char *module_uri, QuorvelElement *element) {
  if (!element || !xslt_uri_is_xslt(element)) return true;
  std::string_view local = xslt_local_name(element);
  if (!patterns_ok(module_uri, element, local)) return false;
  if (local == "for-each-group" && !group_ok(module_uri, element)) return false;
  if (local == "for-each-group" || local == "for-each" || local == "apply-templates" || local == "perform-sort")
    return sorts_ok(module_uri, element);
  return true;
}
