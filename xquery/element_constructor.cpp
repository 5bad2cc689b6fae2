// Direct element constructors: <p class="x{$n}">Hi {$n}</p> becomes
// element p { attribute class { concat('x', ($n), '') }, text { 'Hi ' }, ($n) }.
#include "xquery/item_list.h"
#include "xquery/rewrite.h"
#include "xquery/scan_chars.h"

using namespace xq;

namespace {

// An attribute value: literal runs and enclosed expressions, as one item.
void write_value(const char *start, const char *end, XqBuffer &out, XqNesting &nesting) {
  XqBuffer items;
  size_t count = 0;
  const char *p = start;
  while (p < end) {
    const char *run = p;
    while (p < end && *p != '{') ++p;
    if (p > run) {
      begin_item(items, count);
      buf_lit(items, run, static_cast<size_t>(p - run));
    }
    if (p == end) break;
    const char *close = matching_brace(p, end);
    if (!close) {  // an unmatched brace: no expression can be made of it
      nesting.failed = true;
      return;
    }
    begin_item(items, count);
    buf_byte(items, '(');
    // The expression may hold constructors of its own.
    xq_splice_into(p + 1, close, items, nesting);
    buf_byte(items, ')');
    p = close + 1;
  }
  if (count == 0) {
    buf_str(out, "''");
  } else if (count == 1) {
    buf_append_buffer(out, items);
  } else {
    buf_str(out, "concat(");
    buf_append_buffer(out, items);
    buf_str(out, ", '')");
  }
}

// The attributes between the element name and the end of the start tag.
// A byte that can start neither white space nor a name where a name is
// expected (a quote, a brace, '=' with no name) makes the rewrite fail:
// the start tag cannot be read.
void write_attributes(const char *p, const char *end, XqBuffer &out, XqNesting &nesting, size_t &count) {
  for (;;) {
    p = skip_spaces(p, end);
    if (p >= end) return;
    if (!is_name_byte(*p)) {
      nesting.failed = true;
      return;
    }
    const char *name = p;
    p = skip_name_bytes(p, end);
    const char *name_end = p;
    p = skip_spaces(p, end);
    if (p >= end || *p != '=') continue;  // a name without a value is dropped
    p = skip_spaces(p + 1, end);
    if (p >= end || !is_quote(*p)) continue;  // reading goes on at this byte
    const char *value = p + 1;
    const char *after = skip_attribute_value(p, end);
    const char *value_end = after != nullptr ? after - 1 : end;
    p = after != nullptr ? after : end;
    begin_item(out, count);
    buf_str(out, "attribute ");
    buf_put(out, name, name_end);
    buf_str(out, " { ");
    write_value(value, value_end, out, nesting);
    buf_str(out, " }");
  }
}

// Position of the '>' that ends the start tag beginning at or before `p`,
// string literals skipped; NULL when there is none.
const char *start_tag_end(const char *p, const char *end) {
  while (p < end) {
    if (is_quote(*p)) {
      p = skip_attribute_value(p, end);
      if (!p) return nullptr;
      continue;
    }
    if (*p == '>') return p;
    ++p;
  }
  return nullptr;
}

// `p` just after the start tag: position of the '<' of the matching end
// tag. Start tags of the same name count up unless they close themselves
// (<a/> opens nothing), end tags count down. Quoted values inside start
// tags and enclosed expressions (with their string literals) are skipped;
// quotes in element text are ordinary bytes, so an apostrophe in running
// text does not hide the end tag.
const char *matching_end_tag(const char *p, const char *end, std::string_view name, XqNesting &nesting) {
  int64_t open = 1;
  while (p < end) {
    if (*p == '{') {
      p = xq_enclosed_end(p, end, nesting);
      if (!p) return nullptr;
      ++p;
      continue;
    }
    if (*p != '<' || p + 1 >= end) {
      ++p;
      continue;
    }
    const char *after = p + 1;
    if (*after == '/' && starts_with(after + 1, end, name) && starts_with(after + 1 + name.size(), end, ">")) {
      if (--open == 0) return p;
      p = after + 1 + name.size() + 1;
      continue;
    }
    if (!is_name_start(*after)) {
      ++p;
      continue;
    }
    const char *tag_name_end = skip_name_bytes(after, end);
    const char *tag_end = start_tag_end(tag_name_end, end);
    if (!tag_end) return nullptr;
    if (std::string_view(after, static_cast<size_t>(tag_name_end - after)) == name && tag_end[-1] != '/') ++open;
    p = tag_end + 1;
  }
  return nullptr;
}

}  // namespace

const char *xq_translate_element(const char *p, const char *end, XqBuffer &out, XqNesting &nesting) {
  XqNestingLevel level(nesting);
  if (!level.ok()) return end;
  const char *name = p + 1;
  const char *name_end = skip_name_bytes(name, end);
  std::string_view name_text(name, static_cast<size_t>(name_end - name));
  const char *tag_end = start_tag_end(name_end, end);
  if (!tag_end) {  // no end to the start tag: left for the XPath parser to reject
    buf_put(out, p, end);
    return end;
  }
  bool empty = tag_end > name_end && tag_end[-1] == '/';
  const char *after = tag_end + 1;
  const char *content_end = nullptr;
  if (!empty) {
    content_end = matching_end_tag(after, end, name_text, nesting);
    if (!content_end) {
      buf_put(out, p, end);
      return end;
    }
  }
  XqBuffer attributes;
  size_t attribute_count = 0;
  write_attributes(name_end, empty ? tag_end - 1 : tag_end, attributes, nesting, attribute_count);
  XqBuffer content;
  size_t item_count = 0;
  if (!empty) xq_translate_content(after, content_end, content, nesting, item_count);
  buf_str(out, "element ");
  buf_str(out, name_text);
  buf_str(out, " { ");
  buf_append_buffer(out, attributes);
  if (attribute_count && item_count) buf_str(out, ", ");
  buf_append_buffer(out, content);
  buf_str(out, " }");
  return empty ? after : content_end + 2 + name_text.size() + 1;
}
