// Public language versions: 1 (XPath 1.0), 3 (the default rules), 31
// (strict XPath 3.1).
#include "xpath/entry/version_check.h"

#include <cstdio>
#include <cstring>

#include "core/errors/last_error.h"
#include "quorvel.h"
#include "xpath/front/number_delimiting.h"
#include "xpath/front/version_scan.h"

// The version is tested before the text is scanned, so an unknown version is reported as such
// whatever syntax the text uses. A NULL text returns without setting the thread's last error.
int xpath_version_check(const char *expression, int version) {
  if (expression == nullptr) return QUORVEL_ERROR_NULL;
  if (version != 1 && version != 3 && version != 31) {
    qv::set_last_error_message("unknown XPath language version %d (1, 3 or 31)", version);
    return QUORVEL_ERROR_INVALID;
  }
  // Only version 1 pays for this scan; under 3 and 31 the same text passes here.
  if (version == 1 && xpath_uses_3x_syntax(expression)) {
    qv::set_last_error_message("XPath 3.x syntax rejected in QUORVEL_XPATH_10 mode");
    return QUORVEL_ERROR_INVALID;
  }
  return QUORVEL_OK;
}

// A NULL text passes, and `message` is written only on failure, cut to `size` bytes.
bool xpath_strict_lexical_ok(const char *expression, char *message, size_t size) {
  if (expression == nullptr) return true;
  const XPathNumberMeetsName seen = xpath_number_meets_name(expression, std::strlen(expression));
  if (!seen.found) return true;
  std::snprintf(message, size, "XPST0003: a numeric literal runs into a name at line %d, column %d", seen.line,
                seen.column);
  return false;
}
