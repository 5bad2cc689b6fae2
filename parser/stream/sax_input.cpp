// The push tokenizer's input side: the caller's bytes made UTF-8 before
// the check and the tokenizer read them, and errors found there reported.
#include <cstdio>
#include <new>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "parser/stream/sax_parser.h"
#include "parser/stream/stream_decoder.h"

int sxs_feed_bytes(QuorvelSaxParser *p, const char *data, size_t length, int is_final) {
  if (p->state == SXS_ERROR) return -1;
  if (!p->decoder) {
    void *block = qv::rt_alloc(sizeof(qv::StreamDecoder));
    if (!block) {
      sxs_report_input_error(p, "out of memory", 0, 0);
      return -1;
    }
    p->decoder = new (block) qv::StreamDecoder();
  }
  qv::StreamDecoder &decoder = *p->decoder;
  const bool ok = decoder.feed(data, length, is_final != 0);
  int result = 0;
  // While the first bytes are held to learn the encoding nothing is fed.
  if (decoder.length() || (ok && is_final))
    result = quorvel_sax_streaming_feed(p, decoder.text(), decoder.length(), ok ? is_final : 0);
  if (ok) return result;
  sxs_report_input_error(p, decoder.message(), decoder.line(), decoder.column());
  return -1;
}

void sxs_report_input_error(QuorvelSaxParser *p, const char *message, int line, int column) {
  if (p->state == SXS_ERROR) return;
  std::snprintf(p->error_text, sizeof p->error_text, "%s", message);
  p->error_flag = 1;
  p->state = SXS_ERROR;
  qv::set_last_error(line, column, "%s", p->error_text);
  if (p->handlers && p->handlers->error)
    p->handlers->error(p->user_data, p->error_text, static_cast<int32_t>(line), static_cast<int32_t>(column));
}

void sxs_decoder_free(QuorvelSaxParser *p) {
  if (!p->decoder) return;
  p->decoder->~StreamDecoder();
  qv::rt_free(p->decoder);
  p->decoder = nullptr;
}
