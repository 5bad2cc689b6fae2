// The verdict of a RELAX NG validation by derivatives: the document's
// events (start tag, attributes, end of attributes, text, end tag) each
// take the derivative of the pattern still expected, so a choice keeps
// every alternative that may still succeed.
#pragma once

#include "schema/relaxng/rng_validate.h"

namespace qv {

// 1 valid, 0 invalid; -1 when the derivative pass gives up (a reference
// to an undefined pattern, a grammar or document nested too deeply for its
// bounds, patterns grown past its limit, or memory run out), leaving the
// verdict to the matcher.
int rng_derive_document(const RngValidateContext &context, const RngPattern *start, QuorvelElement *root);

}  // namespace qv
