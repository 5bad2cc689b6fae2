// The record of one running transformation and the small records it owns.
//
// One XsltTransformState exists per run. It is allocated zero-filled through
// the runtime allocation layer by the transform driver and released with
// xslt_exec_free; every pointer field is owned unless its comment says
// "borrowed". The state is used on the calling thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvel.h"
#include "xpath/eval/binding_sets.h"
#include "xslt/model/xslt_model.h"

struct OutputBuffer;
struct XPathNodeArray;
struct XPathJoinCache;
struct QuorvelPool;
struct QuorvelXPathResult;

// Records owned by later stages of the engine (keys, accumulators, loaded
// documents, function bindings, generated identifiers, merge groups). Each
// stage defines its record in its own header; the state only holds them.
struct XsltKeyIndex;
struct XsltKeyCandidates;
struct XsltAccumulatorValues;
struct XsltAccumulatorCopy;
struct XsltLoadedDocument;
struct XsltFunctionBinding;
struct XsltGeneratedIdTable;
struct XsltGlobalTable;

// One group of an xsl:merge action: the nodes of one merge source that
// share the current key. `source_name` is borrowed from the instruction.
struct XsltMergeGroup {
  const char *source_name;
  QuorvelNode **nodes;
  size_t count;
  size_t capacity;
};

// Byte offsets of one group of the current xsl:analyze-string match in
// `regex_subject`; -1 for a group that took no part in the match.
struct XsltRegexMatch {
  int64_t start;
  int64_t end;
};

// One binding of the variable stack, of the tunnel-parameter list or of an
// iteration-parameter list. `name` is borrowed from the instruction (or
// from `param_names` for apply-time parameters); `value` is owned and may be
// NULL when its evaluation failed.
struct XsltVariableBinding {
  const char *name;
  QuorvelXPathResult *value;
  XsltVariableBinding *next;
  // The binding as an evaluation reads it, made when one first does
  // (`read_kind` 0 until then): name and value borrowed from the binding,
  // except the sequence a typed atomic is read as, which the entry owns.
  XPathVariableEntry read_as;
  int32_t read_kind;
};

// The XPath variable set an evaluation sees: it holds only the bindings
// the evaluation's own binding forms make (for, let, ...); a name it lacks
// is looked up on the stack above the globals, newest first, and then in
// the set of the globals, so no binding is copied into it. Evaluations
// nested inside another one (patterns, stylesheet functions) get a view of
// their own.
struct XsltVariableView {
  QuorvelXPathVariableSet *set;  // owned
};

// A level-any count xsl:number made: the element counted with its
// document rank, and its number.
struct XsltAnyLevelMark {
  int64_t rank;
  QuorvelNode *target;
  uint64_t number;
};
// The counts one instruction made (NULL: none), in document order.
struct XsltAnyLevelCount {
  const XsltInstruction *instruction;
  XsltAnyLevelMark *marks;  // runtime heap
  uint32_t count, capacity;
};
constexpr uint32_t kXsltAnyLevelCounts = 8;

// The declarations one name in use-attribute-sets stands for, in the order
// they run (attribute_sets.cpp): found once per run, keyed by the name and
// namespace strings of the compiled stylesheet.
struct XsltSetLookup {
  const char *name;  // NULL: a free slot
  const char *uri;
  const XsltAttributeSet **sets;  // runtime heap
  size_t count;
};

// A cell of a singly linked list of nodes (top-level result nodes made
// before the result document had a root element). The cell is owned, the
// node belongs to its document.
struct XsltNodeCell {
  QuorvelNode *node;
  XsltNodeCell *next;
};

// A cell of the list of scratch documents (captured content, template
// results); the document is owned and freed with the state.
struct XsltDocumentCell {
  QuorvelDocument *document;
  XsltDocumentCell *next;
};

// An expression compiled at run time by an attribute value template, kept
// for the rest of the run. `compiled` holds a cache reference given back
// under the expression cache's lock when the state is released.
struct XsltAvtCell {
  XsltAvtCell *next;
  QuorvelXPathCompiled *compiled;
  char *text;  // owned copy of the expression text
};

// Where the output stood after the last atomic value written into it
// (atomic_adjacency.cpp); {NULL, 0}: nowhere.
struct XsltAtomicMark {
  const void *where;
  uint64_t size;
};

// Where a new result node goes: saved and cleared together with
// result_document and output_parent whenever a scratch document takes the
// result document's place, and restored with them.
struct XsltPlacement {
  QuorvelNode *last_top_level_node;
  XsltNodeCell *pre_root_nodes;
  XsltNodeCell *pre_root_tail;
  QuorvelElement *last_append_parent;
  QuorvelNode *last_appended_child;
};

// The blocks that the documents of captured content are laid in, carved
// one after another from larger blocks the run owns: a heap block of its
// own per capture costs more than most captures. The larger blocks are
// chained through their first word and released after those documents.
struct XsltScratchBlocks {
  void *head;
  char *cursor;
  char *end;
  void *spare;  // a larger block given back by a finished scope, for reuse
};

// Where the run's scratch documents and blocks stood when an instruction
// list began (fragment_scope.cpp): what was made after it goes back when
// the list ends, unless a value may have carried it further meanwhile.
struct XsltFragmentMark {
  XsltDocumentCell *documents;
  void *chunk;
  char *cursor;
  char *end;
  uint64_t escapes;
};

// The slab that new result text nodes are carved from (result_text_slab):
// a pool laid over one block of `document`'s pool; both borrowed.
struct XsltTextSlab {
  QuorvelDocument *document;
  QuorvelPool *pool;
};

// On a stack the run cannot measure (a coroutine's), a transform fails,
// with a message, once templates, built-in rules and function calls nest
// deeper than this; elsewhere the stack left bounds them.
inline constexpr int32_t kXsltMaxCallDepth = 3000;
// Room for a message that names the expression, the instruction's line and
// the template.
inline constexpr size_t kXsltMessageSize = 512;

struct XsltSecondaryOutput;

// The most with-params a template call passes on (more are not read).
inline constexpr size_t kXsltMaxWithParams = 16;

// A template called in tail position, waiting to run in place of the
// template that called it: the template, the context node, and the
// with-param values it receives (owned until bound). A template rule
// that xsl:apply-templates chose for its last node also brings its mode
// and the node's place in the selection.
struct XsltTailCall {
  const XsltTemplate *tmpl;
  QuorvelNode *context;
  size_t count;
  uint32_t with_params;  // the call has xsl:with-param children, tunnel ones included
  uint32_t matched;      // chosen by matching: the new current template rule
  // A value reaches nodes of temporary trees the caller's lists made: they
  // stay until the called body has ended, not until the run ends.
  uint32_t holds_temporaries;
  const char *mode;
  uint64_t position;
  uint64_t size;
  const char *names[kXsltMaxWithParams];
  QuorvelXPathResult *values[kXsltMaxWithParams];
};

// The most arguments a stylesheet function takes.
inline constexpr size_t kXsltMaxFunctionArguments = 64;

// A stylesheet function called in tail position of the expression that
// ends another's body, waiting to run in place of that function: the
// function and its arguments, converted to the parameters' types (owned
// until bound).
struct XsltFunctionTailCall {
  const XsltFunction *function;
  size_t count;
  // An argument reaches nodes of temporary trees the caller's body made:
  // they stay until the calls run in its place have ended.
  uint32_t holds_temporaries;
  QuorvelXPathResult *values[kXsltMaxFunctionArguments];
};

struct XsltTransformState {
  const XsltCompiledStylesheet *stylesheet;  // borrowed
  QuorvelDocument *stylesheet_document;      // borrowed
  QuorvelDocument *source_document;          // borrowed
  QuorvelDocument *result_document;          // owned while the state holds it
  XsltVariableBinding *variables;            // head of the stack, newest first
  XsltVariableBinding *globals_top;          // borrowed: head after the globals
  XsltVariableBinding *spare_bindings;       // popped off the stack, kept for the next pushes
  char **param_names;                        // apply-time parameter names
  size_t param_count;
  XsltVariableView view;                      // the locals in force, as a set
  QuorvelXPathVariableSet *global_variables;  // the globals bound so far
  const XsltVariableBinding *globals_in_set;  // borrowed: the head global_variables holds
  XsltGlobalTable *global_table;              // owned: the stylesheet's globals, bound when first read
  int32_t stopped;
  int32_t failed;
  char message[kXsltMessageSize];

  // Result-tree building.
  QuorvelElement *output_parent;  // NULL: the top level of result_document
  // While xsl:copy of a document node runs its content in place: the
  // output parent at that level, which stands for the new document node
  // (no attribute or namespace node may go there). NULL otherwise.
  QuorvelElement *document_copy_parent;
  bool in_document_copy;
  // While xsl:copy-of copy-namespaces="no" copies: each element copied
  // takes only the namespaces its name and its attributes' names use.
  bool copying_without_namespaces;
  // The element xsl:element made last: its name's binding comes from
  // namespace fixup, not from a namespace node, and may move aside.
  QuorvelElement *fixup_named_element;
  XsltPlacement placement;
  char *capture_text;
  // The principal result as items, when the output method serializes
  // items (json, adaptive) rather than a tree; owned.
  QuorvelXPathResult *principal_items;
  uint32_t items_result;  // the principal result is kept in principal_items
  size_t capture_length;
  size_t capture_capacity;
  int32_t capturing;
  // A sequence being captured (sequence_capture.cpp): its items so far and
  // the scratch document its top-level nodes are built in; NULL when none.
  XPathNodeArray *sequence_items;
  QuorvelDocument *sequence_document;
  // The output's place after the last atomic value written (a space goes
  // before the next one when nothing was written since).
  XsltAtomicMark atomic_mark;
  OutputBuffer *direct_output;
  int32_t direct_mode;
  int32_t direct_fallback;
  // A start tag written by xsl:copy and not yet closed with ">": copied
  // attributes still join it. They come from one source element only
  // (`direct_attribute_owner`), so none can repeat a name.
  int32_t direct_tag_open;
  const QuorvelElement *direct_attribute_owner;

  int32_t cache_owner_saved;
  int32_t saved_cache_owner;

  // Context of the instruction being run.
  QuorvelNode *current_node;
  uint64_t position;
  uint64_t size;
  // Set while an expression runs whose focus is absent (xsl:evaluate
  // without a context item): a NULL context node is then no node at all,
  // not the source document.
  bool focus_absent;
  const XsltTemplate *current_template;
  // The current template rule: the template last chosen by matching (a
  // template called by name does not change it); NULL when none.
  const XsltTemplate *current_rule;
  // The priority and place of the current rule's alternative that
  // xsl:next-match chose it by (known set); otherwise found again from the
  // node on need.
  double current_rule_priority;
  int32_t current_rule_alternative;
  uint32_t current_rule_priority_known;
  // Handed by xsl:next-match to the rule it invokes next.
  double next_rule_priority;
  int32_t next_rule_alternative;
  uint32_t next_rule_priority_set;
  // The mode the running template rule was chosen in (NULL: unnamed).
  const char *current_mode;
  const XsltModule *module;              // borrowed: the module of the running template or global
  const XsltInstruction *instruction;    // borrowed: the instruction being run, for messages
  // Instructions nest by recursion: below this stack address (the stack
  // grows down) the run fails instead of overflowing; 0 = unknown.
  uintptr_t stack_floor;
  // Below this address no template, built-in rule or function call starts:
  // stack_floor with headroom, so that a recursion stops at a call, with
  // the message that says so, before the instructions and expressions of
  // its last level run out of stack.
  uintptr_t call_floor;
  // The template whose body the innermost template call runs (NULL when
  // its result is captured for a declared type), at which call depth, and
  // the tail call that body's last instruction has left to run.
  const XsltTemplate *tail_template;
  int32_t tail_depth;
  XsltTailCall tail_call;
  // The call depth of the innermost xsl:function body running, the select
  // of its final xsl:sequence while that is evaluated (else NULL), and the
  // call in tail position of that select left for the function to make.
  int32_t function_tail_depth;
  const QuorvelXPathCompiled *function_tail_expression;
  XsltFunctionTailCall function_tail_call;
  // The with-params of the running xsl:apply-templates (its child list),
  // evaluated once at the instruction's context node: each template the
  // instruction invokes receives copies of these values.
  const XsltInstruction *prepared_params_for;  // borrowed
  XsltVariableBinding *prepared_params;        // owned
  QuorvelXPathNamespaceSet *namespaces;  // borrowed
  int32_t call_depth;                    // templates, built-in rules and function calls

  // Template selection marks of this run, one per template of the
  // stylesheet (indexed by the template's place in stylesheet->templates);
  // the compiled stylesheet itself is never written while it runs.
  uint32_t *selection_marks;
  size_t selection_mark_count;
  uint32_t selection_generation;

  XsltKeyIndex *key_indexes;
  XsltKeyCandidates *key_candidates;  // the elements the last name-filtered key build visited
  // The last key() call that named its key with a literal without a
  // prefix: that text (owned) and the index it found.
  char *key_last_written;
  XsltKeyIndex *key_last_index;
  XsltAccumulatorValues *accumulator_values;
  XsltAccumulatorCopy *accumulator_copies;  // copies keeping their originals' accumulator values
  XsltLoadedDocument *loaded_documents;
  QuorvelXPathResult *function_result;
  int32_t function_result_set;
  int32_t iteration_control;  // 0 none, 1 next-iteration, 2 break
  int32_t iterate_depth;
  XsltVariableBinding *next_iteration_params;
  // The top of the stack below the current iteration's parameters: the
  // bindings above it end with the iteration.
  XsltVariableBinding *iteration_floor;
  XsltVariableBinding *tunnel_params;
  XPathNodeArray *current_group;  // borrowed
  char *current_grouping_key;
  char *current_merge_key;
  XsltMergeGroup *merge_groups;
  size_t merge_group_count;
  char *regex_subject;
  XsltRegexMatch *regex_matches;
  size_t regex_slot_count;
  size_t regex_search_start;
  XsltFunctionBinding *function_bindings;
  XsltGeneratedIdTable *generated_ids;
  XsltAvtCell *avt_cache;
  XsltDocumentCell *scratch_documents;
  XsltScratchBlocks scratch_blocks;
  // Counts the times a value made by an instruction list may outlive it (a
  // global's value, a function's result, a tunnel or next-iteration
  // parameter, an index or number kept for a temporary tree): the scratch
  // documents of a list that saw it move stay until the run ends.
  uint64_t fragment_escapes;
  // The instant the clock functions report for the whole run (seconds since
  // 1970-01-01T00:00:00Z), read when one of them is first called.
  int64_t clock_instant;
  int32_t clock_set;
  XsltTextSlab text_slab;
  // The document that holds the text nodes of regexp:match: one of the
  // scratch documents, so it lives until the state is released.
  QuorvelDocument *match_text_document;  // borrowed from scratch_documents
  // xsl:message texts of a direct-mode run, each with its line end: such a
  // run may still fall back and start again in tree mode, so its messages
  // are printed only when the state is released without falling back.
  char *pending_messages;
  size_t pending_message_length;
  // Join tables of the expressions evaluated over the source document,
  // kept from one evaluation to the next (xpath/index/join_index.h).
  XPathJoinCache *join_cache;
  // Where secondary results go and what could not be written (borrowed
  // from the caller); NULL: each is written to the file its href names.
  XsltSecondaryOutput *secondary_output;
  // The resolved hrefs of the xsl:result-document results made so far,
  // each ending in NUL (owned): a second result for one of them is an
  // error (XTDE1490).
  char *written_hrefs;
  size_t written_hrefs_length;
  // While a secondary result is built: its output settings and the path it
  // goes to, against which the hrefs of results nested in it resolve
  // (both borrowed; NULL for the principal result).
  const XsltCompiledStylesheet *secondary_settings;
  const char *secondary_base;
  // The output settings an xsl:result-document without href gave the
  // principal result (owned); NULL: the stylesheet's.
  XsltCompiledStylesheet *principal_settings;
  // An xsl:result-document has made the principal result: no other may.
  uint32_t principal_claimed;
  // The principal result an xsl:result-document without href finished:
  // nothing more may be written at its top level (borrowed; NULL while
  // the principal result is open).
  QuorvelDocument *closed_principal;
  // The caller's receiver of xsl:message texts; NULL: standard error.
  QuorvelXsltMessageHandler message_handler;
  void *message_user_data;

  // The document the run was applied to (borrowed; it outlives the run).
  QuorvelDocument *run_source;
  // The caller's source read again with its external entities (see
  // source_entities.h), owned by the run; NULL when the source was used.
  QuorvelDocument *reread_source;
  // The level-any counts of xsl:number instructions over run_source, which
  // the next count of the same instruction continues from the nearest one
  // before its node (any_level_marks.h).
  XsltAnyLevelCount any_counts[kXsltAnyLevelCounts];
  uint32_t any_counts_next;  // the place the next new instruction takes
  // The attribute-set names looked up so far: an open hash table.
  XsltSetLookup *set_lookups;
  size_t set_lookup_mask, set_lookup_count;
};

// Within a pattern the captured substrings of xsl:analyze-string are the
// empty sequence (regex-group() gives ""), whatever instruction the
// pattern is tested in: hidden while the guard lives.
class XsltRegexGroupsHidden {
 public:
  explicit XsltRegexGroupsHidden(XsltTransformState *state)
      : state_(state), subject_(state->regex_subject), matches_(state->regex_matches),
        slots_(state->regex_slot_count) {
    state->regex_subject = nullptr;
    state->regex_matches = nullptr;
    state->regex_slot_count = 0;
  }
  ~XsltRegexGroupsHidden() {
    state_->regex_subject = subject_;
    state_->regex_matches = matches_;
    state_->regex_slot_count = slots_;
  }
  XsltRegexGroupsHidden(const XsltRegexGroupsHidden &) = delete;
  XsltRegexGroupsHidden &operator=(const XsltRegexGroupsHidden &) = delete;

 private:
  XsltTransformState *state_;
  char *subject_;
  XsltRegexMatch *matches_;
  size_t slots_;
};

// Makes the focus absent for evaluations at a NULL context node while it
// lives; put back on leaving.
class XsltFocusAbsent {
 public:
  explicit XsltFocusAbsent(XsltTransformState *state) : state_(state), saved_(state->focus_absent) {
    state->focus_absent = true;
  }
  ~XsltFocusAbsent() { state_->focus_absent = saved_; }
  XsltFocusAbsent(const XsltFocusAbsent &) = delete;
  XsltFocusAbsent &operator=(const XsltFocusAbsent &) = delete;

 private:
  XsltTransformState *state_;
  bool saved_;
};

// While a for-each, for-each-group, analyze-string, iterate or merge runs
// its body, and while a global variable or a function body is evaluated,
// the current template rule is absent (XSLT 3.0 §6.8): xsl:apply-imports
// and xsl:next-match there are XTDE0560. Put back on leaving.
class XsltRuleAbsent {
 public:
  explicit XsltRuleAbsent(XsltTransformState *state) : state_(state), saved_(state->current_rule) {
    state->current_rule = nullptr;
  }
  ~XsltRuleAbsent() { state_->current_rule = saved_; }
  XsltRuleAbsent(const XsltRuleAbsent &) = delete;
  XsltRuleAbsent &operator=(const XsltRuleAbsent &) = delete;

 private:
  XsltTransformState *state_;
  const XsltTemplate *saved_;
};
