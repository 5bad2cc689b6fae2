// Checking text against `data` patterns: the integer type and the
// parameters pattern, length, minLength, maxLength and the four bounds.
#include <charconv>
#include <cstring>

#include "schema/regex/schema_regex.h"
#include "schema/relaxng/rng_validate.h"

namespace qv {
namespace {

bool is_integer(const char *text, size_t length) {
  size_t i = 0;
  if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == length) return false;
  for (; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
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
    if (param->regex != nullptr) return schema_regex_matches_whole(param->regex, text, length) == 1;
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
  if (data->type != nullptr && std::strcmp(data->type, "integer") == 0 && !is_integer(text, length)) return false;
  for (const RngPattern *param = data->first_child; param != nullptr; param = param->next) {
    if (param->kind == kRngParam && !parameter_holds(param, text, length)) return false;
  }
  return true;
}

}  // namespace qv
