// document(): each URI is resolved against a base and the document it
// names is read at most once per run. A string argument resolves against
// the module whose template or global makes the call, and document('')
// gives that module's own document; the nodes of a node-set argument
// resolve against the document each belongs to; a node-set second argument
// gives the base of its first node instead.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "functions/support/document_functions.h"
#include "functions/support/handler_support.h"
#include "functions/text/uri_reference.h"
#include "parser/catalog/local_uri.h"
#include "parser/dtd/dtd.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xslt/compile/module_load.h"
#include "xslt/compile/xslt_compile.h"
#include "xslt/model/engine.h"
#include "xslt/model/xslt_functions.h"

namespace {

// The document read from the resolved URI, from the run's list when it was
// read before; NULL when it cannot be read or parsed: the function gives no
// node for it (XSLT 1.0 section 12.1 lets it recover so) and the reason
// goes out as a warning message when `warn` says so (document(); doc()
// fails with the reason instead), once per URI as the failure is kept in
// the list too.
QuorvelDocument *loaded_document(XsltTransformState *state, const char *uri, bool warn) {
  for (XsltLoadedDocument *d = state->loaded_documents; d != nullptr; d = d->next)
    if (std::strcmp(d->uri, uri) == 0) return d->document;
  QuorvelDocument *document = xslt_read_module(uri, true);
  // The attributes its DTD (internal and external subsets) defaults are
  // there, as on the principal source.
  if (document != nullptr) quorvel_dtd_apply_attribute_defaults(document);
  if (document == nullptr && warn) {
    const char *reason = quorvel_last_error();
    xslt_warn(state, "warning: document('%s') gives no node: %s", uri,
              reason && *reason ? reason : "the resource cannot be read");
  }
  auto *cell = static_cast<XsltLoadedDocument *>(qv::rt_calloc(1, sizeof(XsltLoadedDocument)));
  char *copy = qv::rt_strdup(uri);
  if (cell == nullptr || copy == nullptr) {
    qv::rt_free(cell);
    qv::rt_free(copy);
    quorvel_document_free(document);
    return nullptr;
  }
  *cell = XsltLoadedDocument{copy, document, state->loaded_documents};
  state->loaded_documents = cell;
  return document;
}

// The URI of the document a node belongs to: a stylesheet module's, a
// loaded document's, or where the document was read from; NULL when none
// is known (a result tree fragment, a document built in memory).
const char *document_uri(const XsltTransformState *state, QuorvelNode *node) {
  QuorvelDocument *document = xslt_node_document(node, nullptr);
  if (document == nullptr) return nullptr;
  // A parentless text, comment or instruction has no base URI.
  if (document->rootless && node->kind != QUORVEL_NODE_ELEMENT && quorvel_node_parent(node) == nullptr) return nullptr;
  for (const XsltModule *m = state->stylesheet->modules; m != nullptr; m = m->next)
    if (m->document == document) return m->uri;
  for (const XsltLoadedDocument *d = state->loaded_documents; d != nullptr; d = d->next)
    if (d->document == document) return d->uri;
  const char *own = quorvel_document_base_uri(document);
  if (own != nullptr) return own;
  // A temporary tree has the stylesheet's base URI (it has no document URI).
  for (const XsltDocumentCell *cell = state->scratch_documents; cell != nullptr; cell = cell->next) {
    if (cell->document != document) continue;
    const XsltModule *module = state->module != nullptr ? state->module : state->stylesheet->modules;
    return module != nullptr ? module->uri : nullptr;
  }
  return nullptr;
}

// The element a node's base URI comes from: itself, or the element that
// holds it (an attribute's owner, a child's parent); NULL at the top.
QuorvelElement *base_element(QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_ELEMENT) return reinterpret_cast<QuorvelElement *>(node);
  if (node->kind == QUORVEL_NODE_ATTRIBUTE) return as_attribute_node(node)->owner;
  if (xpath_is_pseudo_node(node) || node->kind == QUORVEL_NODE_DOCUMENT) return nullptr;
  QuorvelNode *parent = quorvel_node_parent(node);
  return parent != nullptr && parent->kind == QUORVEL_NODE_ELEMENT ? reinterpret_cast<QuorvelElement *>(parent)
                                                                    : nullptr;
}

// The base URI of a node (XML Base): its document's, changed by each
// xml:base attribute from the root element down to the node. A heap string
// (rt_free); NULL with *failed set when memory runs out, NULL alone when no
// base is known.
char *node_base_uri(const XsltTransformState *state, QuorvelNode *node, bool *failed) {
  const char *document_base = document_uri(state, node);
  // The xml:base values from the node up, applied from the top down.
  const char *bases[64];
  size_t count = 0;
  for (QuorvelElement *e = base_element(node); e != nullptr && count < std::size(bases);
       e = quorvel_element_parent(e)) {
    if (const char *value = quorvel_element_attribute(e, "xml:base")) bases[count++] = value;
  }
  char *base = document_base != nullptr ? qv::rt_strdup(document_base) : nullptr;
  if (document_base != nullptr && base == nullptr) *failed = true;
  while (!*failed && count > 0) {
    char *next = xslt_resolve_reference(base, bases[--count]);
    qv::rt_free(base);
    base = next;
    if (base == nullptr) *failed = true;
  }
  return base;
}

QuorvelDocument *module_document(const XsltTransformState *state) {
  if (state->module != nullptr && state->module->document != nullptr) return state->module->document;
  return state->stylesheet_document;
}

// The document node of the document `reference` names (resolved against
// `base`); NULL when it cannot be read, or with *failed set when memory
// runs out.
QuorvelNode *document_node(XsltTransformState *state, const char *reference, const char *base, bool from_string,
                           bool *failed, bool warn = true) {
  QuorvelDocument *document = nullptr;
  if (reference[0] == '\0' && from_string) {
    document = module_document(state);
  } else {
    char *uri = xslt_resolve_reference(base, reference);
    if (uri == nullptr) {
      *failed = true;
      return nullptr;
    }
    if (uri[0] != '\0') document = loaded_document(state, uri, warn);
    qv::rt_free(uri);
  }
  return document != nullptr ? quorvel_document_get_node(document) : nullptr;
}

// Adds the document node of the document `reference` names (resolved
// against `base`) unless it is there already; false when memory runs out.
bool add_document(XsltTransformState *state, XPathNodeArray *array, const char *reference, const char *base,
                  bool from_string) {
  bool failed = false;
  QuorvelNode *node = document_node(state, reference, base, from_string, &failed);
  if (failed) return false;
  if (node == nullptr) return true;
  for (uint64_t i = 0; i < array->count; ++i)
    if (array->items[i] == node) return true;
  return xpath_nodeset_add(array, node) == QUORVEL_OK;
}

bool is_node_set(const QuorvelXPathResult *value) {
  return value != nullptr && value->kind == QUORVEL_XPATH_NODESET;
}

}  // namespace

XSLT_FUNCTION_HANDLER(xslt_fn_document) {
  (void)min_args, (void)max_args;
  auto *state = static_cast<XsltTransformState *>(user_data);
  QuorvelXPathResult *first = fn_eval_arg(ctx, args, nargs, 0);
  if (first == nullptr) return nullptr;
  QuorvelXPathResult *second = nargs > 1 ? fn_eval_arg(ctx, args, nargs, 1) : nullptr;
  bool explicit_base = false;
  bool failed = false;
  char *base = nullptr;
  if (state != nullptr && is_node_set(second)) {
    explicit_base = true;
    if (QuorvelNode *node = fn_first_item(second)) base = node_base_uri(state, node, &failed);
  }
  XPathNodeArray *array = failed ? nullptr : xpath_nodeset_new();
  bool ok = array != nullptr;
  // A result tree fragment is no node set in XSLT 1.0: it is taken as the
  // string it holds, resolved against the stylesheet.
  if (ok && state != nullptr && is_node_set(first) && !xslt_is_result_tree_fragment(state, args, nargs, 0, first)) {
    const XPathNodeArray *nodes = first->value.nodes;
    for (uint64_t i = 0; ok && nodes != nullptr && i < nodes->count; ++i) {
      char *reference = get_node_text(nodes->items[i]);
      char *own_base = explicit_base || reference == nullptr ? nullptr : node_base_uri(state, nodes->items[i], &failed);
      ok = reference != nullptr && !failed &&
           add_document(state, array, reference, explicit_base ? base : own_base, false);
      qv::rt_free(own_base);
      qv::rt_free(reference);
    }
  } else if (ok && state != nullptr) {
    char *reference = result_to_string(first);
    const char *module_base = state->module != nullptr ? state->module->uri : nullptr;
    ok = reference != nullptr && add_document(state, array, reference, explicit_base ? base : module_base, true);
    qv::rt_free(reference);
  }
  qv::rt_free(base);
  xpath_result_free(first);
  xpath_result_free(second);
  if (!ok) {
    xpath_nodeset_free(array);
    return nullptr;
  }
  return fn_nodeset_result(array);
}

QuorvelNode *xslt_module_relative_document(XsltTransformState *state, const char *reference, bool *failed) {
  const char *module_base = state->module != nullptr ? state->module->uri : nullptr;
  return document_node(state, reference, module_base, true, failed, false);
}

namespace {

// A base that is a file path (no scheme) as the absolute file: URI it
// stands for; the text is released here. NULL when memory runs out.
char *as_file_uri(char *base) {
  if (base == nullptr || uri_has_scheme(base)) return base;
  char *uri = qv::absolute_file_uri(base);
  qv::rt_free(base);
  return uri;
}

// The node's base URI as base-uri() gives it (xslt_base_uri_below with
// the URI of the node's document). NULL when no base is known; *failed
// when memory runs out.
char *absolute_base_uri(const XsltTransformState *state, QuorvelNode *node, bool *failed) {
  return xslt_base_uri_below(document_uri(state, node), base_element(node), failed);
}

}  // namespace

char *xslt_base_uri_below(const char *document_base, QuorvelElement *element, bool *failed) {
  const char *bases[64];
  size_t count = 0;
  for (QuorvelElement *e = element; e != nullptr && count < std::size(bases); e = quorvel_element_parent(e)) {
    if (const char *value = quorvel_element_attribute(e, "xml:base")) bases[count++] = value;
  }
  char *base = document_base != nullptr && *document_base ? as_file_uri(qv::rt_strdup(document_base)) : nullptr;
  if (document_base != nullptr && *document_base && base == nullptr) *failed = true;
  while (!*failed && count > 0) {
    const char *reference = bases[--count];
    char *next = base != nullptr && uri_has_scheme(base) && !uri_has_scheme(reference)
                     ? uri_resolve_reference(base, reference)
                     : qv::rt_strdup(reference);
    qv::rt_free(base);
    base = next;
    if (base == nullptr) *failed = true;
  }
  return base;
}

char *xslt_static_base_uri(const XsltTransformState *state) {
  if (state->instruction != nullptr && state->instruction->static_base != nullptr)
    return qv::rt_strdup(state->instruction->static_base);
  const XsltModule *module = state->module != nullptr ? state->module : state->stylesheet->modules;
  return module != nullptr && module->uri != nullptr ? as_file_uri(qv::rt_strdup(module->uri)) : nullptr;
}

namespace {

QuorvelXPathResult *any_uri_result(char *text) {
  if (text == nullptr || *text == '\0') {
    qv::rt_free(text);
    return fn_nodeset_result(nullptr);
  }
  QuorvelXPathResult *r = fn_string_result(text);
  if (r != nullptr) r->type_name = "xs:anyURI";
  return r;
}

}  // namespace

XSLT_FUNCTION_HANDLER(xslt_fn_static_base_uri) {
  (void)ctx, (void)args, (void)nargs, (void)min_args, (void)max_args;
  auto *state = static_cast<XsltTransformState *>(user_data);
  return any_uri_result(state != nullptr ? xslt_static_base_uri(state) : nullptr);
}

// resolve-uri#1 resolves against the static base URI of the instruction;
// the two-argument form is the standard function's.
XSLT_FUNCTION_HANDLER(xslt_fn_resolve_uri) {
  auto *state = static_cast<XsltTransformState *>(user_data);
  if (nargs >= 2 || state == nullptr) return fn_resolve_uri(ctx, args, nargs, user_data, min_args, max_args);
  QuorvelXPathResult *given = fn_eval_arg(ctx, args, nargs, 0);
  if (given == nullptr) return nullptr;
  bool empty = given->kind == QUORVEL_XPATH_NODESET && (given->value.nodes == nullptr || given->value.nodes->count == 0);
  char *relative = empty ? nullptr : quorvel_xpath_result_string(given);
  xpath_result_free(given);
  if (empty) return fn_nodeset_result(nullptr);
  if (relative == nullptr) return nullptr;
  char *base = uri_has_scheme(relative) ? nullptr : xslt_static_base_uri(state);
  QuorvelXPathResult *r = nullptr;
  if (uri_has_scheme(relative)) {
    r = any_uri_result(relative);
    relative = nullptr;
  } else if (base == nullptr || !uri_has_scheme(base)) {
    r = fn_coded_error(ctx, "FONS0005", "resolve-uri(): no absolute base URI is known");
  } else {
    r = any_uri_result(uri_resolve_reference(base, relative));
    if (r != nullptr && r->kind == QUORVEL_XPATH_NODESET) {
      xpath_result_free(r);
      r = fn_string_result(qv::rt_strdup(""));
      if (r != nullptr) r->type_name = "xs:anyURI";
    }
  }
  qv::rt_free(base);
  qv::rt_free(relative);
  return r;
}

XSLT_FUNCTION_HANDLER(xslt_fn_base_uri) {
  (void)min_args, (void)max_args;
  auto *state = static_cast<XsltTransformState *>(user_data);
  QuorvelNode *node = nullptr;
  QuorvelXPathResult *held = nullptr;
  if (!fn_optional_node_argument(ctx, args, nargs, &node, &held)) return nullptr;
  bool failed = false;
  // A namespace node has no base URI (XDM 3.1 §6.4).
  char *base = state != nullptr && node != nullptr && !xpath_item_is_marker(node) && node->kind != QUORVEL_NODE_ITEM &&
                       node->kind != QUORVEL_NODE_NAMESPACE
                   ? absolute_base_uri(state, node, &failed)
                   : nullptr;
  xpath_result_free(held);
  if (failed) return nullptr;
  if (base == nullptr || base[0] == '\0') {
    qv::rt_free(base);
    return fn_nodeset_result(nullptr);
  }
  QuorvelXPathResult *r = fn_string_result(base);
  if (r != nullptr) r->type_name = "xs:anyURI";
  return r;
}
