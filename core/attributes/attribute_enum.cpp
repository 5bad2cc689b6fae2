// Enumerating attributes: by index, along the chain, and into caller arrays.
#include "core/records/attribute.h"

namespace {

// The kind is checked before the chain is read, so null and non-element nodes act as elements
// without attributes for all callers here.
QuorvelAttribute *first_of(const QuorvelElement *element) {
  if (!element || element->header.kind != QUORVEL_NODE_ELEMENT) return nullptr;
  return attribute_first(element);
}

// Walks from the head, so index 2 costs two steps and an index past the end runs into null.
// Visiting all attributes by index is quadratic; following quorvel_attribute_next is linear.
QuorvelAttribute *attribute_at(const QuorvelElement *element, size_t index) {
  QuorvelAttribute *a = first_of(element);
  for (; a && index; --index) a = attribute_next(a);
  return a;
}

}  // namespace

extern "C" {

// Reads the stored count without walking, so code that links or unlinks records must keep it in
// step.
QUORVEL_API size_t quorvel_element_attribute_count(QuorvelElement *element) {
  return element && element->header.kind == QUORVEL_NODE_ELEMENT ? element->attribute_count : 0;
}

// Null means either no such index or a record without a name, unlike quorvel_attribute_get_name,
// which gives "" for a null attribute.
QUORVEL_API const char *quorvel_element_attribute_name_at(QuorvelElement *element, size_t index) {
  QuorvelAttribute *a = attribute_at(element, index);
  return a && a->name && a->name_length ? a->name : nullptr;
}

QUORVEL_API const char *quorvel_element_attribute_value_at(QuorvelElement *element, size_t index) {
  QuorvelAttribute *a = attribute_at(element, index);
  return a ? attribute_value_in(a, element) : nullptr;
}

QUORVEL_API QuorvelAttribute *quorvel_element_first_attribute(QuorvelElement *element) { return first_of(element); }

QUORVEL_API QuorvelAttribute *quorvel_element_get_first_attribute(QuorvelElement *element) {
  return first_of(element);
}

QUORVEL_API QuorvelAttribute *quorvel_attribute_next(QuorvelAttribute *attribute) {
  return attribute ? attribute_next(attribute) : nullptr;
}

QUORVEL_API const char *quorvel_attribute_get_name(QuorvelAttribute *attribute) {
  return attribute ? attribute_name(attribute) : "";
}

QUORVEL_API const char *quorvel_attribute_get_value(QuorvelElement *element, QuorvelAttribute *attribute) {
  if (!attribute) return "";
  return attribute_value_in(attribute, element);
}

// With all three arrays null it returns the full count and ignores capacity, so a caller can size
// its arrays first. Otherwise it fills whichever arrays are given and returns the number written:
// five attributes with capacity 3 give 3.
QUORVEL_API size_t quorvel_element_attribute_pairs(QuorvelElement *element, const char **names,
                                                   const char **values, QuorvelAttribute **attributes,
                                                   size_t capacity) {
  QuorvelAttribute *a = first_of(element);
  if (!names && !values && !attributes) {
    size_t length = 0;
    for (; a; a = attribute_next(a)) ++length;
    return length;
  }
  size_t written = 0;
  for (; a && written < capacity; a = attribute_next(a), ++written) {
    if (names) names[written] = attribute_name(a);
    if (values) values[written] = attribute_value_in(a, element);
    if (attributes) attributes[written] = a;
  }
  return written;
}

}  // extern "C"
