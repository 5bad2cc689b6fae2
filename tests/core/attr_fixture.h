// A document with a root element and one child element to put attributes
// on, for the attribute tests.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "support/tree_builder.h"

namespace qvtest {

struct AttrDoc {
  AttrDoc() : doc(make_document("root", &root)) {
    element = quorvel_element_create_child(root, "e");
  }
  QuorvelDocument *d() const { return doc.get(); }
  // Declares prefix (NULL = default namespace) on the given element.
  void declare(QuorvelElement *on, const char *prefix, const char *uri) {
    quorvel_element_add_namespace(on, quorvel_namespace_new_pooled(prefix, uri, doc->pool));
  }
  QuorvelElement *root = nullptr;
  DocPtr doc;
  QuorvelElement *element = nullptr;
};

// stem followed by the number, as in "a12". Formatted rather than
// concatenated: g++ 12 misreports string concatenations at -O3.
inline std::string numbered(const char *stem, long i) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%ld", stem, i);
  return text;
}

// Two strings joined, without a concatenation (see numbered).
inline std::string joined(const std::string &a, const char *b) {
  std::string out;
  out.reserve(a.size() + std::strlen(b));
  out.append(a);
  out.append(b);
  return out;
}

// Names in chain order.
inline std::vector<std::string> chain_names(QuorvelElement *e) {
  std::vector<std::string> out;
  for (QuorvelAttribute *a = quorvel_element_first_attribute(e); a; a = quorvel_attribute_next(a))
    out.emplace_back(quorvel_attribute_get_name(a));
  return out;
}

}  // namespace qvtest
