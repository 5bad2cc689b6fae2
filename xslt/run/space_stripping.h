// Removal of whitespace-only text from the source under xsl:strip-space and
// xsl:preserve-space.
#pragma once

#include <cstddef>

#include "core/records/node.h"

struct XsltTransformState;

// A text node taken out of the source for a run, and where it stood: after
// `previous`, or first under `parent` when `previous` is NULL.
struct XsltStrippedText {
  QuorvelNode *node;
  QuorvelElement *parent;
  QuorvelNode *previous;
};

// The texts a run took out, in document order.
struct XsltStrippedSpace {
  XsltStrippedText *texts;
  size_t count;
  size_t capacity;
};

// Unlinks every whitespace-only text child of each source element whose
// space rules ask for stripping and that no xml:space="preserve" protects,
// so that no axis of the run sees them, and records where each stood. The
// walk is iterative, so source trees of any depth are handled. False when
// memory runs out (whatever was unlinked stays recorded for the restore).
bool xslt_strip_source_space(XsltTransformState *state, XsltStrippedSpace *stripped);
// Puts the recorded texts back where they stood, last first, so the
// caller's document ends the run as it began; releases the record.
void xslt_restore_source_space(QuorvelDocument *source, XsltStrippedSpace *stripped);
