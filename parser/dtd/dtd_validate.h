// DTD validation internals: the content-model matcher and the match cache.
#pragma once

#include <cstddef>
#include <cstdint>

// Groups of a content model may nest this deep; a deeper model fails to
// match with a message saying so.
inline constexpr int kContentModelNestingLimit = 64;

// Matches the local names of an element's children (count of them, each
// NUL-terminated) against a declared content model (the text from '('
// through its indicator). 1 when they match; 0 with a message (cut to
// `size` bytes) in `buffer` otherwise. Element content is matched greedily,
// without backtracking into a term that has matched.
int quorvel_content_model_match(const char *model, const char *element, const char *const *children, size_t count,
                                char *buffer, size_t size);
