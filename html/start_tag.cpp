// Start tags: the closed-tag test, the name and its tag id, the start-tag
// rules, and the generic creation of an element with its attributes, raw
// text and RCDATA content.
#include <initializer_list>
#include <cstring>
#include <string_view>

#include "core/records/attribute.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "html/attribute_scan.h"
#include "html/bytes.h"
#include "html/char_refs.h"
#include "html/foreign_content.h"
#include "html/formatting.h"
#include "html/insertion.h"
#include "html/text_copies.h"
#include "html/tree_rules.h"

namespace {

constexpr size_t kNameBuffer = 64;

inline bool ends_tag_name(unsigned char c) { return h_is_space(c) || c == '/' || c == '>'; }

// The '>' that closes a tag whose bytes start at p, outside quotes; a quote
// counts only as the first byte other than plain space or FF after an '='.
// NULL when there is none.
char *tag_close(char *p, char *end) {
  bool after_equals = false;
  while (p < end) {
    char c = *p;
    if (c == '>') return p;
    if (c == '=') {
      after_equals = true;
    } else if (after_equals && (h_is_plain_space(static_cast<unsigned char>(c)) || c == '\f')) {
      // still waiting for the value
    } else if (after_equals && (c == '"' || c == '\'')) {
      p = static_cast<char *>(std::memchr(p + 1, c, static_cast<size_t>(end - p - 1)));
      if (!p) return nullptr;
      after_equals = false;
    } else {
      after_equals = false;
    }
    ++p;
  }
  return nullptr;
}

// Lower-cases a name into `buffer` when it fits, else into the pool; NULL
// when the pool copy fails.
char *lower_name(HtmlParserContext *ctx, const char *name, size_t length, char (&buffer)[kNameBuffer]) {
  if (length >= kNameBuffer) return h_pooled_lower(ctx->pool, name, length);
  for (size_t i = 0; i < length; ++i) buffer[i] = h_lower(name[i]);
  buffer[length] = '\0';
  return buffer;
}

bool is_raw_text_name(const HtmlParserContext *ctx, std::string_view name) {
  if (name == "script" || name == "style") return true;
  if (!ctx->html5_mode) return false;
  if (ctx->scripting && name == "noscript") return true;
  for (std::string_view raw : {"plaintext", "noframes", "title", "textarea", "iframe", "noembed", "xmp"})
    if (name == raw) return true;
  return false;
}

// The '<' of "</name" followed by TAB, LF, CR, SPACE, '/' or '>' inside the
// input, or end.
char *raw_text_end(char *p, char *end, std::string_view name) {
  while ((p = static_cast<char *>(std::memchr(p, '<', static_cast<size_t>(end - p))))) {
    char *q = p + 2;
    if (p[1] == '/' && static_cast<size_t>(end - q) > name.size() && h_ieq_n(q, name.data(), name.size())) {
      unsigned char t = static_cast<unsigned char>(q[name.size()]);
      if (h_is_plain_space(t) || t == '/' || t == '>') return p;
    }
    ++p;
  }
  return end;
}


// The text node of raw-text content, or NULL.
QuorvelNode *raw_text_node(HtmlParserContext *ctx, std::string_view name, char *content, char *content_end) {
  size_t length = static_cast<size_t>(content_end - content);
  if (length == 0) return nullptr;
  QuorvelTextRecord *text = nullptr;
  if (!ctx->html5_mode) {
    *content_end = '\0';
    text = quorvel_text_create_borrowed(content, length, ctx->pool, ctx->document);
  } else {
    size_t out = 0;
    char *copy = name == "title" || name == "textarea"
                     ? h_decode_ex(ctx->pool, content, content_end, 0, 1, &out)
                     : h_nul_fffd_copy(ctx->pool, content, length, &out);
    if (copy && out) text = quorvel_text_create_borrowed(copy, out, ctx->pool, ctx->document);
  }
  return text ? &text->header : nullptr;
}

// Takes the content of a raw-text element and skips its end tag; returns
// the byte after it.
char *raw_text(HtmlScan &s, QuorvelElement *element, std::string_view name, char *content) {
  HtmlParserContext *ctx = s.ctx;
  char *content_end;
  if (name == "plaintext")
    content_end = s.end;
  else if (ctx->html5_mode && name == "script")
    content_end = const_cast<char *>(h_script_scan(content, s.end));
  else
    content_end = raw_text_end(content, s.end, name);
  if (ctx->html5_mode && name == "textarea" && content < content_end && *content == '\n') ++content;
  bool has_end_tag = content_end < s.end;
  if (QuorvelNode *text = raw_text_node(ctx, name, content, content_end)) {
    if (name == "plaintext") h_reconstruct(ctx);
    QuorvelElement *target = name == "plaintext" && ctx->depth ? h_top(ctx) : element;
    quorvel_element_append_child_hint_doc(target, text, ctx->document, nullptr);
  }
  h_pop_if_top(ctx, element);
  if (!has_end_tag) return s.end;
  char *gt = tag_close(content_end + 1, s.end);
  return gt ? gt + 1 : s.end;
}

// After pre and listing (HTML5): one LF, or a reference to U+000A with ';',
// directly after the start tag is skipped.
char *skip_leading_newline(char *p, char *end) {
  if (p < end && *p == '\n') return p + 1;
  if (end - p < 5 || p[0] != '&' || p[1] != '#') return p;
  char *q = p + 2;
  bool hex = *q == 'x' || *q == 'X';
  if (hex) ++q;
  char *digits = q;
  unsigned long value = 0;
  while (q < end && (h_is_digit(static_cast<unsigned char>(*q)) ||
                     (hex && (*q | 0x20) >= 'a' && (*q | 0x20) <= 'f'))) {
    unsigned d = h_is_digit(static_cast<unsigned char>(*q)) ? static_cast<unsigned>(*q - '0')
                                                             : static_cast<unsigned>((*q | 0x20) - 'a' + 10);
    if (value <= 0xFFFF) value = value * (hex ? 16 : 10) + d;
    ++q;
  }
  if (q == digits || q >= end || *q != ';' || value != 10) return p;
  return q + 1;
}

// Reads the attributes onto the element; returns the byte after the tag,
// or NULL when a name cannot be allocated. *self_closing tells how it ended.
char *read_attributes(HtmlParserContext *ctx, QuorvelElement *element, int kind, const char *p, char *end,
                      bool *self_closing) {
  HtmlAttributeToken token;
  QuorvelAttribute *last = nullptr;
  HtmlAttrStep step;
  while ((step = h_next_attribute(&p, end, true, &token)) == HtmlAttrStep::kAttribute) {
    char buffer[kNameBuffer];
    char *name = lower_name(ctx, token.name, token.name_length, buffer);
    if (!name) return nullptr;
    size_t name_length = token.name_length;
    if (kind) {
      std::string_view foreign = h_attr_name(kind, std::string_view(name, name_length));
      if (!foreign.empty()) {
        name = const_cast<char *>(foreign.data());
        name_length = foreign.size();
      }
    }
    const char *value = token.value ? token.value : "";
    size_t value_length = token.value_length;
    if (value_length && std::memchr(value, '&', value_length)) {
      value = h_decode_ex(ctx->pool, value, value + value_length, 1, ctx->html5_mode, &value_length);
      if (!value) return nullptr;
    }
    QuorvelAttribute *added = quorvel_element_add_attribute_as_given(
        element, name, name_length, value, value_length, ctx->pool, ctx->document, last);
    if (!added) return nullptr;
    last = added;
  }
  *self_closing = step == HtmlAttrStep::kSelfClosingEnd;
  return const_cast<char *>(p);
}

char *stop(HtmlScan &s) {
  s.stopped = true;
  s.text_start = s.end;
  return s.end;
}

}  // namespace

int h_is_raw(const char *name) {
  std::string_view n(name);
  return n == "script" || n == "style";
}

char *h_scan_start_tag(HtmlScan &s, char *lt) {
  HtmlParserContext *ctx = s.ctx;
  if (ctx->html5_mode && !ctx->content_started && h_all_space_or_nul(s.text_start, lt)) h_drop_text(s, lt);
  ctx->content_started = 1;
  if (ctx->html5_mode && ctx->frameset_ok && !h_all_space_or_nul(s.text_start, lt)) ctx->frameset_ok = 0;
  if (ctx->html5_mode && !tag_close(lt + 1, s.end)) {
    h_flush_text(s, lt, HtmlFlush::kPlain);
    return stop(s);
  }

  char *name_end = lt + 1;
  while (name_end < s.end && !ends_tag_name(static_cast<unsigned char>(*name_end))) ++name_end;
  size_t length = static_cast<size_t>(name_end - (lt + 1));
  char buffer[kNameBuffer];
  char *lowered = lower_name(ctx, lt + 1, length, buffer);
  if (!lowered) return stop(s);
  if (ctx->html5_mode && std::string_view(lowered, length) == "image") {
    std::memcpy(lowered, "img", 4);
    length = 3;
  }
  uint8_t id = h_tag_lookup(lowered, length);
  // A long name was lowered into the pool already.
  const char *name = length < kNameBuffer ? h_pooled_tag_name(ctx, lowered, length, id) : lowered;
  if (!name) return stop(s);
  ctx->input_hidden = ctx->html5_mode && id == h_id_input && h_input_type_hidden(name_end, s.end);
  if (ctx->html5_mode && ctx->frameset_ok && id != kHtmlUnknownTag && (h_tag_infos[id].content_class & 2) &&
      !(id == h_id_input && ctx->input_hidden))
    ctx->frameset_ok = 0;

  HtmlStartTag tag{lt, name, length, id, name_end, s.end};
  if (h_start_tag_rules(s, tag) == HtmlStartAction::kConsumed) {
    char *gt = static_cast<char *>(std::memchr(name_end, '>', static_cast<size_t>(s.end - name_end)));
    return gt ? gt + 1 : s.end;
  }

  if (tag.ns) {
    QuorvelElement *element = h_open_foreign(ctx, tag.name, tag.ns);
    if (!element) return stop(s);
    bool self_closing = false;
    char *after = read_attributes(ctx, element, tag.ns, name_end, s.end, &self_closing);
    if (!after) return stop(s);
    if (self_closing) h_pop_if_top(ctx, element);
    return after;
  }
  QuorvelElement *element = h_open_element_borrowed(ctx, tag.name, tag.id);
  if (!element) return stop(s);
  h_after_create(ctx, element, tag.id);
  bool self_closing = false;
  char *after = read_attributes(ctx, element, 0, name_end, s.end, &self_closing);
  if (!after) return stop(s);

  std::string_view n(tag.name, tag.name_length);
  if (!self_closing && is_raw_text_name(ctx, n)) return raw_text(s, element, n, after);
  if (!self_closing && !h_is_void_id(tag.id)) h_note_formatting(ctx, element, tag.id);
  if (h_is_void_id(tag.id) || (self_closing && !ctx->html5_mode)) h_pop_if_top(ctx, element);
  if (ctx->html5_mode && !self_closing && (tag.id == h_id_pre || tag.id == h_id_listing))
    after = skip_leading_newline(after, s.end);
  return after;
}
