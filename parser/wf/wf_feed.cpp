// The well-formedness checker's feeding, main loop, positions and errors.
#include <cstdarg>
#include <cstdio>

#include "core/errors/last_error.h"
#include "parser/wf/wf_check.h"

namespace qv {

namespace {

// A collecting check stops listing after this many errors.
constexpr unsigned kMaxReported = 100;

}  // namespace

// Counts the line feeds in the consumed bytes. begin_ must be the start of the span and
// span_offset_ not yet moved: with span_offset_ 100 and a line feed at begin_ + 4, the next line
// starts at offset 105.
void WfChecker::note_lines(const char *from, const char *to) {
  while (const void *lf = from < to ? std::memchr(from, '\n', static_cast<size_t>(to - from)) : nullptr) {
    from = static_cast<const char *>(lf) + 1;
    ++span_line_;
    span_line_start_ = span_offset_ + static_cast<uint64_t>(from - begin_);
  }
}

// Returns true when a sink collects errors and the caller may go on, false when it must stop. Only
// the first error is stored in the checker, and later ones go to the sink alone. The position is
// measured from begin_, so at must lie within the current span.
bool WfChecker::report(const char *at, const char *format, ...) {
  if (failed_ && !sink_) return false;
  uint64_t offset = span_offset_ + static_cast<uint64_t>(at - begin_);
  // The line of `at`, counted from the span's first line.
  uint32_t line = span_line_;
  uint64_t line_start = span_line_start_;
  for (const char *q = begin_; q < at; ++q)
    if (*q == '\n') {
      ++line;
      line_start = span_offset_ + static_cast<uint64_t>(q + 1 - begin_);
    }
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Columns count bytes from 1: offset 12 on a line that starts at offset 10 is column 3.
  uint32_t column = static_cast<uint32_t>(offset - line_start + 1);
  if (!failed_) {
    failed_ = true;
    std::memcpy(message_, text, sizeof message_);
    error_offset_ = offset;
    error_line_ = line;
    error_column_ = column;
  }
  if (!sink_) return false;
  // Beyond the limit the sink is no longer called, but true is still returned, so the scan runs on
  // to the end of the input.
  if (reported_ < kMaxReported) sink_(sink_context_, offset, line, column, text);
  ++reported_;
  return true;
}

WfChecker::R WfChecker::fail(const char *at, const char *message) {
  report(at, "%s", message);
  return R::kBad;
}

// The sink is dropped first, so report() returns false and scan() stops instead of resuming at the
// next markup. If an error was stored before, its message and position stay and only
// out_of_memory_ is added.
WfChecker::R WfChecker::no_memory(const char *at) {
  sink_ = nullptr;
  out_of_memory_ = true;
  report(at, "out of memory");
  return R::kBad;
}

// Running out of input is a wait while more pieces may come, and the given error once the last
// piece is being read.
WfChecker::R WfChecker::more(const char *at, const char *message) {
  if (!final_) return R::kWait;
  return fail(at, message);
}

WfChecker::R WfChecker::char_error(const char *at) {
  const auto *u = reinterpret_cast<const unsigned char *>(at);
  if (*u < 0x80) {
    report(at, "character U+%04X is not allowed in XML", *u);
    return R::kBad;
  }
  uint32_t cp = 0;
  int n = wf::decode_utf8(u, reinterpret_cast<const unsigned char *>(end_), &cp);
  // A character that decodes but is not allowed, such as U+FFFE, is named by its code point;
  // otherwise only the raw byte can be shown.
  if (n > 0)
    report(at, "character U+%04X is not allowed in XML", cp);
  else
    report(at, "invalid UTF-8: byte 0x%02X does not start or continue a character", *u);
  return R::kBad;
}

// Returns the position of the stop character, of the first illegal byte with *bad set, or end_
// when the run is still open. Callers have to look at *bad before comparing the result.
const char *WfChecker::legal_run(const char *q, char stop, bool *bad, bool markup) const {
  *bad = false;
  const auto *u = reinterpret_cast<const unsigned char *>(q);
  const auto *e = reinterpret_cast<const unsigned char *>(end_);
  while (u < e) {
    unsigned char c = *u;
    if (c == static_cast<unsigned char>(stop) || (markup && (c == '<' || c == '&'))) break;
    if (c < 0x80) {
      if (!(wf::kAscii[c] & wf::kAsciiChar)) {
        *bad = true;
        break;
      }
      ++u;
      continue;
    }
    uint32_t cp = 0;
    int n = wf::decode_utf8(u, e, &cp);
    if (n < 0) {
      // The last character is cut. In the final piece that is an error at its first byte; before
      // that the run is treated as reaching end_, so that the caller waits for the rest.
      if (final_) *bad = true;
      else u = e;
      break;
    }
    if (n == 0 || !wf::is_char_cp(cp)) {
      *bad = true;
      break;
    }
    u += n;
  }
  return reinterpret_cast<const char *>(u);
}

// Returns q itself when no name starts there, and end_ when the name may continue in the next
// piece. Callers test for end_ before they trust the length.
const char *WfChecker::name_end(const char *q) const {
  const auto *u = reinterpret_cast<const unsigned char *>(q);
  const auto *e = reinterpret_cast<const unsigned char *>(end_);
  bool first = true;
  while (u < e) {
    unsigned char c = *u;
    if (c < 0x80) {
      if (!(wf::kAscii[c] & (first ? wf::kAsciiNameStart : wf::kAsciiName))) break;
      ++u;
    } else {
      uint32_t cp = 0;
      int n = wf::decode_utf8(u, e, &cp);
      if (n < 0) {  // cut: the name may go on in the next piece
        u = e;
        break;
      }
      if (n == 0 || !(first ? wf::is_name_start_cp(cp) : wf::is_name_cp(cp))) break;
      u += n;
    }
    first = false;
  }
  return reinterpret_cast<const char *>(u);
}

// Returns the number of bytes consumed, and feed() keeps the rest for the next call.
size_t WfChecker::scan(const char *begin, const char *end) {
  begin_ = begin;
  end_ = end;
  const char *p = begin;
  if (!started_) {
    // One or two bytes that match the beginning of a byte order mark decide nothing yet, so none
    // are consumed.
    if (end - p < 3 && !final_ && std::memcmp(p, "\xEF\xBB\xBF", static_cast<size_t>(end - p)) == 0) return 0;
    started_ = true;
    if (!parent_ && end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
      p += 3;
      bom_ = 3;
    }
  }
  while (p < end) {
    if (failed_ && !sink_) break;
    const char *start = p;
    R r;
    char c = *p;
    if (c == '<')
      r = markup(p);
    else if (c == '&')
      r = content_reference(p);
    else
      r = text(p);
    // A construct that is cut is read again from its first byte when more input arrives.
    if (r == R::kWait) {
      p = start;
      break;
    }
    if (r == R::kBad) {
      if (!sink_) break;
      // Reading goes on at the next markup.
      const void *lt = std::memchr(start + 1, '<', static_cast<size_t>(end - start - 1));
      // The search began one byte past the start of the failed construct, so the same '<' is not
      // tried again and the loop moves forward.
      p = lt ? static_cast<const char *>(lt) : end;
    }
  }
  if (p == end && final_) finish(end);
  return static_cast<size_t>(p - begin);
}

// The text of an entity must close each element it opens, but needs no root element. A document
// must have both its elements closed and a root.
bool WfChecker::finish(const char *at) {
  if (parent_) {
    if (open_.size() != 0)
      return report(at, "Element '%.*s' started in an entity does not end in it", static_cast<int>(open_.back().length),
                    open_bytes_.data() + open_.back().name);
    return true;
  }
  if (open_.size() != 0) {
    const Open &o = open_.back();
    return report(at, "input ends inside element %.*s", static_cast<int>(o.length), open_bytes_.data() + o.name);
  }
  if (!root_seen_) {
    bool blank = !markup_seen_ && (fed_ == bom_ || !std::memchr(begin_, '&', static_cast<size_t>(end_ - begin_)));
    return report(at, blank ? "empty document" : "no root element: '<' expected");
  }
  return true;
}

// Bytes left over from an earlier call are joined with the new ones in pending_; with none left
// over, the caller's buffer is scanned in place.
bool WfChecker::feed(const char *data, size_t length, bool final) {
  if (failed_ && !sink_) return false;
  final_ = final;
  fed_ += length;
  const char *span;
  size_t span_length;
  bool from_pending = pending_.size() != 0;
  if (from_pending) {
    if (!pending_.append(data, length)) {
      // The span is moved to the new data, so that report() measures from a begin_ that belongs to
      // the pointer it is given.
      begin_ = end_ = data;
      no_memory(data);
      return false;
    }
    span = pending_.data();
    span_length = pending_.size();
  } else {
    span = data;
    span_length = length;
  }
  if (span_length == 0) {
    begin_ = end_ = span;
    // A last call without bytes still has to find open elements or a missing root.
    if (final) finish(span);
    return !failed_;
  }
  size_t used = scan(span, span + span_length);
  if (final) return !failed_;
  // Lines of the consumed bytes move the span's position on.
  begin_ = span;
  end_ = span + span_length;
  note_lines(span, span + used);
  // The offset moves only after note_lines(), which uses the old value.
  span_offset_ += used;
  size_t left = span_length - used;
  if (from_pending) {
    std::memmove(pending_.data(), pending_.data() + used, left);
    pending_.truncate(left);
  } else if (left) {
    pending_.clear();
    // The rest is copied because the caller's buffer is not kept after this call.
    if (!pending_.append(span + used, left)) {
      begin_ = end_ = data;
      no_memory(data);
      return false;
    }
  }
  return !failed_;
}

bool WfChecker::check_entity_content(const char *text, size_t length, DeclaredEntity declared, const void *context,
                                     WfChecker &error) {
  WfChecker around;  // the document the entity is read in
  around.open_prefixes_ = true;
  around.declared_ = declared;
  around.declared_context_ = context;
  // The text is checked as an entity inside an otherwise empty document, so finish() asks for
  // balanced elements and no root. around has to outlive content, which refers to it as its
  // parent.
  WfChecker content(&around, 1);
  if (content.feed(text, length, true)) return true;
  error.failed_ = true;
  error.out_of_memory_ = content.out_of_memory_;
  std::memcpy(error.message_, content.message_, sizeof error.message_);
  error.error_offset_ = content.error_offset_;
  error.error_line_ = content.error_line_;
  error.error_column_ = content.error_column_;
  return false;
}

// Feeds the whole text as one final piece with no sink, so the check stops at the first error, and
// its position and message become the last error.
bool wf_check_document(const char *text, size_t length, unsigned flags) {
  WfChecker checker;
  checker.skip_duplicates(flags & QUORVEL_PARSE_NO_DUP_ATTR_CHECK);
  checker.refuse_undeclared(flags & QUORVEL_PARSE_UNDECLARED_ENTITY_FATAL);
  if (checker.feed(text, length, true)) return true;
  set_last_error(static_cast<int>(checker.error_line()), static_cast<int>(checker.error_column()),
                 "XML parse error at byte %llu: %s", static_cast<unsigned long long>(checker.error_offset()),
                 checker.message());
  return false;
}

}  // namespace qv
