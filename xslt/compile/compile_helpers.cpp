// Small services of the stylesheet compiler: XSLT element tests, attribute
// expressions, namespace bindings in scope and string lists.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "functions/text/uri_reference.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/front/packed_text.h"
#include "xslt/compile/declared_names.h"
#include "xslt/compile/call_checks.h"
#include "xslt/model/written_names.h"
#include "xslt/compile/xslt_compile.h"
#include "xslt/model/xslt_functions.h"

// Answers the questions a stylesheet compile asks about one element: whether it belongs to XSLT,
// what its attributes say, and which version, base URI and namespace bindings it inherits.
// Inherited answers come from a walk up through the parents in which the nearest one that has a
// say wins; version and base URI share a record in the compile context that serves the siblings
// under one parent. Expression attributes pass a prefix check and a type-name rewrite before they
// are compiled. The string routines at the end build lists in two forms, counted and
// NULL-terminated, and each form has its own routine to free it.
int node_is_xsl(QuorvelNode *node, const char *local_name) {
  QuorvelElement *element = quorvel_node_as_element(node);
  if (!element || !local_name) return 0;
  const char *name = quorvel_element_get_name(element);
  if (!name) return 0;
  const char *colon = std::strchr(name, ':');
  if (colon) name = colon + 1;
  if (std::strcmp(name, local_name) != 0) return 0;
  return in_xslt_namespace(element);
}

// A resolved namespace URI decides alone, so an "xsl" prefix bound to some other URI is not XSLT.
// The prefix counts only when the element has no URI or an empty one.
bool in_xslt_namespace(QuorvelElement *element) {
  const char *uri = quorvel_element_get_namespace_uri(element);
  if (uri && *uri) return std::strcmp(uri, kXsltNamespaceUri) == 0;
  const char *prefix = quorvel_element_get_prefix(element);
  return prefix && std::strcmp(prefix, "xsl") == 0;
}

// Stricter than in_xslt_namespace: without a URI the answer is false, even for the prefix "xsl".
bool xslt_uri_is_xslt(QuorvelElement *element) {
  const char *uri = quorvel_element_get_namespace_uri(element);
  return uri && std::strcmp(uri, kXsltNamespaceUri) == 0;
}

// "xsl:template" gives "template". The view points into the element's own name, which must not be
// NULL.
std::string_view xslt_local_name(QuorvelElement *element) {
  std::string_view name = quorvel_element_get_name(element);
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Compares whole words, so "b" is not found in "a bc". Only a space separates words here.
bool list_has_word(std::string_view list, std::string_view word) {
  while (!list.empty()) {
    size_t end = list.find(' ');
    if (list.substr(0, end) == word) return true;
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return false;
}

// NULL and empty text count as white space too.
bool only_xml_space(const char *text) {
  for (; text && *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
  return true;
}

// The prefix is ignored, so both "version" and "xsl:version" match "version". A match is therefore
// only a hint: the caller still has to look the attribute up in the right namespace.
bool xslt_has_attribute_named(QuorvelElement *element, std::string_view local_name) {
  for (QuorvelAttribute *a = quorvel_element_first_attribute(element); a; a = quorvel_attribute_next(a)) {
    std::string_view name = quorvel_attribute_get_name(a);
    size_t colon = name.find(':');
    if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) == local_name) return true;
  }
  return false;
}

// An XSLT element carries the attribute without a prefix, another element carries it in the XSLT
// namespace. A plain version="1.0" on a literal result element passes the name test but is not
// found by the lookup by namespace, so it yields NULL. An empty value is treated as absent.
const char *xslt_standard_attribute(QuorvelElement *element, const char *local_name) {
  if (!element || !xslt_has_attribute_named(element, local_name)) return nullptr;
  const char *value = in_xslt_namespace(element) ? quorvel_element_attribute(element, local_name)
                           : quorvel_element_attribute_ns(element, kXsltNamespaceUri, local_name);
  return value && *value ? value : nullptr;
}

bool element_in_namespace(QuorvelElement *element, const char *uri, const char *local_name) {
  if (!element) return false;
  // The name first: it is at hand, while the URI is resolved through the
  // declarations in scope.
  const char *name = quorvel_element_get_name(element);
  if (!name || std::strcmp(name, local_name) != 0) return false;
  const char *own = quorvel_element_get_namespace_uri(element);
  return own && std::strcmp(own, uri) == 0;
}

const char *xslt_attr_nonempty(QuorvelElement *element, const char *name) {
  const char *value = quorvel_element_attribute(element, name);
  return value && *value ? value : nullptr;
}

// An exact comparison: white space around the value is not trimmed, unlike in xslt_attr_yes and
// xslt_attr_no.
bool xslt_attr_is(QuorvelElement *element, const char *name, const char *value) {
  const char *text = quorvel_element_attribute(element, name);
  return text && std::strcmp(text, value) == 0;
}

namespace {

// The attribute's text without the white space around it.
std::string_view without_blanks(const char *text) {
  std::string_view value(text);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.front() == '\n' || value.front() == '\r'))
    value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\n' || value.back() == '\r'))
    value.remove_suffix(1);
  return value;
}

// An absent or unrecognised value is neither yes nor no: says_yes and says_no both return false
// for it, so one is not the negation of the other.
bool says_yes(const char *text) {
  if (!text) return false;
  const std::string_view value = without_blanks(text);
  return value == "yes" || value == "true" || value == "1";
}

bool says_no(const char *text) {
  if (!text) return false;
  const std::string_view value = without_blanks(text);
  return value == "no" || value == "false" || value == "0";
}

}  // namespace

bool xslt_attr_yes(QuorvelElement *element, const char *name) { return says_yes(quorvel_element_attribute(element, name)); }

bool xslt_attr_no(QuorvelElement *element, const char *name) { return says_no(quorvel_element_attribute(element, name)); }

bool xslt_expand_text_in_scope(QuorvelElement *element) {
  // The nearest [xsl:]expand-text among the element and its ancestors in
  // the stylesheet module decides (XSLT 3.0 §5.6.2).
  for (QuorvelElement *e = element; e; e = quorvel_element_parent(e))
    if (const char *value = xslt_standard_attribute(e, "expand-text")) return says_yes(value);
  // Nobody up to the root said anything, which means text is not expanded.
  return false;
}

namespace {

// The major number of the element's own [xsl:]version, -1 when it has none.
int own_major_version(QuorvelElement *element) {
  const char *version = xslt_standard_attribute(element, "version");
  if (!version) return -1;
  while (*version == ' ' || *version == '\t' || *version == '\n' || *version == '\r') ++version;
  int64_t major = 0;
  // Parsing stops at the first character that is not a digit, so "3.0" gives 3; text without a
  // leading number leaves major at 0.
  std::from_chars(version, version + std::strlen(version), major);
  // Clamping to 0..1000 keeps the narrowing to int in range and keeps a written negative number
  // from being mistaken for -1, which means no version.
  return major < 0 ? 0 : major > 1000 ? 1000 : static_cast<int>(major);
}

// Fills the context's record of what the parent's children inherit. The
// instructions of one body are compiled one after another, so the record of
// the last parent serves its siblings without a walk to the root.
void learn_parent(XsltCompileContext *ctx, QuorvelElement *parent) {
  if (ctx->facts_parent == parent && ctx->facts_module == ctx->module) return;
  bool based = false;
  int major = -1;
  // One walk gathers both facts and ends early once both are known. Each is filled only while
  // still unset, so with version="3.0" on the parent and "1.0" on the root, major stays 3.
  for (QuorvelElement *e = parent; e && (!based || major < 0); e = quorvel_element_parent(e)) {
    if (!based) based = quorvel_element_attribute(e, "xml:base") != nullptr;
    if (major < 0) major = own_major_version(e);
  }
  ctx->facts_parent = parent;
  ctx->facts_module = ctx->module;
  ctx->facts_based = based;
  ctx->facts_major = major;
}

}  // namespace

// NULL when neither the element nor an ancestor has xml:base, which spares the URI work in the
// common case. The element's own attribute is tested separately because the record describes only
// what its parent passes down.
char *xslt_compile_static_base(XsltCompileContext *ctx, QuorvelElement *element) {
  if (quorvel_element_attribute(element, "xml:base") == nullptr) {
    QuorvelElement *parent = quorvel_element_parent(element);
    if (!parent) return nullptr;
    learn_parent(ctx, parent);
    if (!ctx->facts_based) return nullptr;
  }
  bool failed = false;
  return xslt_base_uri_below(ctx->module ? ctx->module->uri : nullptr, element, &failed);
}

// The element's own version wins over the inherited one; -1 when no element up to the root gives
// one.
int xslt_compile_major_version(XsltCompileContext *ctx, QuorvelElement *element) {
  int major = own_major_version(element);
  if (major < 0) {
    QuorvelElement *parent = quorvel_element_parent(element);
    if (!parent) return -1;
    learn_parent(ctx, parent);
    major = ctx->facts_major;
  }
  return major;
}

// A missing version (-1) does not count as below 2, while "1.0" does.
bool xslt_compile_below_version_2(XsltCompileContext *ctx, QuorvelElement *element) {
  int major = xslt_compile_major_version(ctx, element);
  return major >= 0 && major < 2;
}

char *xslt_compile_dynamic_base(XsltCompileContext *ctx, QuorvelElement *element) {
  const char *given = quorvel_element_attribute(element, "base-uri");
  if (given == nullptr) return nullptr;
  bool failed = false;
  char *own = xslt_base_uri_below(ctx->module ? ctx->module->uri : nullptr, element, &failed);
  // A relative base-uri is resolved only against a base that has a scheme; otherwise it is copied
  // as written. Either way the result is separate from `own`, which can then be freed.
  char *resolved = own != nullptr && uri_has_scheme(own) && !uri_has_scheme(given) ? uri_resolve_reference(own, given)
                                                                                    : qv::rt_strdup(given);
  qv::rt_free(own);
  return resolved;
}

// Joins only the direct text and CDATA children. Other nodes are skipped without ending the text:
// "a", a comment and "b" give "ab".
char *xslt_leaf_text_copy(QuorvelElement *element) {
  PackedText text;
  for (QuorvelNode *child = quorvel_node_first_child(quorvel_element_as_node(element)); child;
       child = quorvel_node_next_sibling(child)) {
    int kind = quorvel_node_get_type(child);
    if (kind != QUORVEL_NODE_TEXT && kind != QUORVEL_NODE_CDATA) continue;
    const char *piece = quorvel_text_node_get_content(child);
    text.append(piece ? piece : "");
  }
  return text.release();
}

// NULL has two meanings: the attribute is absent or empty, or it is in error, and only in the
// second case is ctx->failed set. Callers have to look at the flag to tell them apart.
QuorvelXPathCompiled *compile_attr_sp(XsltCompileContext *ctx, QuorvelElement *element, const char *name) {
  const char *text = xslt_attr_nonempty(element, name);
  if (!text) return nullptr;
  if (!xslt_check_expression_prefixes(ctx, element, text)) {
    ctx->failed = 1;
    return nullptr;
  }
  // No rewritten text means the attribute is compiled as it stands. Errors are reported with the
  // original text, so the message shows what the stylesheet says.
  char *rewritten = xslt_schema_type_names(element, text, false);
  QuorvelXPathCompiled *compiled = xslt_compile_shared(ctx, rewritten ? rewritten : text);
  qv::rt_free(rewritten);
  if (!compiled) {
    ctx->failed = 1;
    xslt_mark_syntax_error(ctx, element, name, text);
  } else {
    xslt_note_calls(ctx, element, compiled, nullptr);
  }
  return compiled;
}

static bool ns_set_has_prefix(const QuorvelXPathNamespaceSet *set, const char *prefix) {
  for (uint64_t i = 0; i < set->count; ++i)
    if (std::strcmp(set->prefixes[i], prefix) == 0) return true;
  return false;
}

// Returns an empty value as "" and not as NULL, unlike xslt_standard_attribute:
// xpath-default-namespace="" must be able to cancel the one of an ancestor.
const char *xslt_own_xpath_default_namespace(QuorvelElement *element) {
  if (!element || !xslt_has_attribute_named(element, "xpath-default-namespace")) return nullptr;
  return in_xslt_namespace(element) ? quorvel_element_attribute(element, "xpath-default-namespace")
                                    : quorvel_element_attribute_ns(element, kXsltNamespaceUri, "xpath-default-namespace");
}

// The search stops at the module's root (xsl:stylesheet, xsl:transform, or
// a simplified stylesheet's element): an embedded stylesheet's host
// document does not scope it.
const char *xslt_xpath_default_namespace(QuorvelElement *element) {
  for (QuorvelElement *e = element; e; e = quorvel_element_parent(e)) {
    // Asked before the test for the module's root, so that the root's own attribute still counts.
    if (const char *uri = xslt_own_xpath_default_namespace(e)) return uri;
    const char *local = element_local_name(e);
    // Outside the XSLT namespace, an xsl:version attribute marks the root of a simplified
    // stylesheet.
    if (in_xslt_namespace(e) ? local && (std::strcmp(local, "stylesheet") == 0 || std::strcmp(local, "transform") == 0)
                             : quorvel_element_attribute_ns(e, kXsltNamespaceUri, "version") != nullptr)
      break;
  }
  return "";
}

// The prefixed declarations in scope: the element's own first, then each
// ancestor's; the nearest declaration of a prefix wins. The nearest
// xpath-default-namespace becomes the set's namespace of unprefixed element
// names (XSLT 3.0 §5.1.2).
QuorvelXPathNamespaceSet *build_ns_context(QuorvelElement *element) {
  // Stays NULL until there is something to put in it, so an element without bindings costs no
  // allocation.
  QuorvelXPathNamespaceSet *set = nullptr;
  const char *default_element = xslt_xpath_default_namespace(element);
  if (*default_element) {
    set = quorvel_xpath_ns_set_new();
    if (!set || !xpath_ns_set_default_element(set, default_element)) {
      quorvel_xpath_ns_set_free(set);
      return nullptr;
    }
  }
  for (QuorvelElement *e = element; e; e = quorvel_element_parent(e)) {
    size_t count = quorvel_element_namespace_count(e);
    for (size_t i = 0; i < count; ++i) {
      const char *prefix = quorvel_element_namespace_decl_prefix(e, i);
      const char *uri = quorvel_element_namespace_decl_uri(e, i);
      if (!prefix || !*prefix || !uri || !*uri) continue;
      if (!set) {
        set = quorvel_xpath_ns_set_new();
        if (!set) return nullptr;
      }
      // The walk goes outwards, so a prefix already in the set came from a nearer element. With p
      // bound on both a template and the stylesheet, the template's URI stays.
      if (!ns_set_has_prefix(set, prefix)) quorvel_xpath_ns_set_add(set, prefix, uri);
    }
  }
  if (set && set->count == 0 && !set->default_element) {
    quorvel_xpath_ns_set_free(set);
    return nullptr;
  }
  return set;
}

// The caller owns the returned copy. NULL for a name without a prefix, an empty braced URI or a
// prefix that is not found.
char *resolve_set_uri(QuorvelElement *element, const char *qualified_name) {
  if (!element || !qualified_name) return nullptr;
  const XsltWrittenName name = xslt_read_name(qualified_name);
  if (name.braced) return name.uri.empty() ? nullptr : qv::rt_strndup(name.uri.data(), name.uri.size());
  if (name.prefix.empty()) return nullptr;
  const char *uri = XsltPrefixLookup{element, nullptr, nullptr}.uri(name.prefix);
  return uri ? qv::rt_strdup(uri) : nullptr;
}

// Writes terminators into the string, so it needs a writable buffer, and the tokens point into
// that buffer. The first call passes the string, later ones NULL with the same cursor: "a, b"
// split at ", " gives "a", "b", then NULL.
char *xslt_strtok(char *string, const char *delimiters, char **cursor) {
  char *p = string ? string : *cursor;
  if (!p) return nullptr;
  p += std::strspn(p, delimiters);
  if (!*p) {
    *cursor = p;
    return nullptr;
  }
  char *end = p + std::strcspn(p, delimiters);
  // At the end of the text the cursor stays on the terminator instead of stepping past it, so the
  // next call finds nothing and returns NULL.
  if (*end) {
    *end = '\0';
    *cursor = end + 1;
  } else {
    *cursor = end;
  }
  return p;
}

// The array and its count change only on success; after a failure the old array is still valid and
// still the caller's.
bool xslt_append_string(char ***array, size_t *count, const char *text) {
  char *copy = qv::rt_strdup(text);
  if (!copy) return false;
  auto **grown = static_cast<char **>(qv::rt_realloc(*array, (*count + 1) * sizeof(char *)));
  if (!grown) {
    qv::rt_free(copy);
    return false;
  }
  grown[(*count)++] = copy;
  *array = grown;
  return true;
}

void xslt_append_tokens(char ***array, size_t *count, const char *text, const char *delimiters) {
  if (!text) return;
  // Tokenizing overwrites delimiters, so it works on a copy. The list holds its own duplicates,
  // which lets the copy go at the end.
  char *work = qv::rt_strdup(text);
  if (!work) return;
  char *cursor = nullptr;
  for (char *token = xslt_strtok(work, delimiters, &cursor); token; token = xslt_strtok(nullptr, delimiters, &cursor))
    xslt_append_string(array, count, token);
  qv::rt_free(work);
}

// For counted arrays, which have no terminator; xslt_free_string_list would run past their end.
void xslt_free_strings(char **array, size_t count) {
  if (!array) return;
  for (size_t i = 0; i < count; ++i) qv::rt_free(array[i]);
  qv::rt_free(array);
}

void xslt_free_string_list(char **list) {
  if (!list) return;
  for (char **p = list; *p; ++p) qv::rt_free(*p);
  qv::rt_free(list);
}

// Text without tokens gives NULL, not an empty list.
char **xslt_token_list(const char *text, const char *delimiters) {
  char **array = nullptr;
  size_t count = 0;
  xslt_append_tokens(&array, &count, text, delimiters);
  if (!array) return nullptr;
  auto **list = static_cast<char **>(qv::rt_realloc(array, (count + 1) * sizeof(char *)));
  // A failed realloc leaves the old block alive, and without a terminator it has to be freed by
  // count.
  if (!list) {
    xslt_free_strings(array, count);
    return nullptr;
  }
  list[count] = nullptr;
  return list;
}

// The old string is freed before the new one is copied, so `text` must not point into *field.
void xslt_replace_string(char **field, const char *text) {
  qv::rt_free(*field);
  *field = text ? qv::rt_strdup(text) : nullptr;
}
