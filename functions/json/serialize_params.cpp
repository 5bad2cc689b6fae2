// Reading serialize()'s parameters map (see serialize_params.h).
#include "functions/json/serialize_params.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/handler_support.h"
#include "functions/maps/map_array_args.h"
#include "functions/support/text_algorithms.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "quorvel.h"

namespace {

// Reads the options of serialize() into a SerializeParams, from either a map or an element.
// serialize_params_arg evaluates the argument and picks the form: map entries go one by one to
// read_parameter, while an element goes to read_parameters_element, which checks its structure and
// then hands the method and the item separator to read_parameter too. Failures with an error code
// go through coded, which sets the message and the code and returns false, so a check can report
// and return in one expression. Reading stops at the first failure, and values stored before it
// stay in the output object.
bool coded(XPathEvalContext *ctx, const char *code, const char *parameter, const char *what) {
  xpath_context_error(ctx, "%s: serialize(): the parameter '%s' %s", code, parameter, what);
  // Nine bytes are the eight characters of the code and its terminating zero, so a code passed
  // here must be exactly eight characters long.
  std::memcpy(ctx->error_code, code, 9);
  return false;
}

// Both forms use this table: a map value must be a boolean carrier, while an element's value
// attribute must pass boolean_text.
constexpr const char *kBooleanParameters[] = {
    "allow-duplicate-names", "byte-order-mark", "escape-uri-attributes", "include-content-type",
    "indent",                "omit-xml-declaration", "undeclare-prefixes"};

// Used for the map form only. Since item-separator and encoding are listed, read_parameter can
// call string_of on their values after this check.
constexpr const char *kStringParameters[] = {"doctype-public", "doctype-system", "encoding", "html-version",
                                             "media-type",     "normalization-form", "version",
                                             "json-node-output-method", "item-separator"};

// Untyped atomic values count as strings too, so text taken from an untyped node is accepted.
bool is_string(const char *value) {
  char letter = carrier_letter(value);
  return carrier_letter_is_string(letter) || letter == kCarrierUntypedAtomic;
}

// A carrier that starts with the mark has a two-byte prefix before its text; other values are the
// text itself. The result points into `value` and lives only as long as it does.
const char *string_of(const char *value) { return value[0] == kCarrierMark ? value + 2 : value; }

// use-character-maps: a map from single characters to strings.
bool check_character_map(XPathEvalContext *ctx, const char *value) {
  if (!xpath_carrier_is_map(value)) return coded(ctx, "XPTY0004", "use-character-maps", "must be a map");
  char **keys = nullptr, **values = nullptr;
  size_t count = 0;
  // The type errors carry a code, but a failure to read the entries just returns false.
  if (!xpath_carrier_map_entries(value, &keys, &values, &count)) return false;
  bool ok = true;
  // Errors end the loop through `ok` and not by a return, so that both arrays are freed below on
  // either outcome.
  for (size_t i = 0; ok && i < count; ++i) {
    if (!is_string(keys[i]) || !is_string(values[i]) || xpath_carrier_is_map(values[i]))
      ok = coded(ctx, "XPTY0004", "use-character-maps", "must map strings to strings");
    else if (xpath_utf8_length(string_of(keys[i])) != 1)
      ok = coded(ctx, "SEPM0016", "use-character-maps", "must have single characters as keys");
  }
  free_items(keys, count);
  free_items(values, count);
  return ok;
}

// The highest character an encoding writes as itself: the 7-bit and
// 8-bit sets by their usual names, every character for the others.
uint32_t encoding_highest_char(std::string_view name) {
  // Only the given name is folded to upper case, so the names compared with it below must be
  // written in capitals. For example, latin1 becomes LATIN1 and yields 0xFF.
  auto is = [name](std::string_view known) {
    return name.size() == known.size() &&
           std::equal(name.begin(), name.end(), known.begin(), [](char a, char b) {
             return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 32) : a) == b;
           });
  };
  if (is("US-ASCII") || is("ASCII")) return 0x7F;
  if (is("ISO-8859-1") || is("LATIN1") || is("ISO_8859-1")) return 0xFF;
  // An encoding not listed above is no error; utf-8, for instance, ends up here.
  return 0x10FFFF;
}

// Checks one parameter and stores it if it is the method, item separator or encoding. The order
// matters: a boolean parameter is settled by the first loop, while a string parameter that passes
// the second falls through to the code that stores it.
bool read_parameter(XPathEvalContext *ctx, const char *key, const char *value, SerializeParams *out) {
  for (const char *name : kBooleanParameters)
    if (std::strcmp(key, name) == 0)
      return carrier_letter(value) == kCarrierBoolean || coded(ctx, "XPTY0004", key, "must be a boolean");
  for (const char *name : kStringParameters)
    if (std::strcmp(key, name) == 0 && !is_string(value)) return coded(ctx, "XPTY0004", key, "must be a string");
  if (std::strcmp(key, "use-character-maps") == 0) return check_character_map(ctx, value);
  if (std::strcmp(key, "item-separator") == 0) {
    // The old text is released first, so setting the separator again on the same object does not
    // leak the earlier copy. The new copy belongs to the object and is freed by its destructor.
    qv::rt_free(out->item_separator);
    out->item_separator = qv::rt_strdup(string_of(value));
    return out->item_separator != nullptr;
  }
  if (std::strcmp(key, "encoding") == 0) {
    out->highest_char = encoding_highest_char(string_of(value));
    return true;
  }
  // Names not handled above are accepted without a check in the map form, so an unknown key does
  // not fail the call.
  if (std::strcmp(key, "method") != 0) return true;
  if (!is_string(value) && carrier_letter(value) != kCarrierQName)
    return coded(ctx, "XPTY0004", key, "must be a string or a QName");
  constexpr struct {
    std::string_view name;
    OutputMethod method;
  } kMethods[] = {{"xml", OutputMethod::Xml},   {"xhtml", OutputMethod::Xhtml}, {"html", OutputMethod::Html},
                  {"text", OutputMethod::Text}, {"json", OutputMethod::Json},   {"adaptive", OutputMethod::Adaptive}};
  // The comparison is exact and respects case: "html" is found, "HTML" fails with SEPM0016.
  std::string_view name = string_of(value);
  for (const auto &m : kMethods)
    if (m.name == name) {
      out->method = m.method;
      return true;
    }
  return coded(ctx, "SEPM0016", key, "names no output method");
}

}  // namespace

// Copying is deleted in the class, so two objects can't both try to free the same separator.
SerializeParams::~SerializeParams() { qv::rt_free(item_separator); }

namespace {

constexpr std::string_view kOutputNamespace = "http://www.w3.org/2010/xslt-xquery-serialization";

// The names an element in the output namespace may have. It is wider than the two tables above:
// standalone, for example, is in neither of them.
constexpr const char *kElementParameters[] = {
    "allow-duplicate-names", "byte-order-mark",    "cdata-section-elements", "doctype-public",
    "doctype-system",        "encoding",           "escape-uri-attributes",  "html-version",
    "include-content-type",  "indent",             "item-separator",         "json-node-output-method",
    "media-type",            "method",             "normalization-form",     "omit-xml-declaration",
    "standalone",            "suppress-indentation", "undeclare-prefixes",   "use-character-maps",
    "version"};

// Borrowed pointers filled in by the library; nothing here frees them. A null uri is treated as no
// namespace.
struct ExpandedName {
  const char *local = nullptr;
  const char *prefix = nullptr;
  const char *uri = nullptr;
};

ExpandedName name_of(QuorvelElement *e) {
  ExpandedName n;
  quorvel_element_expanded_name(e, &n.local, &n.prefix, &n.uri);
  return n;
}

// The null test has to come first, because comparing a string_view with a null pointer is
// undefined.
bool in_output_namespace(const ExpandedName &n) { return n.uri != nullptr && kOutputNamespace == n.uri; }

bool is_namespace_declaration(const char *name) {
  // Matches xmlns itself and xmlns:p, but not a longer plain name such as xmlnsx.
  return std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':');
}

// The element's attributes without a namespace other than those named;
// false (SEPM0017) for any other.
bool only_attributes(XPathEvalContext *ctx, QuorvelElement *e, const char *parameter,
                     std::initializer_list<const char *> allowed) {
  for (QuorvelAttribute *a = quorvel_element_first_attribute(e); a != nullptr; a = quorvel_attribute_next(a)) {
    const char *name = quorvel_attribute_get_name(a);
    const char *uri = quorvel_attribute_namespace_uri(a);
    // Namespace declarations and attributes in a namespace are passed over, so they never need to
    // be in the allowed list.
    if (is_namespace_declaration(name) || (uri != nullptr && *uri != '\0')) continue;
    bool known = false;
    for (const char *ok : allowed) known = known || std::strcmp(name, ok) == 0;
    if (!known) return coded(ctx, "SEPM0017", parameter, "has an attribute it does not take");
  }
  return true;
}

// Only spaces are trimmed, and case matters: " yes " passes, "Yes" does not.
bool boolean_text(std::string_view v) {
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v == "yes" || v == "no" || v == "true" || v == "false" || v == "1" || v == "0";
}

// The character maps of a use-character-maps element.
bool read_character_map_element(XPathEvalContext *ctx, QuorvelElement *e) {
  if (!only_attributes(ctx, e, "use-character-maps", {})) return false;
  // Holds the characters mapped so far, as pointers to the attribute values, so that a repeated
  // one is found by a linear search.
  qv::GrowableArray<const char *, 16> seen;
  for (QuorvelNode *c = quorvel_node_first_child(quorvel_element_as_node(e)); c; c = quorvel_node_next_sibling(c)) {
    // Text, comments and other nodes between the elements are skipped without an error.
    if (c->kind != QUORVEL_NODE_ELEMENT) continue;
    QuorvelElement *m = quorvel_node_as_element(c);
    ExpandedName n = name_of(m);
    if (!in_output_namespace(n) || std::strcmp(n.local, "character-map") != 0)
      return coded(ctx, "SEPM0017", "use-character-maps", "holds an element other than character-map");
    if (!only_attributes(ctx, m, "use-character-maps", {"character", "map-string"})) return false;
    const char *character = quorvel_element_attribute(m, "character");
    // Both attributes must be present, but map-string may be empty, which maps the character to
    // nothing.
    if (character == nullptr || quorvel_element_attribute(m, "map-string") == nullptr ||
        xpath_utf8_length(character) != 1)
      return coded(ctx, "SEPM0017", "use-character-maps", "needs one character and a map-string");
    for (size_t i = 0; i < seen.size(); ++i)
      if (std::strcmp(seen[i], character) == 0)
        return coded(ctx, "SEPM0018", "use-character-maps", "maps a character twice");
    if (!seen.push(character)) return false;
  }
  return true;
}

// The parameters as an output:serialization-parameters element.
bool read_parameters_element(XPathEvalContext *ctx, QuorvelElement *root, SerializeParams *out) {
  ExpandedName rn = name_of(root);
  if (!in_output_namespace(rn) || std::strcmp(rn.local, "serialization-parameters") != 0)
    return coded(ctx, "XPTY0004", "parameters", "must be an output:serialization-parameters element");
  if (!only_attributes(ctx, root, "serialization-parameters", {})) return false;
  qv::GrowableArray<QuorvelElement *, 16> seen;
  for (QuorvelNode *c = quorvel_node_first_child(quorvel_element_as_node(root)); c; c = quorvel_node_next_sibling(c)) {
    if (c->kind != QUORVEL_NODE_ELEMENT) continue;
    QuorvelElement *e = quorvel_node_as_element(c);
    ExpandedName n = name_of(e);
    // This check must precede the search for duplicates. It ensures that each element kept in
    // `seen` has a namespace, so the strcmp on `o.uri` never gets a null pointer.
    if (n.uri == nullptr || *n.uri == '\0') return coded(ctx, "SEPM0017", n.local, "is in no namespace");
    for (size_t i = 0; i < seen.size(); ++i) {
      ExpandedName o = name_of(seen[i]);
      // Two elements clash only if both local name and namespace agree. The test runs before
      // foreign elements are skipped, so a vendor's parameter given twice fails as well.
      if (std::strcmp(o.local, n.local) == 0 && std::strcmp(o.uri, n.uri) == 0)
        return coded(ctx, "SEPM0019", n.local, "is given twice");
    }
    if (!seen.push(e)) return false;
    if (!in_output_namespace(n)) continue;  // another vendor's parameter
    bool known = false;
    for (const char *name : kElementParameters) known = known || std::strcmp(name, n.local) == 0;
    if (!known) return coded(ctx, "SEPM0017", n.local, "is no serialization parameter");
    // This parameter holds child elements in place of a value attribute, so it must be handled
    // before that attribute is required.
    if (std::strcmp(n.local, "use-character-maps") == 0) {
      if (!read_character_map_element(ctx, e)) return false;
      continue;
    }
    if (!only_attributes(ctx, e, n.local, {"value"})) return false;
    const char *value = quorvel_element_attribute(e, "value");
    if (value == nullptr) return coded(ctx, "SEPM0017", n.local, "has no value attribute");
    for (const char *name : kBooleanParameters)
      if (std::strcmp(name, n.local) == 0 && !boolean_text(value))
        return coded(ctx, "SEPM0017", n.local, "must be yes or no");
    if (std::strcmp(n.local, "method") == 0 || std::strcmp(n.local, "item-separator") == 0) {
      // Sharing read_parameter gives both forms the same method names and the same SEPM0016 error.
      if (!read_parameter(ctx, n.local, value, out)) return false;
    }
  }
  return true;
}

}  // namespace

bool serialize_params_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index,
                          SerializeParams *out) {
  // Without the argument nothing is evaluated and the defaults stay in place.
  if (index >= nargs) return true;
  const char *map_text = nullptr;
  QuorvelXPathResult *held = map_first_arg(ctx, args, nargs, index, &map_text, ContainerKind::Any);
  // From here on the held result must live until its map text or node has been read, so the paths
  // below set `ok` and run on to the single release at the end.
  if (held == nullptr) return false;
  bool ok = true;
  // Arrays can arrive through the same pointer as maps and have to be refused before the entries
  // are read.
  if (map_text != nullptr && xpath_carrier_is_array(map_text)) {
    ok = coded(ctx, "XPTY0004", "parameters", "must be a map or an output:serialization-parameters element");
  } else if (map_text != nullptr) {
    char **keys = nullptr, **values = nullptr;
    size_t count = 0;
    ok = xpath_carrier_map_entries(map_text, &keys, &values, &count) == 1;
    // Entries are applied in the order they come, up to the first that fails.
    for (size_t i = 0; ok && i < count; ++i) ok = read_parameter(ctx, keys[i], values[i], out);
    free_items(keys, count);
    free_items(values, count);
  } else if (!fn_is_empty_nodeset(held)) {
    QuorvelNode *node = fn_first_item(held);
    // The null and marker tests must come before `kind` is read. A document node is refused too,
    // as only an element will do.
    if (node != nullptr && !xpath_item_is_marker(node) && node->kind == QUORVEL_NODE_ELEMENT)
      ok = read_parameters_element(ctx, quorvel_node_as_element(node), out);
    else
      ok = coded(ctx, "XPTY0004", "parameters", "must be a map or an output:serialization-parameters element");
  }
  xpath_result_free(held);
  return ok;
}
