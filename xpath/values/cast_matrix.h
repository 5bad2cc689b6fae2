// Which atomic types cast to which (the casting table of XPath and XQuery
// Functions and Operators 3.1, section 19.1), and the value a typed source
// gives before the target reads it: a dateTime cast to xs:date keeps its
// date and timezone, a duration cast to xs:yearMonthDuration its months, a
// number cast to xs:boolean its truth.
#pragma once

#include <string_view>

#include "xpath/context/eval_context.h"
#include "xpath/values/result.h"

enum class CastSource { Untyped, Typed, Refused };

// The source's type name for casting: "xs:string" for strings without a
// type, "xs:untypedAtomic" for nodes, the numeric type for numbers,
// "xs:boolean" for booleans; empty when the value is not one atomic item.
std::string_view xpath_cast_source_type(const QuorvelXPathResult *value);

// Whether a value of type `source` may be cast to `target` at all (a
// string or untypedAtomic source may be cast to any type).
bool xpath_cast_allowed(std::string_view source, std::string_view target);

// The text a value of type `source` with lexical form `text` gives to
// `target`, in `out`; false when the cast needs no conversion (the text is
// read as it is).
bool xpath_cast_convert(std::string_view source, std::string_view text, std::string_view target, char *out,
                        size_t size);

// Whether the text is an xs:duration in the lexical space ("-P1Y2M3DT4H5M6.7S",
// each part optional but one, in that order, a fraction on seconds only).
bool xpath_duration_text_valid(std::string_view text);

// `value cast as type` for one atomic value: the typed result, or NULL with
// the error (FORG0001, XPTY0004) in the context.
QuorvelXPathResult *xpath_cast_value(XPathEvalContext *ctx, const QuorvelXPathResult *value, std::string_view type);
