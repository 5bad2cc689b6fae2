// Handlers of the XPath math namespace, abs, round-half-to-even and
// random-number-generator.
#pragma once

#include "functions/support/core_functions.h"

XPATH_CORE_HANDLER(fn_sqrt);
XPATH_CORE_HANDLER(fn_exp);
XPATH_CORE_HANDLER(fn_exp10);
XPATH_CORE_HANDLER(fn_log);
XPATH_CORE_HANDLER(fn_log10);
XPATH_CORE_HANDLER(fn_sin);
XPATH_CORE_HANDLER(fn_cos);
XPATH_CORE_HANDLER(fn_tan);
XPATH_CORE_HANDLER(fn_asin);
XPATH_CORE_HANDLER(fn_acos);
XPATH_CORE_HANDLER(fn_atan);
XPATH_CORE_HANDLER(fn_pow);
XPATH_CORE_HANDLER(fn_atan2);
XPATH_CORE_HANDLER(fn_pi);
XPATH_CORE_HANDLER(fn_abs);
XPATH_CORE_HANDLER(fn_round_half_even);
XPATH_CORE_HANDLER(fn_random_number_generator);

// The generator's number for a seed text (the FNV-1a hash of its bytes
// through one xorshift64* step), in [0, 1).
double random_number_of_seed(const char *seed, size_t length);
