// Variable references resolved by expanded name (see variable_names.h).
#include "xpath/eval/variable_names.h"

#include <cstring>

namespace {

// Leaves room for 509 bytes of URI and local part together; a longer name is no error, the lookup
// just goes on with the name as written.
constexpr size_t kExpandedNameSize = 512;

}  // namespace

bool xpath_expanded_variable_name(const char *name, const char *uri, char *out, size_t size) {
  // A name that starts with a brace is already expanded, and a colon inside its URI must not be
  // taken for the end of a prefix.
  if (name == nullptr || uri == nullptr || name[0] == '{') return false;
  const char *colon = std::strchr(name, ':');
  if (colon == nullptr) return false;
  size_t uri_length = std::strlen(uri);
  size_t local_length = std::strlen(colon + 1);
  // The 3 covers both braces and the terminator: "urn:a" with "p:x" needs 5 + 1 + 3 = 9 bytes for
  // `{urn:a}x`.
  if (uri_length + local_length + 3 > size) return false;
  out[0] = '{';
  std::memcpy(out + 1, uri, uri_length);
  out[uri_length + 1] = '}';
  std::memcpy(out + uri_length + 2, colon + 1, local_length + 1);
  return true;
}

XPathVariableEntry *xpath_variable_lookup(XPathEvalContext *ctx, const char *name) {
  if (ctx == nullptr || name == nullptr) return nullptr;
  const char *colon = name[0] == '{' ? nullptr : std::strchr(name, ':');
  if (colon != nullptr && colon > name) {
    char expanded[kExpandedNameSize];
    const char *uri = xpath_expr_prefix_uri(ctx, name, static_cast<size_t>(colon - name));
    if (xpath_expanded_variable_name(name, uri, expanded, sizeof expanded))
      if (XPathVariableEntry *entry = xpath_variable_set_get(ctx->variables, expanded)) return entry;
  }
  return xpath_variable_set_get(ctx->variables, name);
}
