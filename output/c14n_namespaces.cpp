// Namespace bindings of the canonical writers, read through the document
// model's declaration cursor (list entries and declaration attributes).
#include "output/c14n_namespaces.h"

#include <algorithm>
#include <cstring>

#include "core/attribute.h"
#include "core/element.h"
#include "core/namespace_declarations.h"

namespace {

std::string_view view_of(const char *text) { return text ? std::string_view(text) : std::string_view(); }

bool contains_prefix(const ScratchArray<NamespaceBinding> &bindings, size_t from, std::string_view prefix) {
  for (size_t i = from; i < bindings.size(); ++i) {
    if (bindings[i].prefix == prefix) return true;
  }
  return false;
}

// Appends the element's declarations whose prefix is not yet among the
// entries from index `from` on.
bool append_new_declarations(const QuorvelElement *element, ScratchArray<NamespaceBinding> *out, size_t from) {
  NamespaceDeclarationCursor cursor(element);
  NamespaceDeclaration declaration{};
  while (cursor.next(&declaration)) {
    const NamespaceBinding binding{view_of(declaration.prefix), view_of(declaration.uri)};
    if (contains_prefix(*out, from, binding.prefix)) continue;
    if (!out->push(binding)) return false;
  }
  return true;
}

}  // namespace

bool collect_declarations(const QuorvelElement *element, ScratchArray<NamespaceBinding> *out) {
  out->clear();
  return append_new_declarations(element, out, 0);
}

bool collect_in_scope(const QuorvelElement *element, ScratchArray<NamespaceBinding> *out) {
  out->clear();
  for (const QuorvelElement *e = element; e && is_element(&e->header); e = element_parent(e)) {
    if (!append_new_declarations(e, out, 0)) return false;
  }
  return true;
}

void sort_bindings(ScratchArray<NamespaceBinding> *bindings) {
  std::sort(bindings->begin(), bindings->end(),
            [](const NamespaceBinding &a, const NamespaceBinding &b) { return a.prefix < b.prefix; });
}

bool is_xml_binding(const NamespaceBinding &binding) {
  return binding.prefix == "xml" && binding.uri == kXmlNamespaceUri;
}

const NamespaceBinding *RenderedNamespaces::find(std::string_view prefix) const {
  for (size_t i = bindings_.size(); i-- > 0;) {
    if (bindings_[i].prefix == prefix) return &bindings_[i];
  }
  return nullptr;
}

bool RenderedNamespaces::already_rendered(const NamespaceBinding &binding) const {
  const NamespaceBinding *nearest = find(binding.prefix);
  if (nearest) return nearest->uri == binding.uri;
  return binding.prefix.empty() && binding.uri.empty();
}
