// Internal general entities whose replacement text holds markup: a
// reference to one in content stands for the elements, comments and
// processing instructions that text holds, not for the text itself.
#pragma once

#include <cstddef>

struct QuorvelDtd;

// The document text with every reference in content to an internal
// general entity whose replacement text holds '<' replaced by that text (and
// the references inside it likewise, at most 16 levels deep), so that a
// second parse reads the markup; references in attribute values, comments,
// CDATA sections, processing instructions and the document type
// declaration stay. NULL when there is nothing to replace, when the result
// would exceed `limit` bytes, or when memory runs out (*failed is set for
// the last two). The result comes from the allocation hooks (qv::rt_free).
char *xslt_expand_markup_entities(const char *text, size_t length, const QuorvelDtd *dtd, size_t limit,
                             size_t *result_length, bool *failed);
