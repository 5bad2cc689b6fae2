// The errors attribute of xsl:catch, read at compile time into the form
// the run matches error codes against.
#pragma once

#include "quorvel.h"

// The name tests of the element's errors attribute, space-separated, each
// as "*", "{uri}*", "*:local" or "{uri}local" (prefixes resolved on the
// element, an unprefixed name in no namespace). NULL when the attribute is
// absent or memory runs out; the caller owns the text.
char *xslt_catch_error_tests(QuorvelElement *element);
