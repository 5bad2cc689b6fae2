// Fragment parsing: the HTML fragment parsing algorithm run on the scanner
// and tree rules of a whole-document parse. The context element chooses the
// tokenizer state and the insertion mode; the parse keeps an html root on
// the stack, with detached stand-in elements above it for the context's
// insertion mode, and the finished document holds the root's children at
// its top level.
#pragma once

#include "html/scanner.h"

// Sets the parse up for the context element ("td", "svg path", "math mi");
// a context whose content is text (title, textarea, script, style, ...)
// takes the whole input here. False when memory runs out.
bool h_fragment_begin(HtmlScan &s, const char *context);
// Before each construct: puts the stand-in elements back on the stack when
// a tag took them off, and moves what was inserted into them to the root.
void h_fragment_sync(HtmlParserContext *ctx);
// The state before a tag, for a tag that the fragment algorithm ignores:
// one that would close the context element (take a stand-in element off
// the stack) leaves the parse as it was before it.
struct HtmlFragmentMark {
  HtmlParserContext saved;
  QuorvelNode *last[kHtmlFragmentChainLimit];
  bool armed;
};
void h_fragment_mark(const HtmlParserContext *ctx, HtmlFragmentMark &mark);
// After the tag: when it took a stand-in off the stack, the parse state
// before it comes back, and the elements a start tag made at the root or
// in a stand-in leave the tree. A start tag that leaves a foreign context
// (a breakout tag) keeps its effect: the HTML content rules apply to it.
void h_fragment_settle(HtmlParserContext *ctx, HtmlFragmentMark &mark, bool start_tag);
// After the end of input: the root's children become the document's
// top-level nodes. False when memory runs out.
bool h_fragment_finish(HtmlParserContext *ctx);
