// The static shape of a stylesheet module, checked before it compiles
// (XSLT 3.0 §3.4, §3.9, §3.12 and each element's syntax summary): every
// element in the XSLT namespace is one the language defines (XTSE0010),
// stands where that element may stand (XTSE0010), carries only the
// attributes it defines (XTSE0090) with values of their kind (XTSE0020).
// Elements in forwards-compatible mode (a version above 3.0) are passed
// over; elements whose use-when is false are gone before the check.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/records/element.h"
#include "core/memory/growable_array.h"
#include "core/errors/last_error.h"
#include "xslt/compile/default_collation.h"
#include "xslt/compile/xslt_compile.h"

namespace {

// Where an element may stand, as bits.
constexpr unsigned kTop = 1;  // a declaration: child of xsl:stylesheet
constexpr unsigned kSeq = 2;  // an instruction: in a sequence constructor

// What an element may contain.
enum class Content : unsigned char {
  kSequence,  // a sequence constructor, plus the children naming it as a parent
  kListed,    // only the children naming it as a parent (and xsl:fallback in an instruction)
  kText,      // text only (xsl:text)
  kAny,       // not checked (schema documents, packages)
};

struct ElementRule {
  std::string_view name;
  unsigned place;
  Content content;
  std::string_view attributes;  // space-separated, besides the standard ones
  std::string_view parents;     // space-separated XSLT elements it may also be a child of
};

constexpr std::string_view kSerialization =
    "method allow-duplicate-names build-tree byte-order-mark cdata-section-elements doctype-public "
    "doctype-system encoding escape-uri-attributes html-version include-content-type indent item-separator "
    "json-node-output-method media-type normalization-form omit-xml-declaration parameter-document standalone "
    "suppress-indentation undeclare-prefixes use-character-maps";

constexpr ElementRule kElements[] = {
    {"accept", 0, Content::kListed, "component names visibility", "use-package"},
    {"accumulator", kTop, Content::kListed, "name initial-value as streamable", ""},
    {"accumulator-rule", 0, Content::kSequence, "match phase select new-value", "accumulator"},
    {"analyze-string", kSeq, Content::kListed, "select regex flags", ""},
    {"apply-imports", kSeq, Content::kListed, "", ""},
    {"apply-templates", kSeq, Content::kListed, "select mode", ""},
    {"assert", kSeq, Content::kSequence, "test select error-code", ""},
    {"attribute", kSeq, Content::kSequence, "name namespace select separator type validation", "attribute-set"},
    {"attribute-set", kTop, Content::kListed, "name use-attribute-sets visibility streamable", ""},
    {"break", kSeq, Content::kSequence, "select", ""},
    {"call-template", kSeq, Content::kListed, "name", ""},
    {"catch", 0, Content::kSequence, "errors select", "try"},
    {"character-map", kTop, Content::kListed, "name use-character-maps", ""},
    {"choose", kSeq, Content::kListed, "", ""},
    {"comment", kSeq, Content::kSequence, "select", ""},
    {"context-item", 0, Content::kListed, "as use", "template"},
    {"copy", kSeq, Content::kSequence,
     "select copy-namespaces inherit-namespaces use-attribute-sets type validation", ""},
    {"copy-of", kSeq, Content::kListed, "select copy-accumulators copy-namespaces type validation", ""},
    {"decimal-format", kTop, Content::kListed,
     "name decimal-separator grouping-separator infinity minus-sign exponent-separator NaN percent per-mille "
     "zero-digit digit pattern-separator",
     ""},
    {"document", kSeq, Content::kSequence, "validation type", ""},
    {"element", kSeq, Content::kSequence, "name namespace inherit-namespaces use-attribute-sets type validation", ""},
    {"evaluate", kSeq, Content::kListed,
     "xpath as base-uri with-params context-item namespace-context schema-aware", ""},
    {"expose", 0, Content::kListed, "component names visibility", "package"},
    {"fallback", kSeq, Content::kSequence, "", ""},
    {"for-each", kSeq, Content::kSequence, "select", ""},
    {"for-each-group", kSeq, Content::kSequence,
     "select group-by group-adjacent group-starting-with group-ending-with composite collation", ""},
    {"fork", kSeq, Content::kListed, "", ""},
    {"function", kTop, Content::kSequence,
     "name as visibility streamability override-extension-function override new-each-time cache", ""},
    {"global-context-item", kTop, Content::kListed, "as use", ""},
    {"if", kSeq, Content::kSequence, "test", ""},
    {"import", kTop, Content::kListed, "href", ""},
    {"import-schema", kTop, Content::kAny, "namespace schema-location", ""},
    {"include", kTop, Content::kListed, "href", ""},
    {"iterate", kSeq, Content::kSequence, "select", ""},
    {"key", kTop, Content::kSequence, "name match use composite collation", ""},
    {"map", kSeq, Content::kSequence, "", ""},
    {"map-entry", kSeq, Content::kSequence, "key select", ""},
    {"matching-substring", 0, Content::kSequence, "", "analyze-string"},
    {"merge", kSeq, Content::kListed, "", ""},
    {"merge-action", 0, Content::kSequence, "", "merge"},
    {"merge-key", 0, Content::kSequence, "select lang order collation case-order data-type", "merge-source"},
    {"merge-source", 0, Content::kListed,
     "name for-each-item for-each-source select streamable use-accumulators sort-before-merge validation type",
     "merge"},
    {"message", kSeq, Content::kSequence, "select terminate error-code", ""},
    {"mode", kTop, Content::kListed,
     "name streamable use-accumulators on-no-match on-multiple-match warning-on-no-match "
     "warning-on-multiple-match typed visibility",
     ""},
    {"namespace", kSeq, Content::kSequence, "name select", ""},
    {"namespace-alias", kTop, Content::kListed, "stylesheet-prefix result-prefix", ""},
    {"next-iteration", kSeq, Content::kListed, "", ""},
    {"next-match", kSeq, Content::kListed, "", ""},
    {"non-matching-substring", 0, Content::kSequence, "", "analyze-string"},
    {"number", kSeq, Content::kListed,
     "value select level count from format lang letter-value ordinal start-at grouping-separator grouping-size",
     ""},
    {"on-completion", 0, Content::kSequence, "select", "iterate"},
    {"on-empty", kSeq, Content::kSequence, "select", ""},
    {"on-non-empty", kSeq, Content::kSequence, "select", ""},
    {"otherwise", 0, Content::kSequence, "", "choose"},
    {"output", kTop, Content::kListed, "name version", ""},
    {"output-character", 0, Content::kListed, "character string", "character-map"},
    {"override", 0, Content::kAny, "", "use-package"},
    {"package", 0, Content::kAny, "", ""},
    {"param", kTop, Content::kSequence, "name select as required tunnel static", "template function iterate"},
    {"perform-sort", kSeq, Content::kSequence, "select", ""},
    {"preserve-space", kTop, Content::kListed, "elements", ""},
    {"processing-instruction", kSeq, Content::kSequence, "name select", ""},
    {"result-document", kSeq, Content::kSequence, "format href validation type output-version", ""},
    {"sequence", kSeq, Content::kSequence, "select", "fork"},
    {"sort", 0, Content::kSequence, "select lang order collation stable case-order data-type",
     "apply-templates for-each for-each-group perform-sort"},
    {"source-document", kSeq, Content::kSequence, "href streamable use-accumulators validation type", ""},
    {"strip-space", kTop, Content::kListed, "elements", ""},
    {"stylesheet", 0, Content::kAny, "id input-type-annotations", ""},
    {"template", kTop, Content::kSequence, "match name priority mode as visibility", ""},
    {"text", kSeq, Content::kText, "disable-output-escaping", ""},
    {"transform", 0, Content::kAny, "id input-type-annotations", ""},
    {"try", kSeq, Content::kSequence, "select rollback-output", ""},
    {"use-package", kTop, Content::kAny, "name package-version", ""},
    {"value-of", kSeq, Content::kSequence, "select separator disable-output-escaping", ""},
    {"variable", kTop | kSeq, Content::kSequence, "name select as static visibility", ""},
    {"when", 0, Content::kSequence, "test", "choose"},
    {"where-populated", kSeq, Content::kSequence, "", ""},
    {"with-param", 0, Content::kSequence, "name select as tunnel",
     "apply-templates call-template apply-imports next-match evaluate next-iteration"},
};

// Attributes every XSLT element may carry.
constexpr std::string_view kStandard =
    "version default-collation default-mode default-validation exclude-result-prefixes expand-text "
    "extension-element-prefixes use-when xpath-default-namespace";

// Attributes in the XSLT namespace a literal result element may carry.
constexpr std::string_view kLiteralStandard =
    "version default-collation default-mode default-validation exclude-result-prefixes expand-text "
    "extension-element-prefixes use-when xpath-default-namespace use-attribute-sets inherit-namespaces type "
    "validation";

// Attributes whose value is one of a few words (when not an attribute
// value template); "yes-no" stands for yes, no, true, false, 1 and 0.
struct ValueRule {
  std::string_view attribute;
  std::string_view elements;  // space-separated; empty: every XSLT element with the attribute
  std::string_view words;
};

constexpr std::string_view kYesNo = "yes no true false 1 0";

constexpr ValueRule kValues[] = {
    {"disable-output-escaping", "", kYesNo},
    {"terminate", "", kYesNo},
    {"required", "", kYesNo},
    {"tunnel", "", kYesNo},
    {"static", "", kYesNo},
    {"copy-namespaces", "", kYesNo},
    {"inherit-namespaces", "", kYesNo},
    {"composite", "", kYesNo},
    {"stable", "sort", kYesNo},
    {"indent", "output", kYesNo},
    {"omit-xml-declaration", "output", kYesNo},
    {"byte-order-mark", "output", kYesNo},
    {"escape-uri-attributes", "output", kYesNo},
    {"include-content-type", "output", kYesNo},
    {"undeclare-prefixes", "output", kYesNo},
    {"allow-duplicate-names", "output", kYesNo},
    {"build-tree", "output", kYesNo},
    {"standalone", "output", "yes no true false 1 0 omit"},
    {"level", "number", "single multiple any"},
    {"order", "sort merge-key", "ascending descending"},
    {"case-order", "sort merge-key", "upper-first lower-first"},
    {"letter-value", "number", "alphabetic traditional"},
    {"validation", "", "strict lax preserve strip"},
    {"phase", "accumulator-rule", "start end"},
    {"on-no-match", "mode", "deep-copy shallow-copy deep-skip shallow-skip text-only-copy fail"},
    {"on-multiple-match", "mode", "use-last fail"},
    {"warning-on-no-match", "mode", kYesNo},
    {"warning-on-multiple-match", "mode", kYesNo},
    {"typed", "mode", "yes no true false 1 0 strict lax unspecified"},
};

std::string_view local_name(const char *name) {
  std::string_view text = name ? name : "";
  size_t colon = text.find(':');
  return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

const ElementRule *find_rule(std::string_view local) {
  for (const ElementRule &rule : kElements)
    if (rule.name == local) return &rule;
  return nullptr;
}

// An element no other element names as its parent holds nothing (but
// xsl:fallback, where it is an instruction): other content is XTSE0260.
bool must_be_empty(const ElementRule &rule) {
  if (rule.content != Content::kListed) return false;
  for (const ElementRule &child : kElements)
    if (list_has_word(child.parents, rule.name)) return false;
  return true;
}

std::string_view trimmed(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// The element's own [xsl:]version as a number, or -1 when it has none.
double own_version(QuorvelElement *element) {
  if (!xslt_has_attribute_named(element, "version")) return -1;
  const char *text = in_xslt_namespace(element) ? quorvel_element_attribute(element, "version")
                                                : quorvel_element_attribute_ns(element, kXsltNamespaceUri, "version");
  if (!text) return -1;
  // Read by hand: the locale must not change the decimal point.
  double value = 0, scale = 0;
  for (const char *p = text; *p; ++p) {
    if (*p >= '0' && *p <= '9') {
      if (scale == 0) value = value * 10 + (*p - '0');
      else value += (*p - '0') * (scale /= 10);
    } else if (*p == '.' && scale == 0) {
      scale = 1;
    } else if (*p != ' ') {
      break;
    }
  }
  return value;
}

// The version in force at the element: its own [xsl:]version or the
// nearest ancestor's, as a number (1.0 when none says).
double version_at(QuorvelElement *element) {
  for (QuorvelElement *e = element; e; e = quorvel_element_parent(e))
    if (double own = own_version(e); own >= 0) return own;
  return 1.0;
}

class Checker {
 public:
  Checker(const char *uri) : uri_(uri) {}

  bool failed() const { return failed_; }

  // The walk reaches the element: the versions of the open elements are
  // kept, so each element's version is read once, not once per ancestor.
  void enter(QuorvelElement *element) {
    QuorvelElement *parent = quorvel_element_parent(element);
    while (!open_.empty() && open_.back().element != parent) open_.pop();
    double own = own_version(element);
    double in_force = own >= 0 ? own : open_.empty() ? version_at(parent) : open_.back().version;
    if (!open_.push({element, in_force})) open_.clear();  // without memory: read from the tree
  }

  // The attributes of the xsl:stylesheet or xsl:transform element.
  void root(QuorvelElement *element) {
    if (!quorvel_element_has_attribute(element, "version")) {
      fail("XTSE0010", element, "xsl:%s must have the attribute version", quorvel_element_get_name(element));
      return;
    }
    if (const char *text = quorvel_element_attribute(element, "version"); !is_decimal(trimmed(text))) {
      fail("XTSE0110", element, "the version \"%s\" is no xs:decimal", text);
      return;
    }
    if (version(element) > 3.0) return;
    if (const ElementRule *rule = find_rule(local_name(quorvel_element_get_name(element)))) attributes(element, *rule);
    // A 1.0 module keeps the leniency of 1.0 processors on these rules.
    if (!failed_ && version(element) >= 2.0 && !xslt_check_element_rules(uri_, element)) failed_ = true;
  }

  // One element and its place; the attributes of XSLT elements.
  void element(QuorvelElement *element, bool top_level) {
    if (failed_) return;
    if (!in_xslt_namespace(element)) {
      if (top_level) {
        const char *uri = quorvel_element_get_namespace_uri(element);
        if (!uri || !*uri) fail("XTSE0130", element, "a top-level element must be in a namespace: <%s>",
                                quorvel_element_get_name(element));
        return;
      }
      check_parent_accepts(element, nullptr);
      literal_attributes(element);
      return;
    }
    if (version(element) > 3.0) return;
    std::string_view local = local_name(quorvel_element_get_name(element));
    const ElementRule *rule = find_rule(local);
    if (!rule) {
      fail("XTSE0010", element, "xsl:%.*s is not an XSLT element", static_cast<int>(local.size()), local.data());
      return;
    }
    if (top_level) {
      if (!(rule->place & kTop))
        fail("XTSE0010", element, "xsl:%.*s is not allowed at the top level of a stylesheet",
             static_cast<int>(local.size()), local.data());
    } else {
      check_parent_accepts(element, rule);
    }
    if (!failed_) attributes(element, *rule);
    // A 1.0 module keeps the leniency of 1.0 processors on these rules.
    if (!failed_ && version(element) >= 2.0 && !xslt_check_element_rules(uri_, element)) failed_ = true;
    if (!failed_ && version(element) >= 2.0 && !xslt_check_grouping_rules(uri_, element)) failed_ = true;
    if (!failed_ && version(element) >= 2.0 && !xslt_check_select_or_content(uri_, element)) failed_ = true;
    if (!failed_ && local == "choose") choose_children(element);
  }

  // The rules that read an instruction's surroundings (a tail position
  // of xsl:iterate) are judged once every element stands in a place it
  // may: a misplaced element is reported as such, not as what it makes
  // of its neighbours.
  void surroundings(QuorvelElement *element) {
    if (!failed_ && in_xslt_namespace(element) && version(element) >= 2.0 && version(element) <= 3.0 &&
        !xslt_check_iteration_rules(uri_, element))
      failed_ = true;
  }

  // Text directly inside an element whose content allows none.
  void text(QuorvelElement *parent, const char *content, bool top_level) {
    if (failed_ || only_xml_space(content)) return;
    if (top_level) {
      if (version(parent) <= 3.0)
        fail("XTSE0120", parent, "text is not allowed between the declarations of a stylesheet");
      return;
    }
    const ElementRule *rule = xslt_rule(parent);
    if (rule && must_be_empty(*rule))
      fail("XTSE0260", parent, "xsl:%.*s must be empty, it may not contain text", static_cast<int>(rule->name.size()),
           rule->name.data());
    else if (rule && rule->content == Content::kListed)
      fail("XTSE0010", parent, "xsl:%.*s may not contain text", static_cast<int>(rule->name.size()),
           rule->name.data());
  }

 private:
  // The rule of an XSLT element that is judged (not forwards-compatible),
  // else NULL.
  const ElementRule *xslt_rule(QuorvelElement *element) {
    if (!element || !in_xslt_namespace(element) || version(element) > 3.0) return nullptr;
    return find_rule(local_name(quorvel_element_get_name(element)));
  }

  void check_parent_accepts(QuorvelElement *element, const ElementRule *rule) {
    QuorvelElement *parent = quorvel_element_parent(element);
    const ElementRule *outer = xslt_rule(parent);
    if (!outer) {
      // A literal result element or an extension element holds a sequence
      // constructor; an XSLT parent not judged (forwards-compatible,
      // unknown) says nothing of its children.
      if (rule && !(rule->place & kSeq) && !(parent && in_xslt_namespace(parent)) && !top_level_extension(parent))
        misplaced(element, rule);
      return;
    }
    if (outer->content == Content::kAny) return;
    if (rule && list_has_word(rule->parents, outer->name)) return;
    if (rule && rule->name == "fallback" && (outer->place & kSeq)) return;
    if (outer->content == Content::kSequence && (!rule || (rule->place & kSeq))) return;
    if (must_be_empty(*outer)) {
      fail("XTSE0260", element, "xsl:%.*s must be empty, it may not contain <%s>", static_cast<int>(outer->name.size()),
           outer->name.data(), quorvel_element_get_name(element));
      return;
    }
    if (outer->content == Content::kText && !rule) {
      fail("XTSE0010", element, "xsl:text may contain only text, not <%s>", quorvel_element_get_name(element));
      return;
    }
    if (!rule) {
      fail("XTSE0010", element, "<%s> is not allowed inside xsl:%.*s", quorvel_element_get_name(element),
           static_cast<int>(outer->name.size()), outer->name.data());
      return;
    }
    misplaced(element, rule);
  }

  // A top-level element of another namespace (func:function and the like)
  // defines its own content.
  static bool top_level_extension(QuorvelElement *element) {
    QuorvelElement *parent = element ? quorvel_element_parent(element) : nullptr;
    if (!parent || !in_xslt_namespace(parent) || in_xslt_namespace(element)) return false;
    std::string_view local = local_name(quorvel_element_get_name(parent));
    return local == "stylesheet" || local == "transform";
  }

  void misplaced(QuorvelElement *element, const ElementRule *rule) {
    QuorvelElement *parent = quorvel_element_parent(element);
    fail("XTSE0010", element, "xsl:%.*s is not allowed inside <%s>", static_cast<int>(rule->name.size()),
         rule->name.data(), parent ? quorvel_element_get_name(parent) : "");
  }

  void choose_children(QuorvelElement *choose) {
    bool when = false, otherwise = false;
    for (QuorvelElement *child = quorvel_element_first_child_any(choose); child;
         child = quorvel_element_next_sibling_any(child)) {
      std::string_view local = in_xslt_namespace(child) ? local_name(quorvel_element_get_name(child)) : "";
      if (otherwise && local != "fallback") {
        fail("XTSE0010", child, "xsl:otherwise must be the last child of xsl:choose");
        return;
      }
      when |= local == "when";
      otherwise |= local == "otherwise";
    }
    if (!when) fail("XTSE0010", choose, "xsl:choose must have at least one xsl:when");
  }

  void attributes(QuorvelElement *element, const ElementRule &rule) {
    std::string_view local = rule.name;
    for (QuorvelAttribute *a = quorvel_element_first_attribute(element); a && !failed_; a = quorvel_attribute_next(a)) {
      const char *name = quorvel_attribute_get_name(a);
      if (!name || std::strncmp(name, "xmlns", 5) == 0 || std::strncmp(name, "xml:", 4) == 0) continue;
      const char *uri = quorvel_attribute_namespace_uri(a);
      bool in_xslt = uri && std::strcmp(uri, kXsltNamespaceUri) == 0;
      if (uri && *uri && !in_xslt) continue;
      if (std::strchr(name, ':') && !in_xslt && (!uri || !*uri)) continue;  // an unbound prefix: not judged here
      std::string_view attribute = in_xslt ? local_name(name) : std::string_view(name);
      // A shadow attribute (_name) stands for the attribute it names; its
      // value is a static value template, not judged here.
      bool shadow = !in_xslt && attribute.size() > 1 && attribute.front() == '_';
      if (shadow) attribute.remove_prefix(1);
      bool unknown = in_xslt || (!list_has_word(rule.attributes, attribute) && !list_has_word(kStandard, attribute) &&
                                 !(local == "output" && list_has_word(kSerialization, attribute)) &&
                                 !(local == "result-document" && list_has_word(kSerialization, attribute)));
      // XSLT 1.0 gives a processor no duty to refuse an attribute it does
      // not define, and stylesheets written for 1.0 processors carry such
      // attributes (yelp-xsl has xsl:otherwise test="..."): a 1.0 module
      // passes them over, as 1.0 processors do.
      if (unknown && !in_xslt && version(element) < 2.0) continue;
      if (unknown) {
        fail("XTSE0090", element, "xsl:%.*s has no attribute %s", static_cast<int>(local.size()), local.data(), name);
        return;
      }
      if (!shadow) value(element, local, attribute, quorvel_attribute_get_value(element, a));
    }
  }

  void value(QuorvelElement *element, std::string_view local, std::string_view attribute, const char *text) {
    if (!text || std::strchr(text, '{')) return;
    std::string_view given = trimmed(text);
    if (attribute == "default-collation") return default_collation(element, given);
    if ((attribute == "validation" || attribute == "default-validation") && given == "strict") {
      not_schema_aware(element, attribute, given);
      return;
    }
    if (attribute == "html-version" && (local == "output" || local == "result-document") && !is_decimal(given)) {
      fail("XTSE0020", element, "xsl:%.*s: html-version=\"%s\" is not a decimal number",
           static_cast<int>(local.size()), local.data(), text);
      return;
    }
    for (const ValueRule &rule : kValues) {
      if (rule.attribute != attribute || (!rule.elements.empty() && !list_has_word(rule.elements, local))) continue;
      if (!list_has_word(rule.words, given))
        fail("XTSE0020", element, "xsl:%.*s: %.*s=\"%s\" is not one of: %.*s", static_cast<int>(local.size()),
             local.data(), static_cast<int>(attribute.size()), attribute.data(), text,
             static_cast<int>(rule.words.size()), rule.words.data());
      return;
    }
  }

  // Strict validation against a schema needs a schema-aware processor,
  // which this one is not (XSLT 3.0, XTSE1660; lax validation is allowed
  // and passes unchecked).
  void not_schema_aware(QuorvelElement *element, std::string_view attribute, std::string_view given) {
    fail("XTSE1660", element, "%.*s=\"%.*s\" asks for schema validation, which this processor does not do",
         static_cast<int>(attribute.size()), attribute.data(), static_cast<int>(given.size()), given.data());
  }

  // An xs:decimal: an optional sign, digits with at most one point, at
  // least one digit.
  static bool is_decimal(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    bool digit = false, point = false;
    for (char c : text) {
      if (c >= '0' && c <= '9') digit = true;
      else if (c == '.' && !point) point = true;
      else return false;
    }
    return digit;
  }

  // XTSE0125 for a list naming no collation; FOCH0002 for a UCA collation
  // with fallback=no, which the expressions would not follow (they compare
  // strings by code point).
  void default_collation(QuorvelElement *element, std::string_view list) {
    std::string_view chosen;
    switch (xslt_default_collation_fault(list, &chosen)) {
      case XsltDefaultCollationFault::None:
        return;
      case XsltDefaultCollationFault::NoneRecognised:
        return fail("XTSE0125", element, "default-collation=\"%.*s\" names no collation this processor knows",
                    static_cast<int>(list.size()), list.data());
      case XsltDefaultCollationFault::NotApplied:
        return fail("FOCH0002", element,
                    "default-collation %.*s has fallback=no, and expressions compare strings by code point only",
                    static_cast<int>(chosen.size()), chosen.data());
    }
  }

  void literal_attributes(QuorvelElement *element) {
    for (QuorvelAttribute *a = quorvel_element_first_attribute(element); a && !failed_; a = quorvel_attribute_next(a)) {
      const char *uri = quorvel_attribute_namespace_uri(a);
      if (!uri || std::strcmp(uri, kXsltNamespaceUri) != 0) continue;
      std::string_view attribute = local_name(quorvel_attribute_get_name(a));
      const char *given = quorvel_attribute_get_value(element, a);
      if ((attribute == "validation" || attribute == "default-validation") && given && trimmed(given) == "strict") {
        not_schema_aware(element, attribute, "strict");
        return;
      }
      if (attribute == "default-collation" && given) default_collation(element, trimmed(given));
      if (!list_has_word(kLiteralStandard, attribute) && version(element) <= 3.0)
        fail("XTSE0805", element, "<%s> has an attribute %s in the XSLT namespace that XSLT does not define",
             quorvel_element_get_name(element), quorvel_attribute_get_name(a));
    }
  }

  __attribute__((format(printf, 4, 5))) void fail(const char *code, QuorvelElement *element, const char *format, ...) {
    if (failed_) return;
    failed_ = true;
    char detail[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    char place[512];
    xslt_error_place(uri_, quorvel_node_line(quorvel_element_as_node(element)), place);
    qv::set_last_error_message("%s: %s%s", code, place, detail);
  }

  // The version in force at the element, from the open elements when it
  // is one of them.
  double version(QuorvelElement *element) {
    for (size_t i = open_.size(); i-- > 0;)
      if (open_[i].element == element) return open_[i].version;
    return version_at(element);
  }

  struct Open {
    QuorvelElement *element;
    double version;
  };
  const char *uri_;
  bool failed_ = false;
  qv::GrowableArray<Open, 32> open_;
};

}  // namespace

namespace {

// Visits the elements below the root in document order without
// recursion: down to the first child, else to the next sibling of the
// nearest ancestor that has one. `visit` is given each element or text
// node and whether it stands at the top level of a stylesheet.
template <typename Visit>
void walk_module(const Checker &checker, QuorvelElement *root, bool root_is_stylesheet, Visit visit) {
  QuorvelNode *top = quorvel_element_as_node(root);
  QuorvelNode *node = quorvel_node_first_child(top);
  while (node && !checker.failed()) {
    QuorvelNode *parent_node = quorvel_node_parent(node);
    visit(node, root_is_stylesheet && parent_node == top);
    QuorvelNode *next = quorvel_node_get_type(node) == QUORVEL_NODE_ELEMENT ? quorvel_node_first_child(node) : nullptr;
    while (!next && node && node != top) {
      next = quorvel_node_next_sibling(node);
      if (!next) {
        node = quorvel_node_parent(node);
        if (node == top) break;
      }
    }
    node = next;
  }
}

}  // namespace

bool xslt_check_module_structure(const char *module_uri, QuorvelElement *root) {
  if (!root) return true;
  Checker checker(module_uri);
  bool root_is_stylesheet = in_xslt_namespace(root);
  checker.enter(root);
  if (root_is_stylesheet) checker.root(root);
  else checker.element(root, false);
  walk_module(checker, root, root_is_stylesheet, [&](QuorvelNode *node, bool top_level) {
    int kind = quorvel_node_get_type(node);
    if (kind == QUORVEL_NODE_ELEMENT) {
      checker.enter(quorvel_node_as_element(node));
      checker.element(quorvel_node_as_element(node), top_level);
    } else if (kind == QUORVEL_NODE_TEXT || kind == QUORVEL_NODE_CDATA) {
      checker.text(quorvel_node_as_element(quorvel_node_parent(node)),
                   kind == QUORVEL_NODE_TEXT ? quorvel_text_node_get_content(node)
                                             : quorvel_cdata_node_get_content(node),
                   top_level);
    }
  });
  walk_module(checker, root, root_is_stylesheet, [&](QuorvelNode *node, bool) {
    if (quorvel_node_get_type(node) != QUORVEL_NODE_ELEMENT) return;
    checker.enter(quorvel_node_as_element(node));
    checker.surroundings(quorvel_node_as_element(node));
  });
  return !checker.failed();
}
