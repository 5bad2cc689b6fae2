// Stand-in until the element index lands: no index is ever built yet, so
// there is nothing to release.
#include "core/element_index.h"

void quorvel_element_index_free(ElementIndex *) {}
