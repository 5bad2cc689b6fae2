// The number at the start of a text, read without the process locale.
#include <cctype>
#include <charconv>
#include <cstring>

#include "xpath/operators.h"

double xpath_leading_number(const char *text) {
  if (text == nullptr) return 0;
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  const char *end = text;
  if (*end == '-' || *end == '+') ++end;
  const char *digits = end;
  while (std::isdigit(static_cast<unsigned char>(*end))) ++end;
  if (*end == '.') {
    ++end;
    while (std::isdigit(static_cast<unsigned char>(*end))) ++end;
  }
  // Without a digit the result is 0: "-" stops at digits, and "-." ends one past it on a dot. ".5"
  // and "5." go on.
  if (end == digits || (end == digits + 1 && *digits == '.')) return 0;
  double value = 0;
  // std::from_chars accepts a leading minus but no plus, so the plus is skipped.
  const char *start = *text == '+' ? text + 1 : text;
  std::from_chars(start, end, value);
  return value;
}
