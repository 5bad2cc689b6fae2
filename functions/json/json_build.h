// JSON text read into values (parse-json, json-doc) and into the XML
// representation of json-to-xml, on the strict reader of json_pull.h.
#pragma once

#include <string_view>

#include "functions/json/json_options.h"
#include "xpath/context/eval_context.h"
#include "xpath/values/result.h"

// The value the JSON text stands for: maps, arrays, xs:double numbers,
// booleans, strings, the empty sequence for null. NULL with FOJS0001
// (syntax) or FOJS0003 (a duplicate key under reject) when the call fails.
QuorvelXPathResult *json_to_value(XPathEvalContext *ctx, std::string_view text, const JsonOptions &options,
                                  const char *function);
// The XML text of json-to-xml (elements in the functions namespace), a new
// heap text; NULL with the error in the context when the call fails.
char *json_to_xml_text(XPathEvalContext *ctx, std::string_view text, const JsonOptions &options);
