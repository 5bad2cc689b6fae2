// Iterparse: building elements and text from pull events.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_append.h"
#include "core/tree/namespace_declarations.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "parser/stream/iterparse.h"
#include "parser/stream/sax_parser.h"

namespace {

constexpr size_t kFirstText = 128;
constexpr size_t kMaxPrefix = 127;
constexpr size_t kShortDocumentArena = 65536;
constexpr size_t kWholeDocumentArena = 65536;

const IterparseNamespace *newest(const QuorvelIterparse *it, const char *prefix) {
  for (const IterparseNamespace *ns = it->namespaces; ns; ns = ns->next)
    if (std::strcmp(ns->prefix, prefix) == 0) return ns;
  return nullptr;
}

// The document an element or text at the current depth goes into.
QuorvelDocument *target_document(const QuorvelIterparse *it) {
  return it->mode == 1 || it->depth == 0 ? it->doc : it->short_doc;
}

bool add_namespaces(QuorvelIterparse *it, QuorvelElement *element, const char *prefix) {
  const uint32_t own = it->depth + 1;
  // The binding of the element's own prefix, declared further out.
  const IterparseNamespace *inherited = newest(it, prefix);
  if (inherited && inherited->depth != own && inherited->uri[0] &&
      quorvel_element_add_namespace_definition(element, prefix[0] ? prefix : nullptr, inherited->uri) != QUORVEL_OK)
    return false;
  // Its own declarations, oldest first as written.
  size_t count = 0;
  for (const IterparseNamespace *ns = it->namespaces; ns && ns->depth == own; ns = ns->next) ++count;
  for (size_t i = count; i > 0; --i) {
    const IterparseNamespace *ns = it->namespaces;
    for (size_t k = 1; k < i; ++k) ns = ns->next;
    if (quorvel_element_add_namespace_definition(element, ns->prefix[0] ? ns->prefix : nullptr, ns->uri) !=
        QUORVEL_OK)
      return false;
  }
  return true;
}

bool add_attributes(QuorvelIterparse *it, QuorvelElement *element, const QuorvelPullEvent *event) {
  QuorvelAttribute *last = nullptr;
  for (size_t i = 0; event->attrs && i < event->attr_count; ++i) {
    const char *name = event->attrs[2 * i];
    const char *value = event->attrs[2 * i + 1];
    // Declarations are already on the element as namespace definitions;
    // as attributes too they would be written out twice.
    if (!name || !name[0] || is_namespace_declaration_name(name)) continue;
    if (it->keep_first) {
      // Without the parser's check of repeats the first of a name is kept.
      if (quorvel_element_attribute(element, name)) continue;
      if (quorvel_element_set_attribute(element, name, value ? value : "") != QUORVEL_OK) return false;
      continue;
    }
    // The parser checked the names and refused repeats: the attribute goes
    // behind the last one as it stands, its value already decoded.
    QuorvelDocument *doc = target_document(it);
    if (!value) value = "";
    last = quorvel_element_add_attribute_as_given(element, name, std::strlen(name), value, std::strlen(value),
                                                  doc->pool, doc, last);
    if (!last) return false;
  }
  return true;
}

// Appends a node made in `doc` to the open element at depth - 1 after the
// child appended to it last; false when the link cannot be stored.
bool append_to_open(QuorvelIterparse *it, QuorvelDocument *doc, QuorvelNode *node) {
  const uint32_t at = it->depth - 1;
  QuorvelElement *parent = it->open[at].element;
  quorvel_element_append_child_hint_doc(parent, node, doc, it->open[at].last_child);
  if (node_get_parent(node) != &parent->header) return false;
  element_record_child_change(parent, doc);
  it->open[at].last_child = node;
  return true;
}

}  // namespace

bool iterparse_start_element(QuorvelIterparse *it, const QuorvelPullEvent *event) {
  if (it->depth == 0) {
    if (it->mode == 0) {
      it->depth = 1;  // the root itself is not built
      return true;
    }
    if (!it->doc && !(it->doc = quorvel_document_create_with_arena_size(kWholeDocumentArena))) return false;
  } else if (it->depth == 1 && it->mode == 0 && !it->short_doc) {
    if (!(it->short_doc = quorvel_document_create_with_arena_size(kShortDocumentArena))) return false;
  }
  QuorvelDocument *doc = target_document(it);
  const char *name = event->name ? event->name : "";
  char prefix[kMaxPrefix + 1] = "";
  const char *local = name;
  if (const char *colon = std::strchr(name, ':')) {
    size_t length = static_cast<size_t>(colon - name);
    if (length > kMaxPrefix) length = kMaxPrefix;
    std::memcpy(prefix, name, length);
    prefix[length] = '\0';
    local = colon + 1;
  }
  // The parser checked the name.
  QuorvelElement *element = element_create_unchecked(doc, local);
  if (!element) return false;
  if (prefix[0]) quorvel_element_set_prefix(element, prefix);
  if (!add_namespaces(it, element, prefix) || !add_attributes(it, element, event)) return false;
  if (it->depth == 0 || (it->depth == 1 && it->mode == 0)) {
    if (quorvel_document_set_root_ex(doc, element, nullptr) != QUORVEL_OK) return false;
  } else if (!append_to_open(it, doc, reinterpret_cast<QuorvelNode *>(element))) {
    return false;
  }
  while (it->open.size() <= it->depth)
    if (!it->open.push(IterparseOpen{nullptr, nullptr})) return false;
  it->open[it->depth] = IterparseOpen{element, nullptr};
  ++it->depth;
  return true;
}

bool iterparse_add_text(QuorvelIterparse *it, const char *text, size_t length) {
  if (!text || !length) return true;
  const size_t needed = it->text_length + length + 1;
  if (needed > it->text_capacity) {
    size_t capacity = it->text_capacity ? it->text_capacity : kFirstText;
    while (capacity < needed) capacity *= 2;
    void *grown = qv::rt_realloc(it->text, capacity);
    if (!grown) return false;
    it->text = static_cast<char *>(grown);
    it->text_capacity = capacity;
  }
  std::memcpy(it->text + it->text_length, text, length);
  it->text_length += length;
  return true;
}

void iterparse_flush_text(QuorvelIterparse *it) {
  if (!it->text_length) return;
  QuorvelDocument *doc = it->depth >= 1 ? (it->mode == 1 || it->depth == 1 ? it->doc : it->short_doc) : nullptr;
  if (doc && doc->pool) {
    // A text node's content ends at its first NUL byte.
    const void *nul = std::memchr(it->text, '\0', it->text_length);
    const size_t length = nul ? static_cast<size_t>(static_cast<const char *>(nul) - it->text) : it->text_length;
    if (QuorvelTextRecord *text = quorvel_text_create(it->text, length, doc->pool, doc))
      append_to_open(it, doc, &text->header);
  }
  it->text_length = 0;
}
