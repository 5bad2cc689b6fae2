// The well-formedness checker's content: text, references, tags and the
// markup that may stand between them.
#include "parser/wf/wf_check.h"

namespace qv {

namespace {

bool all_space(const char *p, const char *e, const char **first) {
  for (; p < e; ++p)
    if (!wf::is_space_byte(*p)) {
      *first = p;
      return false;
    }
  return true;
}

// The length test comes before memcmp, so a literal cut by e is never compared past the end of the
// span.
bool starts(const char *p, const char *e, const char *literal, size_t n) {
  return static_cast<size_t>(e - p) >= n && std::memcmp(p, literal, n) == 0;
}

// True while the bytes at p could still become `literal` when more come.
bool could_start(const char *p, const char *e, const char *literal, size_t n) {
  // A complete literal gives false here, so this complements starts(): for "<!-" against "<!--"
  // have is 3, below 4, and the three bytes match.
  size_t have = static_cast<size_t>(e - p);
  return have < n && std::memcmp(p, literal, have) == 0;
}

}  // namespace

// Consumes as much character data as can be judged now. kWait means p has not moved: it stands at
// '<', '&' or the end, or at a sequence the span cuts short. kOk therefore means progress of at
// least one byte.
WfChecker::R WfChecker::text(const char *&p) {
  // Outside the root only white space may stand: the first other character
  // is the error, whatever follows it in the same run.
  const bool top = open_.size() == 0 && !parent_;
  bool top_reported = false;
  if (top) {
    const char *s = p;
    while (s < end_ && (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r')) ++s;
    // '<' may open legal markup here and '&' gets its own report from content_reference(), so
    // neither counts as stray text.
    if (s < end_ && *s != '<' && *s != '&') {
      if (!report(s, "%s", root_seen_ ? "content after the root element" : "no root element: '<' expected"))
        return R::kBad;
      top_reported = true;
    }
  }
  const char *q = p;
  const auto *e = reinterpret_cast<const unsigned char *>(end_);
  for (;;) {
    const auto *u = wf::skip_plain_ascii<true>(reinterpret_cast<const unsigned char *>(q), e);
    while (u < e && !(wf::kAscii[*u] & wf::kAsciiTextStop)) ++u;
    q = reinterpret_cast<const char *>(u);
    if (u == e) break;
    unsigned char c = *u;
    if (c == '<' || c == '&') break;
    if (c == ']') {
      // Two bytes cannot rule out "]]>". For a piece ending in "ab]]" the run stops after "ab" and
      // the brackets wait for the next piece; in the last piece they are plain text.
      if (e - u < 3) {
        if (!final_) break;
        ++q;
        continue;
      }
      if (u[1] == ']' && u[2] == '>' && !report(q, "Sequence ']]>' not allowed in content")) return R::kBad;
      ++q;
      continue;
    }
    if (c < 0x80) {
      // The table marks these three as stops along with the other control bytes, so they must be
      // let through before the error below.
      if (c == '\t' || c == '\n' || c == '\r') {
        ++q;
        continue;
      }
      char_error(q);
      if (!sink_) return R::kBad;
      ++q;
      continue;
    }
    uint32_t cp = 0;
    int n = wf::decode_utf8(u, e, &cp);
    // A sequence cut by the end of the piece is left unread; in the last piece the same -1 falls
    // through to the error.
    if (n < 0 && !final_) break;
    // When collecting, reading resumes one byte on, not n. U+FFFE decodes with length 3 but is
    // refused, and its two continuation bytes are then examined by themselves.
    if (n <= 0 || !wf::is_char_cp(cp)) {
      char_error(q);
      if (!sink_) return R::kBad;
      ++q;
      continue;
    }
    q += n;
  }
  if (q == p) return R::kWait;
  const char *bad = nullptr;
  if (top && !top_reported && !all_space(p, q, &bad)) {
    const char *message = root_seen_ ? "content after the root element" : "no root element: '<' expected";
    if (!report(bad, "%s", message)) return R::kBad;
  }
  p = q;
  return R::kOk;
}

// Checks syntax only; whether the entity is declared is for the caller to ask. q moves past ';' on
// kOk alone, and *name points into the current span, not to a copy.
WfChecker::R WfChecker::reference(const char *&q, const char **name, size_t *name_length) {
  const char *amp = q - 1;
  *name = nullptr;
  if (q >= end_) return more(amp, "entity reference: no name");
  if (*q == '#') {
    const char *d = q + 1;
    bool hex = d < end_ && *d == 'x';
    if (hex) ++d;
    uint32_t value = 0;
    const char *digits = d;
    while (d < end_ && *d != ';') {
      char c = *d;
      uint32_t v;
      if (c >= '0' && c <= '9') v = static_cast<uint32_t>(c - '0');
      else if (hex && c >= 'a' && c <= 'f') v = static_cast<uint32_t>(c - 'a' + 10);
      else if (hex && c >= 'A' && c <= 'F') v = static_cast<uint32_t>(c - 'A' + 10);
      else return fail(d, hex ? "character reference: invalid hexadecimal value" : "character reference: invalid decimal value");
      value = value * (hex ? 16 : 10) + v;
      // The clamp keeps long digit strings from wrapping round to a legal value: 0x110000 * 16 +
      // 15 still fits 32 bits, and further digits leave the value above 0x10FFFF.
      if (value > 0x10FFFF) value = 0x110000;
      ++d;
    }
    // The end of the span is tested before the digit count, so a cut "&#" waits while "&#;" fails.
    if (d >= end_) return more(amp, "character reference: invalid value");
    if (d == digits) return fail(d, "character reference: invalid value");
    if (!wf::is_char_cp(value) && !report(amp, "character reference to a character XML does not allow: %u", value)) return R::kBad;
    q = d + 1;
    return R::kOk;
  }
  const char *n = name_end(q);
  // A name that touches the end of the span may go on in the next piece, so this test has to
  // precede the two failures.
  if (n == end_) return more(amp, "entity reference: ';' expected");
  if (n == q) return fail(amp, "entity reference: no name");
  if (*n != ';') return fail(n, "entity reference: ';' expected");
  *name = q;
  *name_length = static_cast<size_t>(n - q);
  q = n + 1;
  return R::kOk;
}

// A collecting check still parses a misplaced reference, to get past its ';', but does not look
// the entity up. In an entity's text parent_ is set, so an empty open_ is no error there.
WfChecker::R WfChecker::content_reference(const char *&p) {
  // Outside the root a reference is out of place whatever it names.
  if (open_.size() == 0 && !parent_ &&
      !report(p, root_seen_ ? "content after the root element" : "no root element: '<' expected"))
    return R::kBad;
  const char *q = p + 1;
  const char *name = nullptr;
  size_t length = 0;
  R r = reference(q, &name, &length);
  if (r != R::kOk) return r;
  if (open_.size() == 0 && !parent_) {
    // reported above
  } else if (name && !check_entity_reference(p, name, length, false, 0)) {
    return R::kBad;
  }
  p = q;
  return R::kOk;
}

// Dispatches on the bytes after '<'. p stays at the '<' until a whole construct has been read, so
// one cut by the piece is read again from its start.
WfChecker::R WfChecker::markup(const char *&p) {
  markup_seen_ = true;
  if (end_ - p < 2) return more(p, "start tag: invalid element name");
  char c = p[1];
  if (c == '/') return end_tag(p);
  if (c == '?') return pi(p);
  if (c == '!') {
    if (starts(p, end_, "<!--", 4)) return comment(p, p + 4);
    if (starts(p, end_, "<![CDATA[", 9)) {
      if (open_.size() == 0 && !parent_) return fail(p, "CDATA section outside the root element");
      return cdata(p);
    }
    if (starts(p, end_, "<!DOCTYPE", 9)) {
      if (parent_) return fail(p, "Document type declaration inside an entity");
      // A DOCTYPE is refused when it is the second one, follows the root's start or stands inside
      // an open element; only the message differs once the root is closed.
      if (doctype_seen_ || root_seen_ || open_.size())
        return fail(p, root_seen_ && !open_.size() ? "content after the root element"
                                                   : "Misplaced DOCTYPE declaration");
      return doctype(p);
    }
    // Reached when no literal matched in full: "<!-" may still become a comment and waits, while
    // "<!-x" fails at once.
    if (could_start(p, end_, "<!--", 4) || could_start(p, end_, "<![CDATA[", 9) ||
        could_start(p, end_, "<!DOCTYPE", 9))
      return more(p, "Unterminated markup");
    return fail(p, "start tag: invalid element name");
  }
  return start_tag(p);
}

// The search for the end starts at body, past the opening "<!--", so the dashes of "<!-->" cannot
// serve as its closing ones.
WfChecker::R WfChecker::comment(const char *&p, const char *body) {
  const char *q = body;
  for (;;) {
    bool bad = false;
    q = legal_run(q, '-', &bad);
    if (bad) {
      char_error(q);
      if (!sink_) return R::kBad;
      ++q;
      continue;
    }
    // Three bytes are needed, since after "--" the third decides between the end of the comment
    // and an error.
    if (end_ - q < 3) return more(p, "Comment not terminated");
    if (q[1] == '-') {
      if (q[2] == '>') break;
      if (!report(q, "'--' inside a comment")) return R::kBad;
      q += 2;
      continue;
    }
    ++q;
  }
  p = q + 3;
  return R::kOk;
}

WfChecker::R WfChecker::cdata(const char *&p) {
  const char *q = p + 9;
  for (;;) {
    bool bad = false;
    q = legal_run(q, ']', &bad);
    if (bad) {
      char_error(q);
      if (!sink_) return R::kBad;
      ++q;
      continue;
    }
    if (end_ - q < 3) return more(p, "CData section not finished");
    if (q[1] == ']' && q[2] == '>') break;
    // Advancing by one bracket finds an end that overlaps: in "]]]>" the first ']' is data and the
    // next three bytes close the section.
    ++q;
  }
  p = q + 3;
  return R::kOk;
}

WfChecker::R WfChecker::pi(const char *&p) {
  const char *target = p + 2;
  const char *n = name_end(target);
  if (n == end_) return more(p, "ParsePI: PI not terminated");
  if (n == target) return fail(target, "processing instruction: no target name");
  size_t length = static_cast<size_t>(n - target);
  if (length == 3 && std::memcmp(target, "xml", 3) == 0) {
    // The offset is counted over the whole input, not the piece. With bom_ at 0, a single line
    // feed before "<?xml" puts it at offset 1 and makes it an error.
    uint64_t offset = span_offset_ + static_cast<uint64_t>(p - begin_);
    if (offset == bom_ && !parent_) return xml_declaration(p);
    return fail(p, "XML declaration allowed only at the start of the document");
  }
  // Exactly "xml" was handled above, so this catches the other spellings such as "XML" or "Xml";
  // longer targets like "xml-stylesheet" pass.
  if (length == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l' &&
      !report(target, "processing instruction target: invalid name prefix 'xml'"))
    return R::kBad;
  if (std::memchr(target, ':', length) && !report(target, "colons are forbidden from PI names '%.*s'",
                                                  static_cast<int>(length), target))
    return R::kBad;
  const char *q = n;
  // Two bytes show whether "?>" follows the target directly, as in "<?a?>", the one case that
  // needs no white space.
  if (end_ - q < 2) return more(p, "ParsePI: PI not terminated");
  if (!(q[0] == '?' && q[1] == '>')) {
    if (!wf::is_space_byte(*q)) return fail(q, "ParsePI: PI target must be followed by white space");
    for (;;) {
      bool bad = false;
      q = legal_run(q, '?', &bad);
      if (bad) {
        char_error(q);
        if (!sink_) return R::kBad;
        ++q;
        continue;
      }
      if (end_ - q < 2) return more(p, "ParsePI: PI not terminated");
      if (q[1] == '>') break;
      ++q;
    }
  }
  if (open_.size() == 0 && !parent_ && !root_seen_) {
    // nothing more to check: PIs are misc before and after the root
  }
  p = q + 2;
  return R::kOk;
}

// Reads the pseudo-attributes between "<?xml" and the first "?>", which bounds the loops below,
// even if it lies within quotes.
WfChecker::R WfChecker::xml_declaration(const char *&p) {
  const char *q = p + 5;
  // The whole declaration must be here before it is read.
  const char *close = nullptr;
  for (const char *s = q; s + 1 < end_; ++s)
    if (s[0] == '?' && s[1] == '>') {
      close = s;
      break;
    }
  if (!close) return more(p, "parsing XML declaration: '?>' expected");
  const char *e = close;
  struct Pseudo {
    const char *name;
    bool required;
  };
  // The order is enforced by searching from next onwards. After version next is 1; standalone then
  // skips the optional encoding and sets next to 3, so a later encoding finds no match and fails.
  static constexpr Pseudo kOrder[] = {{"version", true}, {"encoding", false}, {"standalone", false}};
  size_t next = 0;
  for (;;) {
    const char *s = q;
    while (q < e && wf::is_space_byte(*q)) ++q;
    // The end is tested before the blank, so the last value may touch "?>" while two
    // pseudo-attributes may not touch each other.
    if (q == e) break;
    if (q == s) return fail(q, "Blank needed here");
    const char *n = q;
    while (q < e && (wf::kAscii[static_cast<unsigned char>(*q)] & wf::kAsciiName)) ++q;
    size_t length = static_cast<size_t>(q - n);
    size_t which = next;
    while (which < 3 && !(std::strlen(kOrder[which].name) == length && std::memcmp(kOrder[which].name, n, length) == 0)) {
      if (kOrder[which].required) return fail(n, "Malformed declaration expecting version");
      ++which;
    }
    if (which == 3) return fail(n, "parsing XML declaration: '?>' expected");
    next = which + 1;
    while (q < e && wf::is_space_byte(*q)) ++q;
    if (q == e || *q != '=') return fail(q, "attribute without a value");
    ++q;
    while (q < e && wf::is_space_byte(*q)) ++q;
    if (q == e || (*q != '"' && *q != '\'')) return fail(q, "String not started expecting ' or \"");
    char quote = *q++;
    const char *v = q;
    while (q < e && *q != quote) ++q;
    if (q == e) return fail(v, "String not closed");
    size_t vl = static_cast<size_t>(q - v);
    ++q;
    if (which == 0) {
      // Takes "1." followed by one or more digits: "1.0" and "1.10" pass, "1." is too short and
      // "2.0" fails.
      bool ok = vl >= 3 && v[0] == '1' && v[1] == '.';
      for (size_t i = 2; ok && i < vl; ++i) ok = v[i] >= '0' && v[i] <= '9';
      if (!ok) return fail(v, "Malformed version number");
    } else if (which == 1) {
      // Only the form of the name is checked: a letter first, then letters, digits, '.', '_' or
      // '-'. "UTF-8" passes and "8859-1" does not.
      bool ok = vl > 0 && ((v[0] | 0x20) >= 'a' && (v[0] | 0x20) <= 'z');
      for (size_t i = 1; ok && i < vl; ++i) {
        char c = v[i];
        ok = (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? true : (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
      }
      if (!ok) return fail(v, "Invalid XML encoding name");
    } else {
      // The comparison is case-sensitive, so "Yes" is an error; "no" leaves standalone_ as it was.
      if (vl == 3 && std::memcmp(v, "yes", 3) == 0) standalone_ = true;
      else if (!(vl == 2 && std::memcmp(v, "no", 2) == 0)) return fail(v, "standalone accepts only 'yes' or 'no'");
    }
  }
  // next is still 0 when no pseudo-attribute was read, as in "<?xml ?>", which the loop itself
  // leaves without an error.
  if (next == 0) return fail(q, "Malformed declaration expecting version");
  p = close + 2;
  return R::kOk;
}

}  // namespace qv
