// The tree-construction rules that the scanner hands tags to: start-tag
// rules, end-tag rules and the finishing steps after the last byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "html/scanner.h"

// A start tag as the scanner read it.
struct HtmlStartTag {
  char *lt;                  // its '<'
  const char *name;          // lower-case pool string
  size_t name_length;
  uint8_t id;                // tag id, kHtmlUnknownTag when unknown
  const char *attributes;    // first byte after the name
  const char *end;           // end of the input
  uint8_t ns = 0;            // 0 HTML, 1 SVG, 2 MathML (set by the rules)
  bool entered_foreign = false;  // svg or math opened from HTML content
};

enum class HtmlStartAction {
  kCreate,     // make the element (generic creation)
  kConsumed,   // the tag is used up without an element
};

// Runs the start-tag rules of the parse's mode; they flush the pending text.
HtmlStartAction h_start_tag_rules(HtmlScan &s, HtmlStartTag &tag);
// The rules of each mode.
HtmlStartAction h_start_tag_rules_html5(HtmlScan &s, HtmlStartTag &tag);
// Right after the element of a start tag is made.
void h_after_create(HtmlParserContext *ctx, QuorvelElement *element, uint8_t id);
// After the attributes of an HTML element that stays open: formatting
// elements join the active formatting list, scoping elements push a marker.
void h_note_formatting(HtmlParserContext *ctx, QuorvelElement *element, uint8_t id);
// Runs the end-tag rules: raw name of n bytes and its lower-cased form.
void h_end_tag_rules(HtmlParserContext *ctx, const char *raw, size_t n, const char *lower);
// Gives the document its root and top-level list; false when the implied
// html element cannot be made.
bool h_finish(HtmlParserContext *ctx);
// Distributes the chain starting at `first` into head and body under `html`.
void h_split_head_body(HtmlParserContext *ctx, QuorvelElement *html, QuorvelNode *first);
