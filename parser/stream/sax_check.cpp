// The push tokenizer's well-formedness check: every piece goes through the
// checker before the tokenizer reads it, so that the streaming interfaces
// give the tree parsers' verdict and report the error at its line and
// column, whatever the piece sizes.
#include <cstdio>
#include <new>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "parser/stream/sax_parser.h"
#include "parser/wf/wf_check.h"

bool sxs_check_piece(QuorvelSaxParser *p, uint64_t offset, const char *data, size_t length, int is_final,
                     size_t *usable) {
  *usable = length;
  if (!p->wf) {
    void *block = qv::rt_alloc(sizeof(qv::WfChecker));
    if (!block) {
      *usable = 0;
      return false;
    }
    p->wf = new (block) qv::WfChecker();
    p->wf->skip_duplicates(p->skip_flags & kSxsSkipDupCheck);
    p->wf->refuse_undeclared(p->skip_flags & QUORVEL_PARSE_UNDECLARED_ENTITY_FATAL);
    p->wf->limit_depth(p->max_depth);
  }
  qv::WfChecker &wf = *p->wf;
  if (!wf.failed()) {
    // Only bytes past those already checked are new.
    uint64_t seen = wf.fed();
    size_t skip = seen > offset ? static_cast<size_t>(seen - offset < length ? seen - offset : length) : 0;
    if (skip < length || is_final) wf.feed(data + skip, length - skip, is_final != 0);
  }
  if (!wf.failed()) {
    // Before the last piece the tokenizer reads only what the check has
    // passed: bytes it still holds (a construct not yet ended, a sequence
    // cut short) may turn out to be an error, and the events before an
    // error must not depend on where the pieces were cut.
    if (!is_final) {
      const uint64_t ready = sxs_check_readable(p);
      *usable = ready > offset ? static_cast<size_t>(ready - offset < length ? ready - offset : length) : 0;
    }
    return true;
  }
  uint64_t at = wf.error_offset();
  *usable = at > offset ? static_cast<size_t>(at - offset < length ? at - offset : length) : 0;
  return false;
}

uint64_t sxs_check_readable(const QuorvelSaxParser *p) {
  if (!p->wf) return 0;
  return p->wf->failed() ? p->wf->error_offset() : p->wf->fed() - p->wf->pending();
}

void sxs_report_check_error(QuorvelSaxParser *p) {
  if (p->state == SXS_ERROR) return;  // a held error gives way to the check's
  const bool have = p->wf && p->wf->failed();
  std::snprintf(p->error_text, sizeof p->error_text, "%s", have ? p->wf->message() : "out of memory");
  p->error_flag = 1;
  p->state = SXS_ERROR;
  const int line = have ? static_cast<int>(p->wf->error_line()) : 0;
  const int column = have ? static_cast<int>(p->wf->error_column()) : 0;
  qv::set_last_error(line, column, "%s", p->error_text);
  if (p->handlers && p->handlers->error) p->handlers->error(p->user_data, p->error_text, line, column);
}

SxsCheckVerdict sxs_check_verdict(const QuorvelSaxParser *p) {
  if (!p->wf) return SxsCheckVerdict::kPassed;
  if (p->wf->failed()) return SxsCheckVerdict::kFailed;
  return p->wf->ended() ? SxsCheckVerdict::kPassed : SxsCheckVerdict::kPending;
}

void sxs_report_held_error(QuorvelSaxParser *p) {
  p->error_flag = 1;
  p->state = SXS_ERROR;
  const int line = static_cast<int>(p->held_line), column = static_cast<int>(p->held_column);
  qv::set_last_error(line, column, "%s", p->error_text);
  if (p->handlers && p->handlers->error) p->handlers->error(p->user_data, p->error_text, line, column);
}

void sxs_check_free(QuorvelSaxParser *p) {
  if (!p->wf) return;
  p->wf->~WfChecker();
  qv::rt_free(p->wf);
  p->wf = nullptr;
}
