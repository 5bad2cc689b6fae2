// The pieces of the particle restriction check shared between its files.
#pragma once

#include "schema/xsd/restriction_model.h"

// Whether the type of the declaration `derived` is the type of `base` or
// derived from it by restriction alone. Types outside the document, and
// anonymous types of the base, are taken as allowed.
bool restriction_type_ok(const RestrictionModel *model, QuorvelElement *derived, QuorvelElement *base);
