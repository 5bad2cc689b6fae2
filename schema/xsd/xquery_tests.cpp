// The tests of assertions and type alternatives, compiled with the XQuery
// front end.
#include "schema/xsd/xquery_tests.h"

#include <cstring>

QuorvelXQuery *xsd_xquery_compile(const char *text) {
  return text ? quorvel_xquery_parse(text, std::strlen(text)) : nullptr;
}

void xsd_xquery_free(QuorvelXQuery *query) { quorvel_xquery_free(query); }
