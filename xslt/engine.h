// The transform engine's internal interface: the driver and its variable
// stack, template selection and invocation, result-tree building and
// direct output, and the instruction handlers. Each group is implemented in
// its own files; this header is what they share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xslt/transform_state.h"

// ---- Driver, variable stack, dispatch -----------------------------------

// An instruction handler: 0 lets the enclosing sequence continue, any other
// value stops it and becomes the sequence's result.
using XsltOpHandler = int (*)(XsltTransformState *state, const XsltInstruction *instruction,
                              QuorvelNode *context);
inline constexpr size_t kXsltOpcodeCount = 50;
// The handler table, filled once per process by register_ops.
extern XsltOpHandler g_ops[kXsltOpcodeCount];
void register_ops();

// Runs a transform. NULL for NULL arguments, no memory for the state or the
// result document, or a failing apply-time parameter; a returned state may
// carry the error flag. `params` is a flat array of `param_count` (name,
// expression) pairs.
XsltTransformState *transform_doc_ex(const XsltCompiledStylesheet *stylesheet, QuorvelDocument *stylesheet_document,
                                     QuorvelDocument *source, int allow_direct, const char *const *params,
                                     size_t param_count);
// Runs an instruction list: 0 at its end (or stopped by the func:result or
// iteration-control flag), -1 when the error or stop flag stopped it,
// otherwise the non-zero result of the handler that stopped it.
int xslt_exec_instrs(XsltTransformState *state, const XsltInstruction *first, QuorvelNode *context);
// Evaluates an expression with the transform's variables; a new result
// owned by the caller, or NULL with the error flag set.
QuorvelXPathResult *xslt_eval(XsltTransformState *state, const QuorvelXPathCompiled *expression,
                              QuorvelNode *context);
// Runs a list into a scratch document and returns a node set holding that
// document's document node.
QuorvelXPathResult *xslt_capture_content(XsltTransformState *state, const XsltInstruction *first,
                                         QuorvelNode *context);
// The value of a variable, parameter or with-param instruction: its select,
// else one xsl:map, else its captured content, else NULL.
QuorvelXPathResult *xslt_instruction_value(XsltTransformState *state, const XsltInstruction *instruction,
                                           QuorvelNode *context);
// The value of an iteration or evaluate parameter: its select, else its
// captured content (one xsl:map included), else NULL.
QuorvelXPathResult *xslt_select_or_content(XsltTransformState *state, const XsltInstruction *instruction,
                                           QuorvelNode *context);
void xslt_push_var(XsltTransformState *state, const char *name, QuorvelXPathResult *value);
void xslt_pop_var(XsltTransformState *state);
void xslt_pop_vars_to(XsltTransformState *state, XsltVariableBinding *binding);
// Releases a value to the thread's result pool; NULL is ignored.
void xslt_release_value(QuorvelXPathResult *value);
// Records the first failure of the run: sets the error flag and, unless a
// message is already there, writes the formatted message (cut to fit).
void xslt_fail(XsltTransformState *state, const char *format, ...) __attribute__((format(printf, 2, 3)));
void xslt_exec_free(XsltTransformState *state);
// Releases what the control instructions and the XSLT functions keep in a
// state (loaded documents, func:function bindings, generated identifiers)
// and prints the xsl:message lines a direct-mode run held back, unless the
// run fell back to tree mode. Called by xslt_exec_free.
void xslt_release_run_records(XsltTransformState *state);

// ---- Template selection (built-in rules, next-match) ---------------------

const XsltTemplate *xslt_select_template(XsltTransformState *state, QuorvelNode *node, const char *mode,
                                         int32_t minimum_import_depth);
// -1: the caller applies the classic built-in rules; 0: done; 1: failure;
// any other value: the non-zero result of what it ran.
int builtin_no_match(XsltTransformState *state, const char *mode, QuorvelNode *node);

// ---- Template invocation, attribute sets, value templates ----------------

int xslt_invoke_template(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *context,
                         const XsltInstruction *caller_children);
void xslt_apply_attr_sets(XsltTransformState *state, const XsltInstruction *instruction, QuorvelElement *element,
                          QuorvelNode *context);
// A new heap string owned by the caller (quorvel_free_string), or NULL when
// memory runs out.
char *eval_avt(XsltTransformState *state, const char *text, QuorvelNode *context);
QuorvelXPathResult *eval_xsl_map(XsltTransformState *state, const XsltInstruction *map, QuorvelNode *context);

// ---- Result-tree building and direct output ------------------------------

void out_place_elem(XsltTransformState *state, QuorvelElement *parent, QuorvelElement *element);
void out_append_text(XsltTransformState *state, QuorvelElement *parent, const char *text);
XsltNodeCell *xslt_append_fragment_node(XsltTransformState *state, QuorvelNode *node);
QuorvelElement *out_copy_elem(XsltTransformState *state, QuorvelElement *parent, QuorvelElement *source);
void copy_node_deep(XsltTransformState *state, QuorvelNode *source, QuorvelElement *parent);
int result_ns_in_scope(QuorvelElement *element, const char *prefix, const char *uri);
// A new heap string, NULL when memory runs out.
char *value_of_string(XsltTransformState *state, const QuorvelXPathResult *result);
// Swaps in a scratch document (captured content, secondary results) and
// puts the saved output position back afterwards.
struct XsltOutputSave {
  QuorvelDocument *result_document;
  QuorvelElement *output_parent;
  XsltPlacement placement;
  char *capture_text;
  size_t capture_length;
  size_t capture_capacity;
  int32_t capturing;
};
void xslt_output_save(XsltTransformState *state, XsltOutputSave *save);
void xslt_output_restore(XsltTransformState *state, const XsltOutputSave *save);

// ---- Instruction handlers ------------------------------------------------

#define QUORVEL_XSLT_HANDLER(name) \
  int name(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context)
QUORVEL_XSLT_HANDLER(op_result_elem);
QUORVEL_XSLT_HANDLER(op_text);
QUORVEL_XSLT_HANDLER(op_value_of);
QUORVEL_XSLT_HANDLER(op_sequence);
QUORVEL_XSLT_HANDLER(op_for_each);
QUORVEL_XSLT_HANDLER(op_if);
QUORVEL_XSLT_HANDLER(op_choose);
QUORVEL_XSLT_HANDLER(op_call_template);
QUORVEL_XSLT_HANDLER(op_apply_templates);
QUORVEL_XSLT_HANDLER(op_copy_of);
QUORVEL_XSLT_HANDLER(op_copy);
QUORVEL_XSLT_HANDLER(op_element);
QUORVEL_XSLT_HANDLER(op_attribute);
QUORVEL_XSLT_HANDLER(op_comment);
QUORVEL_XSLT_HANDLER(op_pi);
QUORVEL_XSLT_HANDLER(op_message);
QUORVEL_XSLT_HANDLER(op_number);
QUORVEL_XSLT_HANDLER(op_attr_set_ref);
QUORVEL_XSLT_HANDLER(op_apply_imports);
QUORVEL_XSLT_HANDLER(op_func_result);
QUORVEL_XSLT_HANDLER(op_iterate);
QUORVEL_XSLT_HANDLER(op_next_iteration);
QUORVEL_XSLT_HANDLER(op_break);
QUORVEL_XSLT_HANDLER(op_for_each_group);
QUORVEL_XSLT_HANDLER(op_evaluate);
QUORVEL_XSLT_HANDLER(op_analyze_string);
QUORVEL_XSLT_HANDLER(op_try);
QUORVEL_XSLT_HANDLER(op_on_non_empty);
QUORVEL_XSLT_HANDLER(op_where_populated);
QUORVEL_XSLT_HANDLER(op_next_match);
QUORVEL_XSLT_HANDLER(op_fork);
QUORVEL_XSLT_HANDLER(op_namespace);
QUORVEL_XSLT_HANDLER(op_document);
QUORVEL_XSLT_HANDLER(op_merge);
QUORVEL_XSLT_HANDLER(op_result_document);
QUORVEL_XSLT_HANDLER(op_unknown_xsl);
