// Handlers of format-number and format-integer.
#pragma once

#include "functions/core_functions.h"

XPATH_CORE_HANDLER(fn_format_number_plain);
XPATH_CORE_HANDLER(fn_format_integer);
