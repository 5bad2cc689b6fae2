// The string value of an instruction's content that makes more than text
// (XSLT 2.0 simple content): the content runs as a sequence constructor and
// its items are joined.
#include "core/memory/alloc.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xslt/model/engine.h"

namespace {

// xsl:value-of and xsl:attribute join the items of their content with
// nothing unless told otherwise; comments, instructions and namespaces
// with a space.
const char *default_separator(const XsltInstruction *instruction) {
  return instruction->opcode == kXsltValueOf || instruction->opcode == kXsltAttribute ? "" : " ";
}

}  // namespace

int xslt_simple_content(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                        char **text) {
  *text = nullptr;
  QuorvelXPathResult *items = xslt_capture_sequence(state, instruction->body, context, false);
  if (!items) return -1;
  char *separator = instruction->value_separator ? eval_avt(state, instruction->value_separator, context) : nullptr;
  if (!instruction->value_separator || separator)
    *text = value_of_simple_content(items->value.nodes, separator ? separator : default_separator(instruction));
  quorvel_free_string(separator);
  xslt_release_value(items);
  if (!*text && !state->failed) xslt_fail(state, "out of memory while joining content");
  return state->failed ? -1 : 0;
}
