// The selectedcontent element of a select: after the parse it holds a copy
// of the content of the option that was selected when that option's end
// was reached.
#pragma once

struct HtmlParserContext;

// Fills the selectedcontent elements of the finished tree; nothing happens
// unless the parse opened an element of that name.
void h_fill_selected_content(HtmlParserContext *ctx);
