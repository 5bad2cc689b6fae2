// The transform engine's internal interface: the driver and its variable
// stack, template selection and invocation, result-tree building and
// direct output, and the instruction handlers. Each group is implemented in
// its own files; this header is what they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "xslt/model/transform_state.h"

struct QuorvelTextRecord;

// ---- Driver, variable stack, dispatch -----------------------------------

// An instruction handler: 0 lets the enclosing sequence continue, any other
// value stops it and becomes the sequence's result.
using XsltOpHandler = int (*)(XsltTransformState *state, const XsltInstruction *instruction,
                              QuorvelNode *context);
inline constexpr size_t kXsltOpcodeCount = 51;
// The handler table, filled once per process by register_ops.
extern XsltOpHandler g_ops[kXsltOpcodeCount];
void register_ops();

// Where a run starts and who hears its messages (all optional): the
// named template called at the document node, else template rules applied
// to it in `mode` (NULL: the default mode).
struct XsltRunStart {
  const char *template_name;
  const char *mode;
  QuorvelXsltMessageHandler message_handler;
  void *message_user_data;
};

// Runs a transform. NULL for NULL arguments, no memory for the state or the
// result document, or a failing apply-time parameter; a returned state may
// carry the error flag. `params` is a flat array of `param_count` (name,
// expression) pairs.
XsltTransformState *transform_doc_ex(const XsltCompiledStylesheet *stylesheet, QuorvelDocument *stylesheet_document,
                                     QuorvelDocument *source, int allow_direct, const char *const *params,
                                     size_t param_count, XsltSecondaryOutput *secondary = nullptr,
                                     const XsltRunStart *start = nullptr, bool serialized = true);
// Runs an instruction list: 0 at its end (or stopped by the func:result or
// iteration-control flag), -1 when the error or stop flag stopped it,
// otherwise the non-zero result of the handler that stopped it.
int xslt_exec_instrs(XsltTransformState *state, const XsltInstruction *first, QuorvelNode *context);
// Runs one instruction of a list (a variable is bound on the stack, where
// the list's end releases it); the handler's result.
int xslt_run_instruction(XsltTransformState *state, const XsltInstruction *in, QuorvelNode *context);
// Runs a list holding xsl:on-empty or xsl:on-non-empty (XSLT 3.0 §8.4):
// their content counts only when the other instructions made something
// other than vacuous items, or nothing but them.
int xslt_exec_conditional(XsltTransformState *state, const XsltInstruction *first, QuorvelNode *context);
// Evaluates an expression with the transform's variables; a new result
// owned by the caller, or NULL with the error flag set.
QuorvelXPathResult *xslt_eval(XsltTransformState *state, const QuorvelXPathCompiled *expression,
                              QuorvelNode *context);
// The same with current() bound to `current` (a pattern's node being
// matched) rather than to the context node.
QuorvelXPathResult *xslt_eval_current(XsltTransformState *state, const QuorvelXPathCompiled *expression,
                                      QuorvelNode *context, QuorvelNode *current);
// A block of `size` bytes (at most about 4 MB) for a document of
// captured content (document_create_in_lent_block), valid until the
// instruction list running now gives it back (xslt_fragments_release) or
// xslt_scratch_blocks_free; NULL when memory runs out.
void *xslt_scratch_block(XsltTransformState *state, size_t size);
// Releases every such block, once the documents laid in them are freed.
void xslt_scratch_blocks_free(XsltTransformState *state);
// Where the scratch documents and blocks stand now, for
// xslt_fragments_release at the end of an instruction list.
XsltFragmentMark xslt_fragments_mark(const XsltTransformState *state);
// Frees the scratch documents made since the mark and gives their blocks
// back, unless a value may have taken their nodes past the list meanwhile
// (xslt_fragments_escape); the list's variables must be gone already.
void xslt_fragments_release(XsltTransformState *state, const XsltFragmentMark &mark);
// Records that a value made now may be read after the instruction list
// that made it ends: the scratch documents of every list running now stay.
inline void xslt_fragments_escape(XsltTransformState *state) { ++state->fragment_escapes; }
// As xslt_fragments_escape when the node lies outside the source
// document (a temporary tree, or a document read by document()).
void xslt_fragments_escape_node(XsltTransformState *state, const QuorvelNode *node);
// Runs a list into a scratch document and returns a node set holding that
// document's document node.
QuorvelXPathResult *xslt_capture_content(XsltTransformState *state, const XsltInstruction *first,
                                         QuorvelNode *context);
// Runs a list as a sequence constructor: the items it makes, in order
// (nodes built at its top level, and the values xsl:sequence returns there
// as they are), atomized when `atomize`. A sequence; NULL on failure.
QuorvelXPathResult *xslt_capture_sequence(XsltTransformState *state, const XsltInstruction *first,
                                          QuorvelNode *context, bool atomize);
// Runs `run` (given `data`) as a sequence constructor: the items it makes,
// as xslt_capture_sequence gives them for a list, in *items (NULL on
// failure). The result of `run`.
int xslt_capture_run(XsltTransformState *state, int (*run)(XsltTransformState *, void *), void *data,
                     QuorvelXPathResult **items);
// The items one instruction of a list makes, as xslt_capture_sequence
// gives them for a list; a variable it binds stays on the stack. NULL on
// failure.
QuorvelXPathResult *xslt_capture_instruction(XsltTransformState *state, const XsltInstruction *in,
                                             QuorvelNode *context);
// The value of content with an `as` attribute (a sequence), else of
// content (a temporary tree).
QuorvelXPathResult *xslt_content_value(XsltTransformState *state, const XsltInstruction *instruction,
                                       QuorvelNode *context);
// Deep copies of the items' nodes, each a tree of its own (a document node
// stays one), and their other items as they are. A sequence; NULL on failure.
QuorvelXPathResult *xslt_copy_of_items(XsltTransformState *state, const XPathNodeArray *items);
// Whether output at the top level now goes into a sequence being captured.
bool xslt_sequence_capture_here(const XsltTransformState *state);
// Appends the items of a value (taken over) to the sequence being captured.
int xslt_sequence_capture_add(XsltTransformState *state, QuorvelXPathResult *value);
// Appends deep copies of the value's items (taken over), as
// xslt_copy_of_items makes them, to the sequence being captured; with
// `keep_accumulators` the copies keep the accumulator values of the items.
int xslt_sequence_capture_copies(XsltTransformState *state, QuorvelXPathResult *value,
                                 bool keep_accumulators = false);
// A parentless namespace node (prefix "" for the default namespace)
// appended to the sequence being captured.
int xslt_sequence_capture_namespace(XsltTransformState *state, const char *prefix, const char *uri);
// An xsl:attribute at the top level of a sequence being captured: a
// parentless attribute item.
int xslt_sequence_capture_attribute(XsltTransformState *state, const XsltInstruction *instruction,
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
// Puts a binding at the head of a list (the stack, the tunnel list or an
// iteration list); without memory the value is released and nothing added.
void xslt_push_binding(XsltVariableBinding **list, const char *name, QuorvelXPathResult *value);
void xslt_pop_var(XsltTransformState *state);
void xslt_pop_vars_to(XsltTransformState *state, XsltVariableBinding *binding);
// The variable set for an evaluation now: the view's set, which reads the
// locals off the stack and falls back on the globals' set. NULL only when
// no set can be had.
QuorvelXPathVariableSet *xslt_variable_set(XsltTransformState *state);
// Drops what a binding's first read made (before its value is released).
void xslt_binding_forget_read(XsltVariableBinding *binding);
// Frees each binding of a list with its value.
void xslt_free_bindings(XsltVariableBinding *list);
// Frees a view's set, leaving it empty.
void xslt_view_free(XsltVariableView *view);
// Releases a value to the thread's result pool; NULL is ignored.
void xslt_release_value(QuorvelXPathResult *value);
// Records the first failure of the run: sets the error flag and, unless a
// message is already there, writes the formatted message (cut to fit).
void xslt_fail(XsltTransformState *state, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Reports something the run recovered from (a resource that could not be
// read, say) as a message that does not terminate: to the caller's message
// handler, else on standard error as xsl:message lines go.
void xslt_warn(XsltTransformState *state, const char *format, ...) __attribute__((format(printf, 2, 3)));
void xslt_exec_free(XsltTransformState *state);
// Leaves a failed run's message (or a generic one) in the thread's last
// error and in the source document's error text.
void xslt_report_failure(const XsltTransformState *state);
// Releases what the control instructions and the XSLT functions keep in a
// state (loaded documents, func:function bindings, generated identifiers)
// and prints the xsl:message lines a direct-mode run held back, unless the
// run fell back to tree mode. Called by xslt_exec_free.
void xslt_release_run_records(XsltTransformState *state);

// A copy of a value that owns everything it holds (the pseudo-nodes and
// item carriers of a node set included); NULL for NULL or no memory.
QuorvelXPathResult *xslt_copy_value(const QuorvelXPathResult *value);

// "template NAME", "template matching PATTERN" or "the global variables",
// written into `out` (cut to fit) for messages.
void xslt_describe_template(const XsltTemplate *tmpl, char *out, size_t size);
// Fails the run with XTDE0560 for `instruction` (xsl:apply-imports or
// xsl:next-match) run where the current template rule is absent; -1.
int xslt_rule_absent(XsltTransformState *state, const char *instruction);
// Whether an instruction that reads the context item without an
// expression (`what` names it) has one: where the focus is absent and the
// context is NULL, fails the run with `code` (XPDY0002, or the
// instruction's own code) and is false.
bool xslt_focus_present(XsltTransformState *state, const QuorvelNode *context, const char *code, const char *what);
// Whether the run has stack left for one more nested instruction; when it
// has not, the run fails with a message naming the template.
bool xslt_stack_left(XsltTransformState *state);
// The call floor of a run whose stack floor is `stack_floor`, started
// here: a quarter of the room above the floor, at most 256 KiB, lies
// between them (0 when the stack is not measured).
uintptr_t xslt_call_floor(uintptr_t stack_floor);
// Whether one more call (a template, a built-in rule, a function, counted
// as `weight` levels) may nest: on a stack the run measured, while the
// stack has not reached the run's call floor, however deep the calls
// already are; on
// a stack it could not measure, while the calls stay within
// kXsltMaxCallDepth levels.
bool xslt_call_room(const XsltTransformState *state, int32_t weight);
// The lowest stack address a run started here may use (a margin above the
// thread's stack end), or 0 when the thread's stack cannot be found.
uintptr_t xslt_stack_floor();

// Installs an instruction's namespace set for a scope.
class XsltNamespaceScope {
 public:
  XsltNamespaceScope(XsltTransformState *state, QuorvelXPathNamespaceSet *namespaces)
      : state_(state), saved_(state->namespaces) {
    state->namespaces = namespaces;
  }
  ~XsltNamespaceScope() { state_->namespaces = saved_; }
  XsltNamespaceScope(const XsltNamespaceScope &) = delete;
  XsltNamespaceScope &operator=(const XsltNamespaceScope &) = delete;

 private:
  XsltTransformState *state_;
  QuorvelXPathNamespaceSet *saved_;
};

// What an instruction list gives back when its last instruction left a
// tail call in the state for the running template to make.
inline constexpr int kXsltTailCall = 2;

// xsl:call-template in tail position: the with-params evaluated here, the
// call left in state->tail_call for the running template's body to make
// once it has ended; kXsltTailCall. Where the instruction does not end a
// template body run by a template call, an ordinary call.
int xslt_tail_call_named_template(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *context,
                                  const XsltInstruction *caller_children);
// Whether the value may hold a node of a temporary tree: a node of
// another document than the source, or a pseudo-node (an attribute or an
// item that may refer to one).
bool xslt_value_holds_temporary_nodes(const XsltTransformState *state, const QuorvelXPathResult *value);
// Whether an instruction run now ends the body of the innermost template
// call, at its own depth, with no tail call left yet: only then may a call
// be handed back to it.
bool xslt_tail_call_open(const XsltTransformState *state);
// xsl:apply-templates in tail position, for the last node it selects:
// `tmpl`, the rule chosen for `node` in `mode`, left in state->tail_call
// with its with-params evaluated (as xslt_tail_call_named_template does),
// to run as the current template rule at the node's place in the
// selection (state->position, state->size); kXsltTailCall. Only when
// xslt_tail_call_open.
int xslt_tail_apply_template(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *node,
                             const XsltInstruction *caller_children, const char *mode);

// One level of template, built-in rule or function nesting for a scope;
// when the stack has no room for it (xslt_call_room) the run fails and
// entered() is false.
class XsltCallDepth {
 public:
  explicit XsltCallDepth(XsltTransformState *state) : state_(state), entered_(xslt_call_room(state, 1)) {
    if (entered_) {
      ++state->call_depth;
    } else {
      char where[160];
      xslt_describe_template(state->current_template, where, sizeof where);
      xslt_fail(state, "template recursion deeper than the stack holds: %d levels of templates and functions in %s",
                static_cast<int>(state->call_depth), where);
    }
  }
  ~XsltCallDepth() {
    if (entered_) --state_->call_depth;
  }
  bool entered() const { return entered_; }
  XsltCallDepth(const XsltCallDepth &) = delete;
  XsltCallDepth &operator=(const XsltCallDepth &) = delete;

 private:
  XsltTransformState *state_;
  bool entered_;
};

// ---- Template selection (built-in rules, next-match) ---------------------

const XsltTemplate *xslt_select_template(XsltTransformState *state, QuorvelNode *node, const char *mode,
                                         int32_t minimum_import_depth);
// xsl:apply-imports: the best template among those of the modules the
// running template's module imports, directly or not.
const XsltTemplate *xslt_select_imported_template(XsltTransformState *state, QuorvelNode *node, const char *mode,
                                                  const XsltTemplate *running);
// -1: the caller applies the classic built-in rules; 0: done; 1: failure;
// any other value: the non-zero result of what it ran.
int builtin_no_match(XsltTransformState *state, const char *mode, QuorvelNode *node);
// apply-templates without select for one node in a mode (the built-in
// processing of a node), with `with_params` passed to the templates it runs.
int xslt_apply_to_node(XsltTransformState *state, const char *mode, QuorvelNode *node,
                       const XsltInstruction *with_params);
// The built-in template rule of the mode for a node no template takes (its
// on-no-match, else the classic processing), for apply-templates,
// xsl:next-match and xsl:apply-imports alike.
int xslt_apply_builtin_rule(XsltTransformState *state, const char *mode, QuorvelNode *node,
                            const XsltInstruction *with_params);

// Runs `each` for every node the instruction's select gives, in order
// (sorted by its sort keys), with the context position and size of the
// selection; markers in the result are no nodes and are passed over. 0
// when the select gives no node set or an empty one; -1 when the node
// array cannot be made; else the first non-zero result of `each`, or 0.
int xslt_for_each_selected(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                           XsltOpHandler each);

// ---- Sorting ------------------------------------------------------------

// Sorts the count node pointers in place by the instruction's sort keys,
// stably; fewer than two items, no sort keys or no memory leave the order.
// The keys' value templates (order, data-type, ...) are evaluated with the
// instruction's own context item, `context`.
void xslt_sort_items(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                     QuorvelNode **nodes, size_t count);
// The stable sorted order of the items as indexes into `items` (`order` has
// room for count); `before`, when given, runs before the keys of item i are
// computed (xsl:for-each-group sets the group there). False when memory
// runs out or fewer than two items have keys: `order` is then 0..count-1.
bool xslt_sort_order(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                     QuorvelNode *const *items, size_t count, void (*before)(void *data, size_t index), void *data,
                     size_t *order);

// ---- Template invocation, attribute sets, value templates ----------------

int xslt_invoke_template(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *context,
                         const XsltInstruction *caller_children);
// Runs a template called by name: the current template rule stays the
// caller's (xsl:apply-imports and xsl:next-match inside it go on from it).
int xslt_call_named_template(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *context,
                             const XsltInstruction *caller_children);
// A with-param's value at the context node: select, else captured
// content, else NULL.
QuorvelXPathResult *xslt_with_param_value(XsltTransformState *state, const XsltInstruction *in,
                                          QuorvelNode *context);
// The value the running xsl:apply-templates prepared for one of its
// with-params (`children` is its child list); NULL when none.
const QuorvelXPathResult *xslt_prepared_value(const XsltTransformState *state, const XsltInstruction *children,
                                              const XsltInstruction *in);
// For the scope of an xsl:apply-templates: its with-params evaluated once,
// at the instruction's context node, for every template it invokes.
class XsltPreparedParams {
 public:
  XsltPreparedParams(XsltTransformState *state, const XsltInstruction *children, QuorvelNode *context);
  ~XsltPreparedParams();
  XsltPreparedParams(const XsltPreparedParams &) = delete;
  XsltPreparedParams &operator=(const XsltPreparedParams &) = delete;

 private:
  XsltTransformState *state_;
  const XsltInstruction *saved_for_;
  XsltVariableBinding *saved_;
};
// Runs the attribute sets the instruction names on the element being built
// (before its own attributes, which replace theirs).
void xslt_apply_attr_sets(XsltTransformState *state, const XsltInstruction *instruction, QuorvelElement *element,
                          QuorvelNode *context);
// Releases the run's table of attribute-set names looked up.
void xslt_attribute_set_lookups_free(XsltTransformState *state);
// A new heap string owned by the caller (quorvel_free_string), or NULL when
// memory runs out.
char *eval_avt(XsltTransformState *state, const char *text, QuorvelNode *context);
// The end of the value template expression that starts after "{" at
// `start`: the first "}" outside a quoted run, or npos.
size_t xslt_avt_expression_end(std::string_view text, size_t start);
QuorvelXPathResult *eval_xsl_map(XsltTransformState *state, const XsltInstruction *map, QuorvelNode *context);

// ---- Result-tree building and direct output ------------------------------

void out_place_elem(XsltTransformState *state, QuorvelElement *parent, QuorvelElement *element);
void out_append_text(XsltTransformState *state, QuorvelElement *parent, const char *text);
XsltNodeCell *xslt_append_fragment_node(XsltTransformState *state, QuorvelNode *node);
QuorvelElement *out_copy_elem(XsltTransformState *state, QuorvelElement *parent, QuorvelElement *source);
// The element copied deep under `parent`; its copy, or NULL when there is
// none to look at (nothing copied, or a failure).
QuorvelElement *copy_node_deep(XsltTransformState *state, QuorvelNode *source, QuorvelElement *parent);
// A deep copy of a node of any kind at the output position (a document
// node: its children), as xsl:copy-of writes it.
void xslt_copy_item(XsltTransformState *state, QuorvelNode *item);
// Writes a value at the output position as xsl:copy-of does: nodes
// copied, adjacent atomic values joined by a space.
void xslt_copy_of_value(XsltTransformState *state, QuorvelXPathResult *value);
int result_ns_in_scope(QuorvelElement *element, const char *prefix, const char *uri);
// A new heap string, NULL when memory runs out.
char *value_of_string(XsltTransformState *state, const QuorvelXPathResult *result);
// In a stylesheet of version 1.0, the string value of an expression that is
// one child step with an unprefixed name test and no predicates (`name`)
// at an element: the text of the first such child in no namespace, "" when
// there is none, found without evaluating the expression. False when the
// shortcut does not apply (*out untouched); true with *out NULL when memory
// ran out.
bool xslt_child_step_text(const XsltTransformState *state, const QuorvelXPathCompiled *expression,
                          const QuorvelNode *context, char **out);
// Every item's value joined by the separator (xsl:value-of separator="...").
char *value_of_string_joined(const QuorvelXPathResult *result, const char *separator);
// The items of simple content joined by the separator: zero-length text
// nodes left out, adjacent text nodes joined without it. NULL when memory
// runs out.
char *value_of_simple_content(const XPathNodeArray *items, const char *separator);
// Appends a node as the parent's last child, with the remembered
// (parent, last child) hint, and records the change in the result document.
void out_append_child(XsltTransformState *state, QuorvelElement *parent, QuorvelNode *node);
// Makes `parent` the output parent again after the content of `element`, a
// child placed under it, ran; the element is remembered as the parent's
// last child, so the next append to the parent need not walk its children
// (the hint is checked before it is used).
void out_leave_element(XsltTransformState *state, QuorvelElement *parent, QuorvelElement *element);
// A new text node of the result document holding a copy of the text; NULL
// when memory runs out.
QuorvelTextRecord *xslt_result_text(XsltTransformState *state, const char *text, size_t length);
// out_append_text for text of a known length (not necessarily terminated).
void out_append_text_len(XsltTransformState *state, QuorvelElement *parent, const char *text, size_t length);
// A new comment, CDATA section or processing instruction copied from the
// source node, appended to the parent or placed at the top level.
void out_copy_leaf(XsltTransformState *state, QuorvelElement *parent, QuorvelNode *source);
// Writes text made by an instruction or a built-in rule at the current
// output position: escaped into the buffer in direct mode; at the top level
// of a tree-mode result held escaped unless escaping is disabled, content is
// captured or the output method is text; inside an element stored as it is
// (as a verbatim text node when escaping is disabled).
void xslt_write_text(XsltTransformState *state, const char *text, size_t length, bool disable_escaping);
// Writes an atomic value's string as text, after a space when the last
// thing written to the same place was an atomic value too (XSLT 3.0
// §5.7.2).
void xslt_write_atomic_text(XsltTransformState *state, const char *text, size_t length);
// xslt_write_text at `parent` (NULL: the top level) instead of the current
// output parent.
void xslt_write_text_to(XsltTransformState *state, QuorvelElement *parent, const char *text, size_t length,
                        bool disable_escaping);
// A copy of a text node at `parent` (NULL: the top level): text a result
// tree fragment holds with escaping disabled stays so in the copy.
void xslt_copy_text_node(XsltTransformState *state, QuorvelElement *parent, QuorvelNode *node);
// Direct output: text escaped for content ("&", "<", ">", carriage return)
// or, with `attribute`, for a quoted attribute value (also the quotation
// mark, tab and line feed); and text written as it stands.
void direct_write_escaped(OutputBuffer *out, const char *text, size_t length, bool attribute);
void direct_write_raw(OutputBuffer *out, const char *text);
// "</name>".
void direct_write_end_tag(OutputBuffer *out, const char *name);
// Ends a start tag that xsl:copy left open for attributes, before content.
void direct_close_start_tag(XsltTransformState *state);
// Direct output cannot write what comes next: the run stops and starts
// again in tree mode.
void direct_give_up(XsltTransformState *state);
// xsl:copy in direct mode.
int xslt_direct_copy(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context);
// Adds the source element's in-scope declarations (nearest first, at most
// 32 prefixes) to its copy unless already in scope above the copy; true
// when a default-namespace declaration was met. Without `with_ancestors`
// only the element's own declarations are read: inside a deep copy the
// ancestors' ones are already in scope on the copy's ancestors.
bool copy_in_scope_namespaces(QuorvelElement *source, QuorvelElement *copy, bool with_ancestors);
// Declares on the copy the prefixes its name and attribute names use,
// whatever the cap of copy_in_scope_namespaces left out.
void declare_used_prefixes(QuorvelElement *source, QuorvelElement *copy);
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
  XsltTextSlab text_slab;
  XsltAtomicMark atomic_mark;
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
// Adds a value (taken over) to the result as xsl:sequence adds the value of
// its select or content, sorted by the instruction's sort keys when it has any.
int xslt_add_sequence_value(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                            QuorvelXPathResult *value);
// Adds a value (taken over) to the result as it stands: its items to the
// sequence being built, else nodes copied and atomic values written as text
// (a sequence of one atomic value as xsl:sequence writes that value).
int xslt_write_value(XsltTransformState *state, QuorvelXPathResult *value);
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
// Whether `context` (NULL: absent) is a context item that the declaration
// admits: the type (NULL: any) and the use (XsltContextItemUse). False,
// with the run failed (XTTE0590, XTTE3090), when it is not.
bool xslt_context_item_fits(XsltTransformState *state, const XsltDeclaredType *type, uint32_t use,
                            QuorvelNode *context, const char *what, int32_t line);
// xsl:assert: nothing unless the stylesheet's assertions are enabled.
QUORVEL_XSLT_HANDLER(op_assert);
// Whether a failure message starts with a W3C error code ("FOAR0001: ...").
bool xslt_message_has_code(const char *message);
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

// ---- Result-building helpers ---------------------------------------------

// `capturing` while only text is captured: nodes made at the top level of
// the captured content belong to no output and are not placed.
inline constexpr int32_t kXsltCaptureTextOnly = 2;
// `capturing` while content becomes a result tree fragment: its top-level
// text, comments and instructions are nodes of the fragment beside its
// elements, in the order they were made.
inline constexpr int32_t kXsltCaptureNodes = 3;
// Makes the top-level nodes placed before the first element of the
// current (scratch) result document its leading top-level nodes, in order.
void xslt_link_pre_root_nodes(XsltTransformState *state);
// The name an attribute in namespace `uri` takes on `parent`, with the
// declaration of its prefix made on the parent where one is needed (a
// generated prefix when the written one is bound otherwise there). A new
// heap string (`name` is taken over), or NULL when memory runs out.
char *xslt_attribute_result_name(XsltTransformState *state, QuorvelElement *parent, char *name, const char *uri);
// Whether one of the element's attribute names has the prefix.
bool xslt_attribute_uses_prefix(QuorvelElement *element, const char *prefix);
// Whether an attribute or namespace node made now (`what` names the
// instruction) must be left out: at the top level of a document (the
// result, a temporary tree) or of a copied document node's content, or on
// an element that has children already. From XSLT 2.0 on this is a
// dynamic error (XTDE0420, XTDE0410) that fails the run; an XSLT 1.0
// stylesheet leaves the node out.
// `line` is the instruction's, 0 when unknown.
bool xslt_attribute_misplaced(XsltTransformState *state, QuorvelElement *parent, const char *what, int line);
// Whether `parent` (the output parent) stands for a document node.
bool xslt_at_document_level(const XsltTransformState *state, const QuorvelElement *parent);
// xsl:namespace's namespace node on the element: declared unless already
// in scope; a run error (with its XSLT error code) when it conflicts.
void xslt_add_namespace_node(XsltTransformState *state, QuorvelElement *element, const char *prefix,
                             const char *uri);
// The local part of a heap QName (which it frees); NULL when memory runs out.
char *xslt_strip_prefix(char *name);
// Joins adjacent text children throughout a finished result tree.
void xslt_join_adjacent_text(XsltTransformState *state, QuorvelDocument *doc);
// Runs the list with its top-level text captured (text written inside
// elements the list makes is not part of it, nor are those elements). Returns the list's result;
// *text receives a new heap string (quorvel_free_string), "" when nothing
// was written, NULL when memory ran out.
int xslt_capture_text(XsltTransformState *state, const XsltInstruction *first, QuorvelNode *context, char **text);
// The string value of an instruction that makes text: its select's items
// joined with spaces, else its captured content. As xslt_capture_text.
int xslt_content_text(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                      char **text);
// The string value of the items the content makes (XSLT 2.0 simple
// content): zero-length text nodes dropped, adjacent text nodes joined,
// the rest atomized and joined by the instruction's separator (default
// none for xsl:value-of and xsl:attribute, else a space). As
// xslt_capture_text.
int xslt_simple_content(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                        char **text);
// Links a new non-element node under output_parent, or at the top level;
// a node that could not be made (NULL) fails the transform.
void xslt_place_leaf(XsltTransformState *state, QuorvelNode *node);
// Adds the declaration to a result element; no memory fails the transform.
void xslt_declare_namespace(XsltTransformState *state, QuorvelElement *element, const char *prefix, const char *uri);

// A name or namespace text of an instruction: evaluated as a value template
// when it holds "{", else copied. A new heap string; NULL for a NULL or empty
// text, or (with the transform failed) when memory runs out or the
// evaluation failed.
char *xslt_computed_text(XsltTransformState *state, const char *text, QuorvelNode *context);
// The same for a computed name: leading and trailing white space removed.
char *xslt_computed_name(XsltTransformState *state, const char *text, QuorvelNode *context);
// Names computed at run time, checked before they reach the result.
bool xslt_is_ncname(const char *name);
bool xslt_is_qname(const char *name);
// The URI the instruction's namespace set binds to the prefix (`length`
// bytes), or NULL.
const char *xslt_instruction_prefix_uri(const XsltInstruction *instruction, const char *prefix, size_t length);
// A new heap string: "-" followed by "-" or ending the text gets a space
// after it, so that the comment cannot close early. NULL without memory.
char *xslt_comment_safe(const char *text);
// A new heap string with every "?>" written "? >". NULL without memory.
char *xslt_pi_data_safe(const char *text);

// Literal result elements: the libxslt test extension element, and the
// name after the stylesheet's namespace aliases (in `buffer`, or `name`
// itself when no alias applies).
bool xslt_is_test_extension(const XsltInstruction *instruction);
int xslt_write_test_extension(XsltTransformState *state);
inline constexpr size_t kXsltAliasNameSize = 128;
// An aliased element takes the namespace its result prefix is bound to
// (*uri, NULL for none); *aliased tells whether an alias applied.
const char *xslt_alias_name(const XsltTransformState *state, const XsltInstruction *instruction, const char *name,
                            char (&buffer)[kXsltAliasNameSize], const char **uri, bool *aliased);
// The namespace alias whose stylesheet namespace is `uri` (NULL: none).
const XsltNamespaceAlias *xslt_alias_for(const XsltTransformState *state, const char *uri);
// ---- Grouping, numbering, keys and accumulators ---------------------------

// The evaluation a pattern matcher uses for count, from, group and key
// patterns: the expression evaluated with the transform's variables at the
// node (`state` is the XsltTransformState).
QuorvelXPathResult *pattern_eval_with_vars(void *state, const QuorvelXPathCompiled *expression,
                                           QuorvelDocument *document, QuorvelNode *node);
// Whether the node matches the pattern list, with the transform's variables
// visible to predicates and `namespaces` installed for the test.
bool xslt_node_matches(XsltTransformState *state, const XsltMatchPattern *patterns, QuorvelNode *node,
                       QuorvelXPathNamespaceSet *namespaces);


// Work that runs in the middle of an evaluation (building a key index,
// folding an accumulator) and evaluates expressions of its own. It gets a
// variable set of its own, so the evaluation it interrupts keeps the set it
// borrowed; the context fields are put back when it ends.
class XsltNestedRun {
 public:
  explicit XsltNestedRun(XsltTransformState *state);
  ~XsltNestedRun();
  XsltNestedRun(const XsltNestedRun &) = delete;
  XsltNestedRun &operator=(const XsltNestedRun &) = delete;

 private:
  XsltTransformState *state_;
  XsltVariableView view_;
  QuorvelNode *current_node_;
  uint64_t position_;
  uint64_t size_;
  QuorvelXPathNamespaceSet *namespaces_;
  QuorvelDocument *source_document_;
};
