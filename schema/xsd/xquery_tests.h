// Compiling the XQuery tests of assertions and type alternatives.
#pragma once

#include "schema/xsd/model.h"

// The compiled query, or NULL when the text does not compile.
QuorvelXQuery *xsd_xquery_compile(const char *text);
void xsd_xquery_free(QuorvelXQuery *query);
