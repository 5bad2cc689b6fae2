// Removal of whitespace-only text from the source under xsl:strip-space and
// xsl:preserve-space.
#pragma once

struct XsltTransformState;

// Empties every whitespace-only text child of each source element whose
// space rules ask for stripping and that no xml:space="preserve" protects.
// The walk is iterative, so source trees of any depth are handled.
void xslt_strip_source_space(XsltTransformState *state);
