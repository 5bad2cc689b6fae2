// The depth-first walk of an element's subtree shared by the element
// writers: no recursion, the writer keeping its open elements itself.
#pragma once

#include "core/records/element.h"
#include "output/serialize_write.h"

// The writer answers:
//   bool enter(QuorvelElement *)  writes the element whole (false) or opens
//                                 it, its children to follow (true);
//   QuorvelElement *close()       closes the innermost open element and
//                                 returns it (NULL when none is open);
//   void leaf(QuorvelNode *)      writes a child other than an element;
//   bool failed() const           the text is lost already: stop early
//                                 (asked once per element).
template <typename Writer>
void walk_subtree(QuorvelElement *start, Writer &writer) {
  QuorvelElement *element = start;
  for (;;) {
    if (writer.failed()) return;
    QuorvelNode *next;
    if (writer.enter(element)) {
      next = element_first_child(element);
    } else {
      if (element == start) return;
      next = next_sibling_of(&element->header);
    }
    // Children of the open elements up to the next element to enter,
    // closing the elements whose children are done (on a failed text the
    // writes do nothing until the next element stops the walk).
    for (;;) {
      if (!next) {
        QuorvelElement *closed = writer.close();
        if (!closed || closed == start) return;
        next = next_sibling_of(&closed->header);
        continue;
      }
      if (next->kind == QUORVEL_NODE_ELEMENT) {
        element = reinterpret_cast<QuorvelElement *>(next);
        break;
      }
      // The following record is asked for before this one is written, so
      // that its load overlaps the writing.
      QuorvelNode *following = next_sibling_of(next);
      if (following) __builtin_prefetch(following);
      writer.leaf(next);
      next = following;
    }
  }
}
