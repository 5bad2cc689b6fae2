// encode-for-uri, iri-to-uri, escape-html-uri, default-collation,
// default-language, and the QName functions. A QName made here carries its
// namespace URI with it: the result is typed xs:QName and its lexical text
// (which becomes the carrier text when the value enters a sequence or a
// variable) holds the URI, 0x01 and the lexical QName.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "functions/support/handler_support.h"
#include "functions/support/library_functions.h"
#include "functions/items/sequence_items.h"
#include "functions/support/text_algorithms.h"
#include "xpath/values/cast_matrix.h"
#include "xpath/values/cast_lexical.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"

namespace {

// Escapes text for URIs, reports the default collation and language, and makes, resolves and takes
// apart QName values. The three escaping functions share one loop and differ in the mode that
// decides which bytes stay. QNames are built by qname_result, which stores the namespace URI
// beside the name, and carried_uri reads that URI back, so the two must agree on the separator. A
// prefix is resolved through the context for casts and for names that carry no URI, but through
// the given element in resolve-QName.
constexpr const char kFunctionsNs[] = "http://www.w3.org/2005/xpath-functions";

struct BuiltinPrefix {
  const char *prefix;
  const char *uri;
};
// Consulted last by prefix_uri, so a binding from the query or from the namespace set wins over an
// entry here.
constexpr BuiltinPrefix kBuiltinPrefixes[] = {
    {"fn", kFunctionsNs},
    {"xs", "http://www.w3.org/2001/XMLSchema"},
    {"xml", "http://www.w3.org/XML/1998/namespace"},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance"},
    {"map", "http://www.w3.org/2005/xpath-functions/map"},
    {"array", "http://www.w3.org/2005/xpath-functions/array"},
    {"math", "http://www.w3.org/2005/xpath-functions/math"},
    {"err", "http://www.w3.org/2005/xqt-errors"},
    {"local", "http://www.w3.org/2005/xquery-local-functions"},
};

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Decides whether a byte stays as it is. Mode 0 keeps just the unreserved characters, mode 1 also
// the URI delimiters, and mode 2 the whole of printable ASCII, space included. Bytes from 0x80 up
// are escaped in all three modes.
bool allowed(unsigned char c, int mode) {
  if (mode == 0) return unreserved(c);
  // The test for zero is needed because strchr also finds the terminating zero of the list. The
  // percent sign is in the list, so escapes already present, such as %20, are not escaped again.
  if (mode == 1) return unreserved(c) || (c != 0 && std::strchr("#;/?:@&=+$,[]!'()*%", c) != nullptr);
  return c >= 0x20 && c <= 0x7E;
}

// Works byte by byte on the UTF-8 text, so a character outside ASCII becomes one escape per byte:
// the bytes C3 A9 give %C3%A9.
QuorvelXPathResult *uri_escape(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, int mode) {
  char *text = nullptr;
  if (!arg_string(ctx, args, nargs, 0, false, &text)) return nullptr;
  size_t n = std::strlen(text);
  // The worst case is three output bytes for each input byte, plus the terminating zero, so the
  // loop needs no bounds check.
  auto *out = static_cast<char *>(qv::rt_alloc(3 * n + 1));
  if (out == nullptr) {
    qv::rt_free(text);
    return nullptr;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    // As a plain char a byte such as 0xC3 could be negative, and the shift below would then give a
    // negative index into kHex.
    auto c = static_cast<unsigned char>(text[i]);
    if (allowed(c, mode)) {
      out[at++] = static_cast<char>(c);
    } else {
      out[at++] = '%';
      out[at++] = kHex[c >> 4];
      out[at++] = kHex[c & 15];
    }
  }
  out[at] = '\0';
  qv::rt_free(text);
  return fn_string_result(out);
}

}  // namespace

// A result typed xs:QName holding `lexical`, carrying `uri` (NULL: none).
QuorvelXPathResult *qname_result(const char *uri, const char *lexical) {
  QuorvelXPathResult *r = fn_string_result_copy(lexical);
  if (r == nullptr) return nullptr;
  r->type_name = "xs:QName";
  // Without a URI the lexical field is left alone and the name counts as carrying none. A URI that
  // holds the separator itself is not stored either, because a reader splits at the first
  // separator and would cut it short.
  if (uri != nullptr && uri[0] != '\0' && std::strchr(uri, kCarrierKeyEnd) == nullptr) {
    size_t u = std::strlen(uri), l = std::strlen(lexical);
    // Room for both strings, the separator and the terminating zero: "urn:a" with "p:b" takes 5 +
    // 3 + 2 = 10 bytes. The string value of the result stays "p:b" alone.
    r->lexical = static_cast<char *>(qv::rt_alloc(u + l + 2));
    if (r->lexical == nullptr) {
      xpath_result_free(r);
      return nullptr;
    }
    std::memcpy(r->lexical, uri, u);
    r->lexical[u] = kCarrierKeyEnd;
    // The extra byte copies the terminating zero of the lexical name along with it.
    std::memcpy(r->lexical + u + 1, lexical, l + 1);
  }
  return r;
}

namespace {

// The URI a QName value carries, in *uri (NULL when it carries none): its
// result's lexical text, or the text of a QName carrier. False when memory
// runs out.
bool carried_uri(const QuorvelXPathResult *r, char **uri) {
  *uri = nullptr;
  const char *text = nullptr;
  if (r->kind == QUORVEL_XPATH_STRING && r->type_name != nullptr && std::strcmp(r->type_name, "xs:QName") == 0) {
    text = r->lexical;
  } else if (r->kind == QUORVEL_XPATH_NODESET && r->value.nodes != nullptr && r->value.nodes->count > 0) {
    const QuorvelNode *first = r->value.nodes->items[0];
    // Markers are ruled out before the kind is read, and as_carrier is applied only to nodes of
    // the item kind.
    if (!xpath_item_is_marker(first) && first->kind == QUORVEL_NODE_ITEM) {
      const char *carrier = as_carrier(first)->text;
      // The payload begins two bytes in, after the letter and the byte that follows it. Carriers
      // with another letter leave text null and so yield no URI.
      if (carrier_letter(carrier) == kCarrierQName) text = carrier + 2;
    }
  }
  const char *sep = text ? std::strchr(text, kCarrierKeyEnd) : nullptr;
  // Having no separator is a normal outcome and not a failure: the call succeeds and *uri stays
  // NULL.
  if (sep == nullptr) return true;
  *uri = qv::rt_strndup(text, static_cast<size_t>(sep - text));
  return *uri != nullptr;
}

// The namespace URI of a prefix from the context: query prolog pairs, the
// namespace set, then the prefixes every expression knows; NULL when none.
const char *prefix_uri(const XPathEvalContext *ctx, const char *prefix, size_t length) {
  // The prefix is a slice of a longer name and has no terminating zero, hence the length.
  // Comparing lengths first keeps memcmp within both strings and stops "x" from matching "xs". The
  // pointer returned is borrowed and must not be freed.
  for (uint64_t i = 0; i < ctx->query_namespace_count; ++i) {
    const XPathQueryNamespace &pair = ctx->query_namespaces[i];
    if (pair.prefix && pair.uri && std::strlen(pair.prefix) == length && std::memcmp(pair.prefix, prefix, length) == 0)
      return pair.uri;
  }
  if (const char *uri = quorvel_xpath_ns_lookup(ctx->namespaces, prefix, length)) return uri;
  for (const BuiltinPrefix &b : kBuiltinPrefixes)
    if (std::strlen(b.prefix) == length && std::memcmp(b.prefix, prefix, length) == 0) return b.uri;
  return nullptr;
}

}  // namespace

// Mode 0 also escapes the slash and the other delimiters, so the result can serve as a single path
// segment: "a/b" becomes "a%2Fb".
XPATH_CORE_HANDLER(fn_encode_for_uri) {
  FN_UNUSED_EXTRAS;
  return uri_escape(ctx, args, nargs, 0);
}

// Mode 1 leaves delimiters and existing escapes alone, so a whole IRI keeps its structure while
// spaces and bytes outside ASCII are escaped.
XPATH_CORE_HANDLER(fn_iri_to_uri) {
  FN_UNUSED_EXTRAS;
  return uri_escape(ctx, args, nargs, 1);
}

// Mode 2 touches only what lies outside printable ASCII: "a b" is returned unchanged.
XPATH_CORE_HANDLER(fn_escape_html_uri) {
  FN_UNUSED_EXTRAS;
  return uri_escape(ctx, args, nargs, 2);
}

// The answer is fixed and does not depend on the context.
XPATH_CORE_HANDLER(fn_default_collation) {
  (void)ctx, (void)args, (void)nargs;
  FN_UNUSED_EXTRAS;
  return fn_string_result_copy("http://www.w3.org/2005/xpath-functions/collation/codepoint");
}

XPATH_CORE_HANDLER(fn_default_language) {
  (void)ctx, (void)args, (void)nargs;
  FN_UNUSED_EXTRAS;
  return fn_string_result_copy("en");
}

namespace {

// Whether the text is a QName as written, with no white space around it.
bool lexical_qname(const char *text) {
  size_t length = std::strlen(text);
  // The buffer size comes from xpath_cast_lexical_room, as the cast writes its canonical form
  // there. Requiring that form to equal the input refuses text that the cast accepts only after
  // changing it.
  char *canonical = static_cast<char *>(qv::rt_alloc(xpath_cast_lexical_room(length)));
  bool valid = canonical != nullptr && xpath_cast_lexical("xs:QName", text, canonical) == CastLexical::Valid &&
               std::strcmp(canonical, text) == 0;
  qv::rt_free(canonical);
  return valid;
}

}  // namespace

XPATH_CORE_HANDLER(fn_qname) {
  FN_UNUSED_EXTRAS;
  char *uri = nullptr, *lexical = nullptr;
  // fn:QName($paramURI as xs:string?, $paramQName as xs:string).
  if (!arg_string(ctx, args, nargs, 0, false, &uri)) return nullptr;
  if (!arg_string(ctx, args, nargs, 1, false, &lexical)) {
    qv::rt_free(uri);
    return nullptr;
  }
  QuorvelXPathResult *r = nullptr;
  bool lexical_ok = lexical_qname(lexical);
  // An empty URI is allowed only for a name without a prefix: with "" the name "a" is accepted,
  // while "p:a" ends in FOCA0002.
  if (lexical_ok && (uri[0] != '\0' || std::strchr(lexical, ':') == nullptr)) {
    r = qname_result(uri, lexical);
  } else {
    // The same flag picks the message, so a well-formed name with a prefix is told apart from a
    // malformed one. The precision keeps at most 200 bytes of the name.
    xpath_context_error(ctx, lexical_ok ? "FOCA0002: '%.200s' has a prefix but no namespace URI"
                                        : "FOCA0002: '%.200s' is not a lexical QName",
                        lexical);
    std::memcpy(ctx->error_code, "FOCA0002", 9);
  }
  qv::rt_free(uri);
  qv::rt_free(lexical);
  return r;
}

XPATH_CORE_HANDLER(fn_resolve_qname) {
  FN_UNUSED_EXTRAS;
  char *lexical = nullptr;
  if (!arg_text(ctx, args, nargs, 0, true, &lexical)) return nullptr;
  // An empty first argument settles the result, and the second argument is then not evaluated.
  if (lexical == nullptr) return fn_nodeset_result(nullptr);
  if (!lexical_qname(lexical)) {
    xpath_context_error(ctx, "FOCA0002: '%.200s' is not a lexical QName", lexical);
    std::memcpy(ctx->error_code, "FOCA0002", 9);
    qv::rt_free(lexical);
    return nullptr;
  }
  QuorvelXPathResult *scope = fn_eval_arg(ctx, args, nargs, 1);
  if (scope == nullptr) {
    qv::rt_free(lexical);
    return nullptr;
  }
  const QuorvelNode *first = fn_first_item(scope);
  // $element as element(): exactly one element (a node an array or map
  // holds is read as before).
  const uint64_t count = scope->kind == QUORVEL_XPATH_NODESET && scope->value.nodes ? scope->value.nodes->count : 0;
  // The null test has to come first, since the marker and kind tests look at the node itself. A
  // node of the item kind passes as well, but has no namespaces to search.
  if (first == nullptr || xpath_item_is_marker(first) || count != 1 ||
      (first->kind != QUORVEL_NODE_ELEMENT && first->kind != QUORVEL_NODE_ITEM)) {
    xpath_result_free(scope);
    qv::rt_free(lexical);
    return fn_coded_error(ctx, "XPTY0004", "the second argument of resolve-QName() is not one element");
  }
  // The cast is valid only for nodes of the element kind; for an item the pointer stays null and
  // the lookups below are skipped.
  const QuorvelElement *element =
      first->kind == QUORVEL_NODE_ELEMENT ? reinterpret_cast<const QuorvelElement *>(first) : nullptr;
  const char *uri = nullptr;
  const char *colon = std::strchr(lexical, ':');
  if (element != nullptr) {
    if (colon == nullptr) {
      // The null prefix asks for the default namespace, which an unprefixed name takes here.
      uri = quorvel_element_lookup_namespace(element, nullptr);
    } else if (colon - lexical < 128) {
      // The lookup takes a terminated string, so the prefix is copied out of the name; the length
      // test above leaves room for the zero. The prefix xml is answered directly, because it is
      // bound without any declaration.
      char prefix[128];
      std::memcpy(prefix, lexical, static_cast<size_t>(colon - lexical));
      prefix[colon - lexical] = '\0';
      uri = std::strcmp(prefix, "xml") == 0 ? "http://www.w3.org/XML/1998/namespace"
                                             : quorvel_element_lookup_namespace(element, prefix);
    }
  }
  QuorvelXPathResult *r = nullptr;
  // Only a prefix without a binding is an error. An unprefixed name with no default namespace is
  // valid and becomes a QName without a URI.
  if (colon != nullptr && uri == nullptr) {
    xpath_context_error(ctx, "FONS0004: no namespace is bound to the prefix of '%.200s'", lexical);
    std::memcpy(ctx->error_code, "FONS0004", 9);
  } else {
    r = qname_result(uri, lexical);
  }
  // Released only now, because uri may point into the element's own data until qname_result has
  // copied it.
  xpath_result_free(scope);
  qv::rt_free(lexical);
  return r;
}

// Sorts an argument into QName, Empty, Node or Other without changing it. The order of the tests
// matters: a marker in first place counts as Empty whatever the count, and the count is checked
// before the kind, so several nodes are Other and not Node.
QNameArg qname_arg_kind(const QuorvelXPathResult *r) {
  if (r->kind == QUORVEL_XPATH_STRING)
    return r->type_name != nullptr && std::strcmp(r->type_name, "xs:QName") == 0 ? QNameArg::QName : QNameArg::Other;
  if (r->kind != QUORVEL_XPATH_NODESET) return QNameArg::Other;
  uint64_t count = r->value.nodes != nullptr ? r->value.nodes->count : 0;
  if (count == 0) return QNameArg::Empty;
  const QuorvelNode *first = r->value.nodes->items[0];
  if (xpath_item_is_marker(first)) return QNameArg::Empty;
  if (count > 1) return QNameArg::Other;
  if (first->kind != QUORVEL_NODE_ITEM) return QNameArg::Node;
  // Sequence items carry their type as a letter in the carrier text, while a lone string result
  // has it in type_name; both forms of a QName are recognized.
  return carrier_letter(as_carrier(first)->text) == kCarrierQName ? QNameArg::QName : QNameArg::Other;
}

namespace {

// The QName component `part` names: 1 the local name, 2 the prefix, 3 the
// namespace URI.
QuorvelXPathResult *qname_part(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, int part) {
  QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, 0);
  if (value == nullptr) return nullptr;
  QNameArg kind = qname_arg_kind(value);
  if (kind != QNameArg::QName) {
    // The value can go at once, because kind already holds all that the choice of error or empty
    // result needs.
    xpath_result_free(value);
    if (kind == QNameArg::Empty) return fn_nodeset_result(nullptr);
    // An untyped node cannot become a QName without the namespaces in scope.
    return kind == QNameArg::Node ? fn_coded_error(ctx, "XPTY0117", "the argument must be an xs:QName, not a node")
                                  : fn_coded_error(ctx, "XPTY0004", "the argument must be an xs:QName");
  }
  char *text = nullptr;
  if (value->kind == QUORVEL_XPATH_NODESET) text = quorvel_xpath_result_string(value);
  else text = scalar_str(value);
  char *carried = nullptr;
  // The URI is fetched only for part 3. The text and the URI are both separate strings, so the
  // value can be released before either is used.
  bool ok = part != 3 || carried_uri(value, &carried);
  xpath_result_free(value);
  if (text == nullptr || !ok) {
    qv::rt_free(carried);
    qv::rt_free(text);
    return nullptr;
  }
  const char *colon = std::strchr(text, ':');
  QuorvelXPathResult *r = nullptr;
  if (part == 1) {
    // For "p:a" this gives "a"; without a colon the whole text is the local name.
    r = fn_string_result_copy(colon ? colon + 1 : text);
    if (r != nullptr) r->type_name = "xs:NCName";
  } else if (part == 2) {  // no prefix: the empty sequence
    // For "p:a" the single byte before the colon is copied, giving "p". The type name is set only
    // when there was a prefix, since the other result is an empty sequence.
    r = colon ? fn_string_result(qv::rt_strndup(text, static_cast<size_t>(colon - text))) : fn_nodeset_result(nullptr);
    if (r != nullptr && colon) r->type_name = "xs:NCName";
  } else if (carried != nullptr) {
    // The buffer is handed over to the result, and clearing the pointer keeps the cleanup below
    // from freeing it a second time.
    r = fn_string_result(carried);
    carried = nullptr;
  } else {
    // A name that carries no URI: its prefix as the context binds it.
    const char *uri = colon ? prefix_uri(ctx, text, static_cast<size_t>(colon - text)) : nullptr;
    // An unprefixed name or an unbound prefix gives an empty URI here, not an error.
    r = fn_string_result_copy(uri ? uri : "");
  }
  // Set after the branches so that a carried URI and a looked-up one get the same type.
  if (r != nullptr && part == 3) r->type_name = "xs:anyURI";
  qv::rt_free(carried);
  qv::rt_free(text);
  return r;
}

}  // namespace

XPATH_CORE_HANDLER(fn_local_from_qname) {
  FN_UNUSED_EXTRAS;
  return qname_part(ctx, args, nargs, 1);
}

XPATH_CORE_HANDLER(fn_prefix_from_qname) {
  FN_UNUSED_EXTRAS;
  return qname_part(ctx, args, nargs, 2);
}

XPATH_CORE_HANDLER(fn_ns_from_qname) {
  FN_UNUSED_EXTRAS;
  return qname_part(ctx, args, nargs, 3);
}

// Makes the file-local reader available to other code; the caller has to free *uri.
bool xpath_qname_value_uri(const QuorvelXPathResult *value, char **uri) { return carried_uri(value, uri); }

QuorvelXPathResult *xpath_qname_from_value(XPathEvalContext *ctx, const QuorvelXPathResult *arg, const char *) {
  // XPath 3.1 §3.14.2 and F&O 3.1 §19.2: a QName is cast from a string or
  // an untyped value (whose prefix the static context resolves, an
  // unprefixed name taking the default element namespace) or from a QName.
  std::string_view source = xpath_cast_source_type(arg);
  // A QName keeps the URI it carries, and its prefix is not looked up again, so a cast in another
  // context cannot change its namespace.
  if (source == "xs:QName") {
    char *uri = nullptr;
    if (!carried_uri(arg, &uri)) return nullptr;
    char *text = arg->kind == QUORVEL_XPATH_NODESET ? quorvel_xpath_result_string(const_cast<QuorvelXPathResult *>(arg))
                                                    : scalar_str(arg);
    QuorvelXPathResult *r = text != nullptr ? qname_result(uri, text) : nullptr;
    qv::rt_free(uri);
    qv::rt_free(text);
    return r;
  }
  // An empty source type name skips this check and is converted from its text like a string.
  if (!source.empty() && !xpath_cast_allowed(source, "xs:QName"))
    return fn_coded_error(ctx, "XPTY0004", "only a string or an untyped value casts to xs:QName");
  char *text = arg->kind == QUORVEL_XPATH_NODESET ? quorvel_xpath_result_string(const_cast<QuorvelXPathResult *>(arg))
                                                  : scalar_str(arg);
  if (text == nullptr) return nullptr;
  // White space around the name is allowed in a cast, but lexical_qname refuses it, so it is cut
  // off first. For "  p:a " start is 2 and end is 5, which leaves "p:a". Only name moves forward;
  // text keeps the start of the allocation for the free below.
  size_t start = 0, end = std::strlen(text);
  while (start < end && xpath_is_space(static_cast<unsigned char>(text[start]))) ++start;
  while (end > start && xpath_is_space(static_cast<unsigned char>(text[end - 1]))) --end;
  text[end] = '\0';
  const char *name = text + start;
  QuorvelXPathResult *r = nullptr;
  if (!lexical_qname(name)) {
    xpath_context_error(ctx, "FORG0001: '%.200s' is not a valid xs:QName", name);
    std::memcpy(ctx->error_code, "FORG0001", 9);
  } else if (const char *colon = std::strchr(name, ':')) {
    // Passes just the part before the colon by its length; the name itself is left uncut because
    // the result and the error message need it whole.
    const char *uri = prefix_uri(ctx, name, static_cast<size_t>(colon - name));
    if (uri != nullptr) {
      r = qname_result(uri, name);
    } else {
      xpath_context_error(ctx, "FONS0004: no namespace is bound to the prefix of '%.200s'", name);
      std::memcpy(ctx->error_code, "FONS0004", 9);
    }
  } else {
    // A null or empty default namespace is fine: qname_result then makes a name that carries no
    // URI.
    r = qname_result(ctx->default_element_namespace, name);
  }
  // Freed last, because name points into this buffer until the result or the message has been
  // made.
  qv::rt_free(text);
  return r;
}
