// Compiling and evaluating the XQuery tests of assertions, assertion facets
// and type alternatives.
#pragma once

#include "schema/xsd/model/model.h"

// The compiled query, or NULL when the text does not compile.
QuorvelXQuery *xsd_xquery_compile(const char *text);
void xsd_xquery_free(QuorvelXQuery *query);

// Evaluates a compiled test with the element as context and, when `name` is
// given, the external variable of that name bound to the expression text
// `value`. True for a non-empty node set (a single typed item judged by its
// value), true, a number other than 0 and NaN, a non-empty string; false
// for anything else, for a NULL query and when evaluation fails.
bool xsd_xquery_true(const QuorvelXQuery *query, QuorvelDocument *doc, QuorvelElement *element, const char *name,
                     const char *value);
