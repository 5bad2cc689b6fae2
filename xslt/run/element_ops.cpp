// xsl:element and xsl:attribute: elements and attributes with computed
// names and namespaces.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "core/records/element.h"
#include "xpath/eval/binding_sets.h"
#include "xslt/model/engine.h"

const char *xslt_instruction_prefix_uri(const XsltInstruction *instruction, const char *prefix, size_t length) {
  const QuorvelXPathNamespaceSet *set = instruction->namespaces;
  if (!set) return nullptr;
  for (uint64_t i = 0; i < set->count; ++i) {
    const char *p = set->prefixes[i];
    if (p && std::strlen(p) == length && std::memcmp(p, prefix, length) == 0) return set->uris[i];
  }
  return nullptr;
}

bool xslt_attribute_uses_prefix(QuorvelElement *element, const char *prefix) {
  size_t length = std::strlen(prefix);
  size_t count = quorvel_element_attribute_count(element);
  for (size_t i = 0; i < count; ++i) {
    const char *name = quorvel_element_attribute_name_at(element, i);
    if (name && std::strncmp(name, prefix, length) == 0 && name[length] == ':') return true;
  }
  return false;
}

namespace {

bool same(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

// Whether the element's own name or one of its attributes uses the prefix:
// declaring it anew there would move that name to another namespace.
bool prefix_in_use(QuorvelElement *element, const char *prefix) {
  const char *own = quorvel_element_get_prefix(element);
  if (own && std::strcmp(own, prefix) == 0) return true;
  return xslt_attribute_uses_prefix(element, prefix);
}

struct NamespaceChoice {
  char *uri;           // owned; NULL: no namespace
  bool from_text;      // given by the namespace attribute
};

// The namespace of a computed name: the namespace attribute's value when it
// is given and not empty, else the binding of the name's prefix in the
// instruction's scope (for an unprefixed name without namespace attribute,
// the default namespace in scope). False after a failed evaluation.
bool choose_namespace(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                      const char *name, NamespaceChoice *choice) {
  *choice = {};
  if (instruction->namespace_uri) {
    // A namespace attribute decides alone; an empty value means no
    // namespace, whatever the name's prefix is bound to.
    char *uri = *instruction->namespace_uri ? xslt_computed_text(state, instruction->namespace_uri, context) : nullptr;
    if (state->failed) {
      qv::rt_free(uri);
      return false;
    }
    choice->from_text = true;
    if (uri && *uri) {
      choice->uri = uri;
      return true;
    }
    qv::rt_free(uri);
    return true;
  }
  const char *colon = std::strchr(name, ':');
  if (!colon && !instruction->namespace_uri && instruction->default_namespace && *instruction->default_namespace) {
    choice->uri = qv::rt_strdup(instruction->default_namespace);
    if (!choice->uri) xslt_fail(state, "out of memory resolving \"%s\"", name);
    return choice->uri != nullptr;
  }
  if (colon && colon != name) {
    const char *uri = xslt_instruction_prefix_uri(instruction, name, static_cast<size_t>(colon - name));
    if (uri && *uri) choice->uri = qv::rt_strdup(uri);
    if (uri && *uri && !choice->uri) {
      xslt_fail(state, "out of memory resolving \"%s\"", name);
      return false;
    }
  }
  return true;
}

bool prefix_is(const char *name, const char *prefix) {
  size_t length = std::strlen(prefix);
  return std::strncmp(name, prefix, length) == 0 && name[length] == ':';
}

int run_with_parent(XsltTransformState *state, const XsltInstruction *instruction, QuorvelElement *element,
                    QuorvelNode *context) {
  xslt_apply_attr_sets(state, instruction, element, context);
  QuorvelElement *saved = state->output_parent;
  state->output_parent = element;
  int result = xslt_exec_instrs(state, instruction->body, context);
  state->output_parent = saved;
  return result;
}

}  // namespace

char *xslt_strip_prefix(char *name) {
  const char *colon = std::strchr(name, ':');
  if (!colon) return name;
  char *local = qv::rt_strdup(colon + 1);
  qv::rt_free(name);
  return local;
}

QUORVEL_XSLT_HANDLER(op_element) {
  char *name = xslt_computed_name(state, instruction->name, context);
  if (!name) return state->failed ? -1 : 0;
  if (!xslt_is_qname(name)) {
    xslt_fail(state, "XTDE0820: xsl:element: \"%s\" is not a valid element name", name);
    qv::rt_free(name);
    return -1;
  }
  NamespaceChoice choice;
  if (!choose_namespace(state, instruction, context, name, &choice)) {
    qv::rt_free(name);
    return -1;
  }
  if (choice.uri && std::strcmp(choice.uri, kXmlnsNamespaceUri) == 0) {
    xslt_fail(state, "XTDE0835: xsl:element: no element is in the namespace \"%s\"", choice.uri);
    qv::rt_free(choice.uri);
    qv::rt_free(name);
    return -1;
  }
  // A name in no namespace has no prefix.
  if (!choice.uri && choice.from_text) name = xslt_strip_prefix(name);
  // A prefix that nothing binds would leave the result without a binding
  // for it.
  if (!choice.uri && name && std::strchr(name, ':') && !prefix_is(name, "xml")) {
    xslt_fail(state, "XTDE0830: xsl:element: the prefix of \"%s\" is not declared", name);
    qv::rt_free(name);
    return -1;
  }
  QuorvelElement *element = name ? quorvel_element_create(state->result_document, name) : nullptr;
  qv::rt_free(name);
  if (!element) {
    qv::rt_free(choice.uri);
    xslt_fail(state, "xsl:element: out of memory");
    return -1;
  }
  if (choice.uri) quorvel_element_set_namespace_uri(element, choice.uri);
  QuorvelElement *parent = state->output_parent;
  out_place_elem(state, parent, element);
  const char *prefix = quorvel_element_get_prefix(element);
  if (!prefix) prefix = "";
  if (choice.uri) {
    if (!result_ns_in_scope(element, prefix, choice.uri))
      xslt_declare_namespace(state, element, prefix, choice.uri);
  } else if (!*prefix && parent) {
    // An element in no namespace below a default namespace undeclares it.
    const char *inherited = quorvel_element_lookup_namespace(parent, nullptr);
    if (inherited && *inherited) xslt_declare_namespace(state, element, "", "");
  }
  qv::rt_free(choice.uri);
  state->fixup_named_element = element;
  return run_with_parent(state, instruction, element, context);
}

namespace {

constexpr size_t kMaxDeclaredPrefix = 79;

// The first generated prefix "nsN" (N from 0) that the element does not
// resolve yet.
void generated_prefix(QuorvelElement *element, char (&prefix)[16]) {
  for (int n = 0; n < 999; ++n) {
    std::snprintf(prefix, sizeof prefix, "ns%d", n);
    if (!quorvel_element_lookup_namespace(element, prefix)) return;
  }
  std::snprintf(prefix, sizeof prefix, "ns999");
}

// A prefixed name without namespace attribute: the prefix's binding in the
// instruction's scope is declared on the parent when the parent does not
// resolve it so already. False when nothing binds the prefix.
bool declare_scope_prefix(XsltTransformState *state, const XsltInstruction *instruction, QuorvelElement *parent, const char *name) {
  const char *colon = std::strchr(name, ':');
  if (!colon || prefix_is(name, "xml")) return true;
  size_t length = static_cast<size_t>(colon - name);
  const char *uri = xslt_instruction_prefix_uri(instruction, name, length);
  if (length > kMaxDeclaredPrefix) return uri != nullptr;
  char prefix[kMaxDeclaredPrefix + 1];
  std::memcpy(prefix, name, length);
  prefix[length] = '\0';
  const char *bound = quorvel_element_lookup_namespace(parent, prefix);
  if (!uri || !*uri) return bound != nullptr;
  if (!same(bound, uri)) xslt_declare_namespace(state, parent, prefix, uri);
  return true;
}

}  // namespace

char *xslt_attribute_result_name(XsltTransformState *state, QuorvelElement *parent, char *name, const char *uri) {
  const char *colon = std::strchr(name, ':');
  if (std::strcmp(uri, kXmlNamespaceUri) == 0) {
    if (colon && prefix_is(name, "xml")) return name;
    char *result = qv::rt_qualified_name("xml", name);
    qv::rt_free(name);
    return result;
  }
  if (colon && !prefix_is(name, "xmlns")) {
    size_t length = static_cast<size_t>(colon - name);
    char prefix[kMaxDeclaredPrefix + 1];
    if (length <= kMaxDeclaredPrefix) {
      std::memcpy(prefix, name, length);
      prefix[length] = '\0';
      if (same(quorvel_element_lookup_namespace(parent, prefix), uri)) return name;
      // A prefix the parent already has in scope for another namespace
      // (declared on it or inherited), or "xml", would bind twice: a
      // generated prefix takes its place.
      const char *bound = quorvel_element_lookup_namespace(parent, prefix);
      if (std::strcmp(prefix, "xml") != 0 && (!bound || !*bound) && !prefix_in_use(parent, prefix)) {
        xslt_declare_namespace(state, parent, prefix, uri);
        return name;
      }
    }
  }
  char generated[16];
  generated_prefix(parent, generated);
  char *result = qv::rt_qualified_name(generated, colon ? colon + 1 : name);
  qv::rt_free(name);
  if (result) xslt_declare_namespace(state, parent, generated, uri);
  return result;
}

QUORVEL_XSLT_HANDLER(op_attribute) {
  if (xslt_sequence_capture_here(state)) return xslt_sequence_capture_attribute(state, instruction, context);
  QuorvelElement *parent = state->output_parent;
  if (!instruction->name || !*instruction->name) return 0;
  if (xslt_at_document_level(state, parent)) {
    xslt_attribute_misplaced(state, parent, "xsl:attribute", static_cast<int>(instruction->line));
    return state->failed ? -1 : 0;
  }
  char *name = xslt_computed_name(state, instruction->name, context);
  if (!name) return state->failed ? -1 : 0;
  // "xmlns" is never an attribute name; the prefix xmlns is only a hint
  // that gives way to another prefix when a namespace is given.
  const bool has_namespace = instruction->namespace_uri != nullptr;
  if (!xslt_is_qname(name) || std::strcmp(name, "xmlns") == 0 || (!has_namespace && prefix_is(name, "xmlns"))) {
    const char *code = !xslt_is_qname(name) ? "XTDE0850" : std::strcmp(name, "xmlns") == 0 ? "XTDE0855" : "XTDE0860";
    xslt_fail(state, "%s: xsl:attribute: \"%s\" is not a valid attribute name", code, name);
    qv::rt_free(name);
    return -1;
  }
  char *uri = nullptr;
  if (instruction->namespace_uri && *instruction->namespace_uri) {
    uri = xslt_computed_text(state, instruction->namespace_uri, context);
    if (state->failed) {
      qv::rt_free(uri);
      qv::rt_free(name);
      return -1;
    }
  }
  if (uri && std::strcmp(uri, kXmlnsNamespaceUri) == 0) {
    xslt_fail(state, "XTDE0865: xsl:attribute: no attribute is in the namespace \"%s\"", uri);
    qv::rt_free(uri);
    qv::rt_free(name);
    return -1;
  }
  if (uri && *uri) {
    name = xslt_attribute_result_name(state, parent, name, uri);
  } else if (instruction->namespace_uri) {
    // An empty namespace: the attribute is in no namespace, so unprefixed.
    name = xslt_strip_prefix(name);
  } else if (!declare_scope_prefix(state, instruction, parent, name)) {
    xslt_fail(state, "XTDE0860: xsl:attribute: the prefix of \"%s\" is not declared", name);
    qv::rt_free(name);
    name = nullptr;
  }
  qv::rt_free(uri);
  if (!name) {
    if (!state->failed) xslt_fail(state, "xsl:attribute: out of memory");
    return -1;
  }
  char *value = nullptr;
  int result = xslt_content_text(state, instruction, context, &value);
  if (!value) {
    qv::rt_free(name);
    xslt_fail(state, "xsl:attribute: out of memory");
    return -1;
  }
  // An attribute made after the element's first child is ignored, as
  // XSLT 1.0 allows for that error; from 2.0 on it is a dynamic error.
  bool too_late = quorvel_node_first_child(quorvel_element_as_node(parent)) != nullptr;
  if (too_late && result == 0 && !state->failed && state->stylesheet->version >= 2)
    xslt_fail(state, "XTDE0410: xsl:attribute \"%s\" made after the element's children (line %d)", name,
              static_cast<int>(instruction->line));
  if (result == 0 && !state->failed && !too_late &&
      quorvel_element_set_attribute(parent, name, value) == QUORVEL_ERROR_MEMORY)
    xslt_fail(state, "xsl:attribute: out of memory");
  qv::rt_free(value);
  qv::rt_free(name);
  return state->failed ? -1 : result;
}
