// What a literal result element becomes besides a copy of itself: the
// libxslt test extension element, and names renamed by namespace aliases.
#include <cstdio>
#include <cstring>

#include "xpath/binding_sets.h"
#include "xslt/engine.h"

namespace {

constexpr const char *kLibxsltExtensionNamespace = "http://xmlsoft.org/XSLT/namespace";

}  // namespace

bool xslt_is_test_extension(const XsltInstruction *instruction) {
  if (!instruction->namespace_uri || std::strcmp(instruction->namespace_uri, kLibxsltExtensionNamespace) != 0)
    return false;
  const char *name = instruction->name ? instruction->name : "";
  const char *colon = std::strchr(name, ':');
  return std::strcmp(colon ? colon + 1 : name, "test") == 0;
}

int xslt_write_test_extension(XsltTransformState *state) {
  QuorvelNode *comment = quorvel_comment_node_create(state->result_document, "libxslt:test element test worked");
  if (comment) xslt_place_leaf(state, comment);
  return 0;
}

namespace {

// The URI the instruction's scope binds to the prefix (NULL: the default
// namespace), or NULL when it binds none.
const char *scope_uri(const XsltInstruction *instruction, const char *prefix) {
  if (!prefix) return instruction->default_namespace && *instruction->default_namespace ? instruction->default_namespace
                                                                                        : nullptr;
  for (size_t i = 0; i < instruction->ns_copy_count; ++i)
    if (instruction->ns_copy_prefixes[i] && std::strcmp(instruction->ns_copy_prefixes[i], prefix) == 0)
      return instruction->ns_copy_uris[i];
  const QuorvelXPathNamespaceSet *set = instruction->namespaces;
  for (uint64_t i = 0; set && i < set->count; ++i)
    if (set->prefixes[i] && std::strcmp(set->prefixes[i], prefix) == 0) return set->uris[i];
  return nullptr;
}

}  // namespace

const char *xslt_alias_name(const XsltTransformState *state, const XsltInstruction *instruction, const char *name,
                            char (&buffer)[kXsltAliasNameSize], const char **uri, bool *aliased) {
  *aliased = false;
  *uri = nullptr;
  const char *colon = name ? std::strchr(name, ':') : nullptr;
  if (!colon) return name;
  size_t prefix_length = static_cast<size_t>(colon - name);
  for (const XsltNamespaceAlias *alias = state->stylesheet->namespace_aliases; alias; alias = alias->next) {
    const char *from = alias->stylesheet_prefix;
    if (!from || std::strlen(from) != prefix_length || std::memcmp(from, name, prefix_length) != 0) continue;
    *aliased = true;
    // The element goes to the result prefix's namespace: under its own
    // stylesheet URI the result prefix would be declared twice, for two
    // URIs, on the same element.
    const char *result_prefix = alias->result_prefix && *alias->result_prefix ? alias->result_prefix : nullptr;
    *uri = scope_uri(instruction, result_prefix);
    if (!result_prefix) return colon + 1;
    std::snprintf(buffer, sizeof buffer, "%s%s", result_prefix, colon);
    return buffer;
  }
  return name;
}
