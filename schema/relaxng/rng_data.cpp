// Checking text against `data` and `value` patterns: the integer types,
// the parameters pattern, length, minLength, maxLength and the four
// bounds, and value equality by type.
#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/text/xml_chars.h"
#include "core/regex/whole_match.h"
#include "core/regex/schema_regex.h"
#include "schema/relaxng/rng_validate.h"

namespace qv {
namespace {

// The next white-space separated token of [*at, end), or false at the end.
bool next_token(const char *&at, const char *end, const char *&token, size_t &length) {
  while (at < end && rng_is_space(static_cast<unsigned char>(*at))) ++at;
  // Trailing white space ends here, so it never yields an empty token.
  if (at == end) return false;
  // The token points into the caller's text and is not terminated; `at` stays just behind it,
  // ready for the next call.
  token = at;
  while (at < end && !rng_is_space(static_cast<unsigned char>(*at))) ++at;
  length = static_cast<size_t>(at - token);
  return true;
}

// Equality of two texts with white space collapsed: the same tokens.
bool same_tokens(const char *a, size_t a_length, const char *b, size_t b_length) {
  // Walks both texts in step, so no collapsed copy is needed: " a  b" equals "a b" but not "ab".
  const char *a_at = a;
  const char *b_at = b;
  for (;;) {
    const char *a_token = nullptr;
    const char *b_token = nullptr;
    size_t a_token_length = 0;
    size_t b_token_length = 0;
    const bool a_more = next_token(a_at, a + a_length, a_token, a_token_length);
    const bool b_more = next_token(b_at, b + b_length, b_token, b_token_length);
    if (a_more != b_more) return false;
    // Both ran out together with every pair equal; two blank texts are therefore equal too.
    if (!a_more) return true;
    if (a_token_length != b_token_length || std::memcmp(a_token, b_token, a_token_length) != 0) return false;
  }
}

size_t character_count(const char *text, size_t length) {
  size_t count = 0;
  for (size_t i = 0; i < length; ++i) {
    // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): the two bytes C3 A9 count
    // as one.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Reads a number the way the C library's conversions read a prefix
// (leading white space and a plus sign allowed), independent of the
// locale; text that does not start with a number reads as 0.
template <typename T>
T leading_number(const char *text, size_t length) {
  const char *end = text + length;
  while (text < end && rng_is_space(static_cast<unsigned char>(*text))) ++text;
  // std::from_chars rejects a leading plus, so it is skipped here. It stays in front of a minus,
  // so that "+-5" reads as 0 and not as -5.
  if (text < end && *text == '+' && (end - text < 2 || text[1] != '-')) ++text;
  T value{};
  // An out-of-range number also gives 0. Whatever follows the number is ignored: "12abc" reads as
  // 12.
  if (std::from_chars(text, end, value).ec != std::errc{}) return T{};
  return value;
}

bool parameter_holds(const RngPattern *param, const char *text, size_t length) {
  const char *name = param->name != nullptr ? param->name : "";
  const char *limit = param->text != nullptr ? param->text : "";
  const size_t limit_length = std::strlen(limit);
  if (std::strcmp(name, "pattern") == 0) {
    // A regex already attached to the parameter is used as it is; otherwise the pattern text is
    // compiled again on each call.
    if (param->regex != nullptr) return regex_whole_matches(param->regex, text, length) == 1;
    SchemaRegex regex(schema_regex_compile(limit));
    return regex.matches(text, length);
  }
  if (std::strcmp(name, "length") == 0 || std::strcmp(name, "minLength") == 0 ||
      std::strcmp(name, "maxLength") == 0) {
    const long long bound = leading_number<long long>(limit, limit_length);
    const auto characters = static_cast<long long>(character_count(text, length));
    // The three names differ within their first two letters: 'l' is length, then 'i' is minLength
    // and 'a' is maxLength.
    if (name[0] == 'l') return characters == bound;
    if (name[1] == 'i') return characters >= bound;
    return characters <= bound;
  }
  // The four bounds compare as doubles, whatever the data type is.
  const double value = leading_number<double>(text, length);
  const double bound = leading_number<double>(limit, limit_length);
  if (std::strcmp(name, "minInclusive") == 0) return bound <= value;
  if (std::strcmp(name, "maxInclusive") == 0) return bound >= value;
  if (std::strcmp(name, "minExclusive") == 0) return bound < value;
  if (std::strcmp(name, "maxExclusive") == 0) return bound > value;
  // A parameter with an unknown or absent name restricts nothing.
  return true;
}

// Whether the text is a lexical value of the XML Schema datatype; true for
// a name that is not one, and when memory runs out.
bool schema_type_accepts(const char *type, const char *text, size_t length) {
  char name[64];
  // snprintf returns the length it needed, so a type name of more than 60 characters does not fit
  // behind "xs:" and counts as no built-in type.
  if (std::snprintf(name, sizeof name, "xs:%s", type) >= static_cast<int>(sizeof name)) return true;
  char small[256];
  // The stack buffer serves texts of up to 255 bytes plus the NUL. Collapsing never lengthens the
  // text, so length + 1 is enough on the heap.
  char *copy = length < sizeof small ? small : static_cast<char *>(rt_alloc(length + 1));
  if (copy == nullptr) return true;
  // Every type but string and normalizedString collapses white space.
  const bool keep = std::strcmp(type, "string") == 0 || std::strcmp(type, "normalizedString") == 0;
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    const bool space = is_xml_space(text[i]);
    // When collapsing, a run of white space gives one blank, written at its last character and
    // only between other characters: " a  b " becomes "a b".
    if (keep || !space) {
      copy[used++] = text[i];
    } else if (used > 0 && !is_xml_space(text[i + 1 < length ? i + 1 : i]) && i + 1 < length) {
      copy[used++] = ' ';
    }
  }
  copy[used] = '\0';
  const int verdict = quorvel_xsd_builtin_valid(name, copy);
  if (copy != small) rt_free(copy);
  // Only a verdict of 0 rejects the text; any other result lets it pass.
  return verdict != 0;
}

// Whether the text, a QName read with the element's bindings, names
// `wanted` ("{uri}local").
bool qname_equals(const char *wanted, const char *text, size_t length, QuorvelElement *context) {
  while (length > 0 && is_xml_space(*text)) ++text, --length;
  while (length > 0 && is_xml_space(text[length - 1])) --length;
  // The brace splits `wanted` into the URI before it and the local name after it; without one
  // nothing can match.
  const char *close = std::strchr(wanted, '}');
  if (close == nullptr || !is_qname(std::string_view(text, length))) return false;
  const char *colon = static_cast<const char *>(std::memchr(text, ':', length));
  char prefix[256] = "";
  if (colon != nullptr) {
    const auto prefix_length = static_cast<size_t>(colon - text);
    // A prefix of 256 bytes or more does not fit the buffer and counts as a mismatch.
    if (prefix_length >= sizeof prefix) return false;
    std::memcpy(prefix, text, prefix_length);
    prefix[prefix_length] = '\0';
  }
  // A null prefix asks for the default namespace. If nothing is bound, an unprefixed name is in no
  // namespace (empty URI), while a prefixed name cannot match.
  const char *uri = quorvel_element_namespace_for_prefix(context, colon != nullptr ? prefix : nullptr);
  if (uri == nullptr) {
    if (colon != nullptr) return false;
    uri = "";
  }
  const char *local = colon != nullptr ? colon + 1 : text;
  const auto local_length = static_cast<size_t>(text + length - local);
  // Leaves out the opening brace: in "{u}a" the closing brace is at index 2, so the URI length is
  // 1. Lengths are compared before bytes, which keeps each memcmp inside both strings.
  const auto uri_length = static_cast<size_t>(close - wanted - 1);
  return std::strlen(uri) == uri_length && std::memcmp(uri, wanted + 1, uri_length) == 0 &&
         std::strlen(close + 1) == local_length && std::memcmp(close + 1, local, local_length) == 0;
}

}  // namespace

// Includes vertical tab and form feed (0x0B, 0x0C), which XML's own white space leaves out.
bool rng_is_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// The type is checked first, then each parameter; one failure rejects the text.
bool rng_data_matches(const RngPattern *data, const char *text, size_t length) {
  if (rng_is_integer_type(data->type) && !rng_integer_type_accepts(data->type, text, length)) return false;
  const char *library = data->datatype_library;
  // Other type names are checked only when the library is XML Schema's; under another library just
  // the parameters restrict the text.
  if (library != nullptr && std::strcmp(library, "http://www.w3.org/2001/XMLSchema-datatypes") == 0 &&
      data->type != nullptr && !schema_type_accepts(data->type, text, length))
    return false;
  for (const RngPattern *param = data->first_child; param != nullptr; param = param->next) {
    if (param->kind == kRngParam && !parameter_holds(param, text, length)) return false;
  }
  return true;
}

// The type picks the comparison: QNames by namespace and local name, integers by value, the two
// string types byte for byte, and the rest by tokens. A QName value not in "{uri}local" form, or
// without a context element, falls through to the later cases.
bool rng_value_matches(const RngPattern *value, const char *text, size_t length, QuorvelElement *context) {
  const char *wanted = value->text != nullptr ? value->text : "";
  const size_t wanted_length = std::strlen(wanted);
  const char *type = value->type;
  if (type != nullptr && std::strcmp(type, "QName") == 0 && wanted[0] == '{' && context != nullptr)
    return qname_equals(wanted, text, length, context);
  // The text must be valid for the type before the numbers are compared.
  if (rng_is_integer_type(type))
    return rng_integer_type_accepts(type, text, length) && rng_integers_equal(wanted, wanted_length, text, length);
  if (type != nullptr && (std::strcmp(type, "string") == 0 || std::strcmp(type, "normalizedString") == 0))
    return wanted_length == length && std::memcmp(wanted, text, length) == 0;
  return same_tokens(wanted, wanted_length, text, length);
}

}  // namespace qv
