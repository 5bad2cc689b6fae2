// Reading the JSON functions' options maps (see json_options.h).
#include "functions/json/json_options.h"

#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/handler_support.h"
#include "functions/maps/map_array_args.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/result.h"

namespace {

// Reads an options map into a JsonOptions and checks it for the function being called.
// json_options_arg sets the default duplicates rule, splits the map into keys and values, and
// gives each pair to read_option, which checks type and value. Options that conflict are tested
// after the last pair. A value of the wrong type gives XPTY0004, and an unsuitable value or
// combination gives FOJS0005.
struct Named {
  const char *name;
  JsonDuplicates duplicates;
};

constexpr Named kParseDuplicates[] = {
    {"reject", JsonDuplicates::Reject}, {"use-first", JsonDuplicates::UseFirst}, {"use-last", JsonDuplicates::UseLast}};
// Offers retain where the other table has use-last, so use-last given to json-to-xml fails with
// FOJS0005.
constexpr Named kXmlDuplicates[] = {
    {"reject", JsonDuplicates::Reject}, {"use-first", JsonDuplicates::UseFirst}, {"retain", JsonDuplicates::Retain}};

// Returns false so that callers can return it directly; the nine bytes are the code and its
// terminator.
bool type_error(XPathEvalContext *ctx, const char *option) {
  xpath_context_error(ctx, "XPTY0004: the JSON option '%s' has a value of the wrong type", option);
  std::memcpy(ctx->error_code, "XPTY0004", 9);
  return false;
}

bool range_error(XPathEvalContext *ctx, const char *what) {
  xpath_context_error(ctx, "FOJS0005: %s", what);
  std::memcpy(ctx->error_code, "FOJS0005", 9);
  return false;
}

// A boolean option: false (XPTY0004) for a value of another type.
bool read_boolean(XPathEvalContext *ctx, const char *name, const char *value, bool *out) {
  // A carrier has its mark at index 0, its letter at 1 and its text from 2, so a 't' there means
  // "true".
  if (carrier_letter(value) != kCarrierBoolean) return type_error(ctx, name);
  *out = value[2] == 't';
  return true;
}

bool is_string(const char *value) {
  char letter = carrier_letter(value);
  return carrier_letter_is_string(letter) || letter == kCarrierUntypedAtomic;
}

bool read_option(XPathEvalContext *ctx, const char *key, const char *value, JsonOptionsOf of, JsonOptions *out) {
  if (std::strcmp(key, "liberal") == 0) return read_boolean(ctx, key, value, &out->liberal);
  if (std::strcmp(key, "escape") == 0) return read_boolean(ctx, key, value, &out->escape);
  if (std::strcmp(key, "validate") == 0) return read_boolean(ctx, key, value, &out->validate);
  if (std::strcmp(key, "indent") == 0) return read_boolean(ctx, key, value, &out->indent);
  if (std::strcmp(key, "duplicates") == 0) {
    if (!is_string(value)) return type_error(ctx, key);
    // Skips the mark and the letter of a typed value; an unmarked text is compared from its first
    // byte.
    const char *text = value[0] == kCarrierMark ? value + 2 : value;
    for (const Named &n : of == JsonOptionsOf::JsonToXml ? kXmlDuplicates : kParseDuplicates)
      if (std::strcmp(text, n.name) == 0) {
        out->duplicates = n.duplicates;
        return true;
      }
    return range_error(ctx, "the duplicates option has a value this function does not take");
  }
  if (std::strcmp(key, "fallback") == 0) {
    if (!carrier_is_function(value)) return type_error(ctx, key);
    // Frees a fallback set earlier, so setting it again does not leak. The value is copied because
    // the caller frees the map's entries after the loop.
    qv::rt_free(out->fallback);
    out->fallback = qv::rt_strdup(value);
    return out->fallback != nullptr;
  }
  return true;  // options of other functions and vendors are ignored
}

}  // namespace

// The fallback text is owned by the options, so copying the struct member by member would free it
// twice.
JsonOptions::~JsonOptions() { qv::rt_free(fallback); }

bool json_options_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, JsonOptionsOf of,
                      JsonOptions *out) {
  // Set before the test for a missing argument, so the default also holds when no options are
  // given.
  out->duplicates = of == JsonOptionsOf::JsonToXml ? JsonDuplicates::Retain : JsonDuplicates::UseFirst;
  if (index >= nargs) return true;
  const char *map_text = nullptr;
  // A NULL result means the evaluation failed; a result without a map text means a value of
  // another type, reported below. The result is held until the entries have been read.
  QuorvelXPathResult *held = map_first_arg(ctx, args, nargs, index, &map_text, ContainerKind::Map);
  if (held == nullptr) return false;
  char **keys = nullptr, **values = nullptr;
  size_t count = 0;
  bool ok = map_text != nullptr;
  if (!ok)
    type_error(ctx, "options");
  else if (!xpath_carrier_map_entries(map_text, &keys, &values, &count))
    ok = false;
  // Stops at the first refused option; the entries and the held result are still freed below.
  for (size_t i = 0; ok && i < count; ++i) ok = read_option(ctx, keys[i], values[i], of, out);
  free_items(keys, count);
  free_items(values, count);
  xpath_result_free(held);
  // Checked after the loop because the map may give the two options in either order.
  if (ok && out->escape && out->fallback != nullptr)
    return range_error(ctx, "the escape and fallback options cannot be used together");
  // Only a true value is refused, and only for json-to-xml.
  if (ok && out->validate && of == JsonOptionsOf::JsonToXml) {
    xpath_context_error(ctx, "FOJS0004: json-to-xml cannot validate: no schema is available");
    std::memcpy(ctx->error_code, "FOJS0004", 9);
    return false;
  }
  return ok;
}
