// Tail calls: the xsl:call-template instructions a template's body ends
// with. Such a call runs in place of its caller (the caller's variables
// are gone by then, its with-params already evaluated), so a template that
// recurses by calling itself last runs in constant stack.
#include "xslt/compile/xslt_compile.h"

void xslt_mark_tail_calls(XsltTemplate *tmpl) {
  // A template whose result is converted to a declared type needs the
  // whole result of its body, which a call in its place would not hand back.
  if (tmpl == nullptr || tmpl->declared_type != nullptr) return;
  // The lists whose last instruction ends the body; branches past this
  // many open at once keep ordinary calls.
  constexpr size_t kMaxLists = 64;
  XsltInstruction *lists[kMaxLists];
  size_t count = 0;
  lists[count++] = tmpl->body;
  while (count > 0) {
    XsltInstruction *list = lists[--count];
    // xsl:on-empty and xsl:on-non-empty read what the list made.
    if (list == nullptr || list->conditional_content) continue;
    XsltInstruction *last = list;
    while (last->next != nullptr) last = last->next;
    if (last->opcode == kXsltCallTemplate) {
      last->tail_call = 1;
    } else if (last->opcode == kXsltIf) {
      if (count < kMaxLists) lists[count++] = last->body;
    } else if (last->opcode == kXsltChoose) {
      for (XsltInstruction *branch = last->body; branch != nullptr && count < kMaxLists; branch = branch->next)
        if (branch->opcode == kXsltWhen || branch->opcode == kXsltOtherwise) lists[count++] = branch->body;
    }
  }
}
