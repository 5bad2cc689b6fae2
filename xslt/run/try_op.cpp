// xsl:try with its xsl:catch: an error raised in the body is caught, its
// message bound to $err:description while the catch runs. A stop asked
// for by xsl:message terminate="yes" is no error and passes through.
#include <cstring>

#include "xpath/values/result.h"
#include "core/memory/alloc.h"
#include "xslt/model/engine.h"

namespace {

const XsltInstruction *first_catch(const XsltInstruction *list) {
  for (const XsltInstruction *in = list; in != nullptr; in = in->next)
    if (in->opcode == kXsltCatch) return in;
  return nullptr;
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_try) {
  // The body is the try's list up to its first catch. The catch children
  // have no handler of their own, so the whole list runs as the body and
  // the compiled list is never changed: a template that re-enters this
  // try while its body runs finds the catch where it always is.
  const XsltInstruction *handler = first_catch(instruction->body);
  const int32_t saved_failed = state->failed;
  char saved_message[kXsltMessageSize];
  std::memcpy(saved_message, state->message, sizeof saved_message);
  state->failed = 0;
  // With a select attribute, its value is the try's (the content is then
  // only the catch clauses).
  int result = instruction->select ? op_sequence(state, instruction, context)
                                   : xslt_exec_instrs(state, instruction->body, context);
  if (!state->failed) {
    state->failed = saved_failed;
    std::memcpy(state->message, saved_message, sizeof saved_message);
    return result;
  }
  if (handler == nullptr) return result;
  QuorvelXPathResult *description = xpath_result_new(QUORVEL_XPATH_STRING);
  char *text = qv::rt_strndup(state->message, strnlen(state->message, sizeof state->message));
  if (description == nullptr || text == nullptr) {
    xslt_release_value(description);
    qv::rt_free(text);
    return -1;  // the error stands
  }
  description->value.string = text;
  state->failed = 0;
  state->message[0] = '\0';
  XsltVariableBinding *mark = state->variables;
  xslt_push_var(state, "err:description", description);
  result = handler->select ? op_sequence(state, handler, context) : xslt_exec_instrs(state, handler->body, context);
  xslt_pop_vars_to(state, mark);
  return result;
}
