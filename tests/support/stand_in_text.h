// Filling a template text whose stand-in letters name parts: each
// occurrence of the letter `value_letter` becomes `value` and each of
// `text_letter` becomes `text` (the inserted parts are not scanned again).
// Tables of expression forms × values use it to build their cases.
#pragma once

#include <string>

namespace qv_test {

inline std::string fill_stand_ins(const char *form, const std::string &value, const std::string &text,
                                  char value_letter = 'V', char text_letter = 'E') {
  std::string out;
  for (const char *p = form; *p != '\0'; ++p) {
    if (*p == value_letter)
      out += value;
    else if (*p == text_letter)
      out += text;
    else
      out += *p;
  }
  return out;
}

}  // namespace qv_test
