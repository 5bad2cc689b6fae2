// Tail calls: the instructions a template's or a function's body ends
// with. A call there runs in place of its caller (the caller's variables
// are gone by then, its parameters already evaluated), so recursion by a
// call made last runs in constant stack.
#include "xslt/compile/xslt_compile.h"

namespace {

// Calls `mark` with the last instruction of each list whose end ends the
// body: the body itself, and the branches of an xsl:if or xsl:choose that
// ends such a list.
template <typename Mark>
void for_each_tail(XsltInstruction *body, Mark mark) {
  // Branches past this many open at once keep ordinary calls.
  constexpr size_t kMaxLists = 64;
  XsltInstruction *lists[kMaxLists];
  size_t count = 0;
  lists[count++] = body;
  while (count > 0) {
    XsltInstruction *list = lists[--count];
    // xsl:on-empty and xsl:on-non-empty read what the list made.
    if (list == nullptr || list->conditional_content) continue;
    XsltInstruction *last = list;
    while (last->next != nullptr) last = last->next;
    if (last->opcode == kXsltIf) {
      if (count < kMaxLists) lists[count++] = last->body;
    } else if (last->opcode == kXsltChoose) {
      for (XsltInstruction *branch = last->body; branch != nullptr && count < kMaxLists; branch = branch->next)
        if (branch->opcode == kXsltWhen || branch->opcode == kXsltOtherwise) lists[count++] = branch->body;
    } else {
      mark(last);
    }
  }
}

}  // namespace

void xslt_mark_tail_calls(XsltTemplate *tmpl) {
  // A template whose result is converted to a declared type needs the
  // whole result of its body, which a call in its place would not hand back.
  if (tmpl == nullptr || tmpl->declared_type != nullptr) return;
  for_each_tail(tmpl->body, [](XsltInstruction *last) {
    if (last->opcode == kXsltCallTemplate || last->opcode == kXsltApplyTemplates) last->tail_call = 1;
  });
}

void xslt_mark_function_tail_calls(XsltFunction *function) {
  if (function == nullptr || !function->is_xsl) return;
  for_each_tail(function->body, [](XsltInstruction *last) {
    if (last->opcode == kXsltSequence && last->select != nullptr && last->sort_keys == nullptr) last->tail_call = 1;
  });
}
