// Handlers of format-number and format-integer.
#pragma once

#include "functions/support/core_functions.h"
#include "functions/numbers/number_format.h"
#include "functions/numbers/number_picture.h"

XPATH_CORE_HANDLER(fn_format_number_plain);
XPATH_CORE_HANDLER(fn_format_integer);

// format-number by the rules of XPath 3.1 with the given decimal format:
// the value (a numeric result; the empty sequence reads as NaN) formatted
// by the picture. NULL with *bad_picture set for a picture that breaks the
// rules, NULL alone when memory runs out.
char *format_number_value(XPathEvalContext *ctx, const QuorvelXPathResult *value, const char *picture,
                          const XPathDecimalFormat &format, bool *bad_picture);
// The same with every character of the decimal format given (an
// xsl:decimal-format may name any of them).
char *format_number_value_in(XPathEvalContext *ctx, const QuorvelXPathResult *value, const char *picture,
                             const NumberPictureFormat &format, bool *bad_picture);
