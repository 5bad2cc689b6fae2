// Stand-in until element copying lands: a copy cannot be made yet, so
// adopting an element of another document reports an allocation failure.
#include "core/element_copy.h"

QuorvelElement *copy_subtree_detached(QuorvelElement *, QuorvelDocument *) { return nullptr; }
