// Stand-ins for key() and the accumulator functions until the key and
// accumulator indexes exist: each answers an empty node set.
#include "xpath/result.h"
#include "xslt/key_functions.h"

QuorvelXPathResult *xslt_fn_key(XPathEvalContext *, XPathAstNode **, size_t, void *, int, int) {
  return xpath_result_new(QUORVEL_XPATH_NODESET);
}

QuorvelXPathResult *xslt_fn_accumulator_before(XPathEvalContext *, XPathAstNode **, size_t, void *, int, int) {
  return xpath_result_new(QUORVEL_XPATH_NODESET);
}

QuorvelXPathResult *xslt_fn_accumulator_after(XPathEvalContext *, XPathAstNode **, size_t, void *, int, int) {
  return xpath_result_new(QUORVEL_XPATH_NODESET);
}
