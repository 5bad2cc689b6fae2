// Filling registries with the standard function table.
#pragma once

#include <cstdint>
#include <iterator>

#include "xpath/function_registry.h"

// Adds the XPath 2.0 to 3.1 library rows ("exists" to "serialize") by
// find-or-append; NULL is ignored.
void xpath_register_fn31(XPathRegistry *registry);
