// Errors a stylesheet's text shows before it runs: a prefix an expression
// uses (a name test, a function or variable name) that nothing declares at
// the instruction, and an xsl:call-template naming no template. Each is
// reported with the module and the line of the element.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "core/errors/last_error.h"
#include "core/text/xml_chars.h"
#include "xslt/compile/declared_types.h"
#include "xslt/model/engine.h"
#include "xslt/compile/xslt_compile.h"

namespace {

bool is_name_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool is_name_char(unsigned char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

}  // namespace

void xslt_error_place(const char *uri, long line, char (&out)[512]) {
  if (uri && line > 0) std::snprintf(out, sizeof out, "%s:%ld: ", uri, line);
  else if (line > 0) std::snprintf(out, sizeof out, "line %ld: ", line);
  else out[0] = '\0';
}

bool xslt_rule_fail(const char *uri, QuorvelElement *at, const char *code, const char *detail) {
  char place[512];
  xslt_error_place(uri, quorvel_node_line(quorvel_element_as_node(at)), place);
  std::string_view local = xslt_local_name(at);
  qv::set_last_error_message("%s: %sxsl:%.*s: %s", code, place, static_cast<int>(local.size()), local.data(), detail);
  return false;
}

bool xslt_check_expression_prefixes(XsltCompileContext *ctx, QuorvelElement *element, const char *text) {
  if (!text) return true;
  const char *p = text;
  while (*p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\'' || c == '"') {
      const char *close = std::strchr(p + 1, *p);
      if (!close) return true;
      p = close + 1;
      continue;
    }
    if (c == 'Q' && p[1] == '{' && (p == text || !is_name_char(static_cast<unsigned char>(p[-1])))) {
      // An EQName's braced URI names its namespace: no prefix in it.
      const char *close = std::strchr(p + 2, '}');
      if (!close) return true;
      p = close + 1;
      continue;
    }
    if (!is_name_start(c)) {
      ++p;
      continue;
    }
    // A name: a prefix when a colon and a name or "*" follow ("::" after an
    // axis name is no prefix).
    const char *start = p;
    while (is_name_char(static_cast<unsigned char>(*p))) ++p;
    if (std::string_view(start, static_cast<size_t>(p - start)) == "processing-instruction") {
      // Its argument is an NCName or a literal, never a QName: a colon in
      // it is a syntax error the compile reports, not a prefix. A literal
      // is left to the scan, which passes over it whole (it may hold ')').
      const char *q = p;
      while (qv::is_xml_space(*q)) ++q;
      if (*q == '(') {
        ++q;
        while (qv::is_xml_space(*q)) ++q;
        if (*q == '\'' || *q == '"') {
          p = q;
          continue;
        }
        const char *close = std::strchr(q, ')');
        if (!close) return true;
        p = close + 1;
      }
      continue;
    }
    if (*p != ':' || p[1] == ':' || !(p[1] == '*' || is_name_start(static_cast<unsigned char>(p[1])))) continue;
    // A name right after a digit is part of a number ("1e:"), not a prefix.
    if (start > text && start[-1] >= '0' && start[-1] <= '9') continue;
    size_t length = static_cast<size_t>(p - start);
    char prefix[128];
    if (length < sizeof prefix) {
      std::memcpy(prefix, start, length);
      prefix[length] = '\0';
      if (std::strcmp(prefix, "xml") != 0 && !quorvel_element_lookup_namespace(element, prefix)) {
        char place[512];
        xslt_error_place(ctx->module ? ctx->module->uri : nullptr, quorvel_node_line(quorvel_element_as_node(element)), place);
        qv::set_last_error_message("XPST0081: %sundeclared namespace prefix \"%s\" in the expression \"%s\"", place, prefix,
                                   text);
        return false;
      }
    }
    ++p;
    while (is_name_char(static_cast<unsigned char>(*p)) || *p == '*') ++p;
  }
  return true;
}

void xslt_mark_syntax_error(XsltCompileContext *ctx, QuorvelElement *element, const char *attribute, const char *text) {
  qv::LastErrorSnapshot last;
  qv::save_last_error(&last);
  // A message that already carries an error code keeps it.
  if (xslt_message_has_code(last.message)) return;
  char place[512];
  xslt_error_place(ctx->module ? ctx->module->uri : nullptr, quorvel_node_line(quorvel_element_as_node(element)), place);
  qv::set_last_error(last.line, last.column, "XPST0003: %s%s in the %s expression \"%s\"", place,
                     last.message[0] ? last.message : "syntax error", attribute, text);
}

namespace {

// The template's leading parameter of that name, NULL when none.
const XsltInstruction *template_param(const XsltTemplate *tmpl, const char *name) {
  for (const XsltInstruction *in = tmpl->body; in && in->opcode == kXsltVariable && in->is_param; in = in->next)
    if (in->name && std::strcmp(in->name, name) == 0) return in;
  return nullptr;
}

const XsltInstruction *call_with_param(const XsltInstruction *call, const char *name) {
  for (const XsltInstruction *in = call ? call->body : nullptr; in; in = in->next)
    if (in->opcode == kXsltWithParam && !in->tunnel && in->name && std::strcmp(in->name, name) == 0) return in;
  return nullptr;
}

// XSLT 2.0 and later: every non-tunnel with-param names a non-tunnel
// parameter of the template, and every required non-tunnel parameter is
// given one.
bool call_matches_params(const XsltPendingCall *call, const XsltTemplate *tmpl) {
  char place[512];
  for (const XsltInstruction *in = call->call ? call->call->body : nullptr; in; in = in->next) {
    // Prefixed names are compared by namespace at run time, not here.
    if (in->opcode != kXsltWithParam || in->tunnel || !in->name || std::strchr(in->name, ':')) continue;
    const XsltInstruction *param = template_param(tmpl, in->name);
    if (param && !param->tunnel) continue;
    xslt_error_place(call->module_uri, call->line, place);
    qv::set_last_error_message("XTSE0680: %sxsl:call-template: template \"%s\" has no non-tunnel parameter \"%s\"",
                               place, call->name, in->name);
    return false;
  }
  for (const XsltInstruction *in = tmpl->body; in && in->opcode == kXsltVariable && in->is_param; in = in->next) {
    if (!xslt_param_mandatory(in) || in->tunnel || !in->name || std::strchr(in->name, ':') || call_with_param(call->call, in->name))
      continue;
    xslt_error_place(call->module_uri, call->line, place);
    qv::set_last_error_message("XTSE0690: %sxsl:call-template: the required parameter \"%s\" of template \"%s\" "
                               "is not given", place, in->name, call->name);
    return false;
  }
  return true;
}

}  // namespace

bool xslt_check_called_templates(XsltCompileContext *ctx, const XsltCompiledStylesheet *sheet) {
  for (const XsltPendingCall *call = ctx->pending_calls; call; call = call->next) {
    // Below 2.0 (backwards-compatible behaviour) a parameter the template
    // does not declare is ignored, and a call to a name no template has is
    // an error only when it is made.
    const bool compatible = call->call && call->call->backwards_compatible;
    if (const XsltTemplate *tmpl = xslt_find_named_template(sheet, call->name)) {
      if (!compatible && !call_matches_params(call, tmpl)) return false;
      continue;
    }
    if (compatible) continue;
    char place[512];
    xslt_error_place(call->module_uri, call->line, place);
    qv::set_last_error_message("XTSE0650: %sxsl:call-template: no template is named \"%s\"", place, call->name);
    return false;
  }
  return true;
}

bool xslt_note_call(XsltCompileContext *ctx, QuorvelElement *element, const char *name,
                    const XsltInstruction *instruction) {
  if (!name) return true;
  auto *call = static_cast<XsltPendingCall *>(qv::rt_calloc(1, sizeof(XsltPendingCall)));
  char *copy = call ? qv::rt_strdup(name) : nullptr;
  if (!copy) {
    qv::rt_free(call);
    return false;
  }
  *call = XsltPendingCall{copy, quorvel_node_line(quorvel_element_as_node(element)),
                          ctx->module ? ctx->module->uri : nullptr, instruction, ctx->pending_calls};
  ctx->pending_calls = call;
  return true;
}

void xslt_free_pending_calls(XsltCompileContext *ctx) {
  while (XsltPendingCall *call = ctx->pending_calls) {
    ctx->pending_calls = call->next;
    qv::rt_free(call->name);
    qv::rt_free(call);
  }
}
