// The streaming tree builder behind iterparse: pull events become elements
// of one document as they start, and the document is rebuilt from what is
// still reachable once most of it was removed by the caller, so that a
// loop that clears what it read runs in flat memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "python/element.h"

namespace qv_accel {

// One open element: the element, the child the builder appended to it
// last (a hint the library checks, so edits by the caller cost nothing but
// a search), and the number of namespace declarations written on its
// start tag (end-ns events at its end).
struct OpenElement {
  QuorvelElement *element;
  QuorvelNode *last;
  size_t declarations;
};

struct StreamTree {
  QuorvelPull *pull;
  PyObject *source;              // owned or null: the bytes the pull reads in place
  QuorvelDocument *doc;          // owned by the package's Document object
  PyObject *registry_capsule;    // owned: the wrappers of that Document
  OpenElement *open;             // PyMem array, `depth` of `open_capacity` used
  size_t depth;
  size_t open_capacity;
  QuorvelNode *run;              // the text node of the character data read last, else null
  char *text;                    // that run's text once it came in pieces, NUL-terminated
  size_t text_length;
  size_t text_capacity;
  PyObject *pending_ns;          // owned list of (prefix, uri) before the next start tag
  size_t doc_elements;           // elements in `doc`, reachable or not
  size_t next_check;             // doc_elements at which reachability is counted again
  bool root_seen;
  bool finished;
};

// Rebuilds the document from its reachable part when that part is at most
// half of what it holds; remaps the open elements and every live wrapper,
// frees the old document and points the Document object (`document`) at
// the new one. False with the error set when memory ran out (the old
// document is then kept whole).
bool stream_tree_maybe_compact(StreamTree *tree, PyObject *document);

}  // namespace qv_accel
