// The text callers read for an item that has no plain value of its own: a
// map, an array or a function item (the adaptive output method's form), or
// a reference to a node (the node's string value). The engine keeps such
// items in its carrier encoding; no public call hands that encoding out.
#pragma once

struct QuorvelDocument;
struct QuorvelNode;

// True for a carrier whose text is not its public value.
bool xpath_carrier_needs_display(const QuorvelNode *carrier);
// The public text of a carrier as a new heap string; node references are
// looked up in `doc` (the anchor first; NULL: only the anchor). NULL when
// memory runs out. The function library defines it, where the adaptive
// output method lives.
char *xpath_item_display_text(QuorvelDocument *doc, const QuorvelNode *carrier);
// The slot after a heap carrier's record (every one is made by
// as_segment_node) where its public text is kept; NULL until asked for.
char **xpath_carrier_shown_slot(const QuorvelNode *carrier);
// The public text of a carrier, kept on the carrier from the first request
// on (safe when threads ask at once); "" when memory runs out.
const char *xpath_carrier_shown_text(const QuorvelNode *carrier);
