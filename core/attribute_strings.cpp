// Stand-in until attribute records land: elements carry no attributes yet,
// so there is nothing to materialise.
#include "core/attribute_strings.h"

void attributes_finalize_strings(QuorvelDocument *, QuorvelElement *) {}
