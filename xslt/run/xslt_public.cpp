// The public entry points that compile and release stylesheets, with the
// search for a stylesheet embedded in a document.
#include <cstring>

#include "core/memory/alloc.h"
#include "xslt/compile/module_load.h"
#include "xslt/compile/xslt_compile.h"

namespace {

constexpr size_t kMaxIdentifier = 127;

// The identifier of an <?xml-stylesheet type="text/xsl" href="#id"?>
// instruction, written into `id`; false when the data names none.
bool embedded_identifier(const char *data, char (&id)[kMaxIdentifier + 1]) {
  if (!data || !std::strstr(data, "text/xsl")) return false;
  for (const char *href = std::strstr(data, "href="); href; href = std::strstr(href + 1, "href=")) {
    char quote = href[5];
    if ((quote != '"' && quote != '\'') || href[6] != '#') continue;
    const char *start = href + 7;
    size_t length = 0;
    while (start[length] && start[length] != quote && length < kMaxIdentifier) ++length;
    std::memcpy(id, start, length);
    id[length] = '\0';
    return true;
  }
  return false;
}

bool has_id(QuorvelElement *element, const char *id) {
  const char *value = quorvel_element_attribute(element, "id");
  return value && std::strcmp(value, id) == 0;
}

// The first element with the id in document order, at any depth (walked
// without recursion).
QuorvelElement *find_embedded(QuorvelDocument *doc, const char *id) {
  QuorvelElement *root = quorvel_document_root(doc);
  QuorvelElement *element = root;
  while (element) {
    if (has_id(element, id)) return element;
    QuorvelElement *next = quorvel_element_first_child_any(element);
    while (!next && element && element != root) {
      next = quorvel_element_next_sibling_any(element);
      if (!next) element = quorvel_element_parent(element);
    }
    element = next;
  }
  return nullptr;
}

// Compiles the stylesheet named by the instructions before the first
// element: the first instruction whose identifier names an element decides.
XsltCompiledStylesheet *compile_embedded(QuorvelDocument *doc, const char *uri) {
  for (QuorvelNode *node = quorvel_document_first_child(doc); node; node = quorvel_node_next_sibling(node)) {
    int kind = quorvel_node_get_type(node);
    if (kind == QUORVEL_NODE_ELEMENT) break;
    if (kind != QUORVEL_NODE_PI) continue;
    const char *target = quorvel_pi_node_get_target(node);
    if (!target || std::strcmp(target, "xml-stylesheet") != 0) continue;
    char id[kMaxIdentifier + 1];
    if (!embedded_identifier(quorvel_pi_node_get_data(node), id)) continue;
    QuorvelElement *element = find_embedded(doc, id);
    if (element) return xslt_stylesheet_parse_root_at(doc, element, uri);
  }
  return nullptr;
}

}  // namespace

namespace {

// Compiles the parsed stylesheet document into a new handle; the document
// goes with the handle, or is released when nothing compiles.
QuorvelXslt *compile_document(QuorvelDocument *doc, const char *uri) {
  if (!doc) return nullptr;
  XsltCompiledStylesheet *sheet = xslt_stylesheet_parse_root_at(doc, quorvel_document_root(doc), uri);
  if (!sheet) sheet = compile_embedded(doc, uri);
  auto *handle = sheet ? static_cast<QuorvelXslt *>(qv::rt_calloc(1, sizeof(QuorvelXslt))) : nullptr;
  if (!handle) {
    xslt_stylesheet_free(sheet);
    quorvel_document_free(doc);
    return nullptr;
  }
  handle->document = doc;
  handle->stylesheet = sheet;
  return handle;
}

}  // namespace

QUORVEL_API QuorvelXslt *quorvel_xslt_parse(const char *text, size_t len) {
  if (!text || len == 0) return nullptr;
  return compile_document(quorvel_parse_string(text, len, nullptr), nullptr);
}

// A stylesheet read from a file is its own base: its imports, includes,
// external parameter entities and relative document() references resolve
// against the file's path, whatever the working directory.
QUORVEL_API QuorvelXslt *quorvel_xslt_parse_file(const char *path) {
  if (!path || !*path) return nullptr;
  // A URI such as http://docbook.sourceforge.net/... is read from the file
  // the XML catalogs map it to.
  char *uri = xslt_resolve_reference(nullptr, path);
  if (!uri) return nullptr;
  QuorvelXslt *xslt = compile_document(xslt_read_module(uri, true), uri);
  qv::rt_free(uri);
  return xslt;
}

QUORVEL_API void quorvel_xslt_enable_assertions(QuorvelXslt *xslt, int on) {
  if (xslt && xslt->stylesheet) xslt->stylesheet->assertions_enabled = on ? 1 : 0;
}

QUORVEL_API void quorvel_xslt_free(QuorvelXslt *xslt) {
  if (!xslt) return;
  xslt_stylesheet_free(xslt->stylesheet);
  quorvel_document_free(xslt->document);
  qv::rt_free(xslt);
}
