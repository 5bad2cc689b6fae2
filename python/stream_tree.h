// The streaming tree builder behind iterparse: pull events become elements
// of one document as they start, and the document is rebuilt from what is
// still reachable once most of it was removed by the caller, so that a
// loop that clears what it read runs in flat memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "python/element.h"

namespace qv_accel {

// The library's tree builder reads the pull events into `doc` and stops
// at the steps iterparse hands out.
struct StreamTree {
  QuorvelPull *pull;
  PyObject *source;              // owned or null: the bytes the pull reads in place
  QuorvelDocument *doc;          // owned by the package's Document object
  QuorvelPullTree *builder;      // owned
  PyObject *registry_capsule;    // owned: the wrappers of that Document
  size_t copied;                 // elements in `doc` when it was made by a rebuild
  size_t next_check;             // elements in `doc` at which reachability is counted again
  bool finished;
};

// Elements in the tree's document, reachable or not.
size_t stream_tree_elements(const StreamTree *tree);

// Rebuilds the document from its reachable part when that part is at most
// half of what it holds; remaps the open elements and every live wrapper,
// frees the old document and points the Document object (`document`) at
// the new one. False with the error set when memory ran out (the old
// document is then kept whole).
bool stream_tree_maybe_compact(StreamTree *tree, PyObject *document);

}  // namespace qv_accel
