// Typed readings of text values, independent of the process locale.
#include <charconv>
#include <cstring>

#include "output/plan.h"

namespace {

const char *skip_blanks(const char *p, const char *end) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  return p;
}

// The whole text must be a decimal number that fits: " +42" reads as 42, while "42 " and "42x"
// fail because parsing stops before end.
bool read_integer(const char *p, const char *end, int64_t *out) {
  p = skip_blanks(p, end);
  // from_chars accepts no leading plus, so it is skipped here. In "+-5" it is left in place, which
  // makes the parse fail instead of reading -5.
  if (p < end && *p == '+' && p + 1 < end && p[1] != '-') ++p;
  auto [stop, error] = std::from_chars(p, end, *out, 10);
  return error == std::errc() && stop == end;
}

// Skips line breaks, vertical tabs and form feeds too, unlike skip_blanks; trailing whitespace
// still makes the reading fail.
bool read_float(const char *p, const char *end, double *out) {
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  if (p < end && *p == '+' && p + 1 < end && p[1] != '-') ++p;
  auto [stop, error] = std::from_chars(p, end, *out, std::chars_format::general);
  return error == std::errc() && stop == end;
}

// Tests only the start of the text, ignoring ASCII case; word itself must be in lower case.
bool equals_folded(const char *p, const char *end, const char *word) {
  size_t length = std::strlen(word);
  if (static_cast<size_t>(end - p) < length) return false;
  for (size_t i = 0; i < length; ++i) {
    char c = p[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

bool read_bool(const char *p, const char *end, uint8_t *out) {
  p = skip_blanks(p, end);
  size_t length = 0;
  if (equals_folded(p, end, "true")) {
    *out = 1, length = 4;
  } else if (equals_folded(p, end, "false")) {
    *out = 0, length = 5;
  } else if (p < end && (*p == '0' || *p == '1')) {
    *out = *p == '1', length = 1;
  } else {
    return false;
  }
  // Only blanks may follow the word or digit, so "TRUE " is accepted, while "truex" and "10" are
  // not.
  return skip_blanks(p + length, end) == end;
}

}  // namespace

// NULL text is read as empty, which fails for all three types. A failed reading may still have
// written its field, as "42x" does with 42, so the field counts only when typed is set.
void plan_value_parse_typed(QuorvelPlanValue *value) {
  const char *p = value->text ? value->text : "";
  const char *end = p + (value->text ? value->length : 0);
  bool typed = false;
  switch (value->type_tag) {
    case QUORVEL_PLAN_TYPE_INT:
      typed = read_integer(p, end, &value->integer);
      break;
    case QUORVEL_PLAN_TYPE_FLOAT:
      typed = read_float(p, end, &value->real);
      break;
    case QUORVEL_PLAN_TYPE_BOOL:
      typed = read_bool(p, end, &value->boolean);
      break;
    default:
      break;
  }
  value->typed = typed;
}
