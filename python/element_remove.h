// Element.remove: a child and its tail taken out in one call.
#pragma once

#include "python/element.h"

namespace qv_accel {

// remove(child): takes the child element and its tail out of the element,
// holding the document's lock. TypeError for an argument that is no
// Element, ValueError when it is not a child of this element, the
// module's error for a closed document.
PyObject *element_remove(PyObject *self, PyObject *child);

}  // namespace qv_accel
