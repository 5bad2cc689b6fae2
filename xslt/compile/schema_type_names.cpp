// Type names of the XML Schema namespace written other than with the `xs`
// prefix the sequence-type reader knows: another prefix bound to that
// namespace (`xsd:decimal`), an EQName (`Q{http://www.w3.org/2001/XMLSchema}decimal`),
// or an unprefixed name where xpath-default-namespace makes it the default
// namespace of element and type names (`instance of string`). The text is
// rewritten to the `xs:` form before it is compiled. The element name of a
// test `element(p:n)` is rewritten `Q{uri}n`, which the sequence-type
// matcher compares by namespace.
#include <cstring>
#include <string_view>

#include "core/records/element.h"
#include "xpath/front/lexer.h"
#include "xpath/front/packed_text.h"
#include "xslt/compile/declared_names.h"
#include "xslt/compile/xslt_compile.h"

namespace {

constexpr std::string_view kSchemaNamespace = "http://www.w3.org/2001/XMLSchema";

std::string_view view_of(const XPathToken &token) { return {token.text, static_cast<size_t>(token.length)}; }

bool is_word(const XPathToken &token, std::string_view word) {
  return token.kind == XPATH_TOKEN_NCNAME && view_of(token) == word;
}

// Whether a type starts after the two tokens: `instance of`, `cast as`,
// `castable as` or `treat as`.
bool type_keywords(const XPathToken &first, const XPathToken &second) {
  if (is_word(first, "instance")) return is_word(second, "of");
  return is_word(second, "as") && (is_word(first, "cast") || is_word(first, "castable") || is_word(first, "treat"));
}

// The namespace the prefix is bound to at the element; NULL when unbound.
const char *prefix_namespace(QuorvelElement *element, std::string_view prefix) {
  char buffer[128];
  if (prefix.size() >= sizeof buffer) return nullptr;
  prefix.copy(buffer, prefix.size());
  buffer[prefix.size()] = '\0';
  return quorvel_element_lookup_namespace(element, buffer);
}

// The token after these two names an element: `element(` or `schema-element(`.
bool element_name_follows(const XPathToken &first, const XPathToken &second) {
  return second.kind == XPATH_TOKEN_LPAREN && (is_word(first, "element") || is_word(first, "schema-element"));
}

}  // namespace

char *xslt_schema_type_names(QuorvelElement *element, const char *text, bool whole_type) {
  if (!element || !text) return nullptr;
  const char *default_ns = xslt_xpath_default_namespace(element);
  bool default_schema = default_ns != nullptr && kSchemaNamespace == default_ns;
  XPathLexer lexer;
  xpath_lexer_init(&lexer, text, std::strlen(text));
  lexer.expression_start = nullptr;  // a text the lexer refuses is compiled, and reported, as written
  // A window of four tokens: the two before the current one, and the next.
  XPathToken before[2] = {};
  XPathToken token = xpath_lexer_next_token(&lexer);
  PackedText out;
  const char *copied = text;  // the text up to here is in `out`
  bool changed = false;
  for (bool first = true; token.kind != XPATH_TOKEN_EOF; first = false) {
    XPathToken next = xpath_lexer_next_token(&lexer);
    std::string_view name = view_of(token);
    const char *start = token.text;
    std::string_view local;
    const char *uri = nullptr;  // set: the name is written Q{uri}local
    if (token.kind == XPATH_TOKEN_QNAME && name.front() == '{') {
      size_t close = name.find('}');
      if (name.substr(1, close - 1) == kSchemaNamespace) {
        start = token.text - 1;  // the `Q` of the EQName
        local = name.substr(close + 1);
      }
    } else if (token.kind == XPATH_TOKEN_QNAME) {
      size_t colon = name.find(':');
      const char *bound = name.substr(0, colon) == "xs" ? nullptr : prefix_namespace(element, name.substr(0, colon));
      if (bound != nullptr && kSchemaNamespace == bound) {
        local = name.substr(colon + 1);
      } else if (bound != nullptr && element_name_follows(before[0], before[1])) {
        // The name of element(p:n): kept with its namespace, as the
        // sequence-type matcher knows no prefixes.
        local = name.substr(colon + 1);
        uri = bound;
      }
    } else if (token.kind == XPATH_TOKEN_NCNAME && default_schema &&
               ((whole_type && first) || type_keywords(before[0], before[1])) && next.kind != XPATH_TOKEN_LPAREN) {
      local = name;
    }
    if (!local.empty()) {
      out.append(copied, static_cast<size_t>(start - copied));
      if (uri != nullptr) {
        out.append("Q{");
        out.append(uri);
        out.append('}');
      } else {
        out.append("xs:");
      }
      out.append(local.data(), local.size());
      copied = token.text + token.length;
      changed = true;
    }
    before[0] = before[1];
    before[1] = token;
    token = next;
  }
  if (lexer.error_text[0] != '\0') return nullptr;
  if (!changed) return nullptr;
  out.append(copied);
  return out.release();
}
