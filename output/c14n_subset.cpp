// Sorting and lookups of a canonical writer's document subset.
#include "output/c14n_subset.h"

#include <algorithm>
#include <functional>

namespace {

// Built-in < on pointers to unrelated objects has no guaranteed order; std::less gives the total
// order that sorting and searching need.
bool owner_less(const QuorvelElement *a, const QuorvelElement *b) { return std::less<const QuorvelElement *>()(a, b); }

bool node_less(const QuorvelNode *a, const QuorvelNode *b) { return std::less<const QuorvelNode *>()(a, b); }

// Owner first, so each element's entries form one contiguous run, sorted by prefix within it.
bool namespace_less(const C14nNamespaceNode &a, const C14nNamespaceNode &b) {
  return a.owner != b.owner ? owner_less(a.owner, b.owner) : a.prefix < b.prefix;
}

bool owner_before(const C14nNamespaceNode &node, const QuorvelElement *owner) { return owner_less(node.owner, owner); }

// upper_bound passes the searched value first and lower_bound passes it second, hence two mirrored
// comparators.
bool owner_after(const QuorvelElement *owner, const C14nNamespaceNode &node) { return owner_less(owner, node.owner); }

}  // namespace

bool C14nSubset::attribute_less(const AttributeEntry &a, const AttributeEntry &b) {
  return a.owner != b.owner ? owner_less(a.owner, b.owner) : a.name < b.name;
}

// The lookups are binary searches with these same comparators, so they hold only after this sort.
// Duplicates are kept, side by side.
void C14nSubset::finish() {
  std::sort(nodes_.begin(), nodes_.end(), node_less);
  std::sort(attributes_.begin(), attributes_.end(), attribute_less);
  std::sort(namespaces_.begin(), namespaces_.end(), namespace_less);
}

bool C14nSubset::has_node(const QuorvelNode *node) const {
  return std::binary_search(nodes_.begin(), nodes_.end(), node, node_less);
}

bool C14nSubset::has_attribute(const QuorvelElement *owner, std::string_view name) const {
  return std::binary_search(attributes_.begin(), attributes_.end(), AttributeEntry{owner, name}, attribute_less);
}

// For an owner without entries, begin and end meet at the same position, giving an empty range.
const C14nNamespaceNode *C14nSubset::namespaces_begin(const QuorvelElement *owner) const {
  return std::lower_bound(namespaces_.begin(), namespaces_.end(), owner, owner_before);
}

const C14nNamespaceNode *C14nSubset::namespaces_end(const QuorvelElement *owner) const {
  return std::upper_bound(namespaces_.begin(), namespaces_.end(), owner, owner_after);
}

const C14nNamespaceNode *C14nSubset::find_namespace(const QuorvelElement *owner, std::string_view prefix) const {
  // The comparator ignores the URI, so it can stay empty.
  const C14nNamespaceNode key{owner, prefix, {}};
  const C14nNamespaceNode *end = namespaces_end(owner);
  const C14nNamespaceNode *it = std::lower_bound(namespaces_begin(owner), end, key, namespace_less);
  // lower_bound stops at the first prefix not less than the key: with "a" and "c" stored, "b"
  // lands on "c", so equality must be checked.
  return it != end && it->prefix == prefix ? it : nullptr;
}
