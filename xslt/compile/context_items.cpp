// xsl:context-item and xsl:global-context-item (XSLT 3.0): the `as` type
// is compiled as a variable's is, and `use` says whether a context item is
// required, optional or absent.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/errors/last_error.h"
#include "core/records/element.h"
#include "xslt/compile/context_items.h"
#include "xslt/compile/declared_types.h"
#include "xslt/compile/xslt_compile.h"
#include "xslt/model/written_names.h"

namespace {

bool fail(XsltCompileContext *ctx, QuorvelElement *element, const char *code, const char *detail) {
  xslt_rule_fail(ctx->module ? ctx->module->uri : nullptr, element, code, detail);
  ctx->failed = 1;
  return false;
}

// The use attribute, or -1 (with the last error) for a value it cannot
// have (XTSE0020), or for "absent" beside a type (XTSE3089).
int read_use(XsltCompileContext *ctx, QuorvelElement *element) {
  const char *use = quorvel_element_attribute(element, "use");
  const std::string_view v = xslt_trim_space(use != nullptr ? use : "");
  if (use == nullptr || v == "optional") return kXsltContextOptional;
  if (v == "required") return kXsltContextRequired;
  if (v == "absent") {
    if (quorvel_element_attribute(element, "as") == nullptr) return kXsltContextAbsent;
    fail(ctx, element, "XTSE3089", "use=\"absent\" admits no as attribute");
    return -1;
  }
  char detail[200];
  std::snprintf(detail, sizeof detail, "use=\"%.100s\" is not required, optional or absent", use);
  fail(ctx, element, "XTSE0020", detail);
  return -1;
}

// The `as` type; NULL for none or one that asks nothing.
XsltDeclaredType *read_type(XsltCompileContext *ctx, QuorvelElement *element) {
  XsltDeclaredType *type = xslt_compile_declared_type(ctx, element);
  if (type != nullptr && type->check == nullptr) {
    xslt_declared_type_free(type);
    type = nullptr;
  }
  return type;
}

}  // namespace

void xslt_compile_template_context_item(XsltCompileContext *ctx, QuorvelElement *element, XsltTemplate *tmpl) {
  QuorvelElement *item = nullptr;
  for (QuorvelElement *child = quorvel_element_first_child_any(element); child;
       child = quorvel_element_next_sibling_any(child))
    if (element_is_xsl(child, "context-item")) {
      item = child;
      break;
    }
  if (item == nullptr) return;
  const int use = read_use(ctx, item);
  if (use < 0) return;
  // A template rule with use="absent" runs without a focus, whatever it
  // matched.
  tmpl->context_item_use = static_cast<uint32_t>(use);
  tmpl->context_item_type = read_type(ctx, item);
}

void xslt_compile_global_context_item(XsltCompileContext *ctx, QuorvelElement *element) {
  XsltCompiledStylesheet *sheet = ctx->stylesheet;
  const int use = read_use(ctx, element);
  if (use < 0) return;
  XsltDeclaredType *type = read_type(ctx, element);
  const int32_t line = static_cast<int32_t>(quorvel_node_line(quorvel_element_as_node(element)));
  if (sheet->global_context_line != 0) {
    // Every module that declares it must agree (XTSE3087).
    const bool same_type = (type == nullptr && sheet->global_context_type == nullptr) ||
                           (type != nullptr && sheet->global_context_type != nullptr &&
                            std::strcmp(type->text, sheet->global_context_type->text) == 0);
    xslt_declared_type_free(type);
    if (!same_type || static_cast<uint32_t>(use) != sheet->global_context_use)
      fail(ctx, element, "XTSE3087", "it disagrees with another xsl:global-context-item");
    return;
  }
  sheet->global_context_type = type;
  sheet->global_context_use = static_cast<uint32_t>(use);
  sheet->global_context_line = line > 0 ? line : 1;
}
