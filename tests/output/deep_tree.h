// A chain of nested elements far deeper than any thread stack could
// recurse through, built with the document-bound internal constructors.
#pragma once

#include "support/tree_builder.h"

namespace qvtest {

// depth elements named d below the root d, the innermost holding `leaf`.
inline DocPtr deep_chain(int depth, const char *leaf) {
  QuorvelElement *e = nullptr;
  DocPtr doc(make_document("d", &e));
  for (int i = 0; i < depth && e; ++i) e = add_element(doc.get(), e, "d");
  if (!e || !add_text(doc.get(), e, leaf)) return nullptr;
  return doc;
}

}  // namespace qvtest
