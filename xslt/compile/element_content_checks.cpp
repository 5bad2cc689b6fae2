// Static rules of single XSLT elements beyond their place and attribute
// names: the attributes an element must have (XTSE0010), the children that
// must come first (xsl:param, xsl:sort), xsl:fallback only where the
// element's content admits it, names that must be lexical QNames
// (XTSE0020) with a declared prefix (XTSE0280), a select attribute beside
// content (XTSE0620), and parameters named twice (XTSE0580, XTSE0670).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "core/errors/last_error.h"
#include "core/text/xml_chars.h"
#include "xslt/model/written_names.h"
#include "xslt/compile/xslt_compile.h"

namespace {

struct RequiredAttributes {
  std::string_view element;
  std::string_view attributes;  // space-separated
};

constexpr RequiredAttributes kRequired[] = {
    {"accumulator", "name initial-value"},
    {"accumulator-rule", "match"},
    {"analyze-string", "select regex"},
    {"attribute", "name"},
    {"attribute-set", "name"},
    {"call-template", "name"},
    {"character-map", "name"},
    {"copy-of", "select"},
    {"element", "name"},
    {"evaluate", "xpath"},
    {"for-each", "select"},
    {"for-each-group", "select"},
    {"function", "name"},
    {"if", "test"},
    {"import", "href"},
    {"include", "href"},
    {"iterate", "select"},
    {"key", "name match"},
    {"map-entry", "key"},
    {"merge-source", "select"},
    {"namespace", "name"},
    {"namespace-alias", "stylesheet-prefix result-prefix"},
    {"output-character", "character string"},
    {"param", "name"},
    {"preserve-space", "elements"},
    {"processing-instruction", "name"},
    {"strip-space", "elements"},
    {"variable", "name"},
    {"when", "test"},
    {"with-param", "name"},
};

// The attributes whose value is an EQName naming a component.
struct NamedBy {
  std::string_view element;
  std::string_view attribute;
};
constexpr NamedBy kNames[] = {
    {"attribute-set", "name"}, {"call-template", "name"}, {"character-map", "name"}, {"decimal-format", "name"},
    {"function", "name"},      {"key", "name"},           {"param", "name"},         {"template", "name"},
    {"variable", "name"},      {"with-param", "name"},    {"accumulator", "name"},   {"output", "name"},
};

// Where xsl:fallback may stand among the children of an element whose
// content is a list of named children.
constexpr std::string_view kFallbackParents = "analyze-string evaluate fork merge next-match";



// The next white-space separated token of the list, taken off its front;
// empty at the end.
std::string_view next_token(std::string_view *list) {
  size_t start = list->find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  list->remove_prefix(start);
  size_t end = list->find_first_of(" \t\r\n");
  std::string_view token = list->substr(0, end);
  list->remove_prefix(end == std::string_view::npos ? list->size() : end);
  return token;
}


class ElementRules {
 public:
  ElementRules(const char *uri, QuorvelElement *element) : uri_(uri), element_(element), local_(xslt_local_name(element)) {}

  bool check() {
    return required() && names() && select_and_content() && children() && top_level_names() && placement() &&
           analyze_string_branches();
  }

 private:
  bool required() {
    for (const RequiredAttributes &rule : kRequired) {
      if (rule.element != local_) continue;
      std::string_view list = rule.attributes;
      while (!list.empty()) {
        size_t end = list.find(' ');
        std::string_view attribute = list.substr(0, end);
        char name[64], shadow[66];
        std::snprintf(name, sizeof name, "%.*s", static_cast<int>(attribute.size()), attribute.data());
        std::snprintf(shadow, sizeof shadow, "_%s", name);
        if (!quorvel_element_has_attribute(element_, name) && !quorvel_element_has_attribute(element_, shadow))
          return fail("XTSE0010", element_, "xsl:%.*s must have the attribute %s", name);
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
      }
    }
    return true;
  }

  bool names() {
    for (const NamedBy &rule : kNames) {
      if (rule.element != local_) continue;
      char attribute[32];
      std::snprintf(attribute, sizeof attribute, "%.*s", static_cast<int>(rule.attribute.size()), rule.attribute.data());
      const char *value = quorvel_element_attribute(element_, attribute);
      if (!value) continue;
      const XsltWrittenName name = xslt_read_name(value);
      if (name.braced) continue;
      const std::string_view prefix = name.prefix, local = name.local;
      if (!qv::is_ncname(local) || (name.prefixed && !qv::is_ncname(prefix)))
        return fail("XTSE0020", element_, "xsl:%.*s: %s=\"%s\" is not a QName", attribute, value);
      if (!prefix.empty()) {
        const char *uri = XsltPrefixLookup{element_, nullptr, nullptr}.uri(prefix);
        if (!uri)
          return fail("XTSE0280", element_, "xsl:%.*s: the prefix of %s=\"%s\" is not declared", attribute, value);
        // The XSLT namespace names no user component (3.0 reserves
        // xsl:initial-template and xsl:original for templates and calls).
        if (std::strcmp(uri, kXsltNamespaceUri) == 0 && local != "initial-template" && local != "original")
          return fail("XTSE0080", element_, "xsl:%.*s: %s=\"%s\" is in the reserved XSLT namespace", attribute, value);
      }
    }
    if (local_ == "template" && !quorvel_element_has_attribute(element_, "match") &&
        !quorvel_element_has_attribute(element_, "name"))
      return fail("XTSE0500", element_, "xsl:%.*s must have a match or a name attribute%s%s", "", "");
    if ((local_ == "template" || local_ == "apply-templates") && !modes()) return false;
    if (!prefix_list("exclude-result-prefixes") || !prefix_list("extension-element-prefixes")) return false;
    if (local_ == "param" && top_level() && quorvel_element_attribute(element_, "tunnel")) {
      const char *tunnel = quorvel_element_attribute(element_, "tunnel");
      if (std::strcmp(tunnel, "no") != 0 && std::strcmp(tunnel, "false") != 0 && std::strcmp(tunnel, "0") != 0)
        return fail("XTSE0020", element_, "xsl:%.*s: a stylesheet parameter cannot be a tunnel parameter%s", "", "");
    }
    return true;
  }

  // A template's list of modes is not empty, names no token twice, and
  // holds #all only alone (XTSE0550).
  bool template_mode_list(const char *value) {
    std::string_view list = value;
    size_t count = 0;
    bool all = false;
    for (std::string_view token = next_token(&list); !token.empty(); token = next_token(&list)) {
      ++count;
      all |= token == "#all";
      std::string_view rest = list;
      for (std::string_view later = next_token(&rest); !later.empty(); later = next_token(&rest))
        if (later == token)
          return fail("XTSE0550", element_, "xsl:%.*s: mode=\"%s\" names a mode twice%s", value, "");
    }
    if (count == 0) return fail("XTSE0550", element_, "xsl:%.*s: mode=\"%s\" names no mode%s", value, "");
    if (all && count > 1)
      return fail("XTSE0550", element_, "xsl:%.*s: mode=\"%s\" puts #all beside other modes%s", value, "");
    return true;
  }

  // The mode attribute: tokens #default, #all, #current, #unnamed or
  // QNames whose prefix is declared.
  bool modes() {
    const char *value = quorvel_element_attribute(element_, "mode");
    if (!value) return true;
    std::string_view list = value;
    if (local_ == "template" && !template_mode_list(value)) return false;
    for (std::string_view token = next_token(&list); !token.empty(); token = next_token(&list)) {
      if (token == "#default" || token == "#all" || token == "#current" || token == "#unnamed") continue;
      const XsltWrittenName name = xslt_read_name(token);
      if (name.braced) continue;
      if (!qv::is_ncname(name.local) || (name.prefixed && !qv::is_ncname(name.prefix)))
        // A template's list of modes has its own code (XSLT 3.0 §6.6.1).
        return fail(local_ == "template" ? "XTSE0550" : "XTSE0020", element_,
                    "xsl:%.*s: mode=\"%s\" is not a list of mode names%s", value, "");
      if (name.prefixed && !XsltPrefixLookup{element_, nullptr, nullptr}.uri(name.prefix))
        return fail("XTSE0280", element_, "xsl:%.*s: the prefix of mode=\"%s\" is not declared%s", value, "");
    }
    return true;
  }

  // A list of prefixes (#default and #all allowed) each bound at the element.
  bool prefix_list(const char *attribute) {
    const char *value = quorvel_element_attribute(element_, attribute);
    if (!value) return true;
    std::string_view list = value;
    for (std::string_view token = next_token(&list); !token.empty(); token = next_token(&list)) {
      const bool excluding = attribute[1] == 'x' && attribute[2] == 'c';
      // From 2.0 an excluded default namespace must be one (a 1.0
      // stylesheet's is passed over, as xsltproc does).
      if (token == "#default" && excluding && !default_namespace_declared() && declared_version_from_2())
        return fail("XTSE0809", element_, "xsl:%.*s: %s names #default where no default namespace is declared",
                    attribute, "");
      if (token == "#default" || (token == "#all" && excluding)) continue;
      const char *uri = qv::is_ncname(token) ? XsltPrefixLookup{element_, nullptr, nullptr}.uri(token) : nullptr;
      char prefix[128];  // for the message only
      std::snprintf(prefix, sizeof prefix, "%.*s", static_cast<int>(token.size()), token.data());
      if (!uri)
        return fail("XTSE0808", element_, "xsl:%.*s: %s names \"%s\", which is not a declared prefix", attribute,
                    prefix);
      // A reserved namespace names no extension instruction. The suite asks
      // XTSE0085 here in one case and XTSE0800 in another for the same
      // stylesheet; Saxon-HE gives XTSE0085.
      if (attribute[1] == 'x' && attribute[2] == 't' && reserved_namespace(uri))
        return fail("XTSE0085", element_, "xsl:%.*s: %s names \"%s\", whose namespace is reserved", attribute,
                    prefix);
    }
    return true;
  }

  bool default_namespace_declared() const {
    const char *uri = quorvel_element_lookup_namespace(element_, nullptr);
    return uri && *uri;
  }

  // Whether the version attribute nearest the element (its own or an
  // ancestor's) says 2.0 or later.
  bool declared_version_from_2() const {
    for (QuorvelNode *node = quorvel_element_as_node(element_); node && node->kind == QUORVEL_NODE_ELEMENT;
         node = quorvel_node_parent(node)) {
      auto *element = reinterpret_cast<QuorvelElement *>(node);
      const char *version = quorvel_element_attribute(element, "version");
      if (!version) continue;
      unsigned whole = 0;
      for (; *version >= '0' && *version <= '9' && whole < 100; ++version) whole = whole * 10 + (*version - '0');
      return whole >= 2;
    }
    return false;
  }

  // The namespaces XSLT 3.0 §3.3 reserves: no extension instruction is
  // named in them.
  static bool reserved_namespace(std::string_view uri) {
    constexpr std::string_view kReserved[] = {
        "http://www.w3.org/1999/XSL/Transform",        "http://www.w3.org/2005/xpath-functions",
        "http://www.w3.org/2005/xpath-functions/math", "http://www.w3.org/2005/xpath-functions/map",
        "http://www.w3.org/2005/xpath-functions/array", "http://www.w3.org/2005/xqt-errors",
        "http://www.w3.org/2001/XMLSchema",            "http://www.w3.org/2001/XMLSchema-instance",
        "http://www.w3.org/2000/xmlns/",               "http://www.w3.org/XML/1998/namespace"};
    for (std::string_view reserved : kReserved)
      if (uri == reserved) return true;
    return false;
  }

  bool select_and_content() {
    if (local_ != "variable" && local_ != "param" && local_ != "with-param") return true;
    // A required parameter takes its value from the caller only.
    bool required = local_ == "param" && xslt_attr_yes(element_, "required");
    bool select = quorvel_element_has_attribute(element_, "select");
    if (required && select)
      return fail("XTSE0010", element_, "xsl:%.*s: a required parameter has no select attribute%s%s", "", "");
    if (!select && !required) return true;
    for (QuorvelNode *child = quorvel_node_first_child(quorvel_element_as_node(element_)); child;
         child = quorvel_node_next_sibling(child)) {
      int kind = quorvel_node_get_type(child);
      if (kind == QUORVEL_NODE_ELEMENT ||
          ((kind == QUORVEL_NODE_TEXT || kind == QUORVEL_NODE_CDATA) &&
           !only_xml_space(kind == QUORVEL_NODE_TEXT ? quorvel_text_node_get_content(child)
                                                  : quorvel_cdata_node_get_content(child))))
        return required ? fail("XTSE0010", element_, "xsl:%.*s: a required parameter has no content%s%s", "", "")
                        : fail("XTSE0620", element_, "xsl:%.*s has both a select attribute and content%s%s", "", "");
    }
    return true;
  }

  // The leading children (xsl:param, xsl:sort), xsl:fallback's places, and
  // parameter names given twice.
  bool children() {
    std::string_view leading = local_ == "template" || local_ == "function" || local_ == "iterate" ? "param"
                               : local_ == "for-each" || local_ == "for-each-group" || local_ == "perform-sort"
                                   ? "sort"
                                   : "";
    bool listed = local_ == "choose" || local_ == "apply-imports" || local_ == "apply-templates" ||
                  local_ == "call-template" || local_ == "next-iteration" || local_ == "copy-of" ||
                  local_ == "number" || local_ == "attribute-set";
    bool content_seen = false;
    for (QuorvelNode *child = quorvel_node_first_child(quorvel_element_as_node(element_)); child;
         child = quorvel_node_next_sibling(child)) {
      int kind = quorvel_node_get_type(child);
      if (kind == QUORVEL_NODE_TEXT || kind == QUORVEL_NODE_CDATA) {
        const char *text = kind == QUORVEL_NODE_TEXT ? quorvel_text_node_get_content(child)
                                                      : quorvel_cdata_node_get_content(child);
        content_seen |= !only_xml_space(text);
        continue;
      }
      if (kind != QUORVEL_NODE_ELEMENT) continue;
      QuorvelElement *element = quorvel_node_as_element(child);
      std::string_view local = xslt_uri_is_xslt(element) ? xslt_local_name(element) : std::string_view();
      if (!leading.empty() && local == leading) {
        if (content_seen)
          return fail("XTSE0010", element, "xsl:%.*s: xsl:param and xsl:sort must come before its other content%s%s", "", "");
        if (!distinct_name(element, child)) return false;
        continue;
      }
      if (local == "with-param" && !distinct_name(element, child)) return false;
      if (local == "fallback" && listed && !list_has_word(kFallbackParents, local_))
        return fail(local_ == "copy-of" || local_ == "number" ? "XTSE0260" : "XTSE0010", element, "xsl:fallback is not allowed inside xsl:%.*s%s%s", "", "");
      if (!(local == "context-item" && local_ == "template")) content_seen = true;
    }
    return true;
  }

  // xsl:analyze-string has xsl:matching-substring, xsl:non-matching-substring
  // or both (XTSE1130).
  bool analyze_string_branches() {
    if (local_ != "analyze-string") return true;
    for (QuorvelElement *child = quorvel_element_first_child_any(element_); child;
         child = quorvel_element_next_sibling_any(child)) {
      std::string_view local = xslt_uri_is_xslt(child) ? xslt_local_name(child) : std::string_view();
      if (local == "matching-substring" || local == "non-matching-substring") return true;
    }
    return fail("XTSE1130", element_, "xsl:%.*s has neither xsl:matching-substring nor xsl:non-matching-substring%s%s",
                "", "");
  }

  // xsl:on-empty comes last in its sequence constructor; xsl:next-iteration
  // and xsl:break stand inside an xsl:iterate of the same body.
  bool placement() {
    if (local_ == "on-empty") {
      for (QuorvelNode *after = quorvel_node_next_sibling(quorvel_element_as_node(element_)); after;
           after = quorvel_node_next_sibling(after)) {
        int kind = quorvel_node_get_type(after);
        bool text = kind == QUORVEL_NODE_TEXT || kind == QUORVEL_NODE_CDATA;
        if (text && only_xml_space(kind == QUORVEL_NODE_TEXT ? quorvel_text_node_get_content(after)
                                                         : quorvel_cdata_node_get_content(after)))
          continue;
        if (kind == QUORVEL_NODE_ELEMENT) {
          QuorvelElement *next = quorvel_node_as_element(after);
          if (xslt_uri_is_xslt(next) && (xslt_local_name(next) == "fallback" || xslt_local_name(next) == "on-empty")) continue;
        } else if (!text) {
          continue;
        }
        return fail("XTSE0010", element_, "xsl:%.*s must be the last instruction of its sequence constructor%s%s", "",
                    "");
      }
    }
    if (local_ == "next-iteration" || local_ == "break") {
      for (QuorvelElement *up = quorvel_element_parent(element_); up; up = quorvel_element_parent(up)) {
        if (!xslt_uri_is_xslt(up)) continue;
        std::string_view local = xslt_local_name(up);
        if (local == "iterate") return true;
        if (local == "template" || local == "function" || local == "stylesheet" || local == "transform") break;
      }
      return fail("XTSE0010", element_, "xsl:%.*s must stand inside xsl:iterate%s%s", "", "");
    }
    return true;
  }

  // Global variables and parameters, and named templates, of one module
  // share their import precedence: each name may be declared once.
  bool top_level_names() {
    if (local_ != "stylesheet" && local_ != "transform") return true;
    size_t count = 0;
    for (QuorvelElement *child = quorvel_element_first_child_any(element_); child;
         child = quorvel_element_next_sibling_any(child))
      count += declared_name(child) != nullptr;
    if (count < 2) return true;
    auto *entries = static_cast<Declared *>(qv::rt_alloc(count * sizeof(Declared)));
    if (!entries) return true;  // the check is skipped, the compile goes on
    size_t n = 0;
    for (QuorvelElement *child = quorvel_element_first_child_any(element_); child;
         child = quorvel_element_next_sibling_any(child)) {
      bool variable = false;
      const char *name = declared_name(child, &variable);
      if (!name) continue;
      entries[n] = Declared{name, variable, child, n};
      ++n;
    }
    // Sorted by kind, name and place, so that the later declaration of a
    // pair is the one reported.
    std::sort(entries, entries + n, [](const Declared &a, const Declared &b) {
      if (a.variable != b.variable) return a.variable < b.variable;
      int order = std::strcmp(a.name, b.name);
      return order != 0 ? order < 0 : a.order < b.order;
    });
    bool ok = true;
    for (size_t i = 1; i < n && ok; ++i) {
      if (entries[i].variable != entries[i - 1].variable || std::strcmp(entries[i].name, entries[i - 1].name) != 0)
        continue;
      ok = fail(entries[i].variable ? "XTSE0630" : "XTSE0660", entries[i].element,
                "xsl:%.*s: two declarations named \"%s\" have the same import precedence%s", entries[i].name, "");
    }
    qv::rt_free(entries);
    return ok;
  }

  struct Declared {
    const char *name;
    bool variable;
    QuorvelElement *element;
    size_t order;
  };

  // The name of a global variable or parameter, or of a named template.
  static const char *declared_name(QuorvelElement *child, bool *variable = nullptr) {
    if (!xslt_uri_is_xslt(child)) return nullptr;
    std::string_view local = xslt_local_name(child);
    bool is_variable = local == "variable" || local == "param";
    if (variable) *variable = is_variable;
    return is_variable || local == "template" ? quorvel_element_attribute(child, "name") : nullptr;
  }

  // The namespace URI and local part of a variable's name as written on
  // the element (an unprefixed name is in no namespace); false for a prefix
  // not declared there.
  static bool expanded_name(QuorvelElement *element, std::string_view name, std::string_view *uri,
                            std::string_view *local) {
    const XsltWrittenName written = xslt_read_name(name);
    *uri = written.uri;
    *local = written.local;
    if (!written.prefixed) return true;
    const char *bound = XsltPrefixLookup{element, nullptr, nullptr}.uri(written.prefix);
    if (bound == nullptr) return false;
    *uri = bound;
    return true;
  }

  // Whether two names, each as written on its element, are one expanded
  // name (names whose prefixes are not declared compare as written).
  static bool same_expanded_name(QuorvelElement *a, const char *name_a, QuorvelElement *b, const char *name_b) {
    std::string_view uri_a, local_a, uri_b, local_b;
    if (!expanded_name(a, name_a, &uri_a, &local_a) || !expanded_name(b, name_b, &uri_b, &local_b))
      return std::strcmp(name_a, name_b) == 0;
    return uri_a == uri_b && local_a == local_b;
  }

  // False, with the error, when an earlier sibling of the same kind has
  // the same name.
  bool distinct_name(QuorvelElement *element, QuorvelNode *node) {
    const char *name = quorvel_element_attribute(element, "name");
    if (!name) return true;
    std::string_view local = xslt_local_name(element);
    for (QuorvelNode *before = quorvel_node_previous_sibling(node); before;
         before = quorvel_node_previous_sibling(before)) {
      if (quorvel_node_get_type(before) != QUORVEL_NODE_ELEMENT) continue;
      QuorvelElement *other = quorvel_node_as_element(before);
      const char *other_name = quorvel_element_attribute(other, "name");
      if (!xslt_uri_is_xslt(other) || xslt_local_name(other) != local || !other_name ||
          !same_expanded_name(element, name, other, other_name))
        continue;
      return fail(local == "param" ? "XTSE0580" : "XTSE0670", element, "xsl:%.*s: the name \"%s\" is given twice",
                  name, "");
    }
    return true;
  }

  bool top_level() {
    QuorvelElement *parent = quorvel_element_parent(element_);
    return parent && xslt_uri_is_xslt(parent) && (xslt_local_name(parent) == "stylesheet" || xslt_local_name(parent) == "transform");
  }

  // The message is formatted with the element's local name first, then the
  // two texts.
  bool fail(const char *code, QuorvelElement *at, const char *format, const char *first, const char *second) {
    char detail[512];
    std::snprintf(detail, sizeof detail, format, static_cast<int>(local_.size()), local_.data(), first, second);
    char place[512];
    xslt_error_place(uri_, quorvel_node_line(quorvel_element_as_node(at)), place);
    qv::set_last_error_message("%s: %s%s", code, place, detail);
    return false;
  }
  bool fail(const char *code, QuorvelElement *at, const char *format, const char *first) {
    return fail(code, at, format, first, "");
  }

  const char *uri_;
  QuorvelElement *element_;
  std::string_view local_;
};

}  // namespace

bool xslt_check_element_rules(const char *module_uri, QuorvelElement *element) {
  if (!element || !xslt_uri_is_xslt(element)) return true;
  ElementRules rules(module_uri, element);
  return rules.check();
}
