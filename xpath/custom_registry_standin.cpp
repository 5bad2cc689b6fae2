// No document has a registry of its own yet: caller-registered functions,
// EXSLT and the transform and Schematron bridges are not built, so the
// standard registry serves every evaluation.
#include "xpath/custom_registry.h"

XPathRegistry *quorvel_xpath_build_custom_registry(QuorvelDocument *) { return nullptr; }
