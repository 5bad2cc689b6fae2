// Handlers of the regular-expression functions and of the number
// formatting, math, numeric and random functions in the standard table.
#pragma once

#include "functions/support/core_functions.h"

XPATH_CORE_HANDLER(fn_matches);
XPATH_CORE_HANDLER(fn_replace);
XPATH_CORE_HANDLER(fn_tokenize);
XPATH_CORE_HANDLER(fn_analyze_string);
