// The node writers: one per node kind, each appending the node's markup to
// an output buffer under the buffer's settings. The node-kind table of the
// document model points at them; the serializer (output/) defines them.
#pragma once

#include "core/records/node_records.h"

struct OutputBuffer;

// The element's subtree. With `top` set the element gets no indentation
// before it and no line break after it. A frame stack that cannot be made
// or grown sets the buffer's error.
void serialize_element_internal(QuorvelElement *element, OutputBuffer *out, bool top);
// Text escaped ('&', '<', '>', CR); a text flagged verbatim unchanged.
void serialize_text_internal(QuorvelNode *node, OutputBuffer *out);
// "<![CDATA[" content "]]>" with "]]>" split; nothing without content.
void serialize_cdata_internal(QuorvelNode *node, OutputBuffer *out);
// "<?" target [" " data] "?>" (">" under HTML); nothing without target.
void serialize_pi_internal(QuorvelNode *node, OutputBuffer *out);
// "<!DOCTYPE" declaration with identifiers and internal subset.
void serialize_doctype_internal(QuorvelNode *node, OutputBuffer *out);
// "<!--" content "-->"; nothing without content.
void serialize_comment_internal(QuorvelNode *node, OutputBuffer *out);
// "&" name ";".
void serialize_entity_ref_internal(QuorvelNode *node, OutputBuffer *out);
