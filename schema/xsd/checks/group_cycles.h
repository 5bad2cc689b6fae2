// Refusing model groups that refer to themselves.
#pragma once

#include "schema/xsd/model/model.h"

// 0, or -1 with "mg-props-correct.2: circular group definition 'NAME'" as
// the compile error (or the handle marked for exhausted memory).
int xsd_check_group_cycles(QuorvelXsd *xsd);
