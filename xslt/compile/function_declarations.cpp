// xsl:function declarations (XSLT 3.0 §10.3): the name in a namespace of
// the stylesheet's own, the parameters and the declared result type, and,
// once every module is read, which declaration of each name and arity
// stands (the highest import precedence; two at one precedence are an
// error) and which arities one name has.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "core/records/element.h"
#include "xslt/compile/declared_types.h"
#include "xslt/compile/function_declarations.h"
#include "xslt/compile/xslt_compile.h"
#include "xslt/model/written_names.h"

namespace {

// Namespaces no stylesheet function may be declared in (XTSE0080).
constexpr std::string_view kReservedNamespaces[] = {
    "http://www.w3.org/1999/XSL/Transform",
    "http://www.w3.org/2005/xpath-functions",
    "http://www.w3.org/2005/xpath-functions/math",
    "http://www.w3.org/2005/xpath-functions/map",
    "http://www.w3.org/2005/xpath-functions/array",
    "http://www.w3.org/2001/XMLSchema",
    "http://www.w3.org/2001/XMLSchema-instance",
    "http://www.w3.org/XML/1998/namespace",
};

// An attribute that takes one of a few keywords (XTSE0020 otherwise).
struct KeywordAttribute {
  const char *name;
  std::string_view allowed[4];
};
constexpr KeywordAttribute kKeywordAttributes[] = {
    {"override-extension-function", {"yes", "no", "true", "false"}},
    {"override", {"yes", "no", "true", "false"}},
    {"visibility", {"public", "private", "final", "abstract"}},
    {"new-each-time", {"yes", "no", "maybe", "true"}},
    {"cache", {"yes", "no", "true", "false"}},
};

bool refuse(XsltCompileContext *ctx, QuorvelElement *element, const char *code, const char *detail) {
  xslt_rule_fail(ctx->module ? ctx->module->uri : nullptr, element, code, detail);
  ctx->failed = 1;
  return false;
}

// The value of a boolean attribute (yes, true, 1 or no, false, 0).
bool says_yes(std::string_view value) { return value == "yes" || value == "true" || value == "1"; }

bool keywords_valid(XsltCompileContext *ctx, QuorvelElement *element) {
  for (const KeywordAttribute &attribute : kKeywordAttributes) {
    const char *value = quorvel_element_attribute(element, attribute.name);
    if (value == nullptr) continue;
    const std::string_view v = xslt_trim_space(value);
    bool known = false;
    for (std::string_view allowed : attribute.allowed) known = known || (!allowed.empty() && v == allowed);
    // The boolean attributes take 1 and 0 as well.
    if (!known && attribute.allowed[0] == "yes") known = v == "1" || v == "0";
    if (known) continue;
    char detail[256];
    std::snprintf(detail, sizeof detail, "%s=\"%.120s\" is not one of its values", attribute.name, value);
    return refuse(ctx, element, "XTSE0020", detail);
  }
  // override is the older spelling of override-extension-function: the
  // two may stand together only when they agree.
  const char *both[] = {quorvel_element_attribute(element, "override-extension-function"),
                        quorvel_element_attribute(element, "override")};
  if (both[0] != nullptr && both[1] != nullptr && says_yes(xslt_trim_space(both[0])) != says_yes(xslt_trim_space(both[1])))
    return refuse(ctx, element, "XTSE0020", "override and override-extension-function disagree");
  return true;
}

// The declared name as "{uri}local"; NULL with ctx->failed set when the
// name is not one a function may have.
char *function_key(XsltCompileContext *ctx, QuorvelElement *element) {
  const char *written = quorvel_element_attribute(element, "name");
  if (written == nullptr) {
    refuse(ctx, element, "XTSE0010", "the name attribute is required");
    return nullptr;
  }
  const XsltWrittenName name = xslt_read_name(written);
  const char *uri = nullptr;
  char prefix[128] = "";
  if (name.prefixed && !name.prefix.empty() && name.prefix.size() < sizeof prefix) {
    std::memcpy(prefix, name.prefix.data(), name.prefix.size());
    prefix[name.prefix.size()] = '\0';
    uri = quorvel_element_lookup_namespace(element, prefix);
    if (uri == nullptr) {
      char detail[256];
      std::snprintf(detail, sizeof detail, "the prefix of name=\"%.120s\" is not bound", written);
      refuse(ctx, element, "XTSE0280", detail);
      return nullptr;
    }
  }
  const std::string_view ns = name.braced ? name.uri : std::string_view(uri != nullptr ? uri : "");
  char detail[256];
  if (ns.empty() || name.local.empty()) {
    std::snprintf(detail, sizeof detail, "name=\"%.120s\" must be in a namespace", written);
    refuse(ctx, element, "XTSE0740", detail);
    return nullptr;
  }
  for (std::string_view reserved : kReservedNamespaces) {
    if (ns != reserved) continue;
    std::snprintf(detail, sizeof detail, "name=\"%.120s\" is in a reserved namespace", written);
    refuse(ctx, element, "XTSE0080", detail);
    return nullptr;
  }
  XsltWrittenName keyed = name;
  if (name.braced) keyed.uri = ns;
  char *key = xslt_written_name_key(keyed, uri);
  if (key == nullptr) ctx->failed = 1;
  return key;
}

// Splits the body into the leading xsl:param instructions and the rest;
// false with ctx->failed set when a parameter breaks a rule of function
// parameters.
bool read_parameters(XsltCompileContext *ctx, QuorvelElement *element, XsltFunction *function) {
  size_t count = 0;
  const XsltInstruction *in = function->body;
  for (; in != nullptr && in->opcode == kXsltVariable && in->is_param; in = in->next) ++count;
  function->content = in;
  function->arity = count;
  if (count == 0) return true;
  function->params = static_cast<const XsltInstruction **>(qv::rt_calloc(count, sizeof(XsltInstruction *)));
  if (function->params == nullptr) {
    ctx->failed = 1;
    return false;
  }
  size_t i = 0;
  for (in = function->body; i < count; in = in->next) function->params[i++] = in;
  for (i = 0; i < count; ++i) {
    const XsltInstruction *param = function->params[i];
    char detail[256];
    if (param->select != nullptr || param->body != nullptr || param->tunnel) {
      std::snprintf(detail, sizeof detail, "parameter $%.100s may have no default value and no tunnel=\"yes\"",
                    param->name != nullptr ? param->name : "");
      return refuse(ctx, element, "XTSE0760", detail);
    }
    for (size_t j = 0; j < i; ++j) {
      if (param->name == nullptr || function->params[j]->name == nullptr ||
          std::strcmp(param->name, function->params[j]->name) != 0)
        continue;
      std::snprintf(detail, sizeof detail, "parameter $%.100s is declared twice", param->name);
      return refuse(ctx, element, "XTSE0580", detail);
    }
  }
  return true;
}

bool same_name(const XsltFunction *a, const XsltFunction *b) { return std::strcmp(a->name, b->name) == 0; }

}  // namespace

void xslt_compile_stylesheet_function(XsltCompileContext *ctx, QuorvelElement *element) {
  if (!keywords_valid(ctx, element)) return;
  char *name = function_key(ctx, element);
  if (name == nullptr) return;
  auto *function = static_cast<XsltFunction *>(qv::rt_calloc(1, sizeof(XsltFunction)));
  if (function == nullptr) {
    qv::rt_free(name);
    ctx->failed = 1;
    return;
  }
  function->name = name;
  function->is_xsl = 1;
  function->import_rank = ctx->import_node;  // its rank once the compile is over
  function->module = ctx->module;
  function->line = static_cast<int32_t>(quorvel_node_line(quorvel_element_as_node(element)));
  function->body = parse_content_ws(ctx, quorvel_element_as_node(element));
  function->declared_type = xslt_compile_declared_type(ctx, element);
  if (function->declared_type != nullptr && function->declared_type->check == nullptr) {
    xslt_declared_type_free(function->declared_type);  // item()* asks nothing of the result
    function->declared_type = nullptr;
  }
  *ctx->function_tail = function;
  ctx->function_tail = &function->next;
  read_parameters(ctx, element, function);
  xslt_mark_function_tail_calls(function);
}

bool xslt_settle_functions(XsltCompiledStylesheet *sheet) {
  for (XsltFunction *f = sheet->functions; f != nullptr; f = f->next) {
    if (!f->is_xsl) continue;
    for (XsltFunction *g = f->next; g != nullptr; g = g->next) {
      if (!g->is_xsl || g->arity != f->arity || !same_name(f, g)) continue;
      if (f->import_rank == g->import_rank) {
        char place[512];
        xslt_error_place(g->module != nullptr ? g->module->uri : nullptr, g->line, place);
        qv::set_last_error_message("XTSE0770: %sxsl:function %s#%zu is declared twice with the same import "
                                   "precedence (also at line %d)",
                                   place, g->name, g->arity, static_cast<int>(f->line));
        return false;
      }
      (f->import_rank < g->import_rank ? f : g)->overridden = 1;
    }
  }
  // Each name's standing declarations are chained from the first of them.
  for (XsltFunction *f = sheet->functions; f != nullptr; f = f->next) {
    if (!f->is_xsl || f->overridden || f->overload != nullptr || f->overload_head != nullptr) continue;
    f->overload_head = f;
    XsltFunction *last = f;
    for (XsltFunction *g = f->next; g != nullptr; g = g->next) {
      if (!g->is_xsl || g->overridden || !same_name(f, g)) continue;
      g->overload_head = f;
      last->overload = g;
      last = g;
    }
  }
  return true;
}

const XsltFunction *xslt_function_of_arity(const XsltFunction *head, size_t arity) {
  for (const XsltFunction *f = head; f != nullptr; f = f->overload)
    if (f->arity == arity) return f;
  return nullptr;
}
