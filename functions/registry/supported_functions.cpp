// The fixed list of XPath 1.0 core function names the library reports as
// supported. It is independent of any registry: functions registered beyond
// the core (ends-with, deep-equal, ...) are not listed.
#include <cstring>

#include "quorvel.h"

namespace {

constexpr const char *g_supported_functions[] = {
    "last",   "position",    "string", "concat", "starts-with", "contains",   "substring-before",
    "substring-after", "substring", "string-length", "normalize-space", "translate", "upper-case",
    "lower-case", "string-join", "boolean", "not", "true", "false", "lang", "number", "sum", "floor",
    "ceiling", "round", "count", "id", "local-name", "namespace-uri", "name", nullptr,
};
static_assert(sizeof g_supported_functions / sizeof g_supported_functions[0] == 31);

}  // namespace

extern "C" {

int quorvel_xpath_function_supported(const char *name) {
  if (!name) return 0;
  for (const char *const *p = g_supported_functions; *p; ++p)
    if (std::strcmp(*p, name) == 0) return 1;
  return 0;
}

const char *const *quorvel_xpath_supported_functions(void) { return g_supported_functions; }

}  // extern "C"
