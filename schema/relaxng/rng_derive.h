// The verdict of a RELAX NG validation by derivatives: the document's
// events (start tag, attributes, end of attributes, text, end tag) each
// take the derivative of the pattern still expected, so a choice keeps
// every alternative that may still succeed.
#pragma once

#include "schema/relaxng/rng_diagnose.h"
#include "schema/relaxng/rng_validate.h"

namespace qv {

// Where the derivative pass found the document refused: the first event no
// pattern takes, the element it belongs to, and for a start tag what the
// pattern expected there instead.
struct RngDeriveFailure {
  enum Event { kNone, kStartTag, kAttribute, kAttributesEnd, kText, kEndTag };
  Event event = kNone;
  QuorvelElement *element = nullptr;
  const char *attribute = nullptr;  // kAttribute: its name as written
  RngNameList expected;             // kStartTag: the element names
  bool end_allowed = false;         // kStartTag: the parent's end tag would do
};

// 1 valid, 0 invalid; -1 when the derivative pass gives up (a reference
// to an undefined pattern, a grammar or document nested too deeply for its
// bounds, patterns grown past its limit, or memory run out), leaving the
// verdict to the matcher.
// Puts the derivative pass's first refused event at the head of the
// handle's messages: those recorded before its position are dropped, and
// its own message leads unless one at its position already does.
void rng_lead_with_refusal(RngValidateContext &context, const RngGrammarDef *grammar, RngDeriveFailure &failure);

// With `failure`, a refusal records its first refused event there.
int rng_derive_document(const RngValidateContext &context, const RngPattern *start, QuorvelElement *root,
                        RngDeriveFailure *failure = nullptr);

}  // namespace qv
