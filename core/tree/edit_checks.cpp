/*
 * Vets the strings an editing call is about to store and explains each refusal. The public checks
 * turn their C strings into views, run them through the shared helpers for characters, names and
 * namespace bindings, and stop at the first rule broken. That failure is formatted by
 * record_edit_refusal and comes back as false; a check that passes writes no message. Declarations
 * written as attributes and those added to an element's list go through the same binding rules.
 * The redeclaration and prefix checks also read the element's declarations or its scope, but leave
 * the tree unchanged.
 */
#include "core/tree/edit_checks.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/errors/last_error.h"
#include "core/tree/namespace_declarations.h"
#include "core/text/xml_chars.h"

namespace qv {
namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// NULL becomes the empty view, so absent text is checked as empty content and a NULL prefix
// compares equal to "", the default namespace.
std::string_view view(const char *text) { return text ? std::string_view(text) : std::string_view(); }

// At most this many bytes of a name go into a message.
int shown(std::string_view text) { return static_cast<int>(text.size() < 64 ? text.size() : 64); }

// Returns false in every case, so chars_ok can chain it after ||. The cast to unsigned char keeps
// a byte such as 0xC3 from being sign-extended to 0xFFFFFFC3 in the message.
bool refuse_char(QuorvelDocument *doc, const char *call, const char *what, std::string_view text, size_t at) {
  record_edit_refusal(doc, "%s: the %s holds byte 0x%02X at offset %zu, which does not start an XML character",
                      call, what, static_cast<unsigned char>(text[at]), at);
  return false;
}

bool chars_ok(QuorvelDocument *doc, const char *call, const char *what, std::string_view text) {
  const size_t at = first_non_xml_char(text);
  return at == kAllCharacters || refuse_char(doc, call, what, text, at);
}

bool qname_ok(QuorvelDocument *doc, const char *call, const char *what, std::string_view name) {
  if (is_qname(name)) return true;
  record_edit_refusal(doc, "%s: '%.*s' is not a valid %s (a name, with at most one ':' between two names)", call,
                      shown(name), name.data(), what);
  return false;
}

// The result points into the name and has no terminator of its own: "a:b" gives a one-byte view
// followed by ":b", so pass it on with its length. A name without a colon gives the empty view.
std::string_view prefix_of(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A binding of the prefix (or the default namespace, for an empty prefix)
// to the URI: Namespaces in XML 1.0 constraints.
bool binding_ok(QuorvelDocument *doc, const char *call, std::string_view prefix, std::string_view uri) {
  // Runs before the cases split, so the default namespace and prefixed bindings both get the
  // character check.
  if (!chars_ok(doc, call, "namespace URI", uri)) return false;
  if (prefix.empty()) {
    if (uri == kXmlNamespace || uri == kXmlnsNamespace) {
      record_edit_refusal(doc, "%s: the default namespace cannot be '%.*s'", call, shown(uri), uri.data());
      return false;
    }
    // An empty URI passes here: xmlns="" takes the default namespace away, which Namespaces 1.0
    // allows for the default only.
    return true;
  }
  if (!is_ncname(prefix)) {
    record_edit_refusal(doc, "%s: '%.*s' is not a valid prefix", call, shown(prefix), prefix.data());
    return false;
  }
  if (prefix == "xmlns") {
    record_edit_refusal(doc, "%s: the prefix 'xmlns' cannot be declared", call);
    return false;
  }
  // The two comparisons must agree: "xml" with its own URI passes (true, true), "xml" with another
  // URI or "p" with the xml URI is refused (one true, one false). The xmlns URI is refused for
  // every prefix.
  if ((prefix == "xml") != (uri == kXmlNamespace) || uri == kXmlnsNamespace) {
    record_edit_refusal(doc, "%s: the prefix '%.*s' cannot be bound to '%.*s'", call, shown(prefix), prefix.data(),
                        shown(uri), uri.data());
    return false;
  }
  if (uri.empty()) {
    record_edit_refusal(doc, "%s: the prefix '%.*s' cannot be bound to the empty URI", call, shown(prefix),
                        prefix.data());
    return false;
  }
  return true;
}

}  // namespace

void record_edit_refusal(QuorvelDocument *doc, const char *format, ...) {
  va_list args;
  va_start(args, format);
  if (doc) {
    // Formatting consumes a va_list, and the arguments are needed again for the thread's last
    // error, so the document's message is made from a copy.
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(doc->error_text, sizeof doc->error_text, format, copy);
    va_end(copy);
  }
  set_last_error_v(0, 0, format, args);
  va_end(args);
}

bool check_edit_chars(QuorvelDocument *doc, const char *call, const char *what, const char *text) {
  return chars_ok(doc, call, what, view(text));
}

bool check_edit_comment(QuorvelDocument *doc, const char *call, const char *text) {
  const std::string_view content = view(text);
  if (!chars_ok(doc, call, "comment", content)) return false;
  // A final '-' would run into the closing "-->". The empty test must come first because back()
  // needs at least one character.
  if (content.find("--") != std::string_view::npos || (!content.empty() && content.back() == '-')) {
    record_edit_refusal(doc, "%s: a comment cannot hold \"--\" or end in '-'", call);
    return false;
  }
  return true;
}

bool check_edit_cdata(QuorvelDocument *doc, const char *call, const char *text) {
  const std::string_view content = view(text);
  if (!chars_ok(doc, call, "CDATA section", content)) return false;
  // The first "]]>" ends a section, so whatever followed it would be read as markup.
  if (content.find("]]>") != std::string_view::npos) {
    record_edit_refusal(doc, "%s: a CDATA section cannot hold \"]]>\"", call);
    return false;
  }
  return true;
}

bool check_edit_pi(QuorvelDocument *doc, const char *call, const char *target, const char *data) {
  // NULL skips the target, while an empty string is still checked as a name.
  if (target) {
    const std::string_view name = view(target);
    if (!is_ncname(name)) {
      record_edit_refusal(doc, "%s: '%.*s' is not a valid instruction target (a name without ':')", call,
                          shown(name), name.data());
      return false;
    }
    // Any letter case is refused, such as "XML" or "Xml", but only for the whole target:
    // "xml-stylesheet" differs in length and passes.
    if (ascii_iequal(name, "xml")) {
      record_edit_refusal(doc, "%s: the instruction target '%.*s' is reserved", call, shown(name), name.data());
      return false;
    }
  }
  if (data) {
    const std::string_view content = view(data);
    if (!chars_ok(doc, call, "instruction data", content)) return false;
    if (content.find("?>") != std::string_view::npos) {
      record_edit_refusal(doc, "%s: instruction data cannot hold \"?>\"", call);
      return false;
    }
  }
  return true;
}

bool check_edit_element_name(QuorvelDocument *doc, const char *call, const char *name) {
  const std::string_view qname = view(name);
  if (!qname_ok(doc, call, "element name", qname)) return false;
  // Only the prefix counts: an element named plain "xmlns" has an empty prefix and gets through.
  if (prefix_of(qname) == "xmlns") {
    record_edit_refusal(doc, "%s: an element cannot take the prefix 'xmlns'", call);
    return false;
  }
  return true;
}

bool check_edit_attribute(QuorvelDocument *doc, const char *call, const char *name, const char *value) {
  const std::string_view qname = view(name);
  if (!qname_ok(doc, call, "attribute name", qname)) return false;
  if (qname == "xmlns") return binding_ok(doc, call, {}, view(value));
  // Skips the six characters of "xmlns:", so "xmlns:p" binds "p". The name check must come first,
  // since an empty remainder would be taken for the default namespace.
  if (prefix_of(qname) == "xmlns") return binding_ok(doc, call, qname.substr(6), view(value));
  return chars_ok(doc, call, "attribute value", view(value));
}

bool check_edit_namespace(QuorvelDocument *doc, const char *call, const char *prefix, const char *uri) {
  return binding_ok(doc, call, view(prefix), view(uri));
}

const char *declared_on_element(const QuorvelElement *element, const char *prefix) {
  const std::string_view wanted = view(prefix);
  NamespaceDeclarationCursor cursor(element);
  NamespaceDeclaration declaration{};
  while (cursor.next(&declaration)) {
    // A declaration without URI is reported as "", which keeps NULL free to mean that nothing is
    // declared.
    if (view(declaration.prefix) == wanted) return declaration.uri ? declaration.uri : "";
  }
  return nullptr;
}

bool check_edit_redeclaration(QuorvelDocument *doc, const char *call, const QuorvelElement *element,
                              const char *prefix, const char *uri, bool *repeat) {
  *repeat = false;
  const char *existing = declared_on_element(element, prefix);
  if (!existing) return true;
  if (uri && std::strcmp(existing, uri) == 0) {
    *repeat = true;
    return true;
  }
  const std::string_view shown_prefix = view(prefix);
  // The quotes around the prefix are split over two arguments, giving either "the default
  // namespace" or "the prefix 'p'".
  record_edit_refusal(doc, "%s: the element already declares %s%.*s%s (to '%.64s')", call,
                      shown_prefix.empty() ? "the default namespace" : "the prefix '", shown(shown_prefix),
                      shown_prefix.data(), shown_prefix.empty() ? "" : "'", existing);
  return false;
}

bool check_edit_prefix_bound(QuorvelDocument *doc, const char *call, const QuorvelElement *scope, const char *name) {
  const std::string_view prefix = prefix_of(view(name));
  // Names without prefix and the two built-in prefixes need no declaration, so they skip the scope
  // lookup.
  if (prefix.empty() || prefix == "xml" || prefix == "xmlns" ||
      prefix_declared_in_scope(scope, prefix.data(), prefix.size()))
    return true;
  record_edit_refusal(doc, "%s: the prefix '%.*s' of '%.*s' is not bound to a namespace here", call, shown(prefix),
                      prefix.data(), shown(view(name)), name);
  return false;
}

bool check_edit_prefix_bound_if_placed(QuorvelDocument *doc, const char *call, const QuorvelElement *element,
                                       const char *name) {
  // The root has no parent element and is recognised through the document; with a NULL document,
  // an element without parent counts as detached.
  const bool placed = element_parent(element) != nullptr || (doc && doc->root == element);
  return !placed || check_edit_prefix_bound(doc, call, element, name);
}

}  // namespace qv
