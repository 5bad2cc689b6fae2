// A document subset for the canonical writers: the nodes, attributes and
// namespace nodes an XPath selection holds, filled by the caller that
// evaluated the selection and read by the writers through lookups that cost
// a binary search each.
#pragma once

#include <string_view>

#include "core/records/node_records.h"
#include "output/scratch_array.h"

// A namespace node of the subset: the prefix ("" for the default
// namespace) bound to the URI at the owning element.
struct C14nNamespaceNode {
  const QuorvelElement *owner;
  std::string_view prefix;
  std::string_view uri;
};

class C14nSubset {
 public:
  // The strings are borrowed: they must outlive the subset. False without
  // memory.
  bool add_node(const QuorvelNode *node) { return nodes_.push(node); }
  bool add_attribute(const QuorvelElement *owner, std::string_view name) {
    return attributes_.push(AttributeEntry{owner, name});
  }
  bool add_namespace(const QuorvelElement *owner, std::string_view prefix, std::string_view uri) {
    return namespaces_.push(C14nNamespaceNode{owner, prefix, uri});
  }
  // Sorts the entries for the lookups; call once after the last add.
  void finish();

  // An element, text, CDATA section, comment or instruction of the subset.
  bool has_node(const QuorvelNode *node) const;
  bool has_attribute(const QuorvelElement *owner, std::string_view name) const;
  // The owner's namespace nodes in the subset, by prefix ("" first).
  const C14nNamespaceNode *namespaces_begin(const QuorvelElement *owner) const;
  const C14nNamespaceNode *namespaces_end(const QuorvelElement *owner) const;
  // The owner's namespace node of the prefix, or NULL.
  const C14nNamespaceNode *find_namespace(const QuorvelElement *owner, std::string_view prefix) const;

 private:
  struct AttributeEntry {
    const QuorvelElement *owner;
    std::string_view name;
  };
  static bool attribute_less(const AttributeEntry &a, const AttributeEntry &b);

  ScratchArray<const QuorvelNode *> nodes_;
  ScratchArray<AttributeEntry> attributes_;
  ScratchArray<C14nNamespaceNode> namespaces_;
};
