// Releasing a compiled schema with every list it owns.
#pragma once

#include "schema/xsd/model/model.h"

void xsd_free_all(QuorvelXsd *xsd);
