// Questions about SVG and MathML entries of the open-element stack that
// the HTML rules ask.
#pragma once

#include <cstddef>

struct HtmlParserContext;

// 1 when stack entry `index` is foreign and an HTML or MathML text
// integration point.
int h_is_int_point(const HtmlParserContext *ctx, size_t index);
// 1 when the stack is not empty and its top entry is foreign and not an
// integration point.
int h_top_foreign(const HtmlParserContext *ctx);
