// The exported apply functions.
#include "xslt/model/apply_internal.h"

extern "C" {

QUORVEL_API QuorvelDocument *quorvel_xslt_apply(const QuorvelXslt *xslt, QuorvelDocument *source) {
  // A null array with a count of zero runs the transform without parameters; the result is null
  // when the run fails.
  return apply_doc_ex(xslt, source, nullptr, 0);
}

QUORVEL_API QuorvelDocument *quorvel_xslt_apply_params(const QuorvelXslt *xslt, QuorvelDocument *source,
                                                       const char *const *params, size_t count) {
  return apply_doc_ex(xslt, source, params, count);
}

QUORVEL_API char *quorvel_xslt_apply_string(const QuorvelXslt *xslt, QuorvelDocument *source) {
  // Direct output is returned as text here, without the parse into a tree that apply_doc_ex makes;
  // the caller releases it with quorvel_free_string.
  return apply_string_ex(xslt, source, nullptr, 0);
}

QUORVEL_API char *quorvel_xslt_apply_string_params(const QuorvelXslt *xslt, QuorvelDocument *source,
                                                   const char *const *params, size_t count) {
  return apply_string_ex(xslt, source, params, count);
}

}  // extern "C"
