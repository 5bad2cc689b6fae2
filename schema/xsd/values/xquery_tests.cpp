// The tests of assertions and type alternatives, compiled with the XQuery
// front end and evaluated with the XQuery evaluator.
#include "schema/xsd/values/xquery_tests.h"

#include <cstring>

#include "xquery/evaluation.h"

QuorvelXQuery *xsd_xquery_compile(const char *text) {
  return text ? quorvel_xquery_parse(text, std::strlen(text)) : nullptr;
}

void xsd_xquery_free(QuorvelXQuery *query) { quorvel_xquery_free(query); }

bool xsd_xquery_true(const QuorvelXQuery *query, QuorvelDocument *doc, QuorvelElement *element, const char *name,
                     const char *value) {
  if (!query) return false;
  const char *names[] = {name};
  const char *values[] = {value};
  QuorvelXPathResult *result =
      xq_eval_impl(query, doc, quorvel_element_as_node(element), names, values, name ? 1 : 0);
  if (!result) return false;
  bool truth = quorvel_xpath_result_type(result) != QUORVEL_XPATH_FUNCTION && quorvel_xpath_result_boolean(result);
  quorvel_xpath_result_free(result);
  return truth;
}
