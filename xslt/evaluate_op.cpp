// xsl:evaluate: the text of its xpath expression compiled at run time and
// evaluated with the transform's variables and its own with-params; the
// value is written as text. A text that does not compile writes nothing.
#include "core/alloc.h"
#include "core/document.h"
#include "functions/handler_support.h"
#include "xpath/node_array.h"
#include "xslt/engine.h"

namespace {

// The context node of the evaluated expression: the first node of the
// context-item expression, else the source's document node.
QuorvelNode *dynamic_context(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context) {
  if (instruction->context_item != nullptr) {
    QuorvelXPathResult *item = xslt_eval(state, instruction->context_item, context);
    QuorvelNode *node = item != nullptr ? fn_first_item(item) : nullptr;
    xslt_release_value(item);
    if (node != nullptr && !xpath_item_is_marker(node)) return node;
  }
  return quorvel_document_get_node(state->source_document);
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_evaluate) {
  QuorvelXPathResult *source = xslt_eval(state, instruction->select, context);
  char *text = source != nullptr ? result_to_string(source) : nullptr;
  xslt_release_value(source);
  if (text == nullptr) return 0;
  QuorvelXPathCompiled *compiled = quorvel_xpath_compile(text);
  qv::rt_free(text);
  if (compiled == nullptr) return 0;
  QuorvelNode *node = dynamic_context(state, instruction, context);
  XsltVariableBinding *mark = state->variables;
  for (const XsltInstruction *in = instruction->body; in != nullptr; in = in->next) {
    if (in->opcode != kXsltWithParam || in->name == nullptr) continue;
    xslt_push_var(state, in->name, xslt_select_or_content(state, in, context));
  }
  QuorvelXPathResult *value = state->failed ? nullptr : xslt_eval(state, compiled, node);
  xslt_pop_vars_to(state, mark);
  quorvel_xpath_compiled_free(compiled);
  if (value == nullptr) return 0;
  char *written = value_of_string(state, value);
  xslt_release_value(value);
  if (written == nullptr) {
    xslt_fail(state, "xsl:evaluate: out of memory");
    return -1;
  }
  XsltInstruction as_text{};
  as_text.opcode = kXsltText;
  as_text.text = written;
  int result = op_text(state, &as_text, context);
  qv::rt_free(written);
  return result;
}
