// Namespace bindings for the canonical writers: an element's own
// declarations, the namespaces in scope at an element, the bindings the
// output ancestors rendered, and the lookup of a prefix's URI.
#pragma once

#include <string_view>

#include "core/records/node_records.h"
#include "output/c14n_scope.h"
#include "output/scratch_array.h"

// The element's declarations, the first one of each prefix only, sorted:
// default namespace first, then by prefix, bytewise. False without memory.
bool collect_declarations(const QuorvelElement *element, ScratchArray<NamespaceBinding> *out);

// Every namespace in scope at the element: its own declarations and its
// ancestors', the nearest declaration of each prefix winning; sorted as
// above. False without memory.
bool collect_in_scope(const QuorvelElement *element, ScratchArray<NamespaceBinding> *out);

// The declaration of the XML namespace's own prefix, never written.
bool is_xml_binding(const NamespaceBinding &binding);

// The bindings rendered by the open output ancestors, innermost last.
class RenderedNamespaces {
 public:
  // The innermost rendered binding of the prefix, or NULL.
  const NamespaceBinding *find(std::string_view prefix) const;
  // True when writing the binding on an element would change nothing: the
  // nearest rendered binding of its prefix has the same URI (for the
  // default namespace, no rendered binding counts as the empty URI).
  bool already_rendered(const NamespaceBinding &binding) const;
  bool reserve(size_t more) { return bindings_.reserve(more); }
  bool push(const NamespaceBinding &binding) { return bindings_.push(binding); }
  size_t size() const { return bindings_.size(); }
  void truncate(size_t size) { bindings_.truncate(size); }

 private:
  NamespaceScope bindings_;
};
