// The indentation of XML output from XSLT 2.0 on (see indent_layout.h): a
// pass over the text the serializer wrote without indentation, reading it
// as a run of start tags, end tags, text, comments and processing
// instructions, and writing it again with line breaks and indentation where
// Saxon-HE 9.9 puts them (studied on its output). The serializer's text is well-formed markup: '<'
// stands in text only escaped, and attribute values are quoted.
#include "xslt/output/indent_layout.h"

#include <cstddef>
#include <cstring>

#include "core/memory/growable_array.h"
#include "output/output_buffer.h"

namespace {

constexpr size_t kLayoutIndentWidth = 3;
// Attributes are wrapped when their measure passes this: the length of
// each name and value (unescaped, in UTF-16 units) with 8 for each
// attribute, 10 for each namespace declaration, whose name counts by its
// prefix alone.
constexpr size_t kLayoutAttributeWidth = 80;

bool layout_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool all_layout_space(std::string_view text) {
  for (char c : text)
    if (!layout_space(c)) return false;
  return true;
}

// Length of an escaped attribute value as a string of UTF-16 units: a
// reference counts one, a character beyond the BMP two.
size_t unescaped_units(std::string_view value) {
  size_t units = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c == '&') {
      const size_t end = value.find(';', i);
      if (end != std::string_view::npos) i = end;
      ++units;
    } else if ((c & 0xC0) != 0x80) {
      units += c >= 0xF0 ? 2 : 1;
    }
  }
  return units;
}

// One attribute (or namespace declaration) of a start tag: its name and
// its value without the quotes; `whole` from the name to the closing quote.
struct TagAttribute {
  std::string_view name, value, whole;
};

// Reads the attribute starting at or after `at` in a start tag; false at
// the end of the tag.
bool next_attribute(std::string_view tag, size_t *at, TagAttribute *attribute) {
  size_t i = *at;
  while (i < tag.size() && layout_space(tag[i])) ++i;
  const size_t name_start = i;
  while (i < tag.size() && tag[i] != '=' && tag[i] != '>' && tag[i] != '/' && !layout_space(tag[i])) ++i;
  if (i == name_start || i >= tag.size()) return false;
  const std::string_view name = tag.substr(name_start, i - name_start);
  while (i < tag.size() && tag[i] != '"' && tag[i] != '\'') ++i;
  if (i >= tag.size()) return false;
  const size_t close = tag.find(tag[i], i + 1);
  if (close == std::string_view::npos) return false;
  attribute->name = name;
  attribute->value = tag.substr(i + 1, close - i - 1);
  attribute->whole = tag.substr(name_start, close + 1 - name_start);
  *at = close + 1;
  return true;
}

size_t attribute_measure(const TagAttribute &attribute) {
  const std::string_view name = attribute.name;
  // A file URI counts in its short form ("file:/path", as Java spells
  // it), so that the layout does not hang on the spelling.
  const size_t value = unescaped_units(attribute.value) - (attribute.value.starts_with("file:///") ? 2 : 0);
  if (name == "xmlns") return value + 10;
  if (name.starts_with("xmlns:")) return name.size() - 6 + value + 10;
  return name.size() + value + 8;
}

// The end of the markup starting at `at` ('<'): one past its closing
// delimiter, or npos when it is not closed.
size_t quoted_markup_end(std::string_view text, size_t at) {
  char quote = 0;
  for (size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

size_t delimited_end(std::string_view text, size_t at, std::string_view close) {
  const size_t end = text.find(close, at);
  return end == std::string_view::npos ? end : end + close.size();
}

// A namespace declaration in scope from the start tag of an element at
// `level` (its content's level) on.
struct LayoutNamespace {
  size_t level;
  std::string_view prefix;
  std::string_view uri;
};

class IndentLayout {
 public:
  IndentLayout(const IndentSuppression &suppressed, OutputBuffer *out)
      : suppressed_(suppressed), out_(out), first_length_(out->length) {}
  void run(std::string_view text);

 private:
  void indent();
  // Before markup that goes on a new line where `wants_line` holds: the
  // white space held back gives way to the indentation; else it is
  // written.
  void place(bool wants_line);
  void start_tag(std::string_view tag);
  void end_tag(std::string_view tag);
  void text(std::string_view run);
  void write(std::string_view text) { buffer_append_len(out_, text.data(), text.size()); }
  // Whether suppress-indentation names the element of this start tag
  // (`name_end` past its name); keeps the tag's declarations in scope.
  bool suppressed(std::string_view tag, size_t name_end, bool empty);
  std::string_view namespace_of(std::string_view prefix) const;

  const IndentSuppression &suppressed_;
  qv::GrowableArray<LayoutNamespace, 0> in_scope_;
  OutputBuffer *out_;
  // The buffer's length when the layout began: nothing is written while
  // it stays.
  size_t first_length_;
  size_t level_ = 0;
  // Nothing written yet beyond the XML declaration's line.
  bool at_start_ = true;
  // The XML declaration ends its line when markup comes next (text runs
  // on after it).
  bool declaration_line_owed_ = false;
  // The last thing written is text: no line end follows at the end.
  bool ends_in_text_ = false;
  bool after_start_tag_ = true;
  bool after_end_tag_ = false;
  // The level of the element whose xml:space="preserve" (or whose name in
  // suppress-indentation) switched the layout off, 0 when it is on.
  size_t preserve_level_ = 0;
  std::string_view held_space_;
};

void IndentLayout::indent() {
  if (at_start_) return;
  buffer_append_char(out_, '\n');
  for (size_t i = 0; i < level_ * kLayoutIndentWidth; ++i) buffer_append_char(out_, ' ');
}

void IndentLayout::place(bool wants_line) {
  if (declaration_line_owed_) buffer_append_char(out_, '\n');
  declaration_line_owed_ = false;
  ends_in_text_ = false;
  if (wants_line && preserve_level_ == 0)
    indent();
  else
    write(held_space_);
  held_space_ = {};
  at_start_ = false;
}

std::string_view IndentLayout::namespace_of(std::string_view prefix) const {
  for (size_t i = in_scope_.size(); i-- > 0;)
    if (in_scope_[i].prefix == prefix) return in_scope_[i].uri;
  return {};
}

bool IndentLayout::suppressed(std::string_view tag, size_t name_end, bool empty) {
  TagAttribute attribute;
  for (size_t i = name_end; next_attribute(tag, &i, &attribute);) {
    const std::string_view name = attribute.name;
    if (name != "xmlns" && !name.starts_with("xmlns:")) continue;
    if (!in_scope_.push(LayoutNamespace{level_ + 1, name.substr(name.size() > 5 ? 6 : 5), attribute.value}))
      out_->error = 1;
  }
  const std::string_view qname = tag.substr(1, name_end - 1);
  const size_t colon = qname.find(':');
  const std::string_view local = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
  const std::string_view uri = namespace_of(colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon));
  bool listed = false;
  for (size_t i = 0; i < suppressed_.count && !listed; ++i) {
    const std::string_view name = suppressed_.names[i] ? suppressed_.names[i] : "";
    const size_t close = name.find('}');
    // A name whose prefix was not bound where it was read (an attribute of
    // xsl:result-document) is matched as written.
    listed = name.starts_with('{') ? close != std::string_view::npos && name.substr(1, close - 1) == uri &&
                                         name.substr(close + 1) == local
                                   : name == qname;
  }
  if (empty)
    while (!in_scope_.empty() && in_scope_.back().level > level_) in_scope_.pop();
  return listed;
}

void IndentLayout::start_tag(std::string_view tag) {
  place(after_start_tag_ || after_end_tag_);
  size_t at = 1;
  while (at < tag.size() && !layout_space(tag[at]) && tag[at] != '/' && tag[at] != '>') ++at;
  const size_t name_end = at;
  size_t count = 0, measure = 0;
  bool preserve = false;
  TagAttribute attribute;
  for (size_t i = name_end; next_attribute(tag, &i, &attribute);) {
    ++count;
    measure += attribute_measure(attribute);
    if (attribute.name == "xml:space" && attribute.value == "preserve") preserve = true;
  }
  if (count < 2 || measure <= kLayoutAttributeWidth || preserve_level_ != 0) {
    write(tag);
  } else {
    // Each attribute after the first under the first.
    const size_t column = level_ * kLayoutIndentWidth + name_end + 1;
    write(tag.substr(0, name_end));
    size_t i = name_end, last = name_end;
    for (bool first = true; next_attribute(tag, &i, &attribute); first = false, last = i) {
      if (first) {
        buffer_append_char(out_, ' ');
      } else {
        buffer_append_char(out_, '\n');
        for (size_t s = 0; s < column; ++s) buffer_append_char(out_, ' ');
      }
      write(attribute.whole);
    }
    write(tag.substr(last));
  }
  const bool empty = tag.size() >= 2 && tag[tag.size() - 2] == '/';
  if (suppressed_.count && suppressed(tag, name_end, empty)) preserve = true;
  if (empty) {
    after_start_tag_ = false;
    after_end_tag_ = true;
    return;
  }
  ++level_;
  if (preserve && preserve_level_ == 0) preserve_level_ = level_;
  after_start_tag_ = true;
  after_end_tag_ = false;
}

void IndentLayout::end_tag(std::string_view tag) {
  if (level_ > 0) --level_;
  while (!in_scope_.empty() && in_scope_.back().level > level_) in_scope_.pop();
  place(after_end_tag_);
  write(tag);
  if (preserve_level_ > level_) preserve_level_ = 0;
  after_start_tag_ = false;
  after_end_tag_ = true;
}

void IndentLayout::text(std::string_view run) {
  if (preserve_level_ == 0 && all_layout_space(run)) {
    // Kept back until the next markup tells whether indentation takes its
    // place.
    held_space_ = std::string_view(held_space_.empty() ? run.data() : held_space_.data(),
                                   held_space_.size() + run.size());
    return;
  }
  declaration_line_owed_ = false;
  place(false);
  write(run);
  ends_in_text_ = true;
  after_start_tag_ = after_end_tag_ = false;
}

void IndentLayout::run(std::string_view text) {
  size_t i = 0;
  if (text.starts_with("<?xml ") || text.starts_with("<?xml?")) {
    const size_t end = delimited_end(text, 0, "?>");
    if (end != std::string_view::npos) {
      write(text.substr(0, end));
      declaration_line_owed_ = true;
      i = end < text.size() && text[end] == '\n' ? end + 1 : end;
    }
  }
  while (i < text.size()) {
    if (text[i] != '<') {
      size_t end = text.find('<', i);
      if (end == std::string_view::npos) end = text.size();
      this->text(text.substr(i, end - i));
      i = end;
      continue;
    }
    const std::string_view rest = text.substr(i);
    size_t end;
    if (rest.starts_with("<!--") || rest.starts_with("<?")) {
      end = delimited_end(text, i, rest[1] == '?' ? "?>" : "-->");
      if (end == std::string_view::npos) break;
      // Outside the root element each stands on a line of its own.
      place(after_end_tag_ || level_ == 0);
      write(text.substr(i, end - i));
    } else if (rest.starts_with("<![CDATA[")) {
      end = delimited_end(text, i, "]]>");
      if (end == std::string_view::npos) break;
      this->text(text.substr(i, end - i));
    } else if (rest.starts_with("<!")) {
      // The document type declaration stands on a line of its own, a line
      // break before it also when nothing comes first.
      end = quoted_markup_end(text, i);
      if (end == std::string_view::npos) break;
      if (!at_start_ || declaration_line_owed_ || out_->length == first_length_) buffer_append_char(out_, '\n');
      declaration_line_owed_ = false;
      ends_in_text_ = false;
      held_space_ = {};
      write(text.substr(i, end - i));
      buffer_append_char(out_, '\n');
      at_start_ = true;
      while (end < text.size() && text[end] == '\n') ++end;
    } else if (rest.starts_with("</")) {
      end = quoted_markup_end(text, i);
      if (end == std::string_view::npos) break;
      end_tag(text.substr(i, end - i));
    } else {
      end = quoted_markup_end(text, i);
      if (end == std::string_view::npos) break;
      start_tag(text.substr(i, end - i));
    }
    i = end;
  }
  write(held_space_);
  write(text.substr(i));
  if (declaration_line_owed_ || !ends_in_text_) buffer_append_char(out_, '\n');
}

}  // namespace

void xml_indent_layout(std::string_view text, const IndentSuppression &suppressed, OutputBuffer *out) {
  IndentLayout layout(suppressed, out);
  layout.run(text);
}
