// The checking parse's own checks of the constructs its general steps read
// (see DpState::verify): whether the parser vouches for the construct at
// the cursor, before the step reads it. Characters are the census's
// concern, everything else here.
#pragma once

#include "parser/dp_state.h"

// The start tag at s.cur: a plain one (see dp_plain_start_tag), and for
// the root, a prolog before it that the well-formedness checker accepts.
bool dp_start_tag_verified(const DpState &s);

// The comment or CDATA section at s.cur ("<!"), after the root's start tag:
// a comment without "--" before its end, a CDATA section inside the root
// with its end. False for anything else.
bool dp_bang_verified(const DpState &s);
