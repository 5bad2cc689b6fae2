// Stand-in for the standard function table until the function library lands:
// registers nothing, so every call other than position() and last() is an
// unknown function.
#include "xpath/function_registry.h"

void xpath_function_registry_init_standard(XPathRegistry *) {}
