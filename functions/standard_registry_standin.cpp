// Stand-ins for the function library until it lands: the standard table
// registers nothing (every call other than position() and last() is an
// unknown function) and the date shifts report texts they cannot read.
#include <cstdio>

#include "xpath/date_services.h"
#include "xpath/function_registry.h"

void xpath_function_registry_init_standard(XPathRegistry *) {}

int quorvel_dt_shift(const char *, char *, size_t, double) { return 0; }
int quorvel_dt_shift_months(const char *, char *, size_t, double) { return 0; }
int quorvel_dur_format_months(char *out, size_t out_size, double) {
  return std::snprintf(out, out_size, "P0M");
}
