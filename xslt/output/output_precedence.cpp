// xsl:output declarations merged by import precedence. Modules are compiled
// as they are met, and the imports of an included module are compiled after
// the declarations of its includer that came before the xsl:include, though
// their precedence is lower; so the declarations are kept with their place
// in the import tree and applied in precedence order once every module is
// read.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "xslt/compile/instruction_internal.h"
#include "xslt/model/written_names.h"
#include "xslt/compile/xslt_compile.h"

namespace {

// Import precedence follows a post-order walk of the import tree: a module
// is below the modules it imports from, and of two sibling imports the
// later one and everything under it is higher. True when `a` is lower than
// `b`.
bool lower_precedence(const XsltPendingOutput &a, const XsltPendingOutput &b) {
  const uint32_t common = a.depth < b.depth ? a.depth : b.depth;
  for (uint32_t i = 0; i < common; ++i)
    if (a.path[i] != b.path[i]) return a.path[i] < b.path[i];
  // One lies on the other's path: the one further down was imported by it.
  return a.depth > b.depth;
}

bool keep_nothing(const char *name) { return std::strcmp(name, "name") == 0; }

// Keeps the declaration as written for the secondary results that name it
// (or, unnamed, take the stylesheet's settings). False when memory runs out.
bool keep_declaration(QuorvelElement *element, XsltOutputDeclaration ***tail) {
  auto *kept = static_cast<XsltOutputDeclaration *>(qv::rt_calloc(1, sizeof(XsltOutputDeclaration)));
  if (!kept) return false;
  **tail = kept;
  *tail = &kept->next;
  bool incomplete = false;
  kept->attributes = xslt_copy_attributes(element, keep_nothing, &incomplete);
  if (incomplete) return false;
  // Element names are kept expanded: the declaration's namespaces are not.
  for (XsltLiteralAttribute *a = kept->attributes; a; a = a->next) {
    if (std::strcmp(a->name, "cdata-section-elements") != 0) continue;
    char *expanded = xslt_element_names(a->value, XsltPrefixLookup{element, nullptr, nullptr});
    if (!expanded) return false;
    qv::rt_free(a->value);
    a->value = expanded;
  }
  const char *name = xslt_attr_nonempty(element, "name");
  if (!name) return true;
  const XsltWrittenName written = xslt_read_name(name);
  const char *uri = XsltPrefixLookup{element, nullptr, nullptr}.uri(written.prefix);
  kept->name = xslt_written_name_key(written, written.prefix.empty() ? nullptr : uri);
  return kept->name != nullptr;
}

}  // namespace

bool xslt_defer_output(XsltCompileContext *ctx, QuorvelElement *element) {
  if (ctx->output_count == ctx->output_capacity) {
    const size_t capacity = ctx->output_capacity ? ctx->output_capacity * 2 : 4;
    auto *grown =
        static_cast<XsltPendingOutput *>(qv::rt_realloc(ctx->outputs, capacity * sizeof(XsltPendingOutput)));
    if (!grown) return false;
    ctx->outputs = grown;
    ctx->output_capacity = capacity;
  }
  XsltPendingOutput &entry = ctx->outputs[ctx->output_count++];
  entry.element = element;
  entry.depth = static_cast<uint32_t>(ctx->import_depth);
  std::memcpy(entry.path, ctx->import_path, entry.depth * sizeof(uint32_t));
  return true;
}

void xslt_apply_deferred_outputs(XsltCompileContext *ctx) {
  XsltPendingOutput *outputs = ctx->outputs;
  const size_t count = ctx->output_count;
  // Insertion sort: stable, so declarations of one precedence keep their
  // order (the later one wins), and a stylesheet has only a few of them.
  for (size_t i = 1; i < count; ++i) {
    for (size_t j = i; j > 0 && lower_precedence(outputs[j], outputs[j - 1]); --j) {
      XsltPendingOutput swap = outputs[j];
      outputs[j] = outputs[j - 1];
      outputs[j - 1] = swap;
    }
  }
  // A named declaration sets only the results that name it.
  XsltOutputDeclaration **tail = &ctx->stylesheet->output_declarations;
  for (size_t i = 0; i < count && !ctx->failed; ++i) {
    if (!keep_declaration(outputs[i].element, &tail)) ctx->failed = 1;
    if (!xslt_attr_nonempty(outputs[i].element, "name")) xslt_compile_output(ctx->stylesheet, outputs[i].element);
  }
  qv::rt_free(outputs);
  ctx->outputs = nullptr;
  ctx->output_count = ctx->output_capacity = 0;
}
