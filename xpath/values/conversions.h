// The boolean, number and string values of a result.
#pragma once

#include "xpath/values/result.h"

// Effective boolean value: 0 or 1.
int xpath_to_boolean(const QuorvelXPathResult *result);
// Number value; NaN when none can be read.
double xpath_to_number(const QuorvelXPathResult *result);
// number()'s value: the number value, NaN for a typed value that has no
// cast to xs:double (a date, duration, URI, QName or binary).
double xpath_number_function_value(const QuorvelXPathResult *result);
// The same in an evaluation: from XPath 2.0 on (the 1.0 compatibility mode
// too) a text reads as the cast to xs:double reads it ("INF", "-INF", a
// leading '+'); XPath 1.0 rules read an XPath Number only.
struct XPathEvalContext;
double xpath_number_function_value_in(const XPathEvalContext *ctx, const QuorvelXPathResult *result);
// The same, with trailing white space after a number in a text allowed or
// not.
double xpath_number_value(const QuorvelXPathResult *result, bool trailing_space);
// The number of one item: a typed numeric item's value, else its string
// value read as an XPath Number (NaN for anything else). *no_memory is set
// when its text could not be had.
double xpath_item_number(const QuorvelNode *item, bool trailing_space, bool *no_memory);
// String value as a new heap string ("" for NULL and empty sets); NULL only
// when memory runs out.
char *xpath_to_string(const QuorvelXPathResult *result);
// The text of a number result in the form its typed flag names: the exact
// integer when the integer flag is set, else the cast form of its type for
// kNumberTextXsd (a result of an XPath 2.0+ evaluation), plain decimals for
// kNumberTextDecimal, the XPath 1.0 form otherwise.
char *xpath_number_result_text(const QuorvelXPathResult *result);
// The text of a number result as the XPath 2.0+ modes cast it to a string:
// the exact integer, the exact decimal, xs:double and xs:float in their
// cast forms ("1.0E6"), an untyped number in the canonical XSD form. New
// heap string; NULL when memory runs out.
char *xpath_number_cast_text(const QuorvelXPathResult *result);
// The effective boolean value of a one-item set holding this item text.
int xpath_item_text_boolean(const char *text, bool sequence);
