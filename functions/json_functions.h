// Handlers of the JSON functions and serialize.
#pragma once

#include "functions/core_functions.h"

XPATH_CORE_HANDLER(fn_parse_json);
XPATH_CORE_HANDLER(fn_json_to_xml);
XPATH_CORE_HANDLER(fn_xml_to_json);
XPATH_CORE_HANDLER(fn_serialize);
