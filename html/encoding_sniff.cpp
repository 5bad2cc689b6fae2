/*
 * Works out an HTML byte stream's encoding by three routes: a label looked up in a fixed table, a
 * byte-order mark matched on the leading bytes, and a scan of the opening bytes for a meta tag.
 * The scan moves one cursor forward and passes it by reference to helpers that consume a comment,
 * a meta tag or a single attribute. The helpers must leave it on the closing '>' of whatever they
 * finish, because the main loop steps on from there. Charset names found in a tag go through the
 * same label lookup. No state is kept between calls.
 */
#include "html/encoding_sniff.h"

#include "html/bytes.h"

namespace {

struct Label {
  std::string_view name;
  HtmlEncoding encoding;
};

// The WHATWG Encoding labels of the encodings decoded here, lower case.
constexpr Label kLabels[] = {
    {"unicode-1-1-utf-8", HtmlEncoding::kUtf8},
    {"unicode11utf8", HtmlEncoding::kUtf8},
    {"unicode20utf8", HtmlEncoding::kUtf8},
    {"utf-8", HtmlEncoding::kUtf8},
    {"utf8", HtmlEncoding::kUtf8},
    {"x-unicode20utf8", HtmlEncoding::kUtf8},
    {"unicodefffe", HtmlEncoding::kUtf16BE},
    {"utf-16be", HtmlEncoding::kUtf16BE},
    {"csunicode", HtmlEncoding::kUtf16LE},
    {"iso-10646-ucs-2", HtmlEncoding::kUtf16LE},
    {"ucs-2", HtmlEncoding::kUtf16LE},
    {"unicode", HtmlEncoding::kUtf16LE},
    {"unicodefeff", HtmlEncoding::kUtf16LE},
    {"utf-16", HtmlEncoding::kUtf16LE},
    {"utf-16le", HtmlEncoding::kUtf16LE},
    {"ansi_x3.4-1968", HtmlEncoding::kWindows1252},
    {"ascii", HtmlEncoding::kWindows1252},
    {"cp1252", HtmlEncoding::kWindows1252},
    {"cp819", HtmlEncoding::kWindows1252},
    {"csisolatin1", HtmlEncoding::kWindows1252},
    {"ibm819", HtmlEncoding::kWindows1252},
    {"iso-8859-1", HtmlEncoding::kWindows1252},
    {"iso-ir-100", HtmlEncoding::kWindows1252},
    {"iso8859-1", HtmlEncoding::kWindows1252},
    {"iso88591", HtmlEncoding::kWindows1252},
    {"iso_8859-1", HtmlEncoding::kWindows1252},
    {"iso_8859-1:1987", HtmlEncoding::kWindows1252},
    {"l1", HtmlEncoding::kWindows1252},
    {"latin1", HtmlEncoding::kWindows1252},
    {"us-ascii", HtmlEncoding::kWindows1252},
    {"windows-1252", HtmlEncoding::kWindows1252},
    {"x-cp1252", HtmlEncoding::kWindows1252},
};

// Bounds the cursor as well as the search: a tag or comment cut off at byte 1024 counts as
// unfinished and ends the prescan without a result.
constexpr size_t kPrescanLength = 1024;

bool is_space_or_slash(unsigned char c) { return h_is_space(c) || c == '/'; }

// A byte cursor over the prescanned bytes; reading past the end is never
// done, every loop checks at_end().
struct Cursor {
  const char *p;
  const char *end;
  bool at_end() const { return p >= end; }
  unsigned char peek() const { return static_cast<unsigned char>(*p); }
  // The length test comes first so that the comparison stays inside the window. It needs p at or
  // before end, since a negative difference would become a huge size_t.
  bool starts(std::string_view lower_text) const {
    return static_cast<size_t>(end - p) >= lower_text.size() && h_ieq_n(p, lower_text.data(), lower_text.size());
  }
  void skip_spaces() {
    while (!at_end() && h_is_space(peek())) ++p;
  }
};

// An attribute as the prescan reads it; the name and value are lowered and
// cut at kMaxText bytes, longer than any label or name looked at.
struct Attribute {
  static constexpr size_t kMaxText = 256;
  char name[kMaxText];
  size_t name_length = 0;
  char value[kMaxText];
  size_t value_length = 0;
  std::string_view name_view() const { return {name, name_length}; }
  std::string_view value_view() const { return {value, value_length}; }
};

// Bytes past the limit are dropped while the caller's cursor still moves on, so an overlong value
// is cut short but its closing quote is still found.
void append_lowered(char *text, size_t *length, unsigned char c) {
  if (*length < Attribute::kMaxText) text[(*length)++] = h_lower(static_cast<char>(c));
}

enum class Got { kAttribute, kNone, kEnd };

// "Get an attribute" of the prescan: kNone at the '>' that closes the
// tag, kEnd when the bytes run out first.
Got get_attribute(Cursor &c, Attribute *a) {
  // Resetting the lengths is enough, since the views stop there and old text in the buffers is not
  // seen. One Attribute can thus serve a whole tag.
  a->name_length = a->value_length = 0;
  while (!c.at_end() && is_space_or_slash(c.peek())) ++c.p;
  if (c.at_end()) return Got::kEnd;
  // The '>' is left unconsumed. An attribute that runs up to it is returned first, and kNone
  // follows on the next call.
  if (c.peek() == '>') return Got::kNone;
  for (;; ++c.p) {
    if (c.at_end()) return Got::kEnd;
    unsigned char b = c.peek();
    // A '=' in first place belongs to the name, so "=a=b" gives the name "=a" and the value "b".
    if (b == '=' && a->name_length != 0) break;
    if (h_is_space(b)) {
      // Spaces may stand between the name and its '='. Without a '=' after them the attribute has
      // no value, and the cursor already stands on whatever follows.
      c.skip_spaces();
      if (c.at_end()) return Got::kEnd;
      if (c.peek() != '=') return Got::kAttribute;
      break;
    }
    if (b == '/' || b == '>') return Got::kAttribute;
    append_lowered(a->name, &a->name_length, b);
  }
  ++c.p;  // the '='
  c.skip_spaces();
  if (c.at_end()) return Got::kEnd;
  unsigned char first = c.peek();
  if (first == '"' || first == '\'') {
    // Inside quotes, spaces and '>' are value text; only the same quote character ends the value.
    for (++c.p; !c.at_end(); ++c.p) {
      if (c.peek() == first) {
        ++c.p;
        return Got::kAttribute;
      }
      append_lowered(a->value, &a->value_length, c.peek());
    }
    return Got::kEnd;
  }
  if (first == '>') return Got::kAttribute;
  // An unquoted value must be ended by a space or '>' inside the window. One that reaches the end
  // may be cut in half, so it is reported as kEnd and not used.
  for (; !c.at_end(); ++c.p) {
    if (h_is_space(c.peek()) || c.peek() == '>') return Got::kAttribute;
    append_lowered(a->value, &a->value_length, c.peek());
  }
  return Got::kEnd;
}

// "Extract a character encoding from a meta element" over a content
// attribute's (lowered) value.
bool encoding_from_content(std::string_view content, HtmlEncoding *out) {
  size_t pos = 0;
  for (;;) {
    // For "text/html; charset=utf-8", found is 11, pos becomes 18 where the '=' stands, the value
    // starts at 19 and stop ends at 24, giving "utf-8".
    size_t found = content.find("charset", pos);
    if (found == std::string_view::npos) return false;
    pos = found + 7;
    while (pos < content.size() && h_is_space(static_cast<unsigned char>(content[pos]))) ++pos;
    // A "charset" with no '=' after it is passed over and the search resumes from here, so a later
    // one can still count.
    if (pos >= content.size() || content[pos] != '=') continue;
    ++pos;
    while (pos < content.size() && h_is_space(static_cast<unsigned char>(content[pos]))) ++pos;
    if (pos >= content.size()) return false;
    char quote = content[pos];
    if (quote == '"' || quote == '\'') {
      size_t close = content.find(quote, pos + 1);
      // An opening quote without its partner yields no encoding.
      if (close == std::string_view::npos) return false;
      return h_encoding_for_label(content.substr(pos + 1, close - pos - 1), out);
    }
    size_t stop = pos;
    while (stop < content.size() && !h_is_space(static_cast<unsigned char>(content[stop])) && content[stop] != ';')
      ++stop;
    return h_encoding_for_label(content.substr(pos, stop - pos), out);
  }
}

// kNothing lets the prescan go on to later tags; kEnd means the bytes ran out inside the tag,
// which stops it.
enum class Meta { kEncoding, kNothing, kEnd };

// The attributes of a <meta> tag, the cursor just past "<meta".
Meta read_meta(Cursor &c, HtmlEncoding *out) {
  // Attribute names seen, which count only the first time.
  bool seen_http_equiv = false, seen_content = false, seen_charset = false;
  bool got_pragma = false;
  // Becomes 1 when the charset came from content, which counts only alongside
  // http-equiv=content-type, and 0 when it came from a charset attribute, which stands alone. It
  // is judged after the loop because the attributes may come in either order.
  int need_pragma = -1;  // -1 not yet known
  bool have_charset = false, charset_ok = false;
  HtmlEncoding charset = HtmlEncoding::kUtf8;
  Attribute a;
  for (;;) {
    Got got = get_attribute(c, &a);
    if (got == Got::kEnd) return Meta::kEnd;
    if (got == Got::kNone) break;
    std::string_view name = a.name_view();
    if (name == "http-equiv" && !seen_http_equiv) {
      seen_http_equiv = true;
      if (a.value_view() == "content-type") got_pragma = true;
    } else if (name == "content" && !seen_content) {
      seen_content = true;
      HtmlEncoding found;
      // A charset attribute already read wins over content, even if its label was unknown; one
      // read later overwrites what content gave.
      if (!have_charset && encoding_from_content(a.value_view(), &found)) {
        have_charset = charset_ok = true;
        charset = found;
        need_pragma = 1;
      }
    } else if (name == "charset" && !seen_charset) {
      seen_charset = true;
      have_charset = true;
      charset_ok = h_encoding_for_label(a.value_view(), &charset);
      need_pragma = 0;
    }
  }
  if (need_pragma == -1 || (need_pragma == 1 && !got_pragma) || !charset_ok) return Meta::kNothing;
  // A document that can be read as ASCII-compatible bytes cannot be UTF-16.
  if (charset == HtmlEncoding::kUtf16LE || charset == HtmlEncoding::kUtf16BE) charset = HtmlEncoding::kUtf8;
  *out = charset;
  return Meta::kEncoding;
}

// Moves the cursor to the '>' ending "-->", which may share its dashes with
// the "<!--" (so "<!-->" is a whole comment); false when none comes.
bool skip_comment(Cursor &c) {
  // The caller has matched all four bytes of the opening, so this jump stays in the window. The p
  // + 2 bound keeps the three-byte test inside it too.
  for (c.p += 2; c.p + 2 < c.end; ++c.p)
    if (c.p[0] == '-' && c.p[1] == '-' && c.p[2] == '>') {
      c.p += 2;
      return true;
    }
  return false;
}

}  // namespace

bool h_encoding_for_label(std::string_view label, HtmlEncoding *out) {
  while (!label.empty() && h_is_space(static_cast<unsigned char>(label.front()))) label.remove_prefix(1);
  while (!label.empty() && h_is_space(static_cast<unsigned char>(label.back()))) label.remove_suffix(1);
  // Sizes are compared first, since the comparison reads label.size() bytes from both strings. A
  // miss leaves *out as it was, and an empty label misses because no table name is empty.
  for (const Label &known : kLabels)
    if (known.name.size() == label.size() && h_ieq_n(label.data(), known.name.data(), label.size())) {
      *out = known.encoding;
      return true;
    }
  return false;
}

size_t h_byte_order_mark(const char *bytes, size_t length, HtmlEncoding *out) {
  // Short input gives a shorter view and substr clamps to it, so a lone 0xFE or an empty input
  // matches nothing and returns 0.
  std::string_view head(bytes, length < 3 ? length : 3);
  if (head.substr(0, 3) == "\xEF\xBB\xBF") {
    *out = HtmlEncoding::kUtf8;
    return 3;
  }
  if (head.substr(0, 2) == "\xFE\xFF") {
    *out = HtmlEncoding::kUtf16BE;
    return 2;
  }
  if (head.substr(0, 2) == "\xFF\xFE") {
    *out = HtmlEncoding::kUtf16LE;
    return 2;
  }
  return 0;
}

bool h_prescan_encoding(const char *bytes, size_t length, HtmlEncoding *out) {
  Cursor c{bytes, bytes + (length < kPrescanLength ? length : kPrescanLength)};
  Attribute skipped;
  for (; !c.at_end(); ++c.p) {
    if (c.peek() != '<') continue;
    // Comments are tested before the general "<!" case, because a '>' inside a comment must not
    // end it.
    if (c.starts("<!--")) {
      if (!skip_comment(c)) return false;
    } else if (c.starts("<meta") && c.p + 5 < c.end && is_space_or_slash(static_cast<unsigned char>(c.p[5]))) {
      // The byte after the name has been checked, so "<metadata" goes to the general tag branch
      // instead.
      c.p += 5;
      Meta meta = read_meta(c, out);
      if (meta == Meta::kEncoding) return true;
      if (meta == Meta::kEnd) return false;
    } else if (c.p + 1 < c.end &&
               (h_is_alpha(static_cast<unsigned char>(c.p[1])) ||
                (c.p[1] == '/' && c.p + 2 < c.end && h_is_alpha(static_cast<unsigned char>(c.p[2]))))) {
      // Another tag: its name, then its attributes, are passed over.
      while (!c.at_end() && !h_is_space(c.peek()) && c.peek() != '>') ++c.p;
      // Attributes are parsed, not skipped to the next '>', so a quoted value holding '>' or
      // "<meta" is not mistaken for markup.
      Got got;
      while ((got = get_attribute(c, &skipped)) == Got::kAttribute) {
      }
      if (got == Got::kEnd) return false;
    } else if (c.starts("<!") || c.starts("</") || c.starts("<?")) {
      while (!c.at_end() && c.peek() != '>') ++c.p;
      if (c.at_end()) return false;
    }
  }
  return false;
}
