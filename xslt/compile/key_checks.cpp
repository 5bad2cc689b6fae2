// Static rules of xsl:key (XSLT 3.0 §20.2.1): a key gives its values by a
// use attribute or by its content, never both and never neither
// (XTSE1205); its collation is one this library knows (XTSE1210); and the
// declarations of one key name agree on the collation (XTSE1220) and on
// composite (XTSE1222).
#include <cstring>

#include "core/errors/last_error.h"
#include "functions/collation/collation.h"
#include "xslt/compile/xslt_compile.h"

namespace {

void fail(XsltCompileContext *ctx, QuorvelElement *element, const char *code, const char *detail, const char *name) {
  qv::set_last_error_message("%s: line %ld: xsl:key name=\"%s\": %s", code,
                             static_cast<long>(quorvel_node_line(quorvel_element_as_node(element))),
                             name != nullptr ? name : "", detail);
  ctx->failed = 1;
}

constexpr const char *kCodepointCollation = "http://www.w3.org/2005/xpath-functions/collation/codepoint";

// Whether two keys' collations are the same, none given being the code
// point collation.
bool same_collation(const char *a, const char *b) {
  return std::strcmp(a != nullptr ? a : kCodepointCollation, b != nullptr ? b : kCodepointCollation) == 0;
}

}  // namespace

void xslt_check_key(XsltCompileContext *ctx, QuorvelElement *element, const XsltKeyDecl *key) {
  const char *written = quorvel_element_attribute(element, "name");
  if (key->use != nullptr && key->body != nullptr)
    return fail(ctx, element, "XTSE1205", "has both a use attribute and content", written);
  if (key->use == nullptr && key->body == nullptr && quorvel_element_attribute(element, "use") == nullptr)
    return fail(ctx, element, "XTSE1205", "has neither a use attribute nor content", written);
  Collation collation;
  if (key->collation != nullptr && !collation_from_uri(key->collation, &collation))
    return fail(ctx, element, "XTSE1210", "names a collation this processor does not know", written);
  if (key->name == nullptr) return;
  for (const XsltKeyDecl *other = ctx->stylesheet->keys; other != nullptr; other = other->next) {
    if (other == key || other->name == nullptr || std::strcmp(other->name, key->name) != 0) continue;
    if (!same_collation(other->collation, key->collation))
      return fail(ctx, element, "XTSE1220", "another declaration of the key names another collation", written);
    if (other->composite != key->composite)
      return fail(ctx, element, "XTSE1222", "another declaration of the key gives composite another value", written);
  }
}
