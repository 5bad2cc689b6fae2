// Stand-in for the XQuery front end until it is part of the library: no
// test compiles, so assertions and type alternatives are kept uncompiled.
#include "schema/xsd/xquery_tests.h"

QuorvelXQuery *xsd_xquery_compile(const char *) { return nullptr; }

void xsd_xquery_free(QuorvelXQuery *) {}
