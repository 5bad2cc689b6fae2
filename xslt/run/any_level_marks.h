// The level-any counts each xsl:number instruction made in a run, kept in
// document order so that the next count goes on from the nearest one
// before its node.
#pragma once

#include <cstdint>

#include "xslt/model/transform_state.h"

// The instruction's counts; a new instruction takes the slots in turn,
// dropping the counts of the one it replaces.
XsltAnyLevelCount *xslt_any_level_slot(XsltTransformState *state, const XsltInstruction *instruction);
// The count of the greatest rank at or below `rank`; NULL when none.
const XsltAnyLevelMark *xslt_any_level_nearest(const XsltAnyLevelCount *slot, int64_t rank);
// Keeps a count in rank order (one of the same rank is replaced); nothing
// is kept when memory runs out or the instruction holds many already.
void xslt_any_level_note(XsltAnyLevelCount *slot, const XsltAnyLevelMark &mark);
// Releases every slot's counts.
void xslt_any_level_free(XsltTransformState *state);
