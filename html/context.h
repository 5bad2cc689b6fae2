// The whole state of one HTML parse: the document being built, the input
// copy, the open-element stack, the node lists kept while no element is
// open, the attribute stashes, the mode flags and the phase flags that stand
// in for the HTML standard's insertion modes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/node_records.h"
#include "html/tag_table.h"

struct QuorvelPool;

inline constexpr size_t kHtmlStackLimit = 256;
inline constexpr int kHtmlStashSlots = 32;
inline constexpr int kHtmlFormattingLimit = 64;
inline constexpr int kHtmlFragmentChainLimit = 4;

struct HtmlParserContext {
  QuorvelDocument *document;
  QuorvelPool *pool;
  QuorvelElement *element[kHtmlStackLimit];     // open-element stack, entry 0 at the bottom
  uint8_t foreign[kHtmlStackLimit];             // 0 HTML, 1 SVG, 2 MathML
  QuorvelNode *last_child[kHtmlStackLimit];     // append hint per entry
  char *input_copy;                             // NUL-terminated copy of the input
  uint8_t tag_id[kHtmlStackLimit];
  uint64_t depth;
  QuorvelElement *root;
  QuorvelNode *top_first, *top_last;            // nodes inserted while the stack was empty
  int32_t content_started;
  int32_t body_content_seen;
  QuorvelNode *pre_root_first, *pre_root_last;  // comments before any content
  int32_t html5_mode;
  int32_t frameset_mode;
  int32_t frameset_ok;
  char *head_attrs[kHtmlStashSlots];
  int32_t head_attr_count;
  char *body_attrs[kHtmlStashSlots];
  int32_t body_attr_count;
  char *html_attrs[kHtmlStashSlots];
  int32_t html_attr_count;
  int32_t html_tag_seen;
  int32_t form_open;
  int32_t input_hidden;
  int32_t reconstruct_blocked;
  int32_t head_seen;
  QuorvelNode *head_mark;
  int32_t head_ended;
  QuorvelNode *head_end_mark;
  int32_t html_ended;
  QuorvelNode *after_body_comment;
  int32_t html_element_opened;
  QuorvelNode *post_root_first, *post_root_last;
  int32_t frameset_seen;
  int32_t body_ended;
  int32_t text_after_body;
  int32_t html5_structure;
  int32_t body_start_seen;
  QuorvelNode *body_start_mark;
  int32_t head_done;
  int32_t quirks_mode;  // 1 until a DOCTYPE that asks for no quirks (or limited quirks)
  int32_t foster_enabled;
  int32_t formatting_enabled;
  struct {
    QuorvelElement *afe_element;
    uint8_t afe_marker;
    uint8_t afe_table_marker;
  } afe[kHtmlFormattingLimit];
  int32_t afe_count;
  uint8_t template_mode[kHtmlStackLimit];
  // Pool copies of known element names, made once per parse and shared by
  // every element of that name.
  const char *tag_name[kHtmlTagCount];
  // Pool copies of the SVG and MathML namespace names, shared by the
  // foreign elements of the parse.
  const char *foreign_uri[2];
  // The scripting flag: noscript content is raw text when it is set.
  int32_t scripting;
  // Fragment parsing: the open elements that stand in for the context
  // element's insertion mode (entries 1 and up, above the html root), kept
  // on the stack for the whole parse; they are not part of the tree.
  QuorvelElement *fragment_chain[kHtmlFragmentChainLimit];
  uint8_t fragment_chain_kind[kHtmlFragmentChainLimit];
  uint8_t fragment_chain_tag[kHtmlFragmentChainLimit];
  int32_t fragment_chain_length;
  int32_t fragment;
  // An element named selectedcontent was opened: the pass that fills it
  // runs after the parse.
  int32_t selected_content_seen;
};

inline QuorvelElement *h_top(const HtmlParserContext *ctx) {
  return ctx->depth ? ctx->element[ctx->depth - 1] : nullptr;
}
inline uint8_t h_top_id(const HtmlParserContext *ctx) {
  return ctx->depth ? ctx->tag_id[ctx->depth - 1] : kHtmlUnknownTag;
}
