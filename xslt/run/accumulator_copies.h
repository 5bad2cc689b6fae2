// Copies that keep the accumulator values of their originals: xsl:copy-of
// with copy-accumulators="yes" and fn:copy-of (XSLT 3.0 §11.9.2, §18.3).
// An accumulator read on a node of such a copy is read on the matching node
// of the original, so it applies to the copy exactly when it applies to the
// original's tree.
#pragma once

#include "xslt/model/transform_state.h"

struct XPathNodeArray;

struct XsltAccumulatorCopy {
  QuorvelNode *copy;      // the root of the copy
  QuorvelNode *original;  // the node it copies
  XsltAccumulatorCopy *next;
};

// Records each copy of `copies` as the copy of the item of `items` at the
// same place (markers and atomic values aside); nothing when the two do not
// pair up. False when memory runs out (the run has failed).
bool xslt_acc_copies_note(XsltTransformState *state, const XPathNodeArray *items, const XPathNodeArray *copies);
// Records `copy` as the root of a copy of `original`. False when memory
// runs out (the run has failed).
bool xslt_acc_copy_note(XsltTransformState *state, QuorvelNode *original, QuorvelNode *copy);
// The node of an original whose accumulator values the node of a recorded
// copy carries; the node itself when it lies in no recorded copy.
QuorvelNode *xslt_acc_copy_original(const XsltTransformState *state, QuorvelNode *node);
// Releases the records of the run.
void xslt_acc_copies_free(XsltTransformState *state);
