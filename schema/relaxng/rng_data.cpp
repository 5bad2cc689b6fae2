// Checking text against `data` and `value` patterns: the integer types,
// the parameters pattern, length, minLength, maxLength and the four
// bounds, and value equality by type.
#include <charconv>
#include <cstring>

#include "core/regex/whole_match.h"
#include "core/regex/schema_regex.h"
#include "schema/relaxng/rng_validate.h"

namespace qv {
namespace {

// The next white-space separated token of [*at, end), or false at the end.
bool next_token(const char *&at, const char *end, const char *&token, size_t &length) {
  while (at < end && rng_is_space(static_cast<unsigned char>(*at))) ++at;
  if (at == end) return false;
  token = at;
  while (at < end && !rng_is_space(static_cast<unsigned char>(*at))) ++at;
  length = static_cast<size_t>(at - token);
  return true;
}

// Equality of two texts with white space collapsed: the same tokens.
bool same_tokens(const char *a, size_t a_length, const char *b, size_t b_length) {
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
    if (!a_more) return true;
    if (a_token_length != b_token_length || std::memcmp(a_token, b_token, a_token_length) != 0) return false;
  }
}

size_t character_count(const char *text, size_t length) {
  size_t count = 0;
  for (size_t i = 0; i < length; ++i) {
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
  if (text < end && *text == '+' && (end - text < 2 || text[1] != '-')) ++text;
  T value{};
  if (std::from_chars(text, end, value).ec != std::errc{}) return T{};
  return value;
}

bool parameter_holds(const RngPattern *param, const char *text, size_t length) {
  const char *name = param->name != nullptr ? param->name : "";
  const char *limit = param->text != nullptr ? param->text : "";
  const size_t limit_length = std::strlen(limit);
  if (std::strcmp(name, "pattern") == 0) {
    if (param->regex != nullptr) return regex_whole_matches(param->regex, text, length) == 1;
    SchemaRegex regex(schema_regex_compile(limit));
    return regex.matches(text, length);
  }
  if (std::strcmp(name, "length") == 0 || std::strcmp(name, "minLength") == 0 ||
      std::strcmp(name, "maxLength") == 0) {
    const long long bound = leading_number<long long>(limit, limit_length);
    const auto characters = static_cast<long long>(character_count(text, length));
    if (name[0] == 'l') return characters == bound;
    if (name[1] == 'i') return characters >= bound;
    return characters <= bound;
  }
  const double value = leading_number<double>(text, length);
  const double bound = leading_number<double>(limit, limit_length);
  if (std::strcmp(name, "minInclusive") == 0) return bound <= value;
  if (std::strcmp(name, "maxInclusive") == 0) return bound >= value;
  if (std::strcmp(name, "minExclusive") == 0) return bound < value;
  if (std::strcmp(name, "maxExclusive") == 0) return bound > value;
  return true;
}

}  // namespace

bool rng_is_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

bool rng_data_matches(const RngPattern *data, const char *text, size_t length) {
  if (rng_is_integer_type(data->type) && !rng_integer_type_accepts(data->type, text, length)) return false;
  for (const RngPattern *param = data->first_child; param != nullptr; param = param->next) {
    if (param->kind == kRngParam && !parameter_holds(param, text, length)) return false;
  }
  return true;
}

bool rng_value_matches(const RngPattern *value, const char *text, size_t length) {
  const char *wanted = value->text != nullptr ? value->text : "";
  const size_t wanted_length = std::strlen(wanted);
  const char *type = value->type;
  if (rng_is_integer_type(type))
    return rng_integer_type_accepts(type, text, length) && rng_integers_equal(wanted, wanted_length, text, length);
  if (type != nullptr && (std::strcmp(type, "string") == 0 || std::strcmp(type, "normalizedString") == 0))
    return wanted_length == length && std::memcmp(wanted, text, length) == 0;
  return same_tokens(wanted, wanted_length, text, length);
}

}  // namespace qv
