// Handlers of the map: and array: functions and deep-equal.
#pragma once

#include "functions/support/core_functions.h"

// Declares its handlers through XPATH_CORE_HANDLER, the macro their definitions also use, which
// keeps the signatures in step. The map handlers evaluate their own arguments, leave the input map
// unchanged and return a new result, or NULL when the call fails.
XPATH_CORE_HANDLER(fn_map_get);
XPATH_CORE_HANDLER(fn_map_size);
XPATH_CORE_HANDLER(fn_array_size);
XPATH_CORE_HANDLER(fn_map_keys);
XPATH_CORE_HANDLER(fn_map_contains);
XPATH_CORE_HANDLER(fn_map_put);
XPATH_CORE_HANDLER(fn_map_remove);
XPATH_CORE_HANDLER(fn_map_merge);
XPATH_CORE_HANDLER(fn_map_entry);
XPATH_CORE_HANDLER(fn_array_get);
XPATH_CORE_HANDLER(fn_array_append);
XPATH_CORE_HANDLER(fn_array_put);
XPATH_CORE_HANDLER(fn_array_remove);
XPATH_CORE_HANDLER(fn_array_head);
XPATH_CORE_HANDLER(fn_array_tail);
XPATH_CORE_HANDLER(fn_array_reverse);
XPATH_CORE_HANDLER(fn_array_subarray);
XPATH_CORE_HANDLER(fn_array_insert_before);
XPATH_CORE_HANDLER(fn_array_join);
XPATH_CORE_HANDLER(fn_deep_equal);
XPATH_CORE_HANDLER(fn_array_flatten);
XPATH_CORE_HANDLER(fn_map_find);
XPATH_CORE_HANDLER(fn_array_for_each_pair);
XPATH_CORE_HANDLER(fn_array_sort);
