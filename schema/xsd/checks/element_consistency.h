// Element Declarations Consistent over the captured complex types.
#pragma once

#include "schema/xsd/model/model.h"

// -1 (error set) when one content model declares an element name with two
// types, else 0.
int xsd_check_element_consistency(QuorvelXsd *xsd);
