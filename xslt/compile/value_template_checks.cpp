// Attribute value templates checked when the stylesheet compiles (XSLT 3.0
// §5.6.1): every "{" has its "}", a "}" outside an expression is doubled,
// and each expression compiles with the prefixes declared at the element.
// The run reads the same text (value_template.cpp) and can then trust it.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "core/errors/last_error.h"
#include "core/text/xml_chars.h"
#include "xslt/compile/call_checks.h"
#include "xpath/front/text_scan.h"
#include "xslt/model/engine.h"
#include "xslt/compile/xslt_compile.h"

namespace {

// The attributes of each XSLT element that are attribute value templates.
struct TemplateAttributes {
  std::string_view element;
  std::string_view attributes;  // space-separated
};

constexpr std::string_view kSortAttributes = "lang order collation case-order data-type stable";

constexpr TemplateAttributes kTemplates[] = {
    {"analyze-string", "regex flags"},
    {"assert", "error-code"},
    {"attribute", "name namespace separator"},
    {"element", "name namespace"},
    {"for-each-group", "collation"},
    {"merge-key", kSortAttributes},
    {"message", "terminate error-code"},
    {"namespace", "name"},
    {"number", "format lang letter-value ordinal grouping-separator grouping-size start-at"},
    {"processing-instruction", "name"},
    {"result-document", "format href"},
    {"sort", kSortAttributes},
    {"source-document", "href"},
    {"value-of", "separator"},
};

// Nothing but white space and XPath comments (nested ones too): an empty
// expression.
bool only_space(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(' && i + 1 < text.size() && text[i + 1] == ':') {
      i = xpath_comment_end(text, i);
      if (i == std::string_view::npos) return false;
      --i;
    } else if (!qv::is_xml_space(c)) {
      return false;
    }
  }
  return true;
}

bool fail(XsltCompileContext *ctx, QuorvelElement *element, const char *code, const char *what, const char *attribute,
          const char *text) {
  char place[512];
  xslt_error_place(ctx->module ? ctx->module->uri : nullptr, quorvel_node_line(quorvel_element_as_node(element)), place);
  qv::set_last_error_message("%s: %s%s in the attribute value template %s=\"%s\"", code, place, what, attribute, text);
  return false;
}

bool check_expression(XsltCompileContext *ctx, QuorvelElement *element, const char *attribute,
                      std::string_view expression) {
  // An empty expression, or one of comments only, is allowed and gives
  // nothing (XSLT 3.0).
  if (only_space(expression)) return true;
  char *copy = qv::rt_strndup(expression.data(), expression.size());
  if (copy == nullptr) return true;  // judged when it runs
  bool ok = xslt_check_expression_prefixes(ctx, element, copy);
  if (ok) {
    QuorvelXPathCompiled *compiled = quorvel_xpath_compile(copy);
    if (compiled == nullptr) {
      xslt_mark_syntax_error(ctx, element, attribute, copy);
      ok = false;
    }
    xslt_note_calls(ctx, element, nullptr, compiled);
  }
  qv::rt_free(copy);
  return ok;
}

}  // namespace

bool xslt_check_value_template(XsltCompileContext *ctx, QuorvelElement *element, const char *attribute,
                               const char *text) {
  if (text == nullptr) return true;
  std::string_view view(text);
  for (size_t i = 0; i < view.size(); ++i) {
    const char c = view[i];
    if (c != '{' && c != '}') continue;
    if (i + 1 < view.size() && view[i + 1] == c) {
      ++i;
      continue;
    }
    if (c == '}') return fail(ctx, element, "XTSE0370", "a \"}\" not doubled", attribute, text);
    size_t end = xslt_avt_expression_end(view, i + 1);
    if (end == std::string_view::npos)
      return fail(ctx, element, "XTSE0350", "a \"{\" without its \"}\"", attribute, text);
    if (!check_expression(ctx, element, attribute, view.substr(i + 1, end - i - 1))) return false;
    i = end;
  }
  return true;
}

bool xslt_check_instruction_templates(XsltCompileContext *ctx, QuorvelElement *element, std::string_view local) {
  for (const TemplateAttributes &row : kTemplates) {
    if (row.element != local) continue;
    std::string_view names = row.attributes;
    while (!names.empty()) {
      size_t space = names.find(' ');
      std::string_view name = names.substr(0, space);
      names = space == std::string_view::npos ? std::string_view() : names.substr(space + 1);
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.*s", static_cast<int>(name.size()), name.data());
      if (!xslt_check_value_template(ctx, element, buffer, quorvel_element_attribute(element, buffer))) return false;
    }
    return true;
  }
  return true;
}
