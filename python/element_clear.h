// Element.clear: children, attributes and tail removed in one call.
#pragma once

#include "python/element.h"

namespace qv_accel {

// clear(keep_tail=False): removes the element's children (with their text),
// its attributes (its namespace declarations stay, as in lxml) and, unless
// keep_tail, the text that follows it, holding the document's lock; the
// module's error for a closed document or a refused edit.
PyObject *element_clear(PyObject *self, PyObject *args, PyObject *kwargs);

}  // namespace qv_accel
