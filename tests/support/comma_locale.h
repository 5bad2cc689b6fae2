// Switching the process to a locale whose decimal separator is a comma, for
// the tests that show number texts do not follow the locale.
#pragma once

#include <clocale>

namespace qvtest {

// True when such a locale is installed and now set (LC_ALL); the caller
// restores "C" afterwards.
inline bool enter_comma_locale() {
  const char *comma_locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"};
  for (const char *name : comma_locales)
    if (std::setlocale(LC_ALL, name)) return true;
  return false;
}

}  // namespace qvtest
