// The instruction handler table. Slots whose instructions are read by their
// parent's handler (when, otherwise, with-param, the substring children of
// analyze-string, catch, on-completion, the merge children, map entries,
// on-empty) and the variable slot, which the instruction loop handles
// itself, stay empty: such an instruction met in a sequence does nothing.
#include <mutex>

#include "xslt/model/engine.h"

XsltOpHandler g_ops[kXsltOpcodeCount];

namespace {

void fill_ops() {
  g_ops[kXsltLiteralElement] = op_result_elem;
  g_ops[kXsltText] = op_text;
  g_ops[kXsltValueOf] = op_value_of;
  g_ops[kXsltSequence] = op_sequence;
  g_ops[kXsltForEach] = op_for_each;
  g_ops[kXsltIf] = op_if;
  g_ops[kXsltChoose] = op_choose;
  g_ops[kXsltCallTemplate] = op_call_template;
  g_ops[kXsltApplyTemplates] = op_apply_templates;
  g_ops[kXsltCopyOf] = op_copy_of;
  g_ops[kXsltCopy] = op_copy;
  g_ops[kXsltElement] = op_element;
  g_ops[kXsltAttribute] = op_attribute;
  g_ops[kXsltComment] = op_comment;
  g_ops[kXsltProcessingInstruction] = op_pi;
  g_ops[kXsltMessage] = op_message;
  g_ops[kXsltAssert] = op_assert;
  g_ops[kXsltNumber] = op_number;
  g_ops[kXsltAttributeSetRef] = op_attr_set_ref;
  g_ops[kXsltApplyImports] = op_apply_imports;
  g_ops[kXsltFuncResult] = op_func_result;
  g_ops[kXsltIterate] = op_iterate;
  g_ops[kXsltNextIteration] = op_next_iteration;
  g_ops[kXsltBreak] = op_break;
  g_ops[kXsltForEachGroup] = op_for_each_group;
  g_ops[kXsltEvaluate] = op_evaluate;
  g_ops[kXsltAnalyzeString] = op_analyze_string;
  g_ops[kXsltTry] = op_try;
  g_ops[kXsltOnNonEmpty] = op_on_non_empty;
  g_ops[kXsltWherePopulated] = op_where_populated;
  g_ops[kXsltNextMatch] = op_next_match;
  g_ops[kXsltFork] = op_fork;
  g_ops[kXsltNamespace] = op_namespace;
  g_ops[kXsltDocument] = op_document;
  g_ops[kXsltMerge] = op_merge;
  g_ops[kXsltResultDocument] = op_result_document;
  g_ops[kXsltUnknown] = op_unknown_xsl;
}

}  // namespace

void register_ops() {
  static std::once_flag once;
  std::call_once(once, fill_ops);
}
