// The name tests of xsl:strip-space and xsl:preserve-space, resolved when
// the stylesheet compiles, and the choice among them for an element.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/node.h"

struct XsltCompileContext;
struct XsltCompiledStylesheet;

// One name test of an xsl:strip-space or xsl:preserve-space declaration.
struct XsltSpaceTest {
  char *uri;    // the namespace the test asks for; NULL: any namespace
  char *local;  // the local name; NULL: any local name
  int32_t rank; // import precedence, as a template's
  uint32_t preserve;
};

// Reads the elements list of the declaration: each name test is resolved
// with the namespaces in scope there. False, with the message (its error
// code first) in the last error, for a prefix nothing declares (XTSE0280),
// a token that is no name test, or the same test both stripped and
// preserved at one import precedence in a 2.0 or later stylesheet (XTSE0270).
bool xslt_compile_space_tests(XsltCompileContext *ctx, QuorvelElement *element, bool preserve);
// Whether whitespace-only text children of an element with this namespace
// (NULL or "" for none) and local name are stripped: the matching test of
// highest import precedence, then of highest priority, then the last one,
// decides; no matching test keeps them.
bool xslt_space_tests_strip(const XsltCompiledStylesheet *sheet, const char *uri, const char *local);
// Whether any test strips.
bool xslt_space_tests_any_strip(const XsltCompiledStylesheet *sheet);
// Releases the stylesheet's tests.
void xslt_space_tests_free(XsltCompiledStylesheet *sheet);
