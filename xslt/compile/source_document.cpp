// xsl:source-document, run without streaming (as XSLT 3.0 §18.1.2 allows a
// processor that does not stream): the instruction is a for-each over the
// document its href names, read as doc() reads it, with the sequence
// constructor evaluated once with that document node as the context item.
// The href value template becomes one expression: its fixed parts as
// string literals, each enclosed expression as the space-separated string
// values of its items.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/front/packed_text.h"
#include "xslt/compile/call_checks.h"
#include "xslt/compile/instruction_internal.h"
#include "xslt/model/engine.h"

namespace {

// The expression `doc(string-join(('fixed', string-join((expr) ! string(.),
// ' '), ...), ''))` for the href value template ("{{" and "}}" stand for
// the braces); false for a "{" without its "}" or a lone "}".
bool href_expression(std::string_view href, PackedText &out) {
  out.append("doc(string-join(('");
  for (size_t i = 0; i < href.size();) {
    const char c = href[i];
    if ((c == '{' || c == '}') && i + 1 < href.size() && href[i + 1] == c) {
      out.append(c);
      i += 2;
    } else if (c == '}') {
      return false;
    } else if (c != '{') {
      if (c == '\'') out.append('\'');  // doubled inside the literal
      out.append(c);
      ++i;
    } else {
      const size_t end = xslt_avt_expression_end(href, i + 1);
      if (end == std::string_view::npos) return false;
      out.append("', string-join((");
      out.append(href.data() + i + 1, end - i - 1);
      out.append(") ! string(.), ' '), '");
      i = end + 1;
    }
  }
  return out.append("'), ''))");
}

}  // namespace

QuorvelXPathCompiled *xslt_source_document_select(XsltCompileContext *ctx, QuorvelElement *element) {
  const char *module = ctx->module ? ctx->module->uri : nullptr;
  const char *validation = quorvel_element_attribute(element, "validation");
  if (quorvel_element_attribute(element, "type") != nullptr ||
      (validation != nullptr && (std::strcmp(validation, "strict") == 0 || std::strcmp(validation, "lax") == 0))) {
    xslt_rule_fail(module, element, "XTSE1660", "validation of a source document needs a schema-aware processor");
    ctx->failed = 1;
    return nullptr;
  }
  const char *href = quorvel_element_attribute(element, "href");
  if (href == nullptr) {
    xslt_rule_fail(module, element, "XTSE0010", "the href attribute is required");
    ctx->failed = 1;
    return nullptr;
  }
  PackedText expression;
  if (!href_expression(href, expression) || expression.failed()) {
    xslt_rule_fail(module, element, "XTSE0350", "the href attribute is not a valid attribute value template");
    ctx->failed = 1;
    return nullptr;
  }
  char *text = expression.release();
  QuorvelXPathCompiled *compiled = nullptr;
  if (text != nullptr && xslt_check_expression_prefixes(ctx, element, text)) {
    compiled = xslt_compile_shared(ctx, text);
    if (compiled == nullptr)
      xslt_mark_syntax_error(ctx, element, "href", href);
    else
      xslt_note_calls(ctx, element, compiled, nullptr);
  }
  if (compiled == nullptr) ctx->failed = 1;
  qv::rt_free(text);
  return compiled;
}
