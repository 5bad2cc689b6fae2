// Reading serialize()'s parameters map (see serialize_params.h).
#include "functions/serialize_params.h"

#include <cstring>
#include <string_view>

#include "core/alloc.h"
#include "functions/carrier_helpers.h"
#include "functions/handler_support.h"
#include "functions/map_array_args.h"
#include "functions/text_algorithms.h"
#include "xpath/carrier_format.h"
#include "xpath/result.h"

namespace {

// Checks the entries of the options map given to serialize() and stores those that SerializeParams
// keeps. serialize_params_arg evaluates the argument and passes each entry to read_parameter,
// stopping at the first that fails. Just the method and the item separator are stored here; the
// other known parameters are checked for their type alone. Errors go through this function, which
// returns false so that a check can report and fail in one expression.
bool coded(XPathEvalContext *ctx, const char *code, const char *parameter, const char *what) {
  xpath_context_error(ctx, "%s: serialize(): the parameter '%s' %s", code, parameter, what);
  // Copies eight characters and the terminator, so each code passed in must be exactly eight
  // characters long.
  std::memcpy(ctx->error_code, code, 9);
  return false;
}

constexpr const char *kBooleanParameters[] = {
    "allow-duplicate-names", "byte-order-mark", "escape-uri-attributes", "include-content-type",
    "indent",                "omit-xml-declaration", "undeclare-prefixes"};

constexpr const char *kStringParameters[] = {"doctype-public", "doctype-system", "encoding", "html-version",
                                             "media-type",     "normalization-form", "version",
                                             "json-node-output-method", "item-separator"};

// Accepts a value without a type letter or one marked as untyped. Maps are not looked for here,
// which is why check_character_map tests its values for them as well.
bool is_string(const char *value) {
  char letter = carrier_letter(value);
  return letter == 0 || letter == kCarrierUntypedAtomic;
}

// Skips the mark and the letter behind it; a value without a mark is already plain text.
const char *string_of(const char *value) { return value[0] == kCarrierMark ? value + 2 : value; }

// use-character-maps: a map from single characters to strings.
bool check_character_map(XPathEvalContext *ctx, const char *value) {
  if (!xpath_carrier_is_map(value)) return coded(ctx, "XPTY0004", "use-character-maps", "must be a map");
  char **keys = nullptr, **values = nullptr;
  size_t count = 0;
  if (!xpath_carrier_map_entries(value, &keys, &values, &count)) return false;
  bool ok = true;
  for (size_t i = 0; ok && i < count; ++i) {
    if (!is_string(keys[i]) || !is_string(values[i]) || xpath_carrier_is_map(values[i]))
      ok = coded(ctx, "XPTY0004", "use-character-maps", "must map strings to strings");
    else if (xpath_utf8_length(string_of(keys[i])) != 1)
      ok = coded(ctx, "SEPM0016", "use-character-maps", "must have single characters as keys");
  }
  // Both arrays are freed whether or not an entry failed.
  free_items(keys, count);
  free_items(values, count);
  return ok;
}

bool read_parameter(XPathEvalContext *ctx, const char *key, const char *value, SerializeParams *out) {
  for (const char *name : kBooleanParameters)
    if (std::strcmp(key, name) == 0)
      return carrier_letter(value) == kCarrierBoolean || coded(ctx, "XPTY0004", key, "must be a boolean");
  // A match does not return, because item-separator is in this list and must still be stored
  // below.
  for (const char *name : kStringParameters)
    if (std::strcmp(key, name) == 0 && !is_string(value)) return coded(ctx, "XPTY0004", key, "must be a string");
  if (std::strcmp(key, "use-character-maps") == 0) return check_character_map(ctx, value);
  if (std::strcmp(key, "item-separator") == 0) {
    // Frees a separator that is already set before replacing it.
    qv::rt_free(out->item_separator);
    out->item_separator = qv::rt_strdup(string_of(value));
    return out->item_separator != nullptr;
  }
  // An unknown key is accepted and ignored.
  if (std::strcmp(key, "method") != 0) return true;
  if (!is_string(value) && carrier_letter(value) != kCarrierQName)
    return coded(ctx, "XPTY0004", key, "must be a string or a QName");
  constexpr struct {
    std::string_view name;
    OutputMethod method;
  } kMethods[] = {{"xml", OutputMethod::Xml},   {"xhtml", OutputMethod::Xhtml}, {"html", OutputMethod::Html},
                  {"text", OutputMethod::Text}, {"json", OutputMethod::Json},   {"adaptive", OutputMethod::Adaptive}};
  // The comparison is exact, so "XML" fails with SEPM0016 where "xml" matches.
  std::string_view name = string_of(value);
  for (const auto &m : kMethods)
    if (m.name == name) {
      out->method = m.method;
      return true;
    }
  return coded(ctx, "SEPM0016", key, "names no output method");
}

}  // namespace

SerializeParams::~SerializeParams() { qv::rt_free(item_separator); }

bool serialize_params_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index,
                          SerializeParams *out) {
  // A missing argument succeeds and leaves out as the caller set it up.
  if (index >= nargs) return true;
  const char *map_text = nullptr;
  QuorvelXPathResult *held = map_first_arg(ctx, args, nargs, index, &map_text);
  if (held == nullptr) return false;
  bool ok = true;
  if (map_text != nullptr) {
    char **keys = nullptr, **values = nullptr;
    size_t count = 0;
    ok = xpath_carrier_map_entries(map_text, &keys, &values, &count) == 1;
    // Entries read before a failing one stay stored in out.
    for (size_t i = 0; ok && i < count; ++i) ok = read_parameter(ctx, keys[i], values[i], out);
    free_items(keys, count);
    free_items(values, count);
  }
  // held is released last, after map_text has been used.
  xpath_result_free(held);
  return ok;
}
