// Instruction compiler: the content of a template, variable or function
// becomes a list of XsltInstruction records, one per element or kept text
// child, each tagged with its opcode.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/errors/stack_guard.h"
#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "core/errors/last_error.h"
#include "xpath/eval/child_selection.h"
#include "xpath/front/packed_text.h"
#include "xslt/compile/catch_errors.h"
#include "xslt/compile/declared_names.h"
#include "xslt/compile/declared_types.h"
#include "xslt/compile/instruction_internal.h"

namespace {

// What an XSLT element compiles to: its opcode and whether its content is
// compiled into the body.
struct InstructionRow {
  // The name without its prefix; find_row compares it with what local_part returns.
  const char *local_name;
  XsltOpcode opcode;
  // When false, compile_xslt_element does not call parse_content_ws for the element, so its
  // children become no instructions. xsl:text is such a case: fill_xslt_fields takes its content
  // as plain text.
  bool body;
};

// Sorted by local name, for a binary search.
constexpr InstructionRow kInstructionRows[] = {
    {"analyze-string", kXsltAnalyzeString, true},
    {"apply-imports", kXsltApplyImports, true},
    {"apply-templates", kXsltApplyTemplates, true},
    {"assert", kXsltAssert, true},
    {"attribute", kXsltAttribute, true},
    {"break", kXsltBreak, true},
    {"call-template", kXsltCallTemplate, true},
    {"catch", kXsltCatch, true},
    {"choose", kXsltChoose, true},
    {"comment", kXsltComment, true},
    {"copy", kXsltCopy, true},
    {"copy-of", kXsltCopyOf, false},
    {"document", kXsltDocument, true},
    {"element", kXsltElement, true},
    {"evaluate", kXsltEvaluate, true},
    {"for-each", kXsltForEach, true},
    {"for-each-group", kXsltForEachGroup, true},
    {"fork", kXsltFork, true},
    {"if", kXsltIf, true},
    {"iterate", kXsltIterate, true},
    {"map", kXsltMap, true},
    {"map-entry", kXsltMapEntry, true},
    {"matching-substring", kXsltMatchingSubstring, true},
    {"merge", kXsltMerge, true},
    {"merge-action", kXsltMergeAction, true},
    {"merge-key", kXsltMergeKey, false},
    {"merge-source", kXsltMergeSource, true},
    {"message", kXsltMessage, true},
    {"namespace", kXsltNamespace, true},
    {"next-iteration", kXsltNextIteration, true},
    {"next-match", kXsltNextMatch, true},
    {"non-matching-substring", kXsltNonMatchingSubstring, true},
    {"number", kXsltNumber, false},
    {"on-completion", kXsltOnCompletion, true},
    {"on-empty", kXsltOnEmpty, true},
    {"on-non-empty", kXsltOnNonEmpty, true},
    {"otherwise", kXsltOtherwise, true},
    {"param", kXsltVariable, true},
    {"perform-sort", kXsltSequence, true},
    {"processing-instruction", kXsltProcessingInstruction, true},
    {"result-document", kXsltResultDocument, true},
    {"sequence", kXsltSequence, true},
    {"source-document", kXsltForEach, true},
    {"text", kXsltText, false},
    {"try", kXsltTry, true},
    {"value-of", kXsltValueOf, true},
    {"variable", kXsltVariable, true},
    {"when", kXsltWhen, true},
    {"where-populated", kXsltWherePopulated, true},
    {"with-param", kXsltWithParam, true},
};

// The comparison is strict, so a name entered twice fails the check just as a misplaced one does.
constexpr bool rows_sorted() {
  for (size_t i = 1; i < std::size(kInstructionRows); ++i)
    if (!(std::string_view(kInstructionRows[i - 1].local_name) < std::string_view(kInstructionRows[i].local_name)))
      return false;
  return true;
}
// find_row halves the table at each step and would miss rows that are out of order. The check runs
// while compiling, so a new row put in the wrong place stops the build.
static_assert(rows_sorted(), "the instruction rows must stay sorted by name");

// lower_bound gives the first row not less than the name, which need not be a match: "choos" lands
// on "choose". The names are therefore compared once more, and NULL tells the caller that the
// element is unknown.
const InstructionRow *find_row(const char *local_name) {
  std::string_view name(local_name);
  const InstructionRow *end = std::end(kInstructionRows);
  const InstructionRow *row = std::lower_bound(
      std::begin(kInstructionRows), end, name,
      [](const InstructionRow &candidate, std::string_view wanted) { return candidate.local_name < wanted; });
  return row != end && row->local_name == name ? row : nullptr;
}

// Gives a pointer into `name` itself, not a copy: "xsl:if" yields "if", and a name without a colon
// comes back whole.
const char *local_part(const char *name) {
  const char *colon = std::strchr(name, ':');
  return colon ? colon + 1 : name;
}

// An absent attribute gives NULL and an empty one an empty string, so the fields filled from here
// keep the two apart.
char *copy_attr(QuorvelElement *element, const char *name) {
  const char *value = quorvel_element_attribute(element, name);
  return value ? qv::rt_strdup(value) : nullptr;
}

// The mode attribute of xsl:apply-templates: no attribute and "#default"
// name the default mode in scope, "#unnamed" the unnamed mode (NULL);
// "#current" stays.
char *copy_mode(QuorvelElement *element) {
  const char *mode = quorvel_element_attribute(element, "mode");
  bool failed = false;
  if (!mode) return xslt_default_mode(element, &failed);
  while (*mode == ' ' || *mode == '\t' || *mode == '\n' || *mode == '\r') ++mode;
  // The attribute text belongs to the element and is not changed; trimming just moves the start
  // and shortens the length. Thus " #unnamed " is still recognized below.
  size_t length = std::strlen(mode);
  while (length > 0 && (mode[length - 1] == ' ' || mode[length - 1] == '\t' || mode[length - 1] == '\n' ||
                        mode[length - 1] == '\r'))
    --length;
  std::string_view token(mode, length);
  if (token == "#default") return xslt_default_mode(element, &failed);
  if (token == "#unnamed") return nullptr;
  return xslt_expanded_names(element, mode, length);
}

// atoi/atol over the attribute: leading white space, a sign, digits; 0
// when absent or unreadable.
int64_t read_integer(QuorvelElement *element, const char *name) {
  const char *text = quorvel_element_attribute(element, name);
  if (!text) return 0;
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  // from_chars takes a minus sign but no plus, so a plus is stepped over here. "+12" gives 12,
  // while "+-5" stays at its plus sign and gives 0.
  if (*text == '+' && text[1] != '-') ++text;
  int64_t value = 0;
  // Digits are read up to the first other character, so "12px" gives 12. When no digit is found or
  // the number does not fit, from_chars leaves `value` at 0.
  std::from_chars(text, text + std::strlen(text), value);
  return value;
}

bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// Names are judged by ASCII letters, digits and a few signs, with no colon among them. A select
// such as "@xlink:href" or one with other letters gets no shortcut and is left to the compiled
// expression.
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The shortcuts of xsl:value-of: select="." and select="@name".
void set_value_of_shortcuts(XsltInstruction *instruction, const char *select) {
  // The shortcuts are set beside the compiled select, not in place of it. A select that fits
  // neither form leaves both fields at zero.
  if (!select) return;
  const char *a = select;
  const char *b = select + std::strlen(select);
  while (a < b && is_xml_space(*a)) ++a;
  while (b > a && is_xml_space(b[-1])) --b;
  if (b - a == 1 && *a == '.' && !std::strchr(select, '{')) {
    instruction->select_is_dot = 1;
    return;
  }
  // At least the '@' and one name character are needed. The white space around the expression has
  // already been left out of the range.
  if (b - a < 2 || *a != '@' || !is_name_start(a[1])) return;
  for (const char *p = a + 2; p < b; ++p)
    if (!is_name_char(*p)) return;
  // The name is stored without its '@': for " @id " the range is three characters long and the two
  // of "id" are copied.
  instruction->select_attribute = qv::rt_strndup(a + 1, static_cast<size_t>(b - a - 1));
}

// The shortcut of a select that takes children and attributes of the
// context node: "node()", "*", "text()", "@*", each with or without its
// axis, or the union of "@*" with one of the others (either way round:
// the attributes come first in document order all the same).
void set_child_selection(XsltInstruction *instruction, const char *select) {
  if (!select) return;
  // There is room for one child test and one attribute test. A second of either kind, as in "* |
  // text()", ends the attempt and leaves the select to ordinary evaluation.
  uint32_t children = kXPathNoChildren;
  bool attributes = false;
  int terms = 0;
  const char *p = select;
  for (;;) {
    while (is_xml_space(*p)) ++p;
    // A term runs up to white space or '|', and must then equal one of the known forms as a whole.
    // "*[1]" matches none of them, so a predicate rules the shortcut out.
    const char *start = p;
    while (*p && *p != '|' && !is_xml_space(*p)) ++p;
    std::string_view term(start, static_cast<size_t>(p - start));
    while (is_xml_space(*p)) ++p;
    // With the axis removed, "child::* | @*" is read as "*" and then "@*", which gives
    // kXPathChildElements and the attributes.
    if (term.substr(0, 7) == "child::") term.remove_prefix(7);
    uint32_t test = term == "node()" ? kXPathChildNodes
                    : term == "*"     ? kXPathChildElements
                    : term == "text()" ? kXPathChildTexts
                                       : kXPathNoChildren;
    if (test != kXPathNoChildren && children == kXPathNoChildren) {
      children = test;
    } else if ((term == "@*" || term == "attribute::*") && !attributes) {
      attributes = true;
    } else {
      return;
    }
    ++terms;
    // Without a '|' the union is over. If text still follows, as in "* except a", the test after
    // the loop refuses the select.
    if (*p != '|') break;
    ++p;
  }
  if (*p || terms == 0) return;
  // The fields are written at the very end, so a select refused halfway leaves no partial shortcut
  // behind.
  instruction->select_children = children;
  instruction->select_attributes = attributes;
}

// The count or from pattern of xsl:number.
XsltMatchPattern *number_patterns(XsltCompileContext *ctx, const char *text) {
  return text ? xslt_compile_match(ctx, text, false, 0) : nullptr;
}

// The namespace attribute of xsl:element (NULL when absent: the name's
// prefix, or for an unprefixed name the default namespace in scope, decides).
char *element_namespace(QuorvelElement *element) {
  // An attribute written as namespace="" gives an empty string and so stays distinct from an
  // absent one.
  const char *ns = quorvel_element_attribute(element, "namespace");
  return ns ? qv::rt_strdup(ns) : nullptr;
}

// The default namespace in scope at the element, NULL when there is none
// (or it is undeclared).
char *default_namespace_in_scope(QuorvelElement *element) {
  // The walk goes from the element outwards and the nearest default declaration settles it. One
  // with an empty uri ends the walk with NULL, even if an ancestor declares another default.
  for (QuorvelElement *e = element; e; e = quorvel_element_parent(e)) {
    size_t count = quorvel_element_namespace_count(e);
    for (size_t i = 0; i < count; ++i) {
      const char *prefix = quorvel_element_namespace_decl_prefix(e, i);
      if (prefix && *prefix) continue;
      const char *uri = quorvel_element_namespace_decl_uri(e, i);
      return uri && *uri ? qv::rt_strdup(uri) : nullptr;
    }
  }
  return nullptr;
}

XsltMatchPattern *compile_group_pattern(const char *text) {
  if (!text || !*text) return nullptr;
  QuorvelXPathCompiled *expression = quorvel_xpath_compile(text);
  if (!expression) return nullptr;
  auto *pattern = static_cast<XsltMatchPattern *>(qv::rt_calloc(1, sizeof(XsltMatchPattern)));
  if (!pattern) {
    // The pattern record takes over the expression. Without a record nobody else holds it, so it
    // has to be freed here.
    quorvel_xpath_compiled_free(expression);
    return nullptr;
  }
  pattern->expression = expression;
  // The steps are compiled from the same text as the expression. Prefixes are bound later, by
  // parse_content_ws, once the namespaces of the instruction are known.
  xslt_pattern_compile_steps(pattern, text);
  return pattern;
}

// Opcode 49: the content of each xsl:fallback child, joined in order.
XsltInstruction *compile_fallbacks(XsltCompileContext *ctx, QuorvelElement *element) {
  XsltInstruction *head = nullptr;
  // parse_content_ws returns a whole chain, so `tail` is moved to its last link before the next
  // fallback is joined on. An empty xsl:fallback adds nothing and leaves `tail` where it was.
  XsltInstruction **tail = &head;
  for (QuorvelElement *child = quorvel_element_first_child_any(element); child;
       child = quorvel_element_next_sibling_any(child)) {
    if (!element_is_xsl(child, "fallback")) continue;
    *tail = parse_content_ws(ctx, quorvel_element_as_node(child));
    while (*tail) tail = &(*tail)->next;
  }
  return head;
}

// An empty xsl:fallback and a missing one both leave the body NULL. compile_unknown asks here to
// tell them apart, since an extension element with an empty fallback must do nothing rather than
// fail.
bool has_fallback(QuorvelElement *element) {
  for (QuorvelElement *child = quorvel_element_first_child_any(element); child;
       child = quorvel_element_next_sibling_any(child))
    if (element_is_xsl(child, "fallback")) return true;
  return false;
}

// An element the library does not implement: its xsl:fallback content runs
// in its place. An extension element without one fails the run when it is
// instantiated (`terminate`, with its name as written in `text`).
XsltInstruction *compile_unknown(XsltCompileContext *ctx, QuorvelElement *element, bool extension) {
  XsltInstruction *instruction = xslt_new_instruction(ctx, kXsltUnknown);
  if (!instruction) return nullptr;
  const char *name = quorvel_element_get_name(element);
  instruction->name = qv::rt_strdup(name ? name : "");
  instruction->body = compile_fallbacks(ctx, element);
  // An unknown element of the XSLT namespace comes here with `extension` false, so `terminate` is
  // not set for it even when it has no fallback.
  if (extension && !has_fallback(element)) {
    instruction->terminate = 1;
    instruction->text = qv::rt_qualified_name(quorvel_element_get_prefix(element), name ? name : "");
  }
  return instruction;
}

// href and file are left out because compile_secondary_result keeps them in `name`. Namespace
// declarations and other prefixed attributes are no output attributes.
bool skipped_output_attribute(const char *name) {
  return std::strcmp(name, "href") == 0 || std::strcmp(name, "file") == 0 || std::strcmp(name, "xmlns") == 0 ||
         std::strncmp(name, "xmlns:", 6) == 0 ||
         std::strchr(name, ':') != nullptr;
}

// xsl:result-document and exsl:document: the href and the output
// attributes, each an attribute value template, and the content.
XsltInstruction *compile_secondary_result(XsltCompileContext *ctx, QuorvelElement *element, bool exslt) {
  XsltInstruction *instruction = xslt_new_instruction(ctx, kXsltResultDocument);
  if (!instruction) return nullptr;
  // href is read first, so when an element has both, file is not looked at.
  instruction->name = copy_attr(element, "href");
  // saxon:output names its file with "file".
  if (!instruction->name) instruction->name = copy_attr(element, "file");
  instruction->attributes = xslt_copy_attributes(element, skipped_output_attribute);
  instruction->exslt_document = exslt;
  instruction->namespaces = xslt_namespaces_in_scope(ctx, element);
  instruction->default_namespace = default_namespace_in_scope(element);
  instruction->body = parse_content_ws(ctx, quorvel_element_as_node(element));
  return instruction;
}

// An `as` attribute: the content is a sequence constructor, and a type
// naming no node kind (an atomic type) atomizes its nodes.
void read_declared_type(XsltInstruction *in, QuorvelElement *element) {
  const char *as = quorvel_element_attribute(element, "as");
  if (!as) return;
  in->sequence_content = 1;
  // A parenthesis marks a type written as a test: as="element()*" keeps its nodes, while
  // as="xs:integer" has none and has its content atomized.
  in->atomize_content = std::strchr(as, '(') == nullptr;
}

// Whether the content of an instruction making text can make more than
// text: any instruction in it but text, xsl:value-of and xsl:variable.
void note_content_items(XsltInstruction *in) {
  // These are the instructions whose result is a string built from their content; for other
  // opcodes the flag is left alone. The body must be compiled before this call, as its
  // instructions are what is looked at.
  switch (in->opcode) {
    case kXsltValueOf:
    case kXsltAttribute:
    case kXsltComment:
    case kXsltProcessingInstruction:
    case kXsltNamespace:
      break;
    default:
      return;
  }
  // An xsl:attribute holding text and xsl:value-of leaves the flag at zero, while one holding
  // xsl:choose sets it, whatever its branches make.
  for (const XsltInstruction *child = in->body; child; child = child->next)
    if (child->opcode != kXsltText && child->opcode != kXsltValueOf && child->opcode != kXsltVariable)
      in->content_items = 1;
}

// Fills the fields of an XSLT instruction element (the body aside).
void fill_xslt_fields(XsltCompileContext *ctx, XsltInstruction *in, QuorvelElement *element, const char *local) {
  XsltCompiledStylesheet *sheet = ctx->stylesheet;
  auto compile = [&](const char *attribute) { return compile_attr_sp(ctx, element, attribute); };
  switch (in->opcode) {
    case kXsltText: {
      in->text = xslt_leaf_text_copy(element);
      // A text is a value template when the stylesheet is of version 3 or later, the text has a
      // brace and expand-text is in force. The scope is looked up last, so text without a brace
      // does not cost that search.
      in->expand_text = sheet->version >= 3 && in->text && std::strchr(in->text, '{') && xslt_expand_text_in_scope(element);
      in->disable_output_escaping = xslt_attr_yes(element, "disable-output-escaping");
      break;
    }
    case kXsltValueOf:
      in->select = compile("select");
      set_value_of_shortcuts(in, quorvel_element_attribute(element, "select"));
      in->disable_output_escaping = xslt_attr_yes(element, "disable-output-escaping");
      in->value_separator = copy_attr(element, "separator");
      break;
    case kXsltForEach:
      // xsl:source-document shares the opcode of xsl:for-each, so the local name has to tell them
      // apart. Its select is built by a function of its own, and it reads no sort keys.
      if (std::strcmp(local, "source-document") == 0) {
        in->select = xslt_source_document_select(ctx, element);
        break;
      }
      [[fallthrough]];
    case kXsltSequence:
      in->select = compile("select");
      // xsl:perform-sort is compiled as kXsltSequence, which is why the sort keys are read here
      // for that opcode as well as for xsl:for-each.
      in->sort_keys = parse_sorts(ctx, element);
      if (in->opcode == kXsltForEach && in->select) set_child_selection(in, quorvel_element_attribute(element, "select"));
      break;
    case kXsltIf:
    case kXsltWhen:
      in->test = compile("test");
      break;
    case kXsltOnEmpty:
    case kXsltOnNonEmpty:
      in->select = compile("select");
      break;
    case kXsltVariable: {
      // Both elements have the opcode kXsltVariable, and is_param is what separates them.
      // read_parameters in function_declarations.cpp relies on it to find where the leading
      // parameters of a function end.
      bool param = std::strcmp(local, "param") == 0;
      in->name = xslt_variable_name(element);
      in->select = compile("select");
      in->is_param = param;
      read_declared_type(in, element);
      if (param) {
        in->tunnel = xslt_attr_yes(element, "tunnel");
        in->required = xslt_attr_yes(element, "required");
        // The field number_count serves xsl:number under its own name; on a parameter it holds the
        // compiled default attribute. Code reading it must look at the opcode first.
        in->number_count = compile("default");
      }
      in->namespaces = xslt_namespaces_in_scope(ctx, element);
      in->declared_type = xslt_compile_declared_type(ctx, element);
      break;
    }
    case kXsltWithParam:
      in->name = xslt_variable_name(element);
      in->select = compile("select");
      if (in->select) in->append_select = xslt_compile_iteration_append(ctx, element);
      read_declared_type(in, element);
      in->tunnel = xslt_attr_yes(element, "tunnel");
      in->declared_type = xslt_compile_declared_type(ctx, element);
      break;
    case kXsltCallTemplate:
      if (const char *name = quorvel_element_attribute(element, "name"))
        in->name = xslt_expanded_names(element, name, std::strlen(name));
      // The call is noted even when the name attribute is absent, in which case the name passed is
      // NULL.
      if (!xslt_note_call(ctx, element, in->name, in)) ctx->failed = 1;
      break;
    case kXsltApplyTemplates:
      in->select = compile("select");
      if (in->select) set_child_selection(in, quorvel_element_attribute(element, "select"));
      // A NULL name stands for the unnamed mode here, not for a missing attribute; copy_mode has
      // already put the default mode in where none was written.
      in->name = copy_mode(element);
      in->sort_keys = parse_sorts(ctx, element);
      if (!in->select && in->sort_keys) {
        // Sorted without select: the children that select="child::node()"
        // gives, in the order of the keys.
        in->select = quorvel_xpath_compile("child::node()");
        // The axis is stripped in set_child_selection, which leaves "node()" and so
        // kXPathChildNodes. The shortcut is thus the same as for a select written out in the
        // stylesheet.
        set_child_selection(in, "child::node()");
      }
      break;
    case kXsltCopyOf:
      in->select = compile("select");
      in->copy_accumulators = xslt_attr_yes(element, "copy-accumulators");
      in->drop_namespaces = xslt_attr_no(element, "copy-namespaces");
      break;
    case kXsltCopy:
      in->select = compile("select");
      in->drop_namespaces = xslt_attr_no(element, "copy-namespaces");
      collect_attr_sets(in, element);
      // The names must be collected first, since collect_attr_sets fills the count tested here. An
      // instruction without attribute sets is not noted.
      if (in->attribute_set_count && !xslt_note_set_uses(ctx, element, in)) ctx->failed = 1;
      build_ns_copy(ctx, element, &in->ns_copy_prefixes, &in->ns_copy_uris, &in->ns_copy_count,
                    &in->default_namespace, &in->default_namespace_position);
      break;
    case kXsltElement:
      in->name = copy_attr(element, "name");
      in->namespace_uri = element_namespace(element);
      collect_attr_sets(in, element);
      if (in->attribute_set_count && !xslt_note_set_uses(ctx, element, in)) ctx->failed = 1;
      build_ns_copy(ctx, element, &in->ns_copy_prefixes, &in->ns_copy_uris, &in->ns_copy_count,
                    &in->default_namespace, &in->default_namespace_position);
      // An unprefixed name without namespace attribute takes the default
      // namespace in scope, whether or not it is excluded from the result.
      qv::rt_free(in->default_namespace);
      // build_ns_copy had stored a default namespace of its own, which was released just above.
      // The position it stored is kept.
      in->default_namespace = default_namespace_in_scope(element);
      break;
    case kXsltAttribute:
      in->name = copy_attr(element, "name");
      in->namespace_uri = copy_attr(element, "namespace");
      in->select = compile("select");
      in->value_separator = copy_attr(element, "separator");
      break;
    case kXsltProcessingInstruction:
    case kXsltNamespace:
      in->name = copy_attr(element, "name");
      in->select = compile("select");
      break;
    case kXsltComment:
      in->select = compile("select");
      break;
    case kXsltAssert:
      in->test = compile("test");
      in->select = compile("select");
      in->name = copy_attr(element, "error-code");
      // The namespaces are needed to resolve a prefix in the error code, so they are gathered here
      // just when there is a code.
      if (in->name) in->namespaces = xslt_namespaces_in_scope(ctx, element);
      break;
    case kXsltMessage:
      in->select = compile("select");
      // A plain "yes" is settled now. A value with a brace is kept as text in terminate_text,
      // because its outcome is known no sooner than the message runs.
      in->terminate = xslt_attr_is(element, "terminate", "yes");
      if (const char *terminate = quorvel_element_attribute(element, "terminate"); terminate && std::strchr(terminate, '{'))
        in->terminate_text = qv::rt_strdup(terminate);
      // error-code as written (a value template), with the namespaces
      // its prefix is resolved against once a terminating message runs.
      in->name = copy_attr(element, "error-code");
      if (in->name) in->namespaces = xslt_namespaces_in_scope(ctx, element);
      break;
    case kXsltNumber: {
      const char *level = quorvel_element_attribute(element, "level");
      // The levels are 1 for multiple, 2 for any, and 0 for single, an absent attribute or another
      // value.
      in->number_level = !level ? 0 : std::strcmp(level, "multiple") == 0 ? 1 : std::strcmp(level, "any") == 0 ? 2 : 0;
      in->number_value = compile("value");
      in->select = compile("select");
      in->number_count = compile("count");
      in->number_from = compile("from");
      // The patterns are kept beside the compiled expression and made just when there is one.
      // parse_content_ws binds their prefixes later.
      if (in->number_count) in->count_patterns = number_patterns(ctx, xslt_attr_nonempty(element, "count"));
      if (in->number_from) in->from_patterns = number_patterns(ctx, xslt_attr_nonempty(element, "from"));
      const char *format = quorvel_element_attribute(element, "format");
      in->number_format = qv::rt_strdup(format ? format : "1");
      // A value template cannot be read as a number yet: "{$n}" gives 0 here. The attribute is
      // therefore also copied as written into number_grouping_size, and start-at is kept in both
      // forms in the same way.
      in->grouping_size = static_cast<int32_t>(read_integer(element, "grouping-size"));
      in->grouping_separator = copy_attr(element, "grouping-separator");
      in->letter_value = copy_attr(element, "letter-value");
      in->start_at = read_integer(element, "start-at");
      in->number_start_at = copy_attr(element, "start-at");
      in->number_grouping_size = copy_attr(element, "grouping-size");
      in->number_ordinal = copy_attr(element, "ordinal");
      break;
    }
    case kXsltIterate:
    case kXsltBreak:
    case kXsltOnCompletion:
    case kXsltTry:
      in->select = compile("select");
      break;
    case kXsltCatch:
      in->select = compile("select");
      in->text = xslt_catch_error_tests(element);
      break;
    case kXsltForEachGroup:
      in->select = compile("select");
      in->group_by = compile("group-by");
      // group-by and group-adjacent share the field group_by, and the flag group_adjacent tells
      // which one filled it. group-by is tried first; xslt_check_grouping_rules refuses an element
      // that has both.
      if (!in->group_by) {
        in->group_by = compile("group-adjacent");
        in->group_adjacent = in->group_by != nullptr;
      }
      in->group_starting_with = compile_group_pattern(quorvel_element_attribute(element, "group-starting-with"));
      in->group_ending_with = compile_group_pattern(quorvel_element_attribute(element, "group-ending-with"));
      in->group_composite = xslt_attr_is(element, "composite", "yes") || xslt_attr_is(element, "composite", "true") ||
                            xslt_attr_is(element, "composite", "1");
      in->group_collation = copy_attr(element, "collation");
      in->sort_keys = parse_sorts(ctx, element);
      break;
    case kXsltEvaluate:
      // The expression of xsl:evaluate stands in its xpath attribute but is stored in `select`, as
      // for other instructions.
      in->select = compile("xpath");
      in->context_item = compile("context-item");
      in->with_params = compile("with-params");
      in->namespace_context = compile("namespace-context");
      in->declared_type = xslt_compile_declared_type(ctx, element);
      in->dynamic_base = xslt_compile_dynamic_base(ctx, element);
      break;
    case kXsltAnalyzeString:
      in->select = compile("select");
      in->regex = copy_attr(element, "regex");
      in->regex_flags = copy_attr(element, "flags");
      break;
    case kXsltMergeSource:
      in->name = copy_attr(element, "name");
      in->select = compile("select");
      break;
    case kXsltMergeKey:
      in->select = compile("select");
      // On a merge key start_at holds the direction, 1 for descending and 0 otherwise, and not a
      // starting number as it does on xsl:number.
      in->start_at = xslt_attr_is(element, "order", "descending") ? 1 : 0;
      break;
    case kXsltMapEntry:
      // The key expression of a map entry is kept in `test`, which holds a condition on xsl:if and
      // xsl:when.
      in->test = compile("key");
      in->select = compile("select");
      break;
    default:
      break;
  }
}

XsltInstruction *compile_xslt_element(XsltCompileContext *ctx, QuorvelElement *element) {
  const char *name = quorvel_element_get_name(element);
  const char *local = local_part(name ? name : "");
  // A template's xsl:context-item is read with the template; it runs as
  // nothing.
  if (std::strcmp(local, "context-item") == 0) return nullptr;
  const InstructionRow *row = find_row(local);
  // An element in the XSLT namespace that the table does not know is no error at this point; its
  // fallback content is compiled instead.
  if (!row) return compile_unknown(ctx, element, false);
  // The check comes before the record is made, so an element that breaks a rule yields no
  // instruction and fails the compile.
  if (!xslt_check_instruction_templates(ctx, element, local)) {
    ctx->failed = 1;
    return nullptr;
  }
  if (row->opcode == kXsltResultDocument) return compile_secondary_result(ctx, element, false);
  // xsl:catch has a meaning just as a child of xsl:try. Anywhere else it fails the compile.
  if (row->opcode == kXsltCatch && !element_is_xsl(quorvel_element_parent(element), "try")) {
    ctx->failed = 1;
    return nullptr;
  }
  XsltInstruction *instruction = xslt_new_instruction(ctx, row->opcode);
  if (!instruction) return nullptr;
  fill_xslt_fields(ctx, instruction, element, local);
  // Fields come first, then the body, then note_content_items, which reads that body. The test of
  // iterate parameters below depends on is_param and the other fields set by fill_xslt_fields.
  if (row->body) instruction->body = parse_content_ws(ctx, quorvel_element_as_node(element));
  note_content_items(instruction);
  // An iteration starts with no caller to give a parameter its value.
  if (instruction->is_param && element_is_xsl(quorvel_element_parent(element), "iterate") &&
      xslt_param_mandatory(instruction)) {
    xslt_rule_fail(ctx->module ? ctx->module->uri : nullptr, element, "XTSE3520",
                   "a parameter of xsl:iterate needs a default: its type admits no empty sequence");
    // The instruction is still returned, so the rest of the content goes on being compiled, but
    // the failed flag stands.
    ctx->failed = 1;
  }
  return instruction;
}

// Handles the result and param elements of EXSLT functions. A param becomes the same record as
// xsl:param, a kXsltVariable with is_param set, but takes its value from select alone: its content
// is not compiled.
XsltInstruction *compile_function_element(XsltCompileContext *ctx, QuorvelElement *element, bool result) {
  XsltInstruction *instruction = xslt_new_instruction(ctx, result ? kXsltFuncResult : kXsltVariable);
  if (!instruction) return nullptr;
  instruction->select = compile_attr_sp(ctx, element, "select");
  instruction->namespaces = xslt_namespaces_in_scope(ctx, element);
  if (result) {
    instruction->body = parse_content_ws(ctx, quorvel_element_as_node(element));
  } else {
    instruction->name = xslt_variable_name(element);
    instruction->is_param = 1;
  }
  return instruction;
}

// Whether one of the prefixes the list names (white-space separated,
// "#default" for the default namespace) is bound at `holder` to `uri`.
bool list_names_namespace(QuorvelElement *holder, const char *list, const char *uri) {
  // The lookup needs a terminated string, so each prefix is copied out of the list. One of 256
  // bytes or more does not fit and is passed over.
  char token[256];
  for (const char *p = list; *p;) {
    while (*p && is_xml_space(*p)) ++p;
    size_t n = 0;
    while (p[n] && !is_xml_space(p[n])) ++n;
    if (n > 0 && n < sizeof token) {
      std::memcpy(token, p, n);
      token[n] = '\0';
      // "#default" is looked up as the empty prefix. What counts is the namespace and not the
      // spelling, so an element may use another prefix for the same uri than the list does.
      const char *bound =
          quorvel_element_namespace_for_prefix(holder, std::strcmp(token, "#default") == 0 ? "" : token);
      if (bound && std::strcmp(bound, uri) == 0) return true;
    }
    p += n;
  }
  return false;
}

// An extension element (XSLT 1.0 §14.1): its namespace is designated by
// extension-element-prefixes on the xsl:stylesheet of its own module, or by
// xsl:extension-element-prefixes on a literal result element around it.
bool is_extension_element(const XsltCompiledStylesheet *sheet, QuorvelElement *element) {
  const char *prefix = quorvel_element_get_prefix(element);
  const char *uri = quorvel_element_get_namespace_uri(element);
  if (uri && *uri) {
    // The search begins at the parent, so an attribute on the element itself does not make it an
    // extension element. Each list is resolved with the namespaces of the element that carries it.
    for (QuorvelElement *e = quorvel_element_parent(element); e; e = quorvel_element_parent(e)) {
      const char *list = xslt_standard_attribute(e, "extension-element-prefixes");
      if (list && list_names_namespace(e, list, uri)) return true;
    }
  }
  // The list of the stylesheet is compared by prefix as written, so an element without a prefix
  // cannot be found in it.
  if (!prefix || !*prefix) return false;
  for (size_t i = 0; i < sheet->extension_prefix_count; ++i)
    if (std::strcmp(sheet->extension_prefixes[i], prefix) == 0) return true;
  return false;
}

// The whitespace rule in force at an element: the nearest xml:space
// attribute saying "preserve" or "default". The rule of the element whose
// content is being compiled is known, so its children need not look
// further up.
bool preserves_space(const XsltCompileContext *ctx, QuorvelElement *element) {
  for (QuorvelElement *e = element; e; e = quorvel_element_parent(e)) {
    // The stored answer holds for space_node and is used when the walk reaches it from below. The
    // element asked about is excluded, as its own xml:space has to be read first.
    if (e != element && quorvel_element_as_node(e) == ctx->space_node) return ctx->space_preserved;
    // A value other than "preserve" or "default" is passed over and the walk goes on to the
    // parent. When no ancestor says anything, white space is not preserved.
    const char *space = quorvel_element_attribute(e, "xml:space");
    if (!space) continue;
    if (std::strcmp(space, "preserve") == 0) return true;
    if (std::strcmp(space, "default") == 0) return false;
  }
  return false;
}

// An empty string passes too, so an empty CDATA section is dropped in the same way as white space.
bool only_whitespace(const char *text) {
  for (; *text; ++text)
    if (!is_xml_space(*text)) return false;
  return true;
}

}  // namespace

namespace {

XsltInstruction *compile_element(XsltCompileContext *ctx, QuorvelElement *element) {
  // The order of the tests decides. The EXSLT function elements are taken without being designated
  // as extensions; other foreign elements must be designated, or else they are copied to the
  // result as literal elements.
  if (!in_xslt_namespace(element)) {
    if (element_in_namespace(element, kExsltFunctionsNamespace, "result"))
      return compile_function_element(ctx, element, true);
    if (element_in_namespace(element, kExsltFunctionsNamespace, "param"))
      return compile_function_element(ctx, element, false);
    if (is_extension_element(ctx->stylesheet, element)) {
      if (element_in_namespace(element, kExsltCommonNamespace, "document") ||
          element_in_namespace(element, kSaxonNamespace, "output"))
        return compile_secondary_result(ctx, element, true);
      return compile_unknown(ctx, element, true);
    }
    return compile_literal_element(ctx, element);
  }
  return compile_xslt_element(ctx, element);
}

}  // namespace

XsltInstruction *xslt_new_instruction(XsltCompileContext *ctx, XsltOpcode opcode) {
  auto *instruction = static_cast<XsltInstruction *>(qv::zone_calloc(&ctx->stylesheet->records, sizeof(XsltInstruction)));
  if (instruction) {
    instruction->opcode = opcode;
    // The record comes zeroed from the stylesheet's zone, so fields left unset read as NULL, 0 or
    // false. This one has to be set by hand because its starting value is -1.
    instruction->default_namespace_position = -1;
    instruction->in_zone = 1;
  }
  return instruction;
}

XsltInstruction *parse_instruction(XsltCompileContext *ctx, QuorvelElement *element) {
  if (!ctx || !element) return nullptr;
  XsltInstruction *instruction = compile_element(ctx, element);
  // NULL is an ordinary answer, for xsl:context-item among others. For the rest, line, static base
  // and version mode are set here once, whichever function made the record.
  if (instruction) {
    instruction->line = quorvel_node_line(quorvel_element_as_node(element));
    instruction->static_base = xslt_compile_static_base(ctx, element);
    // Backwards-compatible mode (XSLT 3.0 section 3.9): the nearest
    // [xsl:]version at or above the instruction is below 2.0.
    instruction->backwards_compatible = xslt_compile_below_version_2(ctx, element);
  }
  return instruction;
}

namespace {

bool is_text_node(int kind) { return kind == QUORVEL_NODE_TEXT || kind == QUORVEL_NODE_CDATA; }

bool is_dropped_node(int kind) { return kind == QUORVEL_NODE_COMMENT || kind == QUORVEL_NODE_PI; }

// The text of a run of adjacent text and CDATA nodes, which the stylesheet
// sees as one text node; comments and processing instructions are taken out
// of the stylesheet before its white space is stripped, so the run goes on
// across them. `child` is left at the run's last node. A new heap string,
// NULL when memory runs out.
char *joined_text(QuorvelNode *&child) {
  PackedText text;
  for (QuorvelNode *node = child; node; node = quorvel_node_next_sibling(node)) {
    const int kind = quorvel_node_get_type(node);
    if (is_dropped_node(kind)) {
      // Moving `child` over the comment keeps the caller's loop from visiting it again. For "a", a
      // comment and "b" the result is "ab", with `child` left at the last node.
      child = node;
      continue;
    }
    if (!is_text_node(kind)) break;
    const char *piece = quorvel_node_get_type(node) == QUORVEL_NODE_TEXT ? quorvel_text_node_get_content(node)
                                                                          : quorvel_cdata_node_get_content(node);
    text.append(piece ? piece : "");
    child = node;
  }
  // The caller owns the string from here on and either frees it or hands it to an instruction.
  return text.release();
}

// Whether the next sibling that is neither text, a comment nor a processing
// instruction is xsl:param, xsl:sort or xsl:context-item: white space
// before those goes whatever xml:space says (XSLT 3.0 section 4.3).
bool comes_before_param_or_sort(QuorvelNode *text) {
  for (QuorvelNode *next = quorvel_node_next_sibling(text); next; next = quorvel_node_next_sibling(next)) {
    int kind = quorvel_node_get_type(next);
    // Text, comments and other nodes are skipped, so the first element that follows decides,
    // however far off it stands.
    if (kind != QUORVEL_NODE_ELEMENT) continue;
    QuorvelElement *element = quorvel_node_as_element(next);
    return element_is_xsl(element, "param") || element_is_xsl(element, "sort") ||
           element_is_xsl(element, "context-item");
  }
  return false;
}

}  // namespace

XsltInstruction *parse_content_ws(XsltCompileContext *ctx, QuorvelNode *node) {
  if (!ctx || !node) return nullptr;
  int kind = quorvel_node_get_type(node);
  if (kind != QUORVEL_NODE_ELEMENT && kind != QUORVEL_NODE_DOCUMENT) return nullptr;
  // This function and parse_instruction call each other for each level of nesting, so the depth is
  // bounded here to keep a deep stylesheet from exhausting the stack.
  if (ctx->body_depth >= kXsltMaxBodyDepth) {
    qv::set_last_error_message("stylesheet elements nest deeper than %d levels", kXsltMaxBodyDepth);
    ctx->failed = 1;
    return nullptr;
  }
  // A thread may have a small stack that runs out before the fixed limit is reached, so the room
  // actually left is tested as well.
  if (!qv::stack_left()) {
    qv::set_last_error_message("stylesheet elements nest too deeply for the thread's stack (%d levels)",
                               ctx->body_depth);
    ctx->failed = 1;
    return nullptr;
  }
  // Past this point the loop leaves a child with `continue` and not with `return`, so that the
  // depth and the outer white space rule are restored at the end. A return added in between would
  // leave both wrong for the siblings of this element.
  ++ctx->body_depth;
  // This must be asked before space_node is replaced: the walk upwards can stop at the enclosing
  // element, whose answer is still stored in the context.
  bool preserve = kind == QUORVEL_NODE_ELEMENT && preserves_space(ctx, quorvel_node_as_element(node));
  QuorvelNode *outer_space_node = ctx->space_node;
  bool outer_space_preserved = ctx->space_preserved;
  ctx->space_node = node;
  ctx->space_preserved = preserve;
  XsltInstruction *head = nullptr;
  XsltInstruction **tail = &head;
  for (QuorvelNode *child = quorvel_node_first_child(node); child; child = quorvel_node_next_sibling(child)) {
    XsltInstruction *instruction = nullptr;
    int child_kind = quorvel_node_get_type(child);
    if (child_kind == QUORVEL_NODE_ELEMENT) {
      QuorvelElement *element = quorvel_node_as_element(child);
      instruction = parse_instruction(ctx, element);
      // An element that declares namespaces itself (xsl:when xmlns:exsl="...")
      // needs its set whatever the root declares.
      if (instruction && !instruction->namespaces &&
          (ctx->stylesheet->root_declares_prefix || quorvel_element_namespace_count(element) > 0))
        instruction->namespaces = xslt_namespaces_in_scope(ctx, element);
      if (instruction) {
        // Binding comes after the step above that may have filled in the namespaces, since
        // prefixes in the patterns are resolved against that set.
        xslt_patterns_bind_prefixes(instruction->count_patterns, instruction->namespaces);
        xslt_patterns_bind_prefixes(instruction->from_patterns, instruction->namespaces);
        xslt_patterns_bind_prefixes(instruction->group_starting_with, instruction->namespaces);
        xslt_patterns_bind_prefixes(instruction->group_ending_with, instruction->namespaces);
      }
    } else if (is_text_node(child_kind)) {
      // This call moves `child` to the last node of the run, so the loop goes on after it, and
      // comes_before_param_or_sort looks at what follows the whole run.
      char *text = joined_text(child);
      if (!text) {
        ctx->failed = 1;
        continue;
      }
      if ((!preserve || comes_before_param_or_sort(child)) && only_whitespace(text)) {
        qv::rt_free(text);
        continue;
      }
      instruction = xslt_new_instruction(ctx, kXsltText);
      if (!instruction) {
        qv::rt_free(text);
        continue;
      }
      // The instruction takes over the string, so it is not freed here.
      instruction->text = text;
      instruction->expand_text = ctx->stylesheet->version >= 3 && std::strchr(text, '{') &&
                                  kind == QUORVEL_NODE_ELEMENT && xslt_expand_text_in_scope(quorvel_node_as_element(node));
    }
    if (!instruction) continue;
    // The mark goes on the first instruction of the list, whichever one calls for it. When the
    // conditional instruction is itself the first, `head` is still NULL here, and the test after
    // the loop sets the mark.
    if (head && (instruction->opcode == kXsltOnEmpty || instruction->opcode == kXsltOnNonEmpty))
      head->conditional_content = 1;
    *tail = instruction;
    tail = &instruction->next;
  }
  if (head && (head->opcode == kXsltOnEmpty || head->opcode == kXsltOnNonEmpty)) head->conditional_content = 1;
  ctx->space_node = outer_space_node;
  ctx->space_preserved = outer_space_preserved;
  --ctx->body_depth;
  return head;
}

// Keys are chained in document order, so the first xsl:sort comes first in the list. Other
// children are left for parse_content_ws.
XsltSortKey *parse_sorts(XsltCompileContext *ctx, QuorvelElement *element) {
  XsltSortKey *head = nullptr;
  XsltSortKey **tail = &head;
  for (QuorvelElement *child = quorvel_element_first_child_any(element); child;
       child = quorvel_element_next_sibling_any(child)) {
    if (!element_is_xsl(child, "sort")) continue;
    // Its value templates are judged here: xsl:sort is read by its parent,
    // not compiled as an instruction.
    if (!xslt_check_instruction_templates(ctx, child, "sort")) {
      ctx->failed = 1;
      continue;
    }
    auto *key = static_cast<XsltSortKey *>(qv::rt_calloc(1, sizeof(XsltSortKey)));
    if (!key) continue;
    key->select = compile_attr_sp(ctx, child, "select");
    // The content of xsl:sort gives the key just when no select was compiled, so at most one of
    // the two is set.
    if (!key->select) key->body = parse_content_ws(ctx, quorvel_element_as_node(child));
    key->numeric = xslt_attr_is(child, "data-type", "number");
    key->data_type_given = quorvel_element_attribute(child, "data-type") != nullptr;
    key->descending = xslt_attr_is(child, "order", "descending");
    const char *case_order = quorvel_element_attribute(child, "case-order");
    // -1 means that the attribute is absent, 1 stands for upper-first and 0 for another value, a
    // value template included.
    key->case_order = !case_order ? -1 : std::strcmp(case_order, "upper-first") == 0 ? 1 : 0;
    // Just values with a brace are kept as text. order="descending" sets the flag above and leaves
    // order_avt NULL; order="{$dir}" leaves the flag at 0 and keeps the text to be evaluated
    // later.
    auto template_of = [&](const char *attribute) -> char * {
      const char *value = quorvel_element_attribute(child, attribute);
      return value && std::strchr(value, '{') ? qv::rt_strdup(value) : nullptr;
    };
    key->data_type_avt = template_of("data-type");
    key->order_avt = template_of("order");
    key->case_order_avt = template_of("case-order");
    key->collation = copy_attr(child, "collation");
    key->lang = copy_attr(child, "lang");
    key->line = quorvel_node_line(quorvel_element_as_node(child));
    key->backwards_compatible = xslt_compile_below_version_2(ctx, child);
    *tail = key;
    tail = &key->next;
  }
  return head;
}
