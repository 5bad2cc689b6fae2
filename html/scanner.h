// The HTML scanner: one pass over the input copy that finds each '<',
// classifies the markup behind it and hands it to the tree rules at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "html/context.h"
#include "html/text_copies.h"

struct QuorvelPool;

// What one parse is asked for: the mode (1 HTML5, 0 HTML4), the scripting
// flag, and the context element of a fragment parse ("td", "svg path";
// NULL parses a whole document).
struct HtmlParseRequest {
  int mode;
  int scripting;
  const char *context;
};

// Parses UTF-8 bytes (a fragment's bytes are never sniffed) as asked.
QuorvelDocument *html_parse_request(const char *bytes, uint64_t length, const HtmlParseRequest &request,
                                    int *status);
// The common driver of both entry points; mode 1 HTML5, 0 HTML4.
QuorvelDocument *html_parse_shared(const char *bytes, uint64_t length, int *status, int mode);
// The same with the encoding named by a WHATWG Encoding label (NULL to
// sniff it); an unknown label fails with QUORVEL_ERROR_PARSE.
QuorvelDocument *html_parse_labelled(const char *bytes, uint64_t length, const char *label, int *status, int mode);

// Positions of the scan: the scan position and the start of the pending
// text (bytes not yet handed on as text), both into the input copy.
struct HtmlScan {
  HtmlParserContext *ctx;
  char *begin;
  char *end;          // the input copy's terminating NUL
  char *pos;
  char *text_start;
  bool stopped;       // no more markup is read; the end of input follows
};

// How pending text is handed on: after reconstructing the active
// formatting elements, without, or without when it is whitespace going
// into a table context (the text of table markup stays where it is).
enum class HtmlFlush { kReconstruct, kPlain, kTableAware };

// Hands the pending text [text_start, upto) on as a text node, at most once:
// afterwards the pending text starts at `upto`.
void h_flush_text(HtmlScan &s, char *upto, HtmlFlush how = HtmlFlush::kReconstruct);
// The same, dropping the pending text instead.
inline void h_drop_text(HtmlScan &s, char *upto) { s.text_start = upto; }

// Scanner constructs, each starting at the '<' and returning the byte after
// the construct (or setting s.stopped).
char *h_scan_comment(HtmlScan &s, char *lt);
char *h_scan_declaration(HtmlScan &s, char *lt);
// A DOCTYPE (the '<' of "<!DOCTYPE"): becomes the document's doctype
// and sets the quirks mode while nothing came before it.
char *h_scan_doctype(HtmlScan &s, char *lt);
char *h_scan_processing_instruction(HtmlScan &s, char *lt);
char *h_scan_end_tag(HtmlScan &s, char *lt);
char *h_scan_start_tag(HtmlScan &s, char *lt);

// 1 when the attributes in [position, end) carry type=hidden (first "type"
// only, any letter case).
int h_input_type_hidden(const char *position, const char *end);
// Reads the attributes of a tag into a stash of (name, value) slots, at
// most 16 pairs, first value of a name kept.
void h_stash_attrs(HtmlParserContext *ctx, const char *position, const char *end, char **slots, int32_t *count);
int h_is_raw(const char *name);
// The '<' of the end tag that closes script data starting at `position`, or
// `end`.
const char *h_script_scan(const char *position, const char *end);
