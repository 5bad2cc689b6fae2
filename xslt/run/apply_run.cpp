// Running a transform for the apply functions: direct output first when
// the stylesheet allows it, again in tree mode when the run asks for that,
// and no state at all for a failed run or a direct text that lost bytes.
#include "output/output_buffer.h"
#include "xslt/model/apply_internal.h"
#include "xslt/model/engine.h"
#include "xslt/run/source_entities.h"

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
                                   size_t count, XsltSecondaryOutput *secondary, const XsltRunStart *start,
                                   bool for_tree) {
  if (!xslt || !xslt->stylesheet || !source) return nullptr;
  // Messages a caller receives are handed on as they come, which a
  // direct-output run (it may start again) cannot do.
  int allow_direct = start && start->message_handler ? 0 : 1;
  if (for_tree && xslt->stylesheet->direct_output_copies) allow_direct = 0;
  QuorvelDocument *reread = xslt_source_with_entities(source);
  if (reread) source = reread;
  XsltTransformState *state =
      transform_doc_ex(xslt->stylesheet, xslt->document, source, allow_direct, params, count, secondary, start, !for_tree);
  if (state && state->direct_mode && state->direct_fallback) {
    xslt_exec_free(state);
    state = transform_doc_ex(xslt->stylesheet, xslt->document, source, 0, params, count, secondary, start, !for_tree);
  }
  if (state)
    state->reread_source = reread;
  else
    quorvel_document_free(reread);
  return usable(state);
}

QuorvelDocument *xslt_take_result_document(XsltTransformState *state) {
  QuorvelDocument *doc = state->result_document;
  state->result_document = nullptr;
  return doc;
}
