// The tape parser's settings, read from the environment once per process.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "parser/il_tape.h"

namespace {

constexpr size_t kDefaultMinLength = 65536;

bool is_set(const char *value) { return value && value[0] != '\0'; }

IlSettings read_settings() {
  IlSettings settings{};
  settings.enabled = is_set(std::getenv("QUORVEL_INTERLEAVED"));
  const char *min = std::getenv("QUORVEL_IL_MIN");
  settings.min_length = is_set(min) ? il_parse_min_length(min) : kDefaultMinLength;
  return settings;
}

}  // namespace

size_t il_parse_min_length(const char *value) {
  const char *end = value + std::strlen(value);
  const char *p = value;
  if (p < end && *p == '+') ++p;
  long long parsed = 0;
  auto result = std::from_chars(p, end, parsed);
  // Too large to read: no input is that long.
  if (result.ec == std::errc::result_out_of_range && *p != '-') return SIZE_MAX;
  if (result.ec != std::errc() || parsed < 1) return 0;
  return static_cast<size_t>(parsed);
}

const IlSettings &il_settings() {
  // A one-time initialisation shared by every thread.
  static const IlSettings settings = read_settings();
  return settings;
}
