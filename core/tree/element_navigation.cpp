// Moving between elements: parent and root, child and sibling elements (all,
// or by local name). Nodes of other kinds are stepped over; the functions
// read element records only and answer NULL for anything else.
#include <cstring>

#include "core/tree/element_navigation.h"

namespace {

// Answers parent, root, child and sibling queries by walking singly linked child lists, with an
// optional filter on the local name. Each public function first passes its element through
// as_element, then steps with the inline helpers or one of the three matching scans. Forward
// searches stop at the first hit, while last-child and previous-sibling searches must keep the
// latest hit until their walk ends. Nothing here changes the tree.
QuorvelElement *as_element(QuorvelElement *element) {
  return is_element(reinterpret_cast<QuorvelNode *>(element)) ? element : nullptr;
}

// A NULL name accepts any element. An element without a local name compares as the empty string,
// so it matches only NULL or "".
bool name_matches(const QuorvelElement *element, const char *name) {
  return !name || std::strcmp(element_name_or_empty(element), name) == 0;
}

// The nearest child element of the parent before `element` that matches
// `name` (NULL = any): a forward scan, since siblings link one way only.
QuorvelElement *previous_matching(QuorvelElement *element, const char *name) {
  QuorvelElement *parent = element_parent(element);
  // Without a parent there is no child list to scan, so a root has no previous sibling here.
  if (!parent) return nullptr;
  QuorvelElement *found = nullptr;
  for (QuorvelElement *c = element_first_child_element(parent); c && c != element; c = element_next_element(c)) {
    // Later hits overwrite earlier ones, which leaves the nearest. With children item, note, item,
    // item and a search for "item" from the fourth, found holds the first, then the third, which
    // is returned.
    if (name_matches(c, name)) found = c;
  }
  return found;
}

// Walks the whole child list on every call, because a later match can only be ruled out at the
// end.
QuorvelElement *last_matching_child(QuorvelElement *element, const char *name) {
  QuorvelElement *found = nullptr;
  for (QuorvelElement *c = element_first_child_element(element); c; c = element_next_element(c)) {
    if (name_matches(c, name)) found = c;
  }
  return found;
}

// The test includes `from` itself, so a caller that wants to move past an element must pass its
// successor. A NULL start gives NULL.
QuorvelElement *next_matching(QuorvelElement *from, const char *name) {
  for (QuorvelElement *c = from; c; c = element_next_element(c)) {
    if (name_matches(c, name)) return c;
  }
  return nullptr;
}

}  // namespace

extern "C" {

QUORVEL_API QuorvelElement *quorvel_element_parent(QuorvelElement *element) {
  return as_element(element) ? element_parent(element) : nullptr;
}

QUORVEL_API QuorvelElement *quorvel_element_root(QuorvelElement *element) {
  // Only the starting element is checked; the links above it are followed as they are.
  if (!as_element(element)) return nullptr;
  while (QuorvelElement *parent = element_parent(element)) element = parent;
  // An element without a parent is its own root.
  return element;
}

QUORVEL_API QuorvelElement *quorvel_element_first_child_any(QuorvelElement *element) {
  return as_element(element) ? element_first_child_element(element) : nullptr;
}

QUORVEL_API QuorvelElement *quorvel_element_last_child_any(QuorvelElement *element) {
  return as_element(element) ? last_matching_child(element, nullptr) : nullptr;
}

QUORVEL_API QuorvelElement *quorvel_element_next_sibling_any(QuorvelElement *element) {
  return as_element(element) ? element_next_element(element) : nullptr;
}

QUORVEL_API QuorvelElement *quorvel_element_previous_sibling_any(QuorvelElement *element) {
  return as_element(element) ? previous_matching(element, nullptr) : nullptr;
}

QUORVEL_API QuorvelElement *quorvel_element_first_child(QuorvelElement *element, const char *name) {
  if (!as_element(element)) return nullptr;
  // Returning here also keeps NULL away from strlen and the hash below.
  if (!name) return element_first_child_element(element);
  // The 16-bit name hash turns most mismatches away before the bytes are compared.
  uint16_t hash = element_name_hash(name, std::strlen(name));
  for (QuorvelElement *c = element_first_child_element(element); c; c = element_next_element(c)) {
    // Different names can share a 16-bit hash, so equal hashes still need the string comparison.
    if (c->name_hash == hash && name_matches(c, name)) return c;
  }
  return nullptr;
}

QUORVEL_API QuorvelElement *quorvel_element_last_child(QuorvelElement *element, const char *name) {
  return as_element(element) ? last_matching_child(element, name) : nullptr;
}

QUORVEL_API QuorvelElement *quorvel_element_next_sibling(QuorvelElement *element, const char *name) {
  return as_element(element) ? next_matching(element_next_element(element), name) : nullptr;
}

QUORVEL_API QuorvelElement *quorvel_element_previous_sibling(QuorvelElement *element, const char *name) {
  return as_element(element) ? previous_matching(element, name) : nullptr;
}

QUORVEL_API QuorvelElement *quorvel_element_find_child(QuorvelElement *element, const char *name) {
  // A NULL name finds nothing here, whereas quorvel_element_first_child takes it as any child.
  if (!as_element(element) || !name) return nullptr;
  return next_matching(element_first_child_element(element), name);
}

QUORVEL_API QuorvelElement *quorvel_element_find_child_by_attr(QuorvelElement *element, const char *name,
                                                                const char *attribute_name,
                                                                const char *attribute_value) {
  // The attribute name and value are required, but the element name may be NULL to search children
  // of any name.
  if (!as_element(element) || !attribute_name || !attribute_value) return nullptr;
  for (QuorvelElement *c = next_matching(element_first_child_element(element), name); c;
       c = next_matching(element_next_element(c), name)) {
    const char *value = quorvel_element_attribute(c, attribute_name);
    // A child with the right name but another value does not end the search. Looking for id "b"
    // among items with ids "a" and "b" passes the first and returns the second.
    if (value && std::strcmp(value, attribute_value) == 0) return c;
  }
  return nullptr;
}

}  // extern "C"
