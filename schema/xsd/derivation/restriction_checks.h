// What the files of the particle restriction check share.
#pragma once

#include "schema/xsd/derivation/restriction_model.h"

// Whether the type of the declaration `derived` is the type of `base` or
// derived from it by restriction alone. Types outside the document, and
// anonymous types of the base, are taken as allowed.
bool restriction_type_ok(const RestrictionModel *model, QuorvelElement *derived, QuorvelElement *base);

// Why the derived content `r` (a node index, -1 for empty content) does not
// restrict the base content `b`, both read into `model`; NULL when it does.
// `mixed` and `base_mixed` tell whether each admits character data.
const char *restriction_compare(RestrictionModel *model, int r, int b, bool mixed, bool base_mixed);
