// The regular-expression engine lives in core/regex, shared by the schema
// languages and the XPath functions.
#pragma once

#include "core/regex/schema_regex.h"
