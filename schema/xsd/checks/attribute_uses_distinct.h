// Distinct attribute uses over the captured complex types and attribute
// groups.
#pragma once

#include "schema/xsd/model/model.h"

// -1 (error set) when a complex type or attribute group has two attribute
// declarations of one expanded name, else 0.
int xsd_check_attribute_uses_distinct(QuorvelXsd *xsd);
