// The SAX recorder interface: recorders made, fed, reset, read and freed.
#include "core/memory/alloc.h"
#include "parser/stream/recorder.h"
#include "parser/stream/sax_parser.h"

namespace {

bool make_parser(QuorvelSaxRecorder *rec) {
  rec->parser = quorvel_sax_parser_create(&rec->handlers, rec);
  if (!rec->parser) return false;
  if (rec->skip_flags) quorvel_sax_parser_set_skip_flags(rec->parser, rec->skip_flags);
  return true;
}

void clear_table(QuorvelSaxRecorder *rec) {
  rec->count = 0;
  rec->arena_length = 0;
  rec->overflow = 0;
}

}  // namespace

extern "C" {

QuorvelSaxRecorder *quorvel_sax_recorder_new_flags(unsigned skip_flags) {
  auto *rec = static_cast<QuorvelSaxRecorder *>(qv::rt_calloc(1, sizeof(QuorvelSaxRecorder)));
  if (!rec) return nullptr;
  recorder_install_handlers(rec);
  rec->skip_flags = skip_flags;
  rec->arena_limit = kRecorderArenaLimit;
  if (!make_parser(rec)) {
    qv::rt_free(rec);
    return nullptr;
  }
  return rec;
}

QuorvelSaxRecorder *quorvel_sax_recorder_new(void) { return quorvel_sax_recorder_new_flags(0); }

int quorvel_sax_recorder_feed(QuorvelSaxRecorder *rec, const char *data, size_t len, int is_final) {
  if (!rec || !data || !rec->parser) return -1;
  clear_table(rec);
  int result = sxs_feed_bytes(rec->parser, data, len, is_final);
  if (rec->overflow) {
    // The feed's strings would not fit 32-bit offsets: its records are
    // dropped and the recorder stays failed until it is reset.
    clear_table(rec);
    sxs_set_error(rec->parser, "Recorded strings exceed 4 GiB");
    result = -1;
  }
  // Every string has been copied into the arena.
  sxs_scratch_recycle(rec->parser);
  return result;
}

int quorvel_sax_recorder_reset(QuorvelSaxRecorder *rec) {
  if (!rec) return -1;
  quorvel_sax_parser_free(rec->parser);
  rec->parser = nullptr;
  clear_table(rec);
  return make_parser(rec) ? 0 : -1;
}

const QuorvelSaxRecord *quorvel_sax_recorder_records(QuorvelSaxRecorder *rec, size_t *count) {
  if (count) *count = rec ? rec->count : 0;
  return rec ? rec->records : nullptr;
}

const char *quorvel_sax_recorder_arena(QuorvelSaxRecorder *rec, size_t *len) {
  if (len) *len = rec ? rec->arena_length : 0;
  return rec ? rec->arena : nullptr;
}

void quorvel_sax_recorder_free(QuorvelSaxRecorder *rec) {
  if (!rec) return;
  quorvel_sax_parser_free(rec->parser);
  qv::rt_free(rec->records);
  qv::rt_free(rec->arena);
  qv::rt_free(rec);
}

}  // extern "C"
