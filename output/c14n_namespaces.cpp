// Namespace bindings of the canonical writers, read through the document
// model's declaration cursor (list entries and declaration attributes).
#include "output/c14n_namespaces.h"

#include <algorithm>
#include <cstring>

#include "core/records/attribute.h"
#include "core/records/element.h"
#include "core/tree/namespace_declarations.h"

namespace {

std::string_view view_of(const char *text) { return text ? std::string_view(text) : std::string_view(); }

// Appends every declaration of the element, numbered on from the entries
// already there.
bool append_declarations(const QuorvelElement *element, ScratchArray<NamespaceBinding> *out) {
  NamespaceDeclarationCursor cursor(element);
  NamespaceDeclaration declaration{};
  while (cursor.next(&declaration)) {
    if (!out->push(NamespaceBinding{view_of(declaration.prefix), view_of(declaration.uri), out->size()})) return false;
  }
  return true;
}

// Sorts by prefix and keeps the first collected binding of each: one sort
// per element, however many declarations it carries.
void sort_keeping_first(ScratchArray<NamespaceBinding> *bindings) {
  std::sort(bindings->begin(), bindings->end(), [](const NamespaceBinding &a, const NamespaceBinding &b) {
    return a.prefix != b.prefix ? a.prefix < b.prefix : a.order < b.order;
  });
  const NamespaceBinding *last = std::unique(
      bindings->begin(), bindings->end(),
      [](const NamespaceBinding &a, const NamespaceBinding &b) { return a.prefix == b.prefix; });
  bindings->truncate(static_cast<size_t>(last - bindings->begin()));
}

}  // namespace

bool collect_declarations(const QuorvelElement *element, ScratchArray<NamespaceBinding> *out) {
  out->clear();
  // Declarations live in the extension record's list or among the
  // attributes: an element with neither (most of them) declares nothing.
  if (!element_extension_link(element) && !attribute_first(element)) return true;
  if (!append_declarations(element, out)) return false;
  sort_keeping_first(out);
  return true;
}

bool collect_in_scope(const QuorvelElement *element, ScratchArray<NamespaceBinding> *out) {
  out->clear();
  // Innermost first, so the nearest declaration of a prefix comes first.
  for (const QuorvelElement *e = element; e && is_element(&e->header); e = element_parent(e)) {
    if (!append_declarations(e, out)) return false;
  }
  sort_keeping_first(out);
  return true;
}

bool is_xml_binding(const NamespaceBinding &binding) {
  return binding.prefix == "xml" && binding.uri == kXmlNamespaceUri;
}

const NamespaceBinding *RenderedNamespaces::find(std::string_view prefix) const {
  const size_t index = bindings_.newest(prefix);
  return index == NamespaceScope::kNone ? nullptr : &bindings_[index];
}

bool RenderedNamespaces::already_rendered(const NamespaceBinding &binding) const {
  const NamespaceBinding *nearest = find(binding.prefix);
  if (nearest) return nearest->uri == binding.uri;
  return binding.prefix.empty() && binding.uri.empty();
}
