// The fast lane of the single-pass parser: inside the root element of a
// document whose census found no '&' and no carriage return, it reads the
// constructs that make up most documents (text runs, start tags with plain
// attributes, end tags that name the open element) in one loop, and builds
// the same records the general steps build. Anything else (comments, CDATA
// sections, processing instructions, prefixed names, namespace
// declarations, values holding tabs or line ends, repeated or many
// attributes, a full record region, the end of the root, the end of the
// input, anything malformed) returns to the general loop with the cursor on
// that construct's first byte and nothing of it written, so the general
// step reads it, and fails where the input is at fault.
#pragma once

#include "parser/dp_state.h"

// Whether the lane may run for this parse at all; it then runs whenever an
// element is open and no entity's text is being read.
inline bool dp_fast_lane_allowed(const DpState &s) { return s.plain_text && s.offsets && !s.recover; }
inline bool dp_fast_lane_now(const DpState &s) { return s.depth > 0 && s.entity_count == 0 && !s.join_text; }

void dp_fast_lane(DpState &s);

// Whether the start tag at lt is one the lane would read, as far as its
// well-formedness goes: names of XML without a colon, no namespace
// declaration, each attribute after white space, values without '<', tabs or
// line ends, at most eight attributes and no repeated one.
bool dp_plain_start_tag(const DpState &s, char *lt);
