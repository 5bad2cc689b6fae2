// The top-level compiler: the stylesheet element's own attributes, then
// every declaration of the stylesheet and of the modules it imports and
// includes, merged where each import or include stands.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "core/errors/last_error.h"
#include "xpath/eval/binding_sets.h"
#include "xslt/compile/context_items.h"
#include "xslt/compile/function_declarations.h"
#include "xslt/compile/module_load.h"
#include "xslt/compile/space_rules.h"
#include "xslt/model/written_names.h"
#include "xslt/compile/xslt_compile.h"

namespace {

// Major version from the leading digits; 1 when they give nothing above 0.
int32_t read_major_version(const char *text) {
  int64_t value = 0;
  for (const char *p = text; *p >= '0' && *p <= '9' && value < 1000000; ++p) value = value * 10 + (*p - '0');
  return value > 0 ? static_cast<int32_t>(value) : 1;
}

// The principal module's extension prefixes. (Excluded namespaces are
// found per literal element, in the element's own module.)
void read_prefix_lists(XsltCompiledStylesheet *sheet, QuorvelElement *root) {
  const char *text = xslt_attr_nonempty(root, "extension-element-prefixes");
  if (!text) return;
  char **tokens = nullptr;
  size_t count = 0;
  xslt_append_tokens(&tokens, &count, text, kXsltListDelimiters);
  for (size_t i = 0; i < count; ++i)
    if (std::strcmp(tokens[i], "#all") != 0)
      xslt_append_string(&sheet->extension_prefixes, &sheet->extension_prefix_count, tokens[i]);
  xslt_free_strings(tokens, count);
}

bool href_on_stack(const XsltCompileContext *ctx, const char *href) {
  for (size_t i = 0; i < ctx->href_count; ++i)
    if (std::strcmp(ctx->href_stack[i], href) == 0) return true;
  return false;
}

bool push_href(XsltCompileContext *ctx, const char *href) {
  if (ctx->href_count == ctx->href_capacity) {
    size_t capacity = ctx->href_capacity ? ctx->href_capacity * 2 : 8;
    auto **grown = static_cast<char **>(qv::rt_realloc(ctx->href_stack, capacity * sizeof(char *)));
    if (!grown) return false;
    ctx->href_stack = grown;
    ctx->href_capacity = capacity;
  }
  char *copy = qv::rt_strdup(href);
  if (!copy) return false;
  ctx->href_stack[ctx->href_count++] = copy;
  return true;
}

// A new module record appended to the stylesheet's list; NULL when
// memory runs out (the document is then released when owned).
XsltModule *add_module(XsltCompiledStylesheet *sheet, char *uri, QuorvelDocument *document, bool owns) {
  auto *module = static_cast<XsltModule *>(qv::rt_calloc(1, sizeof(XsltModule)));
  if (!module) {
    qv::rt_free(uri);
    if (owns) quorvel_document_free(document);
    return nullptr;
  }
  *module = XsltModule{uri, document, owns ? 1u : 0u, nullptr};
  XsltModule **tail = &sheet->modules;
  while (*tail) tail = &(*tail)->next;
  *tail = module;
  return module;
}

// xsl:import and xsl:include: the href is resolved against the module that
// names it; the module is read, parsed and compiled into the same
// stylesheet. Its document stays with the stylesheet (document('') there
// gives it).
void compile_module(XsltCompileContext *ctx, QuorvelElement *element, bool import) {
  const char *href = xslt_attr_nonempty(element, "href");
  if (!href) return;
  const char *kind = import ? "xsl:import" : "xsl:include";
  char *uri = xslt_resolve_reference(ctx->module ? ctx->module->uri : nullptr, href);
  if (!uri) {
    ctx->failed = 1;
    return;
  }
  // A module that includes or imports itself, directly or through others,
  // is a static error.
  if (href_on_stack(ctx, uri) || ctx->href_count >= kXsltMaxModuleDepth) {
    char place[512];
    xslt_error_place(ctx->module ? ctx->module->uri : nullptr, quorvel_node_line(quorvel_element_as_node(element)),
                     place);
    if (ctx->href_count >= kXsltMaxModuleDepth && !href_on_stack(ctx, uri))
      qv::set_last_error_message("XTSE0010: %s%s href=\"%s\": modules nest deeper than %d levels", place, kind, href,
                                 static_cast<int>(kXsltMaxModuleDepth));
    else
      qv::set_last_error_message("%s: %s%s href=\"%s\" names a module that is already being read", import ? "XTSE0210" : "XTSE0180",
                                 place, kind, href);
    qv::rt_free(uri);
    ctx->failed = 1;
    return;
  }
  // The module lives as long as the stylesheet: its tree goes in the
  // stylesheet's zone beside the compiled instructions.
  QuorvelDocument *document = xslt_read_module(uri, ctx->read_entities, &ctx->stylesheet->records);
  if (!document) {
    char reason[qv::kLastErrorSize];
    std::snprintf(reason, sizeof reason, "%s", quorvel_last_error());
    qv::set_last_error_message("%s href=\"%s\": %s", kind, href, reason);
    qv::rt_free(uri);
    ctx->failed = 1;
    return;
  }
  XsltModule *module = add_module(ctx->stylesheet, uri, document, true);
  if (!module || !push_href(ctx, module->uri)) {
    ctx->failed = 1;
    return;
  }
  XsltModule *outer = ctx->module;
  ctx->module = module;
  if (import) {
    // href_count bounds the nesting, so the path has room for this level.
    const auto level = static_cast<size_t>(ctx->import_depth);
    ctx->import_path[level] = ctx->imports_at_level[level]++;
    ctx->imports_at_level[level + 1] = 0;
    ++ctx->import_depth;
  }
  int32_t outer_node = ctx->import_node;
  int32_t node = import ? xslt_import_node_begin(ctx) : -1;
  QuorvelElement *root = quorvel_document_root(document);
  bool keep = true;
  if (root && (element_is_xsl(root, "stylesheet") || element_is_xsl(root, "transform"))) {
    // A module whose own use-when is false contributes nothing.
    if (!xslt_use_when_keeps(ctx, root, &keep)) ctx->failed = 1;
    else if (keep) parse_top_level(ctx, quorvel_element_as_node(root));
  } else if (root && quorvel_element_attribute_ns(root, kXsltNamespaceUri, "version")) {
    // A simplified stylesheet module is its template rule for "/".
    xslt_compile_simplified(ctx, root);
  } else {
    qv::set_last_error_message("XTSE0165: %s href=\"%s\": the module is no xsl:stylesheet or xsl:transform", kind, href);
    ctx->failed = 1;
  }
  if (import) --ctx->import_depth;
  if (import) xslt_import_node_end(ctx, node);
  ctx->import_node = outer_node;
  ctx->module = outer;
  qv::rt_free(ctx->href_stack[--ctx->href_count]);
}

bool is_function_definition(QuorvelElement *element) {
  return element_in_namespace(element, kExsltFunctionsNamespace, "function");
}

void compile_function(XsltCompileContext *ctx, QuorvelElement *element) {
  const char *name = xslt_attr_nonempty(element, "name");
  if (!name) return;
  auto *function = static_cast<XsltFunction *>(qv::rt_calloc(1, sizeof(XsltFunction)));
  if (!function) return;
  function->name = qv::rt_strdup(name);
  if (!function->name) {
    qv::rt_free(function);
    return;
  }
  function->body = parse_content_ws(ctx, quorvel_element_as_node(element));
  *ctx->function_tail = function;
  ctx->function_tail = &function->next;
}

void compile_global(XsltCompileContext *ctx, QuorvelElement *element) {
  XsltInstruction *global = parse_instruction(ctx, element);
  if (!global) return;
  global->module = ctx->module;
  global->import_rank = ctx->import_node;  // its rank once the compile is over
  *ctx->global_tail = global;
  ctx->global_tail = &global->next;
}

// The prefix of each func:function name joins the excluded prefixes.
void exclude_function_prefixes(XsltCompiledStylesheet *sheet, QuorvelElement *parent) {
  for (QuorvelElement *child = quorvel_element_first_child_any(parent); child;
       child = quorvel_element_next_sibling_any(child)) {
    if (!is_function_definition(child)) continue;
    const char *name = quorvel_element_attribute(child, "name");
    const XsltWrittenName written = xslt_read_name(name ? name : "");
    if (written.prefix.empty()) continue;  // no prefix, or an EQName
    char *prefix = qv::rt_strndup(written.prefix.data(), written.prefix.size());
    if (prefix) xslt_append_string(&sheet->excluded_prefixes, &sheet->excluded_prefix_count, prefix);
    qv::rt_free(prefix);
  }
}

void compile_declaration(XsltCompileContext *ctx, QuorvelElement *child) {
  XsltCompiledStylesheet *sheet = ctx->stylesheet;
  if (is_function_definition(child)) {
    compile_function(ctx, child);
    return;
  }
  auto is = [&](const char *local) { return element_is_xsl(child, local) != 0; };
  if (is("import") || is("include")) compile_module(ctx, child, is("import"));
  else if (is("template")) xslt_compile_template(ctx, child);
  else if (is("function")) xslt_compile_stylesheet_function(ctx, child);
  else if (is("global-context-item")) xslt_compile_global_context_item(ctx, child);
  else if (is("variable") || is("param")) compile_global(ctx, child);
  else if (is("key")) xslt_compile_key(ctx, child);
  else if (is("accumulator")) xslt_compile_accumulator(ctx, child);
  else if (is("mode")) xslt_compile_mode(ctx, child);
  else if (is("output")) {
    if (!xslt_defer_output(ctx, child)) ctx->failed = 1;
  }
  else if (is("character-map")) xslt_compile_character_map(ctx, child);
  else if (is("strip-space") || is("preserve-space")) {
    xslt_compile_space_rule(sheet, child, is("preserve-space"));
    xslt_compile_space_tests(ctx, child, is("preserve-space"));
  }
  else if (is("namespace-alias")) {
    if (ctx->import_depth == 0 && !xslt_namespace_alias_agrees(ctx, child)) ctx->failed = 1;
    xslt_compile_namespace_alias(sheet, child);
  }
  else if (is("decimal-format")) xslt_compile_decimal_format(ctx, child);
  else if (is("attribute-set")) xslt_compile_attribute_set(ctx, child);
  else if (is("import-schema")) {
    // Schema awareness is not built: a stylesheet that needs it is refused.
    xslt_rule_fail(ctx->module ? ctx->module->uri : nullptr, child, "XTSE1650",
                   "xsl:import-schema needs a schema-aware processor, and this one is not");
    ctx->failed = 1;
  } else if (is("use-package")) {
    // Packages are not built: none can be found under any name.
    xslt_rule_fail(ctx->module ? ctx->module->uri : nullptr, child, "XTSE3000",
                   "xsl:use-package names a package this processor cannot find (packages are not supported)");
    ctx->failed = 1;
  }
  // Anything else (xsl:global-context-item, xsl:fallback, literal result
  // elements, unknown declarations) is passed over.
}

}  // namespace

void parse_top_level(XsltCompileContext *ctx, QuorvelNode *node) {
  if (!ctx || !node) return;
  QuorvelElement *parent = nullptr;
  if (quorvel_node_get_type(node) == QUORVEL_NODE_DOCUMENT) {
    QuorvelDocument *doc = reinterpret_cast<QuorvelDocumentNodeRecord *>(node)->document;
    parent = doc ? quorvel_document_root(doc) : nullptr;
  } else {
    parent = quorvel_node_as_element(node);
  }
  if (!parent) return;
  if (!xslt_apply_use_when(ctx, parent) || !xslt_check_module_structure(ctx->module ? ctx->module->uri : nullptr, parent)) {
    ctx->failed = 1;
    return;
  }
  exclude_function_prefixes(ctx->stylesheet, parent);
  for (QuorvelElement *child = quorvel_element_first_child_any(parent); child;
       child = quorvel_element_next_sibling_any(child))
    compile_declaration(ctx, child);
}

XsltCompiledStylesheet *xslt_stylesheet_parse_root(QuorvelDocument *document, QuorvelElement *root) {
  return xslt_stylesheet_parse_root_at(document, root, nullptr);
}

XsltCompiledStylesheet *xslt_stylesheet_parse_root_at(QuorvelDocument *document, QuorvelElement *root,
                                                      const char *uri) {
  if (!document || !root) return nullptr;
  // A literal result element with xsl:version is a stylesheet of one
  // template matching "/" (XSLT 1.0 §2.3, XSLT 3.0 §3.8).
  bool simplified = !element_is_xsl(root, "stylesheet") && !element_is_xsl(root, "transform");
  if (simplified && !quorvel_element_attribute_ns(root, kXsltNamespaceUri, "version")) {
    const char *root_uri = quorvel_element_get_namespace_uri(root);
    qv::set_last_error_message("XTSE0150: <%s>%s%s%s is neither xsl:stylesheet nor xsl:transform nor a literal result "
                               "element with an xsl:version attribute",
                               quorvel_element_get_name(root), root_uri && *root_uri ? " (namespace " : "",
                               root_uri ? root_uri : "", root_uri && *root_uri ? ")" : "");
    return nullptr;
  }
  auto *sheet = static_cast<XsltCompiledStylesheet *>(qv::rt_calloc(1, sizeof(XsltCompiledStylesheet)));
  if (!sheet) return nullptr;
  sheet->indent = -1;
  sheet->standalone = -1;
  sheet->version = 1;
  if (const char *version = xslt_standard_attribute(root, "version")) {
    sheet->version_not_1_0 = std::strcmp(version, "1.0") != 0;
    sheet->version = read_major_version(version);
  }
  const char *expand = xslt_standard_attribute(root, "expand-text");
  sheet->expand_text = expand && std::strcmp(expand, "yes") == 0 && sheet->version >= 3;
  // Any prefixed declaration counts, not only the first: a root that
  // declares the default namespace before xmlns:xsl binds prefixes too.
  for (size_t i = 0; i < quorvel_element_namespace_count(root) && !sheet->root_declares_prefix; ++i) {
    const char *prefix = quorvel_element_namespace_decl_prefix(root, i);
    sheet->root_declares_prefix = prefix && *prefix;
  }
  if (!simplified) read_prefix_lists(sheet, root);
  bool no_memory = false;
  if (!simplified) sheet->default_mode = xslt_default_mode(root, &no_memory);
  sheet->decimal_formats = xslt_decimal_format_new();

  XsltCompileContext ctx = {};
  ctx.stylesheet_document = document;
  ctx.stylesheet = sheet;
  ctx.template_tail = &sheet->templates;
  ctx.global_tail = &sheet->globals;
  ctx.key_tail = &sheet->keys;
  ctx.accumulator_tail = &sheet->accumulators;
  ctx.function_tail = &sheet->functions;
  char *main_uri = uri ? qv::rt_strdup(uri) : nullptr;
  ctx.module = (!uri || main_uri) ? add_module(sheet, main_uri, document, false) : nullptr;
  ctx.read_entities = uri != nullptr;
  int32_t main_node = xslt_import_node_begin(&ctx);
  if (!ctx.module || (uri && !push_href(&ctx, uri)) || no_memory) ctx.failed = 1;
  else if (simplified) xslt_compile_simplified(&ctx, root);
  else parse_top_level(&ctx, quorvel_element_as_node(root));
  xslt_import_node_end(&ctx, main_node);
  xslt_settle_import_ranks(&ctx);
  xslt_free_strings(ctx.href_stack, ctx.href_count);
  xslt_compile_sharing_free(&ctx);
  xslt_apply_deferred_outputs(&ctx);
  if (!ctx.failed && !xslt_settle_functions(sheet)) ctx.failed = 1;
  if (!ctx.failed && !xslt_check_character_maps(sheet)) ctx.failed = 1;
  if (!ctx.failed && !xslt_check_decimal_formats(sheet)) ctx.failed = 1;
  // The declarations were needed for the checks only: nothing compiled
  // keeps pointing into a module document.
  for (XsltDecimalFormat *f = sheet->decimal_formats; f != nullptr; f = f->next) f->declared_by = f->conflict_at = nullptr;
  if (ctx.failed) {
    xslt_free_pending_calls(&ctx);
    xslt_free_pending_set_uses(&ctx);
    xpath_variable_set_free(ctx.static_variables);
    xslt_stylesheet_free(sheet);
    return nullptr;
  }
  xslt_build_template_indexes(sheet);
  bool calls_found = xslt_check_named_template_precedence(sheet) && xslt_check_called_templates(&ctx, sheet) &&
                     xslt_check_attribute_sets(&ctx, sheet);
  xslt_free_pending_calls(&ctx);
  xslt_free_pending_set_uses(&ctx);
  xpath_variable_set_free(ctx.static_variables);
  if (!calls_found) {
    xslt_stylesheet_free(sheet);
    return nullptr;
  }
  sheet->direct_output_ok = xslt_direct_output_allowed(sheet);
  sheet->direct_output_copies = sheet->direct_output_ok && xslt_direct_output_copies(sheet);
  return sheet;
}
