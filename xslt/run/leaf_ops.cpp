// xsl:comment and xsl:processing-instruction.
#include <cstring>

#include "core/memory/alloc.h"
#include "output/output_buffer.h"
#include "xslt/model/engine.h"

namespace {

// While `capturing` is set, even direct mode takes the node path through xslt_place_leaf, so only
// an uncaptured, empty instruction is written straight to the text buffer.
bool direct_writing(const XsltTransformState *state) { return state->direct_mode && !state->capturing; }

// The length test comes first so the three reads stay inside the name; OR with 0x20 folds ASCII
// case, as 'X' (0x58) becomes 'x' (0x78).
bool is_xml_in_any_case(const char *name) {
  return std::strlen(name) == 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l';
}

// A target the result can carry: an NCName other than "xml" in any case.
// Otherwise the transform fails naming it.
bool target_ok(XsltTransformState *state, const char *target) {
  if (xslt_is_ncname(target) && !is_xml_in_any_case(target)) return true;
  xslt_fail(state, "xsl:processing-instruction: \"%s\" is not a valid target", target);
  return false;
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_comment) {
  // Without content: an empty comment.
  if (direct_writing(state) && !instruction->body && !instruction->select) {
    // A start tag still open must be closed first, or the comment would land inside it.
    direct_close_start_tag(state);
    buffer_append_len(state->direct_output, "<!---->", 7);
    return 0;
  }
  char *text = nullptr;
  int result = xslt_content_text(state, instruction, context, &text);
  // Tested before `result`: null text ends the run as out of memory, whatever was returned.
  if (!text) {
    xslt_fail(state, "out of memory capturing a comment");
    return -1;
  }
  char *safe = xslt_comment_safe(text);
  qv::rt_free(text);
  if (!safe) {
    xslt_fail(state, "out of memory writing a comment");
    return -1;
  }
  if (result == 0 && !state->failed) xslt_place_leaf(state, quorvel_comment_node_create(state->result_document, safe));
  qv::rt_free(safe);
  return result;
}

QUORVEL_XSLT_HANDLER(op_pi) {
  char *target = xslt_computed_name(state, instruction->name, context);
  if (state->failed) {
    qv::rt_free(target);
    return -1;
  }
  // An empty target is folded into null, so one test below covers both: no name check, and no node
  // placed.
  if (target && !*target) {
    qv::rt_free(target);
    target = nullptr;
  }
  if (target && !target_ok(state, target)) {
    qv::rt_free(target);
    return -1;
  }
  if (direct_writing(state) && !instruction->body && !instruction->select) {
    if (target) {
      OutputBuffer *out = state->direct_output;
      direct_close_start_tag(state);
      buffer_append_len(out, "<?", 2);
      buffer_append_len(out, target, std::strlen(target));
      buffer_append_len(out, "?>", 2);
      qv::rt_free(target);
    }
    return 0;
  }
  char *data = nullptr;
  int result = 0;
  // Without a target the content is still evaluated, so its result code and any failure reach the
  // caller although the text is dropped.
  if (instruction->body || instruction->select || !target) {
    result = xslt_content_text(state, instruction, context, &data);
  } else {
    // One zeroed byte is an empty string, which keeps null free to mean failure below.
    data = static_cast<char *>(qv::rt_calloc(1, 1));
  }
  char *safe = data ? xslt_pi_data_safe(data) : nullptr;
  qv::rt_free(data);
  if (!safe) {
    qv::rt_free(target);
    xslt_fail(state, "out of memory writing a processing instruction");
    return -1;
  }
  if (target && result == 0 && !state->failed)
    xslt_place_leaf(state, quorvel_pi_node_create(state->result_document, target, safe));
  qv::rt_free(safe);
  qv::rt_free(target);
  return result;
}
