// The compiled form of an XSLT stylesheet: templates with their match
// patterns, instruction lists, declarations, output settings and the
// template indexes. Every record is allocated zero-filled through the
// runtime allocation layer and owned by the record that holds it; strings
// are owned copies unless a field says "borrowed". A compiled expression is
// a QuorvelXPathCompiled owned by its field, NULL when the attribute was
// absent or empty.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/block_zone.h"
#include "quorvel.h"

inline constexpr const char *kXsltNamespaceUri = "http://www.w3.org/1999/XSL/Transform";
inline constexpr const char *kExsltFunctionsNamespace = "http://exslt.org/functions";
inline constexpr const char *kExsltCommonNamespace = "http://exslt.org/common";
// Saxon 6's extension namespace: libxslt implements its output element.
inline constexpr const char *kSaxonNamespace = "http://icl.com/saxon";

// Instruction codes; the comment names the element that produces each.
enum XsltOpcode : uint32_t {
  kXsltLiteralElement = 0,
  kXsltText = 1,             // xsl:text and literal text
  kXsltValueOf = 2,
  kXsltSequence = 3,         // xsl:sequence, xsl:perform-sort
  kXsltForEach = 4,
  kXsltIf = 5,
  kXsltChoose = 6,
  kXsltWhen = 7,
  kXsltOtherwise = 8,
  kXsltVariable = 9,         // xsl:variable, xsl:param, func:param
  kXsltWithParam = 10,
  kXsltCallTemplate = 11,
  kXsltApplyTemplates = 12,
  kXsltCopyOf = 13,
  kXsltCopy = 14,
  kXsltElement = 15,
  kXsltAttribute = 16,
  kXsltComment = 17,
  kXsltProcessingInstruction = 18,
  kXsltMessage = 19,
  kXsltNumber = 20,
  kXsltAttributeSetRef = 21,  // never produced by the compiler
  kXsltApplyImports = 22,
  kXsltFuncResult = 23,
  kXsltIterate = 24,
  kXsltNextIteration = 25,
  kXsltBreak = 26,
  kXsltForEachGroup = 27,
  kXsltEvaluate = 28,
  kXsltAnalyzeString = 29,
  kXsltMatchingSubstring = 30,
  kXsltNonMatchingSubstring = 31,
  kXsltTry = 32,
  kXsltCatch = 33,
  kXsltOnNonEmpty = 34,
  kXsltWherePopulated = 35,
  kXsltNextMatch = 36,
  kXsltFork = 37,
  kXsltNamespace = 38,
  kXsltDocument = 39,
  kXsltOnCompletion = 40,
  kXsltMerge = 41,
  kXsltMergeSource = 42,
  kXsltMergeKey = 43,
  kXsltMergeAction = 44,
  kXsltMap = 45,
  kXsltMapEntry = 46,
  kXsltResultDocument = 47,
  kXsltOnEmpty = 48,
  kXsltUnknown = 49,         // unknown XSLT element or extension element
  kXsltAssert = 50,
};

// on-no-match of the unnamed mode (1 is not used).
enum XsltOnNoMatchKind : int32_t {
  kXsltOnNoMatchUnset = 0,
  kXsltOnNoMatchDeepCopy = 2,
  kXsltOnNoMatchShallowCopy = 3,
  kXsltOnNoMatchShallowSkip = 4,
  kXsltOnNoMatchDeepSkip = 5,
  kXsltOnNoMatchTextOnlyCopy = 6,
  kXsltOnNoMatchFail = 7,
};

// Limits of the name keys a pattern carries for the template indexes.
inline constexpr size_t kXsltSimpleNameMax = 63;
inline constexpr size_t kXsltAttributeNameMax = 47;
inline constexpr size_t kXsltAttributeValueMax = 95;
inline constexpr int kXsltMaxPatternSteps = 32;

enum XsltStepKind : uint32_t {
  kXsltStepName = 0,  // a name test or "*"
  kXsltStepNode = 1,
  kXsltStepText = 2,
  kXsltStepComment = 3,
  kXsltStepPi = 4,
};

// Predicates the matcher answers from the tree itself, without evaluating
// them: "node()", "@name" and "not(@name)" (at an element).
enum XsltPredicateShape : uint32_t {
  kXsltPredicateGeneral = 0,
  kXsltPredicateHasChild = 1,
  kXsltPredicateHasAttribute = 2,
  kXsltPredicateLacksAttribute = 3,
};

struct XsltPredicateForm {
  uint32_t shape;   // XsltPredicateShape
  char *attribute;  // the attribute's name as written, for the attribute shapes
};

// One step of the fast form of a pattern.
struct XsltPatternStep {
  char *name;                        // NULL for "*" and kind tests; the local part after a prefix
  char *prefix;                      // an element test's prefix ("p:name", "p:*"), else NULL
  // The prefix's namespace as bound in `uri_scope`, looked up once when the
  // pattern's namespaces are known; matches under another set look it up.
  char *uri;
  const QuorvelXPathNamespaceSet *uri_scope;
  uint32_t is_attribute;
  uint32_t kind;                     // XsltStepKind
  QuorvelXPathCompiled **predicates; // in order; only the first may mention position() or last()
  XsltPredicateForm *predicate_forms; // one per predicate; NULL when none has a shape
  int32_t predicate_count;
  uint32_t positional;               // the first predicate mentions position() or last()
  uint32_t after_gap;                // joined to the step before it by "//" (the first: to the root)
};

// One top-level "|" alternative of a match pattern.
struct XsltMatchPattern {
  QuorvelXPathCompiled *expression;
  double priority;
  char simple_name[kXsltSimpleNameMax + 1];
  uint32_t has_simple_name;
  char element_name[kXsltSimpleNameMax + 1];
  uint32_t has_element_name;
  char attribute_name[kXsltAttributeNameMax + 1];
  char attribute_value[kXsltAttributeValueMax + 1];
  uint32_t has_attribute_key;
  XsltPatternStep *steps;            // outermost first; NULL when unusable
  int32_t step_count;
  uint32_t steps_usable;
  uint32_t rooted;                   // the text began with "/" (or "//")
  uint32_t shape_read;               // slash_only below is known
  uint32_t slash_only;               // the text is "/" alone
  XsltMatchPattern *next;
};

struct XsltLiteralAttribute {
  char *name;   // qualified name as written
  char *value;  // attribute value template text
  XsltLiteralAttribute *next;
};

// One xsl:output declaration as written, kept for the secondary results
// that take their settings from it: its expanded name ("{uri}local", or
// the local name; NULL for an unnamed one) and its attributes.
struct XsltOutputDeclaration {
  char *name;
  XsltLiteralAttribute *attributes;
  XsltOutputDeclaration *next;
};

struct XsltInstruction;

struct XsltSortKey {
  QuorvelXPathCompiled *select;
  XsltInstruction *body;  // owned; the key's content, where no select is given
  uint32_t numeric;
  uint32_t data_type_given;  // without it, typed numbers compare as numbers (2.0 and later)
  uint32_t descending;
  int32_t case_order;  // 1 upper-first, 0 other, -1 absent
  // data-type, order and case-order written as attribute value templates
  // (NULL when written plainly): read again at each sort.
  char *data_type_avt;
  char *order_avt;
  char *case_order_avt;
  char *collation;  // as written (a value template); NULL when absent
  char *lang;       // as written (a value template); NULL when absent
  int32_t line;     // of the xsl:sort element, 0 when unknown
  uint32_t backwards_compatible;  // a value of several items gives its first (below 2.0)
  XsltSortKey *next;
};

// A stylesheet module: the main stylesheet or one that xsl:import or
// xsl:include read. Its URI is the base of the relative references its
// declarations make (further modules, document()); its document is what
// document('') gives there.
struct XsltModule {
  char *uri;                  // resolved path or URI; NULL for a stylesheet compiled from text
  QuorvelDocument *document;  // owned when owns_document is set (modules read from files)
  uint32_t owns_document;
  XsltModule *next;
};

struct XsltDeclaredType;  // xslt/compile/declared_types.h

struct XsltInstruction {
  uint32_t opcode;  // XsltOpcode
  XsltInstruction *next;
  XsltInstruction *body;
  QuorvelXPathCompiled *test;
  QuorvelXPathCompiled *select;
  XsltLiteralAttribute *attributes;
  char *name;
  char *namespace_uri;
  char *text;
  uint32_t number_level;  // 0, 1 "multiple", 2 "any"
  QuorvelXPathCompiled *number_value;
  QuorvelXPathCompiled *number_count;  // xsl:param: its default attribute
  QuorvelXPathCompiled *number_from;
  // xsl:number: the count and from patterns as match patterns, so that a
  // node is tested by its steps rather than by evaluations from each of
  // its ancestors.
  XsltMatchPattern *count_patterns;
  XsltMatchPattern *from_patterns;
  char *number_format;
  int32_t grouping_size;
  int64_t start_at;       // xsl:merge-key: 1 for descending order
  char *grouping_separator;  // xsl:number: the attribute as written (a value template)
  // xsl:number: start-at, grouping-size and ordinal as written (value
  // templates), NULL when absent.
  char *number_start_at;
  char *number_grouping_size;
  char *number_ordinal;
  uint32_t backwards_compatible;  // the nearest [xsl:]version at or above it is below 2.0
  char *value_separator;     // xsl:value-of: the separator attribute as written, NULL when absent
  XsltSortKey *sort_keys;
  QuorvelXPathCompiled *group_by;
  uint32_t group_adjacent;
  XsltMatchPattern *group_starting_with;
  XsltMatchPattern *group_ending_with;
  uint32_t copy_accumulators;  // xsl:copy-of copy-accumulators="yes"
  uint32_t drop_namespaces;    // xsl:copy, xsl:copy-of copy-namespaces="no": only the namespaces the names use
  uint32_t group_composite;  // xsl:for-each-group composite="yes": a key is the whole sequence
  char *group_collation;     // xsl:for-each-group: the collation as written (a value template)
  QuorvelXPathCompiled *context_item;
  char *regex;
  char *regex_flags;
  char **attribute_set_names;
  char **attribute_set_uris;
  size_t attribute_set_count;
  QuorvelXPathNamespaceSet *namespaces;  // borrowed from the stylesheet's namespace_sets
  char **ns_copy_prefixes;
  char **ns_copy_uris;
  size_t ns_copy_count;
  char *default_namespace;
  int64_t default_namespace_position;
  uint32_t terminate;
  char *terminate_text;  // xsl:message: terminate as written when it is a value template, else NULL
  // On the first instruction of a list that holds xsl:on-empty or
  // xsl:on-non-empty: the list runs through xslt_exec_conditional.
  uint32_t conditional_content;
  // xsl:call-template or xsl:apply-templates as the last thing its
  // template's body does (directly or as the last of an xsl:if or an
  // xsl:choose branch that is): the called template (for the last node
  // selected) runs in place of the caller, on the caller's stack. On an
  // xsl:sequence that ends an xsl:function's body: a stylesheet function
  // called in tail position of its select runs in place of the function.
  uint32_t tail_call;
  uint32_t tunnel;
  uint32_t is_param;
  // xsl:variable, xsl:param, xsl:with-param with an `as` attribute: the
  // content makes a sequence of items rather than a temporary tree, and
  // with an atomic type its nodes are atomized.
  uint32_t sequence_content;
  uint32_t atomize_content;
  // xsl:value-of, xsl:attribute, xsl:comment, xsl:processing-instruction,
  // xsl:namespace: the content may make items other than text (values,
  // nodes), so from XSLT 2.0 on its value is that of the items it makes.
  uint32_t content_items;
  uint32_t select_is_dot;
  char *select_attribute;
  // A select of the shape "node()", "*", "text()", "@*" or "@*|node()"
  // (XPathChildTest; select_attributes for "@*"): the nodes are gathered
  // without an evaluation when the context is an element or the document.
  uint32_t select_children;
  uint32_t select_attributes;
  uint32_t expand_text;
  uint32_t disable_output_escaping;
  char *letter_value;
  const XsltModule *module;  // top-level variables and parameters: the declaring module (borrowed)
  int32_t import_rank;       // top-level variables and parameters: the import precedence of the module
  int32_t line;              // line of the element in its module, 0 when unknown
  // A secondary result written by exsl:document: its output settings come
  // from its own attributes alone (xsl:result-document starts from the
  // principal output's).
  uint32_t exslt_document;
  // xsl:variable, xsl:param, xsl:with-param: the required type its `as`
  // attribute declares (owned); NULL when it has none.
  XsltDeclaredType *declared_type;
  uint32_t required;  // xsl:param required="yes"
  // The element's base URI where an xml:base attribute of the stylesheet
  // applies to it (owned); NULL: its module's URI.
  char *static_base;
  // xsl:evaluate: the with-params map, the node whose in-scope namespaces
  // the expression uses, and the base-uri attribute resolved against the
  // element's own base.
  QuorvelXPathCompiled *with_params;
  QuorvelXPathCompiled *namespace_context;
  char *dynamic_base;
  // xsl:with-param of xsl:next-iteration whose select is `$name, E` with
  // its own name: E alone, so that the next value extends the current one
  // in place instead of copying it each round. NULL otherwise.
  QuorvelXPathCompiled *append_select;
  // Carved from the stylesheet's zone (released with it) rather than a
  // heap block of its own.
  uint32_t in_zone;
};

struct XsltTemplate {
  XsltMatchPattern *patterns;
  const char *simple_name;  // borrowed from its only pattern
  double simple_priority;
  uint32_t one_rule;        // a priority attribute makes its union one rule
  uint32_t stamp;           // written by template selection
  char *name;
  char *mode;
  XsltInstruction *body;
  uint64_t declaration_index;
  int32_t import_depth;
  // Import precedence (XSLT 1.0 section 2.6.2), higher winning: the
  // declaring module's rank in a post-order walk of the import tree; the
  // modules it imports, directly or not, rank from import_floor up to
  // just below it.
  int32_t import_rank;
  int32_t import_floor;
  QuorvelXPathNamespaceSet *namespaces;  // borrowed from the stylesheet's namespace_sets
  XsltTemplate *next;
  const XsltModule *module;  // the declaring module (borrowed from the stylesheet)
  // The required type of the result (its `as` attribute, owned): the body
  // then makes a sequence that is converted to it before it is written.
  // NULL when it has none or declares item()*.
  XsltDeclaredType *declared_type;
  int32_t line;  // line of the xsl:template element, 0 when unknown
  // Its xsl:context-item: the required type of the context item (owned;
  // NULL for none or item()) and its use (XsltContextItemUse).
  XsltDeclaredType *context_item_type;
  uint32_t context_item_use;
};

// The use attribute of xsl:context-item and xsl:global-context-item.
enum XsltContextItemUse : uint32_t {
  kXsltContextOptional = 0,
  kXsltContextRequired = 1,
  kXsltContextAbsent = 2,
};

struct XsltKeyDecl {
  char *name;
  XsltMatchPattern pattern;  // held inline: the compiled match and its steps
  // The match split at its top-level "|" when it has several alternatives,
  // each with steps of its own (the whole union has none); NULL otherwise.
  XsltMatchPattern *alternatives;
  QuorvelXPathCompiled *use;
  // The sequence constructor that makes the key values when there is no
  // use attribute (owned); NULL otherwise.
  XsltInstruction *body;
  QuorvelXPathNamespaceSet *namespaces;  // bound at the declaration; borrowed from the stylesheet's namespace_sets
  char *collation;  // the collation attribute as written; NULL: the code point collation
  uint32_t composite;  // composite="yes": the whole sequence of values is one key
  // Under a version below 2.0: the key values compare as strings.
  uint32_t backwards_compatible;
  // Whether the match can select attributes (it names the attribute axis),
  // read once from its text when the key is compiled.
  bool may_match_attributes;
  bool may_match_namespaces;  // likewise for namespace nodes (namespace-node() or the namespace axis)
  XsltKeyDecl *next;
};

// An accumulator's values are made as a typed variable's are: the select
// or the content of the rule (of the initial-value attribute for the
// first), converted to the accumulator's declared type.
struct XsltAccumulatorRule {
  QuorvelXPathCompiled *match;  // a plain expression, no steps
  XsltInstruction *value;       // owned; the new value, $value bound
  uint32_t phase_end;
  XsltAccumulatorRule *next;
};

struct XsltAccumulator {
  char *name;
  XsltInstruction *initial_value;  // owned
  XsltAccumulatorRule *rules;
  XsltAccumulator *next;
};

struct XsltDecimalFormat {
  char *name;  // the key xslt_expanded_names() gives its name; NULL for the unnamed format
  char *decimal_separator;
  char *grouping_separator;
  char minus_sign;
  char percent;
  char per_mille;
  char zero_digit;
  char *infinity;
  char *nan;
  // Each character as declared (one UTF-8 character), NULL when not
  // declared: the default then applies.
  char *minus_text;
  char *percent_text;
  char *per_mille_text;
  char *zero_text;
  char *digit;
  char *pattern_separator;
  char *exponent_separator;
  // The declaration read last and its import precedence (the module node
  // of the compile), for the rule that declarations at one precedence agree.
  QuorvelElement *declared_by;
  int32_t declared_node;
  // A property two declarations at one precedence disagree on (a static
  // string) and where, until one of higher precedence gives it; NULL when
  // none.
  const char *conflict;
  QuorvelElement *conflict_at;
  XsltDecimalFormat *next;
};

struct XsltSetAttribute {
  char *name;
  char *value;
  XsltSetAttribute *next;
  // The xsl:attribute compiled as the instruction it is: its name an
  // attribute value template, its content evaluated.
  XsltInstruction *instruction;
};

struct XsltAttributeSet {
  char *name;           // as written; compared as an expanded name (attribute_sets.cpp)
  char *namespace_uri;  // its prefix's or EQName's namespace, NULL for none or an unbound prefix
  int32_t import_depth;
  int32_t import_rank;  // import precedence, as a template's
  XsltSetAttribute *attributes;  // reverse document order
  char **used_set_names;
  char **used_set_uris;
  size_t used_set_count;
  XsltAttributeSet *next;
};

struct XsltCharacterMap {
  char *name;  // "{uri}local" for a prefixed name
  char **characters;
  char **strings;
  size_t count;
  char **uses;  // use-character-maps, each name as above
  size_t use_count;
  const void *module;  // the declaring module's root element: two maps of one name there clash
  int32_t line;
  int32_t import_rank;  // the import precedence of the declaring module
};

// A func:function (EXSLT) or an xsl:function declaration.
struct XsltFunction {
  char *name;  // func:function: as written; xsl:function: "{uri}local"
  XsltInstruction *body;
  XsltFunction *next;
  // xsl:function only (the fields below stay zero for func:function).
  uint32_t is_xsl;
  // The xsl:param children in order, then the sequence constructor: both
  // borrowed from `body`. `content` is NULL for an empty body.
  const XsltInstruction **params;
  size_t arity;
  const XsltInstruction *content;
  // The required type of the result (`as`, owned); NULL for item()*.
  XsltDeclaredType *declared_type;
  int32_t import_rank;  // as a template's: higher wins among equal names and arities
  int32_t line;
  const XsltModule *module;  // borrowed from the stylesheet
  uint32_t overridden;  // a declaration of higher import precedence has its name and arity
  // The standing declarations of one name, chained from the first of them
  // in declaration order (`overload_head`, itself for the first).
  XsltFunction *overload;
  XsltFunction *overload_head;
};

// An expression whose function calls are checked before a run
// (call_checks.cpp).
struct XsltCallCheck {
  const QuorvelXPathCompiled *expression;  // borrowed from the record holding it, or
  QuorvelXPathCompiled *owned;             // owned: an attribute value template's expression
  QuorvelXPathNamespaceSet *namespaces;    // borrowed from the stylesheet
  const char *module_uri;                  // borrowed from the stylesheet's module
  int32_t line;
  XsltCallCheck *next;
};

struct XsltNamespaceAlias {
  char *stylesheet_prefix;  // NULL for "#default" or absent
  char *result_prefix;
  // The namespaces the prefixes are bound to at the declaration (NULL: no
  // namespace): literal result elements of every module in the first go
  // to the second.
  char *stylesheet_uri;
  char *result_uri;
  XsltNamespaceAlias *next;
};

struct XsltNameSlot {
  const char *key;  // name slots: borrowed; key slots: owned
  XsltTemplate **templates;
  size_t count;
};


// A named mode's xsl:mode declaration: its expanded name and settings.
struct XsltModeSetting {
  char *name;
  int32_t on_no_match;        // XsltOnNoMatchKind
  uint32_t fail_on_multiple;  // on-multiple-match="fail"
  uint32_t multiple_given;    // on-multiple-match was written
  int32_t import_node;        // the module group whose precedence it has
  XsltModeSetting *next;
};

struct XsltModeIndex {
  const char *mode;  // owned_mode or borrowed; NULL = the unnamed mode
  char *owned_mode;  // a name taken from a template's list of modes
  XsltTemplate **templates;
  size_t template_count;
  // The element names, open-addressed: a power of two, at least twice the
  // names filed. Before the table is made, name_slot_count counts the
  // named alternatives the mode's templates bring.
  XsltNameSlot *name_slots;
  size_t name_count;
  size_t name_slot_count;
  XsltTemplate **generic;
  size_t generic_count;
  XsltNameSlot *key_slots;
  size_t key_count;
  size_t key_slot_count;
};

struct XsltCompiledStylesheet {
  XsltTemplate *templates;
  size_t template_count;
  XsltTemplate **named_templates;
  size_t named_template_slots;
  XsltModeIndex *modes;
  size_t mode_count;
  // The modes by name: open-addressed places (index + 1, 0 free) over the
  // named modes, and the unnamed and "#all" modes apart (NULL when none).
  // No table (NULL) when memory ran out; the modes are then scanned.
  uint32_t *mode_slots;
  size_t mode_slot_count;
  const XsltModeIndex *unnamed_mode;
  const XsltModeIndex *all_modes;
  XsltKeyDecl *keys;
  XsltAccumulator *accumulators;
  char **use_accumulators;
  size_t use_accumulator_count;
  uint32_t use_all_accumulators;
  int32_t on_no_match;  // XsltOnNoMatchKind
  uint32_t fail_on_multiple;  // the unnamed mode's on-multiple-match="fail"
  XsltModeSetting *mode_settings;  // the named modes declared by xsl:mode
  char *default_mode;  // the principal module's default-mode, expanded; NULL: unnamed
  XsltInstruction *globals;
  // Output settings.
  uint32_t method_text;
  uint32_t method_html;
  uint32_t method_given;
  uint32_t method_xhtml;
  uint32_t method_items;  // the json or adaptive method: the principal result is serialized as items
  char *method_name;      // the method as written, for the items methods (owned)
  uint32_t byte_order_mark;
  uint32_t exclude_content_type;  // include-content-type="no"
  uint32_t keep_uri_attributes;   // escape-uri-attributes="no"
  uint32_t normalization_form;    // 0 none, else 1 + the NormalForm (NFC, NFD, NFKC, NFKD)
  int32_t indent;  // -1 unset
  char **cdata_elements;
  size_t cdata_element_count;
  char **suppress_indentation;  // expanded names ("{uri}local") of suppress-indentation
  size_t suppress_indentation_count;
  uint32_t omit_xml_declaration;
  uint32_t direct_output_ok;
  // Direct output copies source elements (xsl:copy), which it writes only
  // for sources that declare no namespace.
  uint32_t direct_output_copies;
  char *encoding;
  char *output_version;
  char *html_version;
  char *doctype_system;
  char *doctype_public;
  char **cdata_section_list;  // NULL-terminated
  XsltCharacterMap *character_maps;
  size_t character_map_count;
  char **use_character_maps;
  size_t use_character_map_count;
  XsltDecimalFormat *decimal_formats;
  XsltAttributeSet *attribute_sets;
  XsltFunction *functions;
  uint32_t assertions_enabled;  // xsl:assert is evaluated (quorvel_xslt_enable_assertions)
  // xsl:global-context-item: the required type of the global context item
  // (owned; NULL for none or item()) and its use (XsltContextItemUse).
  XsltDeclaredType *global_context_type;
  uint32_t global_context_use;
  int32_t global_context_line;
  XsltCallCheck *call_checks;  // the expressions of 2.0 and 3.0 elements
  char **preserve_space_names;  // NULL-terminated
  char **space_rule_names;
  uint8_t *space_rule_preserve;
  size_t space_rule_count;
  struct XsltSpaceTest *space_tests;  // the resolved name tests (space_rules.h)
  size_t space_test_count;
  char **strip_space_names;     // NULL-terminated
  XsltNamespaceAlias *namespace_aliases;
  uint32_t version_not_1_0;
  int32_t version;
  uint32_t expand_text;
  uint32_t root_declares_prefix;
  char **excluded_prefixes;
  size_t excluded_prefix_count;
  char **extension_prefixes;
  size_t extension_prefix_count;
  int32_t standalone;  // -1 unset
  char *media_type;
  // Every xsl:output declaration, from the lowest import precedence up.
  XsltOutputDeclaration *output_declarations;
  // The namespace sets that templates and instructions borrow: one per
  // scope of declarations, shared by every record compiled in it.
  QuorvelXPathNamespaceSet **namespace_sets;
  size_t namespace_set_count;
  // The modules, the main one first, then in the order they were read.
  XsltModule *modules;
  // The compiled instructions and the trees of the imported and included
  // modules, released after everything else.
  qv::BlockZone records;
};

// The handle of the public interface: the stylesheet document (kept for the
// transform) and its compiled form.
struct QuorvelXslt {
  QuorvelDocument *document;
  XsltCompiledStylesheet *stylesheet;
};
