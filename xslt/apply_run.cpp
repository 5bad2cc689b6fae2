// Running a transform for the apply functions: direct output first when
// the stylesheet allows it, again in tree mode when the run asks for that,
// and no state at all for a failed run or a direct text that lost bytes.
#include "output/output_buffer.h"
#include "xslt/apply_internal.h"
#include "xslt/engine.h"

namespace {

// A finished run whose output is complete, else NULL (the state released).
XsltTransformState *usable(XsltTransformState *state) {
  if (!state) return nullptr;
  bool lost_text = state->direct_mode && (!state->direct_output || state->direct_output->error);
  if (state->failed || lost_text) {
    if (state->failed) xslt_report_failure(state);
    xslt_exec_free(state);
    return nullptr;
  }
  return state;
}

}  // namespace

XsltTransformState *xslt_apply_run(const QuorvelXslt *xslt, QuorvelDocument *source, const char *const *params,
                                   size_t count, XsltSecondaryOutput *secondary) {
  if (!xslt || !xslt->stylesheet || !source) return nullptr;
  XsltTransformState *state = transform_doc_ex(xslt->stylesheet, xslt->document, source, 1, params, count, secondary);
  if (state && state->direct_mode && state->direct_fallback) {
    xslt_exec_free(state);
    state = transform_doc_ex(xslt->stylesheet, xslt->document, source, 0, params, count, secondary);
  }
  return usable(state);
}

QuorvelDocument *xslt_take_result_document(XsltTransformState *state) {
  QuorvelDocument *doc = state->result_document;
  state->result_document = nullptr;
  return doc;
}
