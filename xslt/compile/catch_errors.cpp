// The errors attribute of xsl:catch (XSLT 3.0 §8.3): a list of name tests
// whose prefixes are resolved here, against the namespaces in scope on
// the xsl:catch element.
#include "xslt/compile/catch_errors.h"

#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/element.h"

namespace {

bool catch_test_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Appends one test in its resolved form; false when memory runs out.
bool append_test(char **out, size_t *length, std::string_view uri, std::string_view local, bool any_namespace) {
  // Besides the two names this leaves room for the separating space, the two punctuation bytes and
  // the terminating NUL.
  const size_t more = uri.size() + local.size() + 5;
  auto *grown = static_cast<char *>(qv::rt_realloc(*out, *length + more));
  if (!grown) return false;
  *out = grown;
  char *w = grown + *length;
  if (*length) *w++ = ' ';
  if (any_namespace) {
    *w++ = '*';
    *w++ = ':';
  } else {
    *w++ = '{';
    for (char c : uri) *w++ = c;
    *w++ = '}';
  }
  for (char c : local) *w++ = c;
  *w = '\0';
  *length = static_cast<size_t>(w - grown);
  return true;
}

}  // namespace

// Rewrites each test so that it no longer depends on prefixes: "*" becomes "*:*", "*:a" stays as
// it is, "p:a" becomes "{uri}a" and a plain "a" becomes "{}a", with single spaces between them. An
// absent attribute gives NULL, a blank one an empty string. The caller owns the result.
char *xslt_catch_error_tests(QuorvelElement *element) {
  const char *attribute = quorvel_element_attribute(element, "errors");
  if (!attribute) return nullptr;
  char *out = qv::rt_strdup("");
  size_t length = 0;
  const std::string_view text = attribute;
  for (size_t i = 0; out && i < text.size();) {
    while (i < text.size() && catch_test_space(text[i])) ++i;
    size_t end = i;
    while (end < text.size() && !catch_test_space(text[end])) ++end;
    // Only trailing white space was left.
    if (end == i) break;
    std::string_view test = text.substr(i, end - i);
    i = end;
    bool ok = true;
    if (test == "*") {
      ok = append_test(&out, &length, "", "*", true);
    } else if (test.starts_with("*:")) {
      ok = append_test(&out, &length, "", test.substr(2), true);
    } else if (test.starts_with("Q{") && test.find('}') != std::string_view::npos) {
      // This form is tried before the colon search because a URI may itself contain colons:
      // "Q{urn:x}a" gives the URI "urn:x" and the local part "a".
      const size_t close = test.find('}');
      ok = append_test(&out, &length, test.substr(2, close - 2), test.substr(close + 1), false);
    } else {
      const size_t colon = test.find(':');
      std::string_view uri;
      if (colon != std::string_view::npos) {
        // The lookup takes a NUL-terminated prefix, while test.data() runs on into the rest of the
        // attribute, hence the copy.
        char *prefix = qv::rt_strndup(test.data(), colon);
        const char *bound = prefix ? quorvel_element_lookup_namespace(element, prefix) : nullptr;
        qv::rt_free(prefix);
        uri = bound ? bound : "";
      }
      ok = append_test(&out, &length, uri, colon == std::string_view::npos ? test : test.substr(colon + 1), false);
    }
    if (!ok) {
      // A failed append leaves `out` pointing at the earlier text, which is released here so that
      // no partial list is returned.
      qv::rt_free(out);
      return nullptr;
    }
  }
  return out;
}
