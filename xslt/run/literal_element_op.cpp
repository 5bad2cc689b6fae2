// The literal result element handler: markup written straight into the
// text buffer in direct mode, a new result element in tree mode, under the
// name the stylesheet's namespace aliases give it.
#include <strings.h>

#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "output/output_buffer.h"
#include "xslt/model/engine.h"

namespace {

// The prefix of a qualified name into `prefix` (empty when none); false
// when it does not fit.
bool name_prefix(const char *name, char (&prefix)[96]) {
  prefix[0] = '\0';
  const char *colon = std::strchr(name, ':');
  if (!colon) return true;
  size_t length = static_cast<size_t>(colon - name);
  if (length >= sizeof prefix) return false;
  std::memcpy(prefix, name, length);
  prefix[length] = '\0';
  return true;
}

bool has_uri(const XsltInstruction *in) { return in->namespace_uri && *in->namespace_uri; }

int write_direct_element(XsltTransformState *state, const XsltInstruction *in, const char *name,
                         QuorvelNode *context) {
  OutputBuffer *out = state->direct_output;
  direct_close_start_tag(state);
  buffer_append_char(out, '<');
  direct_write_raw(out, name);
  for (const XsltLiteralAttribute *a = in->attributes; a; a = a->next) {
    char *value = eval_avt(state, a->value, context);
    if (!value) {
      xslt_fail(state, "out of memory evaluating attribute %s", a->name);
      return -1;
    }
    buffer_append_char(out, ' ');
    direct_write_raw(out, a->name);
    buffer_append_len(out, "=\"", 2);
    direct_write_escaped(out, value, std::strlen(value), true);
    buffer_append_char(out, '"');
    quorvel_free_string(value);
  }
  buffer_append_char(out, '>');
  const uint64_t content_start = out->length;
  int result = xslt_exec_instrs(state, in->body, context);
  if (out->length == content_start && !out->error) {
    out->data[out->length - 1] = '/';
    buffer_append_char(out, '>');
  } else {
    direct_write_end_tag(out, name);
  }
  out->last_was_newline = 0;
  return result;
}

// Whether the element itself declares the prefix ("" or NULL: the default
// namespace), whatever the URI.
bool declares_prefix(QuorvelElement *element, const char *prefix) {
  const char *wanted = prefix ? prefix : "";
  size_t count = quorvel_element_namespace_count(element);
  for (size_t i = 0; i < count; ++i) {
    const char *declared = quorvel_element_namespace_decl_prefix(element, i);
    if (std::strcmp(declared ? declared : "", wanted) == 0) return true;
  }
  return false;
}

void add_unless_in_scope(QuorvelElement *element, const char *prefix, const char *uri) {
  if (!result_ns_in_scope(element, prefix, uri) && !declares_prefix(element, prefix))
    quorvel_element_add_namespace_definition(element, prefix && *prefix ? prefix : nullptr, uri);
}

// Copies one namespace node of the literal element. A namespace an alias
// renames is copied as the alias's result namespace, under its result
// prefix (none when the result is no namespace).
void copy_namespace(XsltTransformState *state, QuorvelElement *element, const char *prefix, const char *uri) {
  // xmlns="" makes no namespace node: the element undeclares the default
  // namespace only when it inherits one (declare_namespaces).
  if (!uri || !*uri) return;
  const XsltNamespaceAlias *alias = uri && *uri ? xslt_alias_for(state, uri) : nullptr;
  if (!alias) {
    add_unless_in_scope(element, prefix, uri);
    return;
  }
  if (alias->result_uri && *alias->result_uri) add_unless_in_scope(element, alias->result_prefix, alias->result_uri);
}

// A namespace node of the literal element whose URI is the result
// namespace of an alias is copied even when the namespace is excluded, or
// is the XSLT namespace (XSLT 3.0 §11.1.4).
void copy_target_namespaces(XsltTransformState *state, const XsltInstruction *in, QuorvelElement *element) {
  const QuorvelXPathNamespaceSet *scope = in->namespaces;
  if (!scope) return;
  for (const XsltNamespaceAlias *alias = state->stylesheet->namespace_aliases; alias; alias = alias->next) {
    if (!alias->result_uri || !*alias->result_uri) continue;
    for (uint64_t i = 0; i < scope->count; ++i) {
      const char *prefix = scope->prefixes[i];
      if (!prefix || !*prefix || std::strcmp(prefix, "xml") == 0) continue;
      if (scope->uris[i] && std::strcmp(scope->uris[i], alias->result_uri) == 0)
        add_unless_in_scope(element, prefix, alias->result_uri);
    }
  }
}

// Whether the element's name takes its binding from a namespace node the
// element copies from the stylesheet (else namespace fixup made it).
bool name_binding_copied(const XsltInstruction *in, const char *prefix) {
  if (!has_uri(in)) return false;
  if (!*prefix) return in->default_namespace && std::strcmp(in->default_namespace, in->namespace_uri) == 0;
  for (size_t i = 0; i < in->ns_copy_count; ++i) {
    const char *p = in->ns_copy_prefixes[i], *u = in->ns_copy_uris[i];
    if (u && std::strcmp(p ? p : "", prefix) == 0 && std::strcmp(u, in->namespace_uri) == 0) return true;
  }
  return false;
}

// `prefix` is empty for an unprefixed name and for a prefix too long to
// declare; `prefixed` tells them apart.
void declare_namespaces(XsltTransformState *state, const XsltInstruction *in, QuorvelElement *element,
                        const char *prefix, bool prefixed) {
  if (!prefixed && !has_uri(in) && state->result_document->namespaces_used) {
    const char *inherited = quorvel_element_lookup_namespace(element, nullptr);
    if (inherited && *inherited) quorvel_element_add_namespace_definition(element, nullptr, "");
  }
  // From XSLT 2.0 a name bound by a namespace the element copies is
  // declared in the order of those (the element's own declarations first,
  // then its ancestors'), as Saxon-HE writes them; a 1.0 stylesheet's name
  // binding comes first, as xsltproc writes it, and so does a name under
  // namespace aliases (whose copies change their prefixes).
  const bool in_copy_order = state->stylesheet->version >= 2 && !state->stylesheet->namespace_aliases && *prefix &&
                             name_binding_copied(in, prefix);
  if (*prefix && has_uri(in) && !in_copy_order) add_unless_in_scope(element, prefix, in->namespace_uri);
  copy_target_namespaces(state, in, element);
  const char *default_namespace = in->default_namespace;
  for (size_t i = 0; i <= in->ns_copy_count; ++i) {
    if (default_namespace && in->default_namespace_position == static_cast<int64_t>(i))
      copy_namespace(state, element, nullptr, default_namespace);
    if (i == in->ns_copy_count) break;
    const char *p = in->ns_copy_prefixes[i];
    const char *u = in->ns_copy_uris[i];
    if (!u) continue;
    if (!in_copy_order && has_uri(in) && std::strcmp(p ? p : "", prefix) == 0 && std::strcmp(u, in->namespace_uri) == 0)
      continue;
    copy_namespace(state, element, p, u);
  }
  if (default_namespace && in->default_namespace_position > static_cast<int64_t>(in->ns_copy_count))
    copy_namespace(state, element, nullptr, default_namespace);
}

// A prefixed attribute's namespace is declared on the element even when
// its prefix is excluded from the result (the output must bind it).
void declare_attribute_prefix(const XsltInstruction *in, QuorvelElement *element, const char *name) {
  char prefix[96];
  if (!name_prefix(name, prefix) || !*prefix || std::strcmp(prefix, "xml") == 0 ||
      std::strcmp(prefix, "xmlns") == 0 || quorvel_element_lookup_namespace(element, prefix))
    return;
  const char *uri = xslt_instruction_prefix_uri(in, prefix, std::strlen(prefix));
  if (uri && *uri) quorvel_element_add_namespace_definition(element, prefix, uri);
}

// The name of a prefixed attribute whose namespace a namespace alias
// renames: the alias's result prefix (another where that one is taken on
// the element, whose declaration is made), or the local name alone when
// the result is no namespace or "#default". NULL when no alias applies, or when memory
// runs out (the run then fails).
char *aliased_attribute_name(XsltTransformState *state, const XsltInstruction *in, QuorvelElement *element,
                             const char *name) {
  const char *colon = std::strchr(name, ':');
  if (!colon || !state->stylesheet->namespace_aliases) return nullptr;
  const char *uri = xslt_instruction_prefix_uri(in, name, static_cast<size_t>(colon - name));
  const XsltNamespaceAlias *alias = uri && *uri ? xslt_alias_for(state, uri) : nullptr;
  if (!alias) return nullptr;
  // An attribute takes no namespace from a default namespace declaration,
  // so an alias to "#default" leaves it in no namespace.
  const char *prefix = alias->result_prefix && *alias->result_prefix ? alias->result_prefix : nullptr;
  const char *result_uri = prefix && std::strcmp(prefix, "xml") == 0 ? kXmlNamespaceUri : alias->result_uri;
  const bool to_namespace = prefix && result_uri && *result_uri;
  char *renamed = to_namespace ? qv::rt_qualified_name(prefix, colon + 1) : qv::rt_strdup(colon + 1);
  if (renamed && to_namespace) renamed = xslt_attribute_result_name(state, element, renamed, result_uri);
  if (!renamed) xslt_fail(state, "out of memory naming attribute %s", name);
  return renamed;
}

int build_tree_element(XsltTransformState *state, const XsltInstruction *in, const char *name, const char *prefix,
                       bool prefixed, QuorvelNode *context) {
  if (!state->result_document) return -1;
  QuorvelElement *element = quorvel_element_create(state->result_document, name);
  if (!element) {
    xslt_fail(state, "cannot create the result element %s", name);
    return -1;
  }
  if (has_uri(in)) quorvel_element_set_namespace_uri(element, in->namespace_uri);
  QuorvelElement *parent = state->output_parent;
  out_place_elem(state, parent, element);
  declare_namespaces(state, in, element, prefix, prefixed);
  state->fixup_named_element = name_binding_copied(in, prefix) ? nullptr : element;
  // The attribute sets first: the element's own attributes replace theirs.
  if (in->attribute_set_count) xslt_apply_attr_sets(state, in, element, context);
  if (state->failed) return -1;
  for (const XsltLiteralAttribute *a = in->attributes; a; a = a->next) {
    char *value = eval_avt(state, a->value, context);
    if (!value) {
      xslt_fail(state, "out of memory evaluating attribute %s", a->name);
      return -1;
    }
    char *aliased = aliased_attribute_name(state, in, element, a->name);
    if (!aliased && !state->failed) declare_attribute_prefix(in, element, a->name);
    if (!state->failed) quorvel_element_set_attribute(element, aliased ? aliased : a->name, value);
    qv::rt_free(aliased);
    quorvel_free_string(value);
    if (state->failed) return -1;
  }
  state->output_parent = element;
  int result = xslt_exec_instrs(state, in->body, context);
  out_leave_element(state, parent, element);
  return result;
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_result_elem) {
  if (xslt_is_test_extension(instruction)) return xslt_write_test_extension(state);
  char alias_buffer[kXsltAliasNameSize];
  const char *alias_uri = nullptr;
  bool aliased = false;
  const char *name = xslt_alias_name(state, instruction, instruction->name && *instruction->name ? instruction->name : "element",
                                     alias_buffer, &alias_uri, &aliased);
  XsltInstruction renamed;
  if (aliased) {
    renamed = *instruction;
    renamed.namespace_uri = const_cast<char *>(alias_uri ? alias_uri : "");
    instruction = &renamed;
  }
  char prefix[96];
  bool short_prefix = name_prefix(name, prefix);
  if (state->direct_mode) {
    if (!state->output_parent && !state->stylesheet->method_given && !std::strchr(name, ':') &&
        !has_uri(instruction) && strcasecmp(name, "html") == 0) {
      direct_give_up(state);
      return 1;
    }
    return write_direct_element(state, instruction, name, context);
  }
  if (!short_prefix) prefix[0] = '\0';
  return build_tree_element(state, instruction, name, prefix, std::strchr(name, ':') != nullptr, context);
}
