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
  }
  qv::WfChecker &wf = *p->wf;
  if (!wf.failed()) {
    // Only bytes past those already checked are new.
    uint64_t seen = wf.fed();
    size_t skip = seen > offset ? static_cast<size_t>(seen - offset < length ? seen - offset : length) : 0;
    if (skip < length || is_final) wf.feed(data + skip, length - skip, is_final != 0);
  }
  if (!wf.failed()) return true;
  uint64_t at = wf.error_offset();
  *usable = at > offset ? static_cast<size_t>(at - offset < length ? at - offset : length) : 0;
  return false;
}

void sxs_report_check_error(QuorvelSaxParser *p) {
  if (p->state == SXS_ERROR) return;
  const bool have = p->wf && p->wf->failed();
  std::snprintf(p->error_text, sizeof p->error_text, "%s", have ? p->wf->message() : "out of memory");
  p->error_flag = 1;
  p->state = SXS_ERROR;
  const int line = have ? static_cast<int>(p->wf->error_line()) : 0;
  const int column = have ? static_cast<int>(p->wf->error_column()) : 0;
  qv::set_last_error(line, column, "%s", p->error_text);
  if (p->handlers && p->handlers->error) p->handlers->error(p->user_data, p->error_text, line, column);
}

bool sxs_check_ends_at_error(QuorvelSaxParser *p) {
  if (!p->wf) return false;
  if (!p->wf->failed()) p->wf->feed("", 0, true);
  return p->wf->failed();
}

void sxs_check_free(QuorvelSaxParser *p) {
  if (!p->wf) return;
  p->wf->~WfChecker();
  qv::rt_free(p->wf);
  p->wf = nullptr;
}
