// The push SAX interface: parsers made, fed, configured and freed.
#include <cstring>

#include "core/memory/alloc.h"
#include "parser/stream/sax_parser.h"

extern "C" {

// The parser keeps the handlers pointer itself, so the caller's table must outlive the parser.
QuorvelSaxParser *quorvel_sax_parser_create(const QuorvelSaxHandlers *handlers, void *user_data) {
  if (!handlers) return nullptr;
  auto *p = static_cast<QuorvelSaxParser *>(qv::hook_alloc(sizeof(QuorvelSaxParser)));
  if (!p) return nullptr;
  // Zeroing leaves the depth at 0 and the scratch list empty, so a parser that was never fed can
  // be freed like any other.
  std::memset(static_cast<void *>(p), 0, sizeof *p);
  p->handlers = handlers;
  p->user_data = user_data;
  p->line = 1;
  p->column = 1;
  p->streaming = 1;
  p->state = SXS_PROLOG;
  p->max_depth = static_cast<size_t>(quorvel_get_max_depth());
  return p;
}

void quorvel_sax_parser_free(QuorvelSaxParser *p) {
  if (!p) return;
  // The helpers reach what they free through p, so the parser block itself goes last.
  sxs_release_frames(p);
  sxs_free_frame_blocks(p);
  sxs_check_free(p);
  sxs_decoder_free(p);
  sxs_scratch_free(p);
  qv::hook_free(p->input);
  qv::hook_free(p);
}

// A len of 0 passes the check here if data is not null, whereas quorvel_sax_parse rejects it.
int quorvel_sax_parser_feed(QuorvelSaxParser *p, const char *data, size_t len, int is_final) {
  if (!p || !data) return -1;
  // Without this flag sxs_scratch_recycle_when_grown returns at once and scratch chunks pile up
  // over a long input.
  p->recycle_scratch = 1;
  return sxs_feed_bytes(p, data, len, is_final);
}

int quorvel_sax_parse(const char *text, size_t len, const QuorvelSaxHandlers *handlers, void *user_data) {
  if (!text || !handlers || len == 0) return -1;
  QuorvelSaxParser *p = quorvel_sax_parser_create(handlers, user_data);
  if (!p) return -1;
  p->recycle_scratch = 1;
  const int result = sxs_feed_bytes(p, text, len, 1);
  // Read before the free below, which releases the flag with the parser.
  const bool failed = result != 0 || p->error_flag;
  quorvel_sax_parser_free(p);
  return failed ? -1 : 0;
}

int quorvel_sax_parser_set_streaming(QuorvelSaxParser *p, int on) {
  if (!p) return -1;
  p->streaming = on ? 1 : 0;
  return 0;
}

// One-shot mode turns off recycling on growth and makes sxs_scratch_recycle carry over the names
// of open elements too.
void quorvel_sax_parser_set_one_shot(QuorvelSaxParser *p, int on) {
  if (p) p->one_shot = on ? 1 : 0;
}

void quorvel_sax_parser_set_skip_flags(QuorvelSaxParser *p, unsigned flags) {
  if (p) p->skip_flags = flags;
}

void quorvel_sax_parser_set_event_positions(QuorvelSaxParser *p, int on) {
  if (!p || p->started) return;
  p->track_events = on ? 1 : 0;
  p->track_line = p->track_column = 1;
  p->event_line = p->event_column = 1;
}

// Either output may be null; with no parser or tracking off, both read 0 and the result is -1.
int quorvel_sax_parser_event_position(const QuorvelSaxParser *p, int32_t *line, int32_t *column) {
  const bool known = p && p->track_events;
  if (line) *line = known ? static_cast<int32_t>(p->event_line) : 0;
  if (column) *column = known ? static_cast<int32_t>(p->event_column) : 0;
  return known ? 0 : -1;
}

}  // extern "C"
