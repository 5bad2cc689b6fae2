// Stand-in until document-bound element creation lands: the lists hold
// nothing yet, so there is nothing to release.
#include "core/slab_recycle.h"

void slab_recycle_lists_release() {}
