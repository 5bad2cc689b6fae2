// Text capture and the placement of text and leaf nodes shared by the
// result-building instructions.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "xslt/model/engine.h"

// Runs the instructions with text going to a fresh buffer, then puts the caller's capture back, so
// captures can nest. The caller owns *text.
int xslt_capture_text(XsltTransformState *state, const XsltInstruction *first, QuorvelNode *context, char **text) {
  char *saved_text = state->capture_text;
  size_t saved_length = state->capture_length;
  size_t saved_capacity = state->capture_capacity;
  int32_t saved_capturing = state->capturing;
  QuorvelElement *saved_parent = state->output_parent;

  // One zeroed byte makes the captured text "" rather than null when the instructions write
  // nothing.
  char *buffer = static_cast<char *>(qv::rt_calloc(1, 1));
  state->capture_text = buffer;
  state->capture_length = 0;
  state->capture_capacity = buffer ? 1 : 0;
  state->capturing = kXsltCaptureTextOnly;
  // Without a parent, out_append_text_len sends text to the capture buffer instead of making a
  // node under the element being built.
  state->output_parent = nullptr;

  int result = first && buffer ? xslt_exec_instrs(state, first, context) : 0;

  // Read again from the state, because capture_append may have reallocated the buffer and left the
  // first pointer stale.
  char *captured = state->capture_text;
  state->output_parent = saved_parent;
  state->capture_text = saved_text;
  state->capture_length = saved_length;
  state->capture_capacity = saved_capacity;
  state->capturing = saved_capturing;
  *text = captured;
  return result;
}

int xslt_content_text(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                      char **text) {
  // A select expression wins over the body. From version 2 a body with content items is joined as
  // simple content; other bodies are captured as text.
  if (!instruction->select && instruction->content_items && state->stylesheet->version >= 2)
    return xslt_simple_content(state, instruction, context, text);
  if (!instruction->select) return xslt_capture_text(state, instruction->body, context, text);
  *text = nullptr;
  QuorvelXPathResult *value = xslt_eval(state, instruction->select, context);
  if (!value) {
    // A missing value is an error only when the run has failed; otherwise it counts as the empty
    // string.
    if (state->failed) return -1;
    *text = static_cast<char *>(qv::rt_calloc(1, 1));
    return 0;
  }
  if (instruction->value_separator) {
    char *separator = eval_avt(state, instruction->value_separator, context);
    *text = separator ? value_of_string_joined(value, separator) : nullptr;
    quorvel_free_string(separator);
  } else {
    *text = value_of_string(state, value);
  }
  xslt_release_value(value);
  // Turning the value or the separator into text can fail the run too, so the flag is tested again
  // here.
  return state->failed ? -1 : 0;
}

// A null node is taken as a failed allocation in the caller's node creation, so callers can pass a
// new node on unchecked.
void xslt_place_leaf(XsltTransformState *state, QuorvelNode *node) {
  if (!node) {
    xslt_fail(state, "out of memory building the result");
    return;
  }
  if (state->output_parent) {
    // The remembered last child is not updated here. append_hint rejects it later, since it now
    // has a next sibling.
    quorvel_element_append_child_internal(state->output_parent, node);
    document_record_child_change(state->result_document);
  } else {
    xslt_append_fragment_node(state, node);
  }
}

void xslt_declare_namespace(XsltTransformState *state, QuorvelElement *element, const char *prefix, const char *uri) {
  if (quorvel_element_add_namespace_definition(element, prefix, uri) != QUORVEL_OK)
    xslt_fail(state, "out of memory declaring a namespace");
}

// Null stands for both absent or empty text and failure; only the latter fails the run, so callers
// tell them apart by the state.
char *xslt_computed_text(XsltTransformState *state, const char *text, QuorvelNode *context) {
  if (!text || !*text) return nullptr;
  // Text without a brace has nothing to evaluate and is just copied.
  char *value = std::strchr(text, '{') ? eval_avt(state, text, context) : qv::rt_strdup(text);
  if (!value) xslt_fail(state, "out of memory evaluating \"%s\"", text);
  return value;
}

char *xslt_computed_name(XsltTransformState *state, const char *text, QuorvelNode *context) {
  char *value = xslt_computed_text(state, text, context);
  if (!value) return nullptr;
  // A lexical QName or NCName is read with its surrounding white space
  // collapsed away, as a cast to xs:QName does.
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  size_t length = std::strlen(value);
  size_t start = 0;
  while (start < length && space(value[start])) ++start;
  while (length > start && space(value[length - 1])) --length;
  // Trims in place: for "  ab " start is 2 and length 4, so two bytes move to the front and the
  // terminator goes to index 2. Text of white space alone becomes "", not null.
  if (start) std::memmove(value, value + start, length - start);
  value[length - start] = '\0';
  return value;
}
