// The stylesheet compiler's internal interface: the working record of one
// compilation and the functions the top-level, instruction and pattern
// compilers share with each other and with the transform engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "xslt/model/xslt_model.h"

// Imports and includes nest at most this many modules.
inline constexpr size_t kXsltMaxModuleDepth = 64;
// Instruction bodies nest at most this many elements; deeper content fails
// the compile.
inline constexpr int kXsltMaxBodyDepth = 1024;

// An expression compiled earlier in this compile, by the hash of its text.
struct XsltSharedExpression {
  QuorvelXPathCompiled *key;  // borrowed from the stylesheet being built; NULL = empty slot
  uint64_t hash;
};

// The namespace set of a scope: the element whose declarations decide it.
struct XsltScopeNamespaces {
  QuorvelElement *key;  // borrowed; NULL = empty slot
  QuorvelXPathNamespaceSet *set;  // borrowed from the stylesheet; NULL when no prefix is in scope
};

// An xsl:output declaration seen during the compile, applied once every
// module is read: its place in the import tree (the index of each import on
// the way from the main module, includes adding none) decides its import
// precedence.
struct XsltPendingOutput {
  QuorvelElement *element;  // borrowed from a module the stylesheet keeps
  uint32_t depth;
  uint32_t path[kXsltMaxModuleDepth];
};

// An xsl:call-template met during the compile, checked against the named
// templates once every module is read.
struct XsltPendingCall {
  char *name;
  int32_t line;
  const char *module_uri;  // borrowed from the stylesheet's modules; NULL for text
  const XsltInstruction *call;  // borrowed: the xsl:call-template, its with-params as its body
  XsltPendingCall *next;
};

// An instruction naming attribute sets, checked against the declared sets
// once every module is read.
struct XsltPendingSetUse {
  const XsltInstruction *instruction;
  int32_t line;
  const char *module_uri;  // borrowed from the stylesheet's modules; NULL for text
  XsltPendingSetUse *next;
};

struct XsltCompileContext {
  QuorvelDocument *stylesheet_document;  // borrowed
  XsltCompiledStylesheet *stylesheet;
  int32_t import_depth;
  uint32_t failed;
  char **href_stack;  // owned hrefs of the modules being compiled, outermost first
  size_t href_count;
  size_t href_capacity;
  int body_depth;     // nesting of instruction bodies being compiled
  // The element whose content is being compiled and whether its
  // whitespace text is kept (the xml:space rule in force there).
  QuorvelNode *space_node;
  bool space_preserved;
  // Where the next entry of each declaration-order list goes.
  XsltTemplate **template_tail;
  XsltInstruction **global_tail;
  XsltKeyDecl **key_tail;
  XsltAccumulator **accumulator_tail;
  XsltFunction **function_tail;
  // Sharing between the records of this compile (compile_sharing.cpp).
  XsltSharedExpression *expressions;
  size_t expression_slots;
  size_t expression_count;
  XsltScopeNamespaces *scopes;
  size_t scope_slots;
  size_t scope_count;
  QuorvelElement *last_parent;        // the parent last asked about, and
  QuorvelElement *last_parent_scope;  // the scope its children inherit
  // What the children of `facts_parent` (in `facts_module`) inherit from
  // it and its ancestors: whether one carries xml:base, and the major
  // number of the nearest [xsl:]version (-1 when none says).
  QuorvelElement *facts_parent;
  const XsltModule *facts_module;
  bool facts_based;
  int facts_major;
  size_t namespace_set_capacity;  // of the stylesheet's namespace_sets
  // The module whose declarations are being compiled, and whether modules
  // read from files get their external parameter entities (only when the
  // main stylesheet came from a file).
  XsltModule *module;
  bool read_entities;
  // Where the module being compiled sits in the import tree, the imports
  // already seen at each level (an included module's imports count as its
  // includer's), and the xsl:output declarations met so far.
  uint32_t import_path[kXsltMaxModuleDepth];
  uint32_t imports_at_level[kXsltMaxModuleDepth + 1];
  // The import tree's modules in the order their compile began (the main
  // module first): the rank each gets when its compile ends (post-order)
  // and the first rank its imports got; `import_node` is the module whose
  // declarations are being compiled (an included module counts as its
  // includer).
  int32_t import_node;
  int32_t import_node_count;
  int32_t import_ranks_given;
  int32_t *import_node_rank;
  int32_t *import_node_floor;
  XsltPendingCall *pending_calls;
  XsltPendingSetUse *pending_set_uses;
  // The static parameters and variables met so far (NULL: none), seen by
  // use-when and shadow attributes.
  QuorvelXPathVariableSet *static_variables;
  XsltPendingOutput *outputs;
  size_t output_count;
  size_t output_capacity;
};

// ---- Stylesheets --------------------------------------------------------

// Compiles the stylesheet whose element is `root` in `document`. NULL for
// NULL arguments, an element that is neither xsl:stylesheet nor
// xsl:transform, no memory for the record, or any compile failure.
XsltCompiledStylesheet *xslt_stylesheet_parse_root(QuorvelDocument *document, QuorvelElement *root);
// The same for a stylesheet read from the file or URI `uri` (NULL: from
// text): its imports and includes resolve against it, and the modules read
// their external parameter entities.
XsltCompiledStylesheet *xslt_stylesheet_parse_root_at(QuorvelDocument *document, QuorvelElement *root,
                                                      const char *uri);
// Releases the record and everything it owns; NULL is ignored.
void xslt_stylesheet_free(XsltCompiledStylesheet *stylesheet);
// Starts a node of the import tree, whose declarations follow; its
// number, -1 when memory runs out.
int32_t xslt_import_node_begin(XsltCompileContext *ctx);
// Ends it: it takes the next rank.
void xslt_import_node_end(XsltCompileContext *ctx, int32_t node);
// Whether the declarations being compiled now rank below those of the node
// `earlier` (begun before): true while `earlier` is still being compiled,
// as everything met meanwhile is imported by it, directly or through
// included modules (XSLT 3.0 §3.11.3).
bool xslt_import_node_ranks_below(const XsltCompileContext *ctx, int32_t earlier);
// Turns the node numbers kept in the templates and attribute sets into
// their ranks, and releases the context's tables.
void xslt_settle_import_ranks(XsltCompileContext *ctx);
// Compiles the top-level children of a stylesheet element (or of a
// document node's root element) into the context's stylesheet.
void parse_top_level(XsltCompileContext *ctx, QuorvelNode *node);
// Compiles an xsl:template into the context's stylesheet.
void xslt_compile_template(XsltCompileContext *ctx, QuorvelElement *element);
// Marks the xsl:call-template and xsl:apply-templates instructions that
// end the template's body (tail_call), unless the template declares the
// type of its result.
void xslt_mark_tail_calls(XsltTemplate *tmpl);
// Marks the xsl:sequence instructions with a select that end an
// xsl:function's body (tail_call): a call of a stylesheet function in
// tail position of that expression runs in place of the function.
void xslt_mark_function_tail_calls(XsltFunction *function);
// The declarations other than templates, imports and functions.
void xslt_compile_output(XsltCompiledStylesheet *sheet, QuorvelElement *element);
// Keeps an xsl:output declaration with its place in the import tree; false
// when memory runs out.
bool xslt_defer_output(XsltCompileContext *ctx, QuorvelElement *element);
// Applies the kept declarations from the lowest import precedence to the
// highest (declaration order within one precedence) and releases them.
void xslt_apply_deferred_outputs(XsltCompileContext *ctx);
// The whitespace-separated names of `list` (`length` bytes) joined by single
// spaces, each prefixed one written "{uri}local" with its prefix bound on
// `element` (an unbound prefix is kept as written), an EQName Q{uri}local
// as "{uri}local" and Q{}local as "local"; a new heap string, NULL when
// memory runs out.
char *xslt_expanded_names(QuorvelElement *element, const char *list, size_t length);
// Where the prefixes of element names are looked up: on a stylesheet
// element, or in an instruction's namespace set with its default namespace
// beside it (the empty prefix asks for the default namespace).
struct XsltPrefixLookup {
  QuorvelElement *element;
  const QuorvelXPathNamespaceSet *namespaces;
  const char *default_namespace;
  const char *uri(std::string_view prefix) const;  // NULL: unbound (no default namespace)
};
// The element names of a list (white space or commas between them) as
// expanded names joined by single spaces: "{uri}local", "{}local" for no
// namespace; an unprefixed name takes the default namespace, as names of
// elements do (XSLT 1.0 §16.1, and the same in XSLT 3.0). Expanded names stay as they
// are (Q{uri}local loses its Q); a name of an unbound prefix is kept as
// written. A new heap string; NULL for NULL or when memory runs out.
char *xslt_element_names(const char *list, const XsltPrefixLookup &lookup);
// A name met at run time (key()'s first argument) in the same form, its
// prefix bound by the expression's namespaces; a new heap string, NULL when
// memory runs out.
// The expanded default mode in scope of a stylesheet element ([xsl:]default-mode
// on it or an ancestor); NULL for the unnamed mode, or with *failed set
// when memory ran out.
char *xslt_default_mode(QuorvelElement *element, bool *failed);
// A template's mode list expanded, "#default" read as the default mode in
// scope; no list gives the default mode alone.
char *xslt_template_modes(QuorvelElement *element, const char *modes, bool *failed);
char *xslt_expanded_name_in(const QuorvelXPathNamespaceSet *namespaces, const char *name);
// False, with the last error (XTSE0810), when an earlier xsl:namespace-alias
// of the same module maps the same literal namespace to another; only for
// the main module, which no declaration outranks.
bool xslt_namespace_alias_agrees(XsltCompileContext *ctx, QuorvelElement *element);
void xslt_compile_character_map(XsltCompileContext *ctx, QuorvelElement *element);
void xslt_compile_space_rule(XsltCompiledStylesheet *sheet, QuorvelElement *element, bool preserve);
// Merges the declaration into the format of its name; ctx->failed when it
// breaks a static rule of decimal formats.
void xslt_compile_decimal_format(XsltCompileContext *ctx, QuorvelElement *element);
// False, with the last error, when the declaration has a character property
// that is not one character (XTSE0020).
bool xslt_check_decimal_format_declaration(QuorvelElement *element);
// The first property two declarations both give, with different values;
// NULL when they agree.
const char *xslt_decimal_format_disagreement(QuorvelElement *element, QuorvelElement *other);
// False, with the last error, when two declarations of a format at one
// import precedence disagree with nothing of higher precedence settling it
// (XTSE1290), or a merged format gives one character two roles in pictures
// (XTSE1300).
bool xslt_check_decimal_formats(const XsltCompiledStylesheet *sheet);
void xslt_compile_attribute_set(XsltCompileContext *ctx, QuorvelElement *element);
void xslt_compile_key(XsltCompileContext *ctx, QuorvelElement *element);
// Fails the compilation (XTSE1205, XTSE1210, XTSE1220, XTSE1222) when the
// key breaks a static rule of xsl:key, alone or beside the declarations of
// its name compiled before it.
void xslt_check_key(XsltCompileContext *ctx, QuorvelElement *element, const XsltKeyDecl *key);
void xslt_compile_accumulator(XsltCompileContext *ctx, QuorvelElement *element);
void xslt_compile_mode(XsltCompileContext *ctx, QuorvelElement *element);
void xslt_compile_namespace_alias(XsltCompiledStylesheet *sheet, QuorvelElement *element);
// A new unnamed decimal format with the defaults; NULL when memory runs out.
XsltDecimalFormat *xslt_decimal_format_new();
void xslt_decimal_formats_free(XsltDecimalFormat *list);

// Default priority of one alternative's text (trimmed of spaces).
double xslt_default_priority(const char *text, size_t length);
// Reads a priority attribute as C strtod does in the "C" locale: true with
// the value when at least one character was consumed.
bool xslt_read_priority(const char *text, double *value);
// Sets the simple-name, element-name and attribute keys of a pattern from
// its alternative's text.
void xslt_pattern_set_names(XsltMatchPattern *pattern, const char *text, size_t length);
// Builds the named-template hash and the per-mode index.
void xslt_build_template_indexes(XsltCompiledStylesheet *sheet);
void xslt_free_template_indexes(XsltCompiledStylesheet *sheet);
// FNV-1a with this library's offset basis, and its fold to a table slot.
uint64_t xslt_name_hash(const char *text);
inline size_t xslt_hash_slot(uint64_t hash, size_t size) {
  return static_cast<size_t>((hash ^ (hash >> 32)) & (size - 1));
}
// The template named `name` in the named-template hash, or NULL.
XsltTemplate *xslt_find_named_template(const XsltCompiledStylesheet *sheet, const char *name);
// The mode of that name (NULL: the unnamed mode) through the stylesheet's
// mode table, which must exist; NULL when there is no such mode.
const XsltModeIndex *xslt_hashed_mode(const XsltCompiledStylesheet *sheet, const char *mode);
// Whether the stylesheet may run in direct text output mode.
bool xslt_direct_output_allowed(const XsltCompiledStylesheet *sheet);
bool stream_instrs_ok(const XsltInstruction *list);
// Whether a stylesheet that runs in direct mode copies nodes with xsl:copy.
bool xslt_direct_output_copies(const XsltCompiledStylesheet *sheet);

// ---- Instructions -------------------------------------------------------

XsltInstruction *parse_content_ws(XsltCompileContext *ctx, QuorvelNode *node);
XsltInstruction *parse_instruction(XsltCompileContext *ctx, QuorvelElement *element);
// A new instruction of the opcode, its other fields empty, carved from the
// stylesheet's zone; NULL when memory runs out.
XsltInstruction *xslt_new_instruction(XsltCompileContext *ctx, XsltOpcode opcode);
XsltSortKey *parse_sorts(XsltCompileContext *ctx, QuorvelElement *element);
void collect_attr_sets(XsltInstruction *instruction, QuorvelElement *element);
void build_ns_copy(XsltCompileContext *ctx, QuorvelElement *element, char ***prefixes, char ***uris, size_t *count,
                   char **default_namespace, int64_t *default_position);
void free_instr_list(XsltInstruction *list);
void xslt_template_free(XsltTemplate *tmpl);

// ---- Patterns -----------------------------------------------------------

// Evaluation used by the expression path of the matcher in place of the
// plain evaluation (the transform passes its own, with variables).
typedef QuorvelXPathResult *(*XsltEvalFunction)(void *user_data, const QuorvelXPathCompiled *expression,
                                                  QuorvelDocument *document, QuorvelNode *context);

void xslt_pattern_compile_steps(XsltMatchPattern *pattern, const char *text);
// Where the pattern alternative that starts at `text` ends: at the next
// top-level "|" or "union" (*separator is its length), else at the end of
// the text (*separator 0).
const char *xslt_pattern_alternative_end(const char *text, size_t *separator);
// Whether the text (trimmed) is one parenthesized pattern, "( ... )" with
// the first parenthesis closed by the last: its outer parentheses are
// dropped before the alternatives inside are split (XSLT 3.0 §6.5).
bool xslt_pattern_wholly_parenthesized(const char *text, size_t length);
// The expression a pattern alternative is matched through: its text, with
// document-node() steps on the self axis and namespace-node() steps on the
// namespace axis. A new string (qv::rt_free); NULL when memory runs out.
char *xslt_pattern_expression_text(const char *text, size_t length);
// Looks up, once, the namespace of every prefixed step of the patterns in
// the set they are matched with.
void xslt_patterns_bind_prefixes(XsltMatchPattern *list, const QuorvelXPathNamespaceSet *ns);
// A match pattern split at each "|" outside parentheses and brackets into
// its alternatives, each compiled as an expression and as steps, with its
// priority (the given one, or the default for its shape); NULL for an empty
// pattern, and `failed` set when an alternative does not compile.
XsltMatchPattern *xslt_compile_match(XsltCompileContext *ctx, const char *match, bool explicit_priority,
                                     double priority);
int xslt_pattern_matches_ex(const XsltMatchPattern *first, QuorvelNode *node, QuorvelDocument *document,
                            QuorvelXPathNamespaceSet *ns, XsltEvalFunction eval, void *eval_data);
// The same test for a node the caller knows to belong to `document` (a
// walk over that document), which spares finding the node's document.
int xslt_pattern_matches_in(const XsltMatchPattern *first, QuorvelNode *node, QuorvelDocument *document,
                            QuorvelXPathNamespaceSet *ns, XsltEvalFunction eval, void *eval_data);
// The same test for one alternative alone, ignoring the ones after it.
// *document is the node's own document when the caller knows it, else
// NULL; a test that needs it finds it (xslt_node_document, with
// `fallback`) and leaves it there for the caller's next test.
int xslt_pattern_matches_one(const XsltMatchPattern *pattern, QuorvelNode *node, QuorvelDocument **document,
                             QuorvelDocument *fallback, QuorvelXPathNamespaceSet *ns, XsltEvalFunction eval,
                             void *eval_data);
// The document a node belongs to: a document node's own, else the
// document of its topmost ancestor (an attribute's or namespace node's
// through its owner); `fallback` when none is found.
QuorvelDocument *xslt_node_document(QuorvelNode *node, QuorvelDocument *fallback);
int selects_from(const QuorvelXPathCompiled *expression, QuorvelDocument *document, QuorvelNode *context,
                 QuorvelNode *node, QuorvelXPathNamespaceSet *ns, XsltEvalFunction eval, void *eval_data);
// Whether a pattern's expression matches an attribute or namespace node
// that has no parent (its first step reaching the node as attribute-or-top
// or namespace-or-top does).
int xslt_parentless_pseudo_matches(const QuorvelXPathCompiled *expression, QuorvelNode *node,
                                   QuorvelXPathNamespaceSet *ns, XsltEvalFunction eval, void *eval_data);
// Whether the node passes a step's test; 0 for a prefixed test, whose
// namespace the matcher looks up in the stylesheet's bindings.
int step_node_matches(const XsltPatternStep *step, QuorvelNode *node);
void xslt_pattern_steps_free(XsltMatchPattern *pattern);
void pat_step_free(XsltPatternStep *step);
// Releases a pattern's expression and steps (not the record itself).
void xslt_pattern_clear(XsltMatchPattern *pattern);
// Releases a list of pattern records.
void xslt_pattern_list_free(XsltMatchPattern *list);
void xslt_literal_attributes_free(XsltLiteralAttribute *list);

// ---- Sharing within one compile -----------------------------------------

// The compiled form of an expression text: a new handle over the tree of an
// equal text compiled earlier in this compile, else quorvel_xpath_compile.
// NULL for a NULL or empty text, a syntax error or no memory.
QuorvelXPathCompiled *xslt_compile_shared(XsltCompileContext *ctx, const char *text);
// For an xsl:with-param of xsl:next-iteration, without `as`, whose select
// reads `$name, E` with the parameter's own name: E compiled alone (the
// next value is then the current one extended by E). NULL otherwise.
QuorvelXPathCompiled *xslt_compile_iteration_append(XsltCompileContext *ctx, QuorvelElement *with_param);
// The prefixed namespace declarations in scope at the element (as
// build_ns_context), as a set the stylesheet owns and the caller borrows;
// one set per scope. NULL when there are none or memory runs out.
QuorvelXPathNamespaceSet *xslt_namespaces_in_scope(XsltCompileContext *ctx, QuorvelElement *element);
// Drops the scopes remembered so far (their elements are about to go).
void xslt_forget_scopes(XsltCompileContext *ctx);
// Releases the context's sharing tables (not what they point to).
void xslt_compile_sharing_free(XsltCompileContext *ctx);

// ---- Helpers ------------------------------------------------------------

// Whether the element is in the XSLT namespace (an unresolved "xsl" prefix
// counts as the XSLT namespace).
bool in_xslt_namespace(QuorvelElement *element);
// Whether the element's namespace URI is the XSLT namespace (the URI only).
bool xslt_uri_is_xslt(QuorvelElement *element);
// The xpath-default-namespace the element itself carries (as
// "xsl:xpath-default-namespace" on a literal result element); NULL when
// absent, "" when it names no namespace.
const char *xslt_own_xpath_default_namespace(QuorvelElement *element);
// The namespace of unprefixed element names in the element's expressions:
// the nearest xpath-default-namespace of it or its ancestors, else "".
const char *xslt_xpath_default_namespace(QuorvelElement *element);
// The element's name without its prefix.
std::string_view xslt_local_name(QuorvelElement *element);
// Whether the single-space separated list holds the word.
bool list_has_word(std::string_view list, std::string_view word);
// Whether the text (NULL counts as empty) holds only XML white space.
bool only_xml_space(const char *text);
int node_is_xsl(QuorvelNode *node, const char *local_name);
inline int element_is_xsl(QuorvelElement *element, const char *local_name) {
  return node_is_xsl(reinterpret_cast<QuorvelNode *>(element), local_name);
}
bool element_in_namespace(QuorvelElement *element, const char *uri, const char *local_name);
QuorvelXPathCompiled *compile_attr_sp(XsltCompileContext *ctx, QuorvelElement *element, const char *name);
// False, with the last error naming the module, line and prefix, when the
// expression text uses a prefix (outside its string literals) that is not
// declared at the element.
bool xslt_check_expression_prefixes(XsltCompileContext *ctx, QuorvelElement *element, const char *text);
// The attribute value template `text` of the attribute `attribute`: false,
// with the last error, for a "{" without its "}" (XTSE0350), a lone "}"
// (XTSE0370), or an expression that uses an undeclared prefix (XPST0081)
// or does not compile (XPST0003).
bool xslt_check_value_template(XsltCompileContext *ctx, QuorvelElement *element, const char *attribute,
                               const char *text);
// The same for each attribute of the XSLT instruction that XSLT 3.0 reads
// as an attribute value template.
bool xslt_check_instruction_templates(XsltCompileContext *ctx, QuorvelElement *element, std::string_view local);
// Rewrites the thread's last error of an expression that did not compile as
// an XPath syntax error (XPST0003) naming the attribute, the expression and
// the line, unless the message carries an error code already.
void xslt_mark_syntax_error(XsltCompileContext *ctx, QuorvelElement *element, const char *attribute, const char *text);
// Records an xsl:call-template for the check below; false when memory runs out.
bool xslt_note_call(XsltCompileContext *ctx, QuorvelElement *element, const char *name, const XsltInstruction *call);
// False, with the last error, when a recorded xsl:call-template names no
// template of the stylesheet.
bool xslt_check_called_templates(XsltCompileContext *ctx, const XsltCompiledStylesheet *sheet);
// Releases the recorded calls.
void xslt_free_pending_calls(XsltCompileContext *ctx);
// Records an instruction with use-attribute-sets for the check below;
// false when memory runs out.
bool xslt_note_set_uses(XsltCompileContext *ctx, QuorvelElement *element, const XsltInstruction *instruction);
// False, with the last error, when a recorded instruction or an attribute
// set names a set nothing declares (XTSE0710), or a set uses itself,
// directly or through others (XTSE0720). Releases the records.
bool xslt_check_attribute_sets(XsltCompileContext *ctx, const XsltCompiledStylesheet *sheet);
// Releases the recorded uses.
void xslt_free_pending_set_uses(XsltCompileContext *ctx);
// False, with the last error, when two templates of one name share the
// highest import precedence among that name's templates (XTSE0660).
bool xslt_check_named_template_precedence(const XsltCompiledStylesheet *sheet);
// Whether the set has the expanded name of `name` (uri: its prefix's namespace).
bool xslt_attribute_set_name_matches(const XsltAttributeSet *set, const char *name, const char *uri);
QuorvelXPathNamespaceSet *build_ns_context(QuorvelElement *element);
// The template of a simplified stylesheet: match "/", the literal result
// element as its body.
void xslt_compile_simplified(XsltCompileContext *ctx, QuorvelElement *root);
// A standard attribute as the element carries it, non-empty: unprefixed on
// an XSLT element, in the XSLT namespace (any prefix) on any other. NULL
// when absent or empty.
const char *xslt_standard_attribute(QuorvelElement *element, const char *local_name);
// Whether an attribute of the element has that local name, whatever its
// prefix: most elements carry none of the standard attributes, and this
// answers for them before the element's namespace is resolved.
bool xslt_has_attribute_named(QuorvelElement *element, std::string_view local_name);
// "module:line: " (or "line N: ", or nothing) to put before a compile
// message.
void xslt_error_place(const char *uri, long line, char (&out)[512]);
// False, with the last error (XTSE0010, XTSE0090, XTSE0020 ... first), when
// an XSLT element of the module is unknown, misplaced, or has an attribute
// it does not define or a value of the wrong kind.
bool xslt_check_module_structure(const char *module_uri, QuorvelElement *root);
// False, with the last error, when an XSLT element lacks a required
// attribute, has its leading children (xsl:param, xsl:sort) after other
// content, xsl:fallback where its content has no place for it, a component
// name that is no QName or whose prefix is undeclared, select beside
// content, or a parameter named twice.
bool xslt_check_element_rules(const char *module_uri, QuorvelElement *element);
// False, with the last error, when an xsl:for-each-group has not exactly
// one way of grouping or a collation with a pattern, an xsl:sort other than
// the first has stable, or a pattern calls current-group() or
// current-grouping-key().
bool xslt_check_grouping_rules(const char *module_uri, QuorvelElement *element);
// False, with the last error, when an xsl:break or xsl:next-iteration stands
// other than in a tail position of an xsl:iterate, passes a parameter the
// iterate does not declare.
bool xslt_check_iteration_rules(const char *module_uri, QuorvelElement *element);
// False, with the last error, when an instruction that takes a select
// attribute or content has both (XTSE0840, XTSE0870, XTSE0880, XTSE0910,
// XTSE0940, XTSE1015, XTSE1040, XTSE3125, XTSE3140, XTSE3150, XTSE3185,
// XTSE3200, XTSE3280).
bool xslt_check_select_or_content(const char *module_uri, QuorvelElement *element);
// False, after setting the last error "CODE: place xsl:local: detail" for
// the XSLT element `at` of the module.
bool xslt_rule_fail(const char *uri, QuorvelElement *at, const char *code, const char *detail);
// False, with the last error, when two character maps of one module share
// a name, a used map is declared nowhere, or a map uses itself.
bool xslt_check_character_maps(const XsltCompiledStylesheet *sheet);
// Takes out of the module the elements whose use-when is false, expands
// shadow attributes and binds static parameters and variables; false, with
// the last error, when a static expression does not compile or fails.
bool xslt_apply_use_when(XsltCompileContext *ctx, QuorvelElement *root);
// Whether the element's use-when (none counts as true) keeps it: *keep.
// False, with the last error, when the expression fails.
bool xslt_use_when_keeps(XsltCompileContext *ctx, QuorvelElement *element, bool *keep);
char *resolve_set_uri(QuorvelElement *element, const char *qualified_name);
char *xslt_strtok(char *string, const char *delimiters, char **cursor);
// Whether the attribute is present with exactly that value.
bool xslt_attr_is(QuorvelElement *element, const char *name, const char *value);
// Whether a boolean attribute says yes ("yes", "true" or "1", white space
// around it allowed).
bool xslt_attr_yes(QuorvelElement *element, const char *name);
// The attribute says "no" ("false", "0"), spaces around ignored.
bool xslt_attr_no(QuorvelElement *element, const char *name);
// Whether text value templates are enabled at a stylesheet element: the
// nearest expand-text (xsl:expand-text outside the XSLT namespace) says so.
bool xslt_expand_text_in_scope(QuorvelElement *element);
// The element's base URI when an xml:base attribute applies to it (its
// own or an ancestor's), resolved against its module's URI; NULL otherwise.
char *xslt_compile_static_base(XsltCompileContext *ctx, QuorvelElement *element);
// Whether the nearest version attribute on the element or above it
// (version on an XSLT element, xsl:version on another) is below 2.0.
bool xslt_compile_below_version_2(XsltCompileContext *ctx, QuorvelElement *element);
// The major number of that nearest version; -1 when none says.
int xslt_compile_major_version(XsltCompileContext *ctx, QuorvelElement *element);
// The element's base-uri attribute resolved against the element's own base
// URI; NULL when it has none or memory runs out.
char *xslt_compile_dynamic_base(XsltCompileContext *ctx, QuorvelElement *element);
// The text of the element's text and CDATA children joined (comments and
// processing instructions between them are not part of the stylesheet), a
// new heap string ("" when none); NULL when memory runs out.
char *xslt_leaf_text_copy(QuorvelElement *element);
// The attribute's value when present and non-empty, else NULL.
const char *xslt_attr_nonempty(QuorvelElement *element, const char *name);
// Appends a copy of each token of `text` (split at the delimiters) to the
// growing array; entries that cannot be copied are dropped.
void xslt_append_tokens(char ***array, size_t *count, const char *text, const char *delimiters);
// Appends a copy of `text` to the array; false when memory runs out.
bool xslt_append_string(char ***array, size_t *count, const char *text);
void xslt_free_strings(char **array, size_t count);
// Frees a NULL-terminated array of strings.
void xslt_free_string_list(char **list);
// Frees the output-setting strings of a settings record made for one
// result (not the record itself, nor the character maps it borrows).
void xslt_output_settings_free(XsltCompiledStylesheet *sheet);
// A NULL-terminated array of the tokens; NULL when there are none or memory
// runs out.
char **xslt_token_list(const char *text, const char *delimiters);
// Replaces *field by a copy of text (NULL stays NULL).
void xslt_replace_string(char **field, const char *text);
inline constexpr const char *kXsltListDelimiters = " \t\n,";
inline constexpr const char *kXsltSpaceDelimiters = " \t\n";
