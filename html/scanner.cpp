// The driver of an HTML parse: document set-up, the scanning loop, text
// flushing and the end of input.
#include "html/scanner.h"

#include <cstring>

#include "core/records/document.h"
#include "core/errors/last_error.h"
#include "core/records/leaf.h"
#include "core/memory/pool.h"
#include "html/bytes.h"
#include "html/formatting.h"
#include "html/fragment.h"
#include "html/selected_content.h"
#include "html/input_decoding.h"
#include "html/insertion.h"
#include "html/tree_rules.h"

namespace {

inline bool starts_tag(unsigned char c) { return h_is_alpha(c) || h_is_digit(c) || c == '_' || c == ':'; }

void set_up(HtmlParserContext *ctx, QuorvelDocument *doc, const HtmlParseRequest &request) {
  int mode = request.mode;
  std::memset(static_cast<void *>(ctx), 0, sizeof *ctx);
  ctx->frameset_ok = 1;
  ctx->quirks_mode = 1;  // a document without a DOCTYPE is in quirks mode
  ctx->document = doc;
  ctx->pool = doc->pool;
  ctx->html5_mode = ctx->html5_structure = ctx->foster_enabled = ctx->formatting_enabled = mode ? 1 : 0;
  ctx->scripting = mode && request.scripting ? 1 : 0;
}

// The arena of the new document holds the whole parse in one block: the
// input copy and decoded texts (a few times the input), and per '<' and per
// '=' the records they can give rise to (an element with up to two implied
// ones and a text node; an attribute with its name). Only the pages that
// are used are ever touched. 0 when the size does not fit.
uint64_t arena_size_for(const char *bytes, uint64_t length) {
  constexpr uint64_t kBase = 262144, kPerByte = 4, kPerTag = 192, kPerAttribute = 64;
  uint64_t tags = 0, attributes = 0;
  for (uint64_t i = 0; i < length; ++i) {
    tags += bytes[i] == '<';
    attributes += bytes[i] == '=';
  }
  if (length > (UINT64_MAX / 2 - kBase) / (kPerByte + kPerTag + kPerAttribute)) return 0;
  return kBase + length * kPerByte + tags * kPerTag + attributes * kPerAttribute;
}

void scan(HtmlScan &s) {
  HtmlFragmentMark mark;
  mark.armed = false;
  while (!s.stopped) {
    auto *lt = static_cast<char *>(std::memchr(s.pos, '<', static_cast<size_t>(s.end - s.pos)));
    if (!lt || lt + 1 >= s.end) return;
    unsigned char next = static_cast<unsigned char>(lt[1]);
    char *after;
    if (s.ctx->fragment) h_fragment_sync(s.ctx);
    if (next == '?') {
      after = h_scan_processing_instruction(s, lt);
    } else if (next == '/') {
      if (s.ctx->fragment) h_fragment_mark(s.ctx, mark);
      after = h_scan_end_tag(s, lt);
      h_fragment_settle(s.ctx, mark, false);
    } else if (next == '!') {
      after = lt[2] == '-' && lt[3] == '-' ? h_scan_comment(s, lt) : h_scan_declaration(s, lt);
    } else if (starts_tag(next)) {
      if (s.ctx->fragment) h_fragment_mark(s.ctx, mark);
      after = h_scan_start_tag(s, lt);
      h_fragment_settle(s.ctx, mark, true);
    } else {
      s.pos = lt + 1;
      continue;
    }
    if (s.stopped) return;
    s.pos = s.text_start = after;
  }
}

void end_of_input(HtmlScan &s) {
  HtmlParserContext *ctx = s.ctx;
  QuorvelNode *node = h_text_node(ctx, s.text_start, s.end);
  s.text_start = s.end;
  if (!node) return;
  if (ctx->html5_mode && ctx->html_ended && ctx->frameset_mode) {
    const char *content = quorvel_text_get_content(reinterpret_cast<QuorvelTextRecord *>(node));
    if (!h_all_plain_space(content, content + std::strlen(content))) return;
  }
  if (!ctx->reconstruct_blocked) h_reconstruct(ctx);
  h_append(ctx, node);
}

}  // namespace

void h_flush_text(HtmlScan &s, char *upto, HtmlFlush how) {
  HtmlParserContext *ctx = s.ctx;
  char *from = s.text_start;
  s.text_start = upto;
  if (from >= upto) return;
  // Text that is not whitespace starts the content (a later DOCTYPE is
  // then skipped); HTML5 insertion notes it itself.
  if (!ctx->content_started && !h_all_space_or_nul(from, upto)) ctx->content_started = 1;
  QuorvelNode *node = h_text_node(ctx, from, upto);
  if (!node) return;
  if (how == HtmlFlush::kTableAware && ctx->foster_enabled && ctx->depth && h_id_table_ctx(h_top_id(ctx))) {
    const char *content = quorvel_text_get_content(reinterpret_cast<QuorvelTextRecord *>(node));
    if (h_all_plain_space(content, content + std::strlen(content))) how = HtmlFlush::kPlain;
  }
  if (how != HtmlFlush::kPlain) h_reconstruct(ctx);
  h_append(ctx, node);
}

namespace {

// The input stream of the HTML standard: CR LF and a lone CR become LF.
// Returns the length of the copy.
size_t copy_normalizing_newlines(char *to, const char *from, size_t length) {
  if (!std::memchr(from, '\r', length)) {
    std::memcpy(to, from, length);
    return length;
  }
  size_t out = 0;
  for (size_t i = 0; i < length; ++i) {
    char c = from[i];
    if (c == '\r') {
      c = '\n';
      if (i + 1 < length && from[i + 1] == '\n') ++i;
    }
    to[out++] = c;
  }
  return out;
}

// Parses UTF-8 text.
QuorvelDocument *parse_utf8(const char *bytes, uint64_t length, int *status, const HtmlParseRequest &request) {
  uint64_t arena_size = arena_size_for(bytes, length);
  QuorvelDocument *doc = arena_size ? quorvel_document_create_with_arena_size(arena_size) : nullptr;
  if (!doc) {
    if (status) *status = QUORVEL_ERROR_MEMORY;
    return nullptr;
  }
  doc->html = 1;
  HtmlParserContext context;
  HtmlParserContext *ctx = &context;
  auto *copy = static_cast<char *>(quorvel_pool_alloc(doc->pool, length + 1));
  if (!copy) {
    quorvel_document_free(doc);
    if (status) *status = QUORVEL_ERROR_MEMORY;
    return nullptr;
  }
  set_up(ctx, doc, request);
  if (request.mode)
    length = copy_normalizing_newlines(copy, bytes, length);
  else
    std::memcpy(copy, bytes, length);
  copy[length] = '\0';
  ctx->input_copy = copy;
  h_id_luts_init();

  HtmlScan s{ctx, copy, copy + length, copy, copy, false};
  bool fragment = request.mode && request.context;
  bool built = !fragment || h_fragment_begin(s, request.context);
  if (built) {
    if (length != 0) scan(s);
    if (ctx->fragment) h_fragment_sync(ctx);
    end_of_input(s);
    built = fragment ? h_fragment_finish(ctx) : h_finish(ctx);
    if (built && ctx->html5_mode) h_fill_selected_content(ctx);
  }
  if (!built) {
    quorvel_document_free(doc);
    if (status) *status = QUORVEL_ERROR_MEMORY;
    return nullptr;
  }
  return doc;
}

}  // namespace

QuorvelDocument *html_parse_shared(const char *bytes, uint64_t length, int *status, int mode) {
  return html_parse_labelled(bytes, length, nullptr, status, mode);
}

QuorvelDocument *html_parse_labelled(const char *bytes, uint64_t length, const char *label, int *status, int mode) {
  if (status) *status = QUORVEL_OK;
  if (!bytes) {
    if (status) *status = QUORVEL_ERROR_NULL;
    return nullptr;
  }
  HtmlEncoding given;
  if (label && !h_encoding_for_label(label, &given)) {
    qv::set_last_error_message("HTML input: unknown or unsupported encoding \"%s\"", label);
    if (status) *status = QUORVEL_ERROR_PARSE;
    return nullptr;
  }
  HtmlUtf8Input input;
  if (!input.read(bytes, length, label ? &given : nullptr)) {
    if (status) *status = QUORVEL_ERROR_MEMORY;
    return nullptr;
  }
  return parse_utf8(input.text(), input.length(), status, HtmlParseRequest{mode, 0, nullptr});
}

QuorvelDocument *html_parse_request(const char *bytes, uint64_t length, const HtmlParseRequest &request,
                                    int *status) {
  if (status) *status = QUORVEL_OK;
  if (!bytes) {
    if (status) *status = QUORVEL_ERROR_NULL;
    return nullptr;
  }
  HtmlEncoding utf8 = HtmlEncoding::kUtf8;
  HtmlUtf8Input input;
  if (!input.read(bytes, length, request.context ? &utf8 : nullptr)) {
    if (status) *status = QUORVEL_ERROR_MEMORY;
    return nullptr;
  }
  return parse_utf8(input.text(), input.length(), status, request);
}
