// What a literal result element becomes besides a copy of itself: the
// libxslt test extension element, and names renamed by namespace aliases.
#include <cstdio>
#include <cstring>

#include "xpath/eval/binding_sets.h"
#include "xslt/model/engine.h"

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

bool same_uri(const char *a, const char *b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

}  // namespace

const XsltNamespaceAlias *xslt_alias_for(const XsltTransformState *state, const char *uri) {
  for (const XsltNamespaceAlias *alias = state->stylesheet->namespace_aliases; alias; alias = alias->next)
    if (same_uri(alias->stylesheet_uri, uri)) return alias;
  return nullptr;
}

const char *xslt_alias_name(const XsltTransformState *state, const XsltInstruction *instruction, const char *name,
                            char (&buffer)[kXsltAliasNameSize], const char **uri, bool *aliased) {
  *aliased = false;
  *uri = nullptr;
  if (!name) return name;
  // The alias is chosen by the literal's namespace, whichever module
  // declares it and whatever prefix either module writes.
  const XsltNamespaceAlias *alias = xslt_alias_for(state, instruction->namespace_uri);
  if (!alias) return name;
  *aliased = true;
  *uri = alias->result_uri;
  const char *colon = std::strchr(name, ':');
  const char *local = colon ? colon + 1 : name;
  if (!alias->result_prefix || !*alias->result_prefix) return local;
  std::snprintf(buffer, sizeof buffer, "%s:%s", alias->result_prefix, local);
  return buffer;
}
