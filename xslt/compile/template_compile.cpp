// xsl:template: name, mode, body, and the match split into alternatives,
// each compiled as an expression and as pattern steps with its priority and
// index keys.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "xslt/compile/call_checks.h"
#include "xslt/compile/context_items.h"
#include "xslt/compile/declared_types.h"
#include "xslt/model/engine.h"
#include "xslt/compile/pattern_grammar.h"
#include "xslt/compile/xslt_compile.h"

// Compiles one alternative (already trimmed) into a new pattern record; NULL
// when it does not compile (failed is set) or memory runs out.
static XsltMatchPattern *compile_alternative(XsltCompileContext *ctx, const char *text, size_t length,
                                             bool explicit_priority, double priority) {
  char *copy = xslt_pattern_expression_text(text, length);
  if (!copy) {
    ctx->failed = 1;
    return nullptr;
  }
  auto *pattern = static_cast<XsltMatchPattern *>(qv::rt_calloc(1, sizeof(XsltMatchPattern)));
  QuorvelXPathCompiled *expression = pattern ? xslt_compile_shared(ctx, copy) : nullptr;
  if (!expression) {
    // A pattern that does not parse is XTSE0340 (XSLT 3.0 §5.5.2).
    qv::LastErrorSnapshot last;
    qv::save_last_error(&last);
    if (!xslt_message_has_code(last.message))
      qv::set_last_error(last.line, last.column, "XTSE0340: %s in the pattern \"%s\"",
                         last.message[0] ? last.message : "syntax error", copy);
    ctx->failed = 1;
    qv::rt_free(pattern);
    qv::rt_free(copy);
    return nullptr;
  }
  pattern->expression = expression;
  xslt_pattern_compile_steps(pattern, copy);
  pattern->priority = explicit_priority ? priority : xslt_default_priority(text, length);
  xslt_pattern_set_names(pattern, text, length);
  qv::rt_free(copy);
  return pattern;
}

namespace {

bool is_pattern_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A stretch of the match still to split: [start, end).
struct MatchRegion {
  const char *start;
  const char *end;
};

}  // namespace

// Splits the match at each "|" or "union" outside parentheses, brackets,
// literals and comments (each alternative is a rule of its own, XSLT 3.0
// §6.4); white space around each alternative is dropped and empty
// alternatives skipped. An alternative wholly in parentheses loses them
// and is split again (§6.5): "(a|b)" is the two rules a and b. Nesting
// deeper than the work list holds is compiled as written.
XsltMatchPattern *xslt_compile_match(XsltCompileContext *ctx, const char *match, bool explicit_priority,
                                     double priority) {
  char fault[512];
  if (xslt_pattern_grammar_fault(match, fault, sizeof fault)) {
    qv::set_last_error_message("%s", fault);
    ctx->failed = 1;
    return nullptr;
  }
  XsltMatchPattern *head = nullptr;
  XsltMatchPattern **tail = &head;
  constexpr size_t kRegionsMax = 16;
  MatchRegion regions[kRegionsMax];
  size_t pending = 0;
  regions[pending++] = {match, match + std::strlen(match)};
  // The regions are taken in order: a wrapped alternative's inner text is
  // split before the alternatives after it.
  while (pending > 0) {
    MatchRegion region = regions[--pending];
    char *text = qv::rt_strndup(region.start, static_cast<size_t>(region.end - region.start));
    if (!text) {
      ctx->failed = 1;
      break;
    }
    for (const char *start = text;;) {
      size_t separator = 0;
      const char *p = xslt_pattern_alternative_end(start, &separator);
      const char *a = start;
      const char *b = p;
      while (a < b && is_pattern_space(*a)) ++a;
      while (b > a && is_pattern_space(b[-1])) --b;
      size_t length = static_cast<size_t>(b - a);
      if (length > 0 && xslt_pattern_wholly_parenthesized(a, length) && pending + 2 <= kRegionsMax) {
        // The rest of this region waits behind the inner text.
        size_t offset_rest = separator ? static_cast<size_t>(p + separator - text) : std::strlen(text);
        regions[pending++] = {region.start + offset_rest, region.end};
        regions[pending++] = {region.start + (a + 1 - text), region.start + (b - 1 - text)};
        break;
      }
      if (length > 0) {
        XsltMatchPattern *pattern = compile_alternative(ctx, a, length, explicit_priority, priority);
        if (pattern) {
          *tail = pattern;
          tail = &pattern->next;
        }
      }
      if (separator == 0) break;
      start = p + separator;
    }
    qv::rt_free(text);
  }
  return head;
}

void xslt_compile_template(XsltCompileContext *ctx, QuorvelElement *element) {
  const char *match = quorvel_element_attribute(element, "match");
  const char *name = xslt_attr_nonempty(element, "name");
  if (!match && !name) return;
  if (match && !*match) {
    ctx->failed = 1;
    return;
  }
  auto *tmpl = static_cast<XsltTemplate *>(qv::rt_calloc(1, sizeof(XsltTemplate)));
  if (!tmpl) return;
  tmpl->name = name ? xslt_expanded_names(element, name, std::strlen(name)) : nullptr;
  const char *mode = quorvel_element_attribute(element, "mode");
  bool no_memory = false;
  if (match) tmpl->mode = xslt_template_modes(element, mode, &no_memory);
  else if (mode) tmpl->mode = xslt_expanded_names(element, mode, std::strlen(mode));
  if ((name && !tmpl->name) || (mode && !tmpl->mode) || no_memory) {
    xslt_template_free(tmpl);
    return;
  }
  tmpl->import_depth = ctx->import_depth;
  tmpl->import_rank = ctx->import_node;  // its rank once the compile is over
  tmpl->module = ctx->module;
  tmpl->namespaces = xslt_namespaces_in_scope(ctx, element);
  tmpl->body = parse_content_ws(ctx, quorvel_element_as_node(element));
  tmpl->line = static_cast<int32_t>(quorvel_node_line(quorvel_element_as_node(element)));
  tmpl->declared_type = xslt_compile_declared_type(ctx, element);
  if (tmpl->declared_type && !tmpl->declared_type->check) {
    // item()* asks nothing of the result.
    xslt_declared_type_free(tmpl->declared_type);
    tmpl->declared_type = nullptr;
  }
  xslt_compile_template_context_item(ctx, element, tmpl);
  xslt_mark_tail_calls(tmpl);
  double priority = 0;
  bool explicit_priority = xslt_read_priority(xslt_attr_nonempty(element, "priority"), &priority);
  tmpl->one_rule = explicit_priority ? 1 : 0;
  if (match && !xslt_check_expression_prefixes(ctx, element, match)) ctx->failed = 1;
  else if (match) tmpl->patterns = xslt_compile_match(ctx, match, explicit_priority, priority);
  xslt_patterns_bind_prefixes(tmpl->patterns, tmpl->namespaces);
  for (const XsltMatchPattern *pattern = tmpl->patterns; pattern; pattern = pattern->next)
    xslt_note_calls(ctx, element, pattern->expression, nullptr);
  tmpl->declaration_index = ctx->stylesheet->template_count++;
  *ctx->template_tail = tmpl;
  ctx->template_tail = &tmpl->next;
}

void xslt_compile_simplified(XsltCompileContext *ctx, QuorvelElement *root) {
  if (!xslt_apply_use_when(ctx, root) || !xslt_check_module_structure(ctx->module ? ctx->module->uri : nullptr, root)) {
    ctx->failed = 1;
    return;
  }
  auto *tmpl = static_cast<XsltTemplate *>(qv::rt_calloc(1, sizeof(XsltTemplate)));
  if (!tmpl) {
    ctx->failed = 1;
    return;
  }
  tmpl->import_depth = ctx->import_depth;
  tmpl->import_rank = ctx->import_node;  // its rank once the compile is over
  tmpl->module = ctx->module;
  tmpl->namespaces = xslt_namespaces_in_scope(ctx, root);
  tmpl->body = parse_instruction(ctx, root);
  tmpl->patterns = xslt_compile_match(ctx, "/", false, 0);
  tmpl->declaration_index = ctx->stylesheet->template_count++;
  *ctx->template_tail = tmpl;
  ctx->template_tail = &tmpl->next;
  if (!tmpl->body || !tmpl->patterns) ctx->failed = 1;
}
