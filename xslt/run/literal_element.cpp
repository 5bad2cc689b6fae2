// Literal result elements, attribute-set references and the namespace
// declarations an element built by the stylesheet carries along.
#include <cstring>
#include <initializer_list>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "xslt/compile/instruction_internal.h"

namespace {

bool listed(char *const *array, size_t count, const char *text) {
  for (size_t i = 0; i < count; ++i)
    if (std::strcmp(array[i], text) == 0) return true;
  return false;
}

// Whether `uri` is the namespace of a binding in scope at `holder` (one
// made there or on an element around it and not bound anew on the way).
bool in_scope_at(QuorvelElement *holder, const char *uri) {
  for (QuorvelElement *e = holder; e; e = quorvel_element_parent(e)) {
    const size_t declarations = quorvel_element_namespace_count(e);
    for (size_t i = 0; i < declarations; ++i) {
      const char *declared = quorvel_element_namespace_decl_uri(e, i);
      if (!declared || std::strcmp(declared, uri) != 0) continue;
      const char *prefix = quorvel_element_namespace_decl_prefix(e, i);
      const char *bound = quorvel_element_namespace_for_prefix(holder, prefix ? prefix : "");
      if (bound && std::strcmp(bound, uri) == 0) return true;
    }
  }
  return false;
}

// Whether a prefix list on `holder` designates `uri`: "#all" (a namespace
// in scope there; one declared only further in is not), or a prefix
// ("#default" for the default namespace) bound there to it.
bool list_designates(QuorvelElement *holder, const char *list, const char *uri) {
  for (const char *p = list; *p;) {
    p += std::strspn(p, kXsltListDelimiters);
    size_t n = std::strcspn(p, kXsltListDelimiters);
    char token[256];
    if (n > 0 && n < sizeof token) {
      std::memcpy(token, p, n);
      token[n] = '\0';
      if (std::strcmp(token, "#all") == 0) {
        if (in_scope_at(holder, uri)) return true;
        p += n;
        continue;
      }
      const char *bound =
          quorvel_element_namespace_for_prefix(holder, std::strcmp(token, "#default") == 0 ? "" : token);
      if (bound && std::strcmp(bound, uri) == 0) return true;
    }
    p += n;
  }
  return false;
}

// Whether the namespace `uri` is excluded from the copies of a literal
// result element (XSLT 1.0 section 7.1.1): designated, on the element or
// an element around it in its own module, by exclude-result-prefixes or
// extension-element-prefixes (in the XSLT namespace on literal result
// elements).
bool excluded_namespace(QuorvelElement *element, const char *uri) {
  for (QuorvelElement *e = element; e; e = quorvel_element_parent(e)) {
    for (const char *attribute : {"exclude-result-prefixes", "extension-element-prefixes"}) {
      const char *list = xslt_standard_attribute(e, attribute);
      if (list && list_designates(e, list, uri)) return true;
    }
  }
  return false;
}

bool skipped_literal_attribute(const char *name) {
  return std::strcmp(name, "xmlns") == 0 || std::strncmp(name, "xmlns:", 6) == 0;
}

// The element's name as written: "prefix:local", or the local name alone.
char *qualified_name(QuorvelElement *element) {
  const char *local = quorvel_element_get_name(element);
  return qv::rt_qualified_name(quorvel_element_get_prefix(element), local ? local : "");
}

}  // namespace

void collect_attr_sets(XsltInstruction *instruction, QuorvelElement *element) {
  const char *names = xslt_standard_attribute(element, "use-attribute-sets");
  if (!names) return;
  char **list = nullptr;
  size_t count = 0;
  xslt_append_tokens(&list, &count, names, kXsltListDelimiters);
  if (!list) return;
  auto **uris = static_cast<char **>(qv::rt_calloc(count, sizeof(char *)));
  if (!uris) {
    xslt_free_strings(list, count);
    return;
  }
  for (size_t i = 0; i < count; ++i) uris[i] = resolve_set_uri(element, list[i]);
  instruction->attribute_set_names = list;
  instruction->attribute_set_uris = uris;
  instruction->attribute_set_count = count;
}

void build_ns_copy(XsltCompileContext *ctx, QuorvelElement *element, char ***prefixes, char ***uris, size_t *count,
                   char **default_namespace, int64_t *default_position) {
  *prefixes = nullptr;
  *uris = nullptr;
  *count = 0;
  *default_namespace = nullptr;
  *default_position = -1;
  const XsltCompiledStylesheet *sheet = ctx->stylesheet;
  size_t uri_count = 0;
  bool default_seen = false;
  for (QuorvelElement *e = element; e; e = quorvel_element_parent(e)) {
    size_t declarations = quorvel_element_namespace_count(e);
    for (size_t i = 0; i < declarations; ++i) {
      const char *prefix = quorvel_element_namespace_decl_prefix(e, i);
      const char *uri = quorvel_element_namespace_decl_uri(e, i);
      if (!uri) uri = "";
      if (std::strcmp(uri, kXsltNamespaceUri) == 0) continue;
      bool is_default = !prefix || !*prefix;
      if (listed(sheet->excluded_prefixes, sheet->excluded_prefix_count, is_default ? "" : prefix)) continue;
      if (excluded_namespace(element, uri)) continue;
      if (is_default) {
        if (default_seen) continue;
        default_seen = true;
        *default_namespace = qv::rt_strdup(uri);
        *default_position = static_cast<int64_t>(*count);
        continue;
      }
      if (listed(*prefixes, *count, prefix)) continue;
      size_t before = *count;
      if (!xslt_append_string(prefixes, count, prefix)) continue;
      if (!xslt_append_string(uris, &uri_count, uri)) {
        qv::rt_free((*prefixes)[before]);
        *count = before;
      }
    }
  }
}

XsltLiteralAttribute *xslt_copy_attributes(QuorvelElement *element, bool (*skipped)(const char *name),
                                           bool *incomplete) {
  XsltLiteralAttribute *head = nullptr;
  XsltLiteralAttribute **tail = &head;
  for (QuorvelAttribute *a = quorvel_element_first_attribute(element); a; a = quorvel_attribute_next(a)) {
    const char *attribute_name = quorvel_attribute_get_name(a);
    if (!*attribute_name || skipped(attribute_name)) continue;
    // Attributes in the XSLT namespace speak to the processor, whatever
    // their prefix.
    const char *attribute_uri = quorvel_attribute_namespace_uri(a);
    if (attribute_uri && std::strcmp(attribute_uri, kXsltNamespaceUri) == 0) continue;
    auto *literal = static_cast<XsltLiteralAttribute *>(qv::rt_calloc(1, sizeof(XsltLiteralAttribute)));
    if (!literal) {
      if (incomplete) *incomplete = true;
      continue;
    }
    const char *value = quorvel_attribute_get_value(element, a);
    literal->name = qv::rt_strdup(attribute_name);
    literal->value = qv::rt_strdup(value ? value : "");
    if (!literal->name || !literal->value) {
      qv::rt_free(literal->name);
      qv::rt_free(literal->value);
      qv::rt_free(literal);
      if (incomplete) *incomplete = true;
      continue;
    }
    *tail = literal;
    tail = &literal->next;
  }
  return head;
}

XsltInstruction *compile_literal_element(XsltCompileContext *ctx, QuorvelElement *element) {
  XsltInstruction *in = xslt_new_instruction(ctx, kXsltLiteralElement);
  if (!in) return nullptr;
  in->name = qualified_name(element);
  const char *uri = quorvel_element_get_namespace_uri(element);
  in->namespace_uri = qv::rt_strdup(uri ? uri : "");
  in->attributes = xslt_copy_attributes(element, skipped_literal_attribute);
  for (const XsltLiteralAttribute *a = in->attributes; a; a = a->next)
    if (!xslt_check_value_template(ctx, element, a->name, a->value)) ctx->failed = 1;
  collect_attr_sets(in, element);
  if (in->attribute_set_count && !xslt_note_set_uses(ctx, element, in)) ctx->failed = 1;
  build_ns_copy(ctx, element, &in->ns_copy_prefixes, &in->ns_copy_uris, &in->ns_copy_count, &in->default_namespace,
                &in->default_namespace_position);
  in->body = parse_content_ws(ctx, quorvel_element_as_node(element));
  return in;
}
