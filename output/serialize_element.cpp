// The element writer: a depth-first walk over an element's subtree with an
// explicit frame stack, writing start tags on the way down, children
// through the node-kind table, and end tags on the way back, under the
// XML, HTML and XHTML rules of indentation, line breaks and empty elements.
#include <cstring>

#include "core/records/attribute.h"
#include "core/records/element.h"
#include "output/html_elements.h"
#include "output/plain_writer.h"
#include "core/tree/node_writers.h"
#include "output/serialize_namespaces.h"
#include "output/serialize_start_tag.h"
#include "output/serialize_write.h"
#include "output/serializer_frames.h"
#include "output/subtree_walk.h"
#include "output/text_mapping.h"

namespace {

constexpr std::string_view kMetaStart = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=";
constexpr std::string_view kMetaEnd = "\" />";

// Verbatim text does not count, so write_child() neither gathers it for a CDATA section nor treats
// it as raw text; it goes to the writer for its node kind.
bool is_texty(const QuorvelNode *node) {
  return (node->kind == QUORVEL_NODE_TEXT && !(node->flags & kTextFlagVerbatim)) ||
         node->kind == QUORVEL_NODE_CDATA;
}

// Text of a text node or CDATA section.
std::string_view texty_content(const QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_TEXT) return text_record_view(reinterpret_cast<const QuorvelTextRecord *>(node));
  const char *content = reinterpret_cast<const QuorvelCdataRecord *>(node)->content;
  return content ? std::string_view(content) : std::string_view();
}

// Folds A to Z by hand, so the locale plays no part. A null `a`, as for a missing attribute,
// compares unequal, and the length test keeps a[i] inside the string.
bool ascii_equal_ignoring_case(const char *a, std::string_view b) {
  if (!a || std::strlen(a) != b.size()) return false;
  for (size_t i = 0; i < b.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Looks at direct children alone. The local name must be exactly "meta", while the http-equiv
// value is compared ignoring case.
bool has_content_type_meta(QuorvelElement *head) {
  for (QuorvelNode *c = element_first_child(head); c; c = next_sibling_of(c)) {
    if (c->kind != QUORVEL_NODE_ELEMENT) continue;
    auto *child = reinterpret_cast<QuorvelElement *>(c);
    const char *name = element_local_name(child);
    if (name && std::strcmp(name, "meta") == 0 &&
        ascii_equal_ignoring_case(quorvel_element_attribute(child, "http-equiv"), "Content-Type"))
      return true;
  }
  return false;
}

bool has_list_declarations(const QuorvelElement *element) {
  const ElementExtension *extension = element_extension_link(element);
  return extension && extension->namespaces;
}

// Mixed content: a CDATA child, or a text child holding more than white
// space (any text child when whitespace counts as content).
bool children_make_inline(const QuorvelElement *element, bool whitespace_is_content) {
  for (const QuorvelNode *c = element_first_child(element); c; c = next_sibling_of(c)) {
    if (c->kind == QUORVEL_NODE_CDATA) return true;
    if (c->kind != QUORVEL_NODE_TEXT) continue;
    if (whitespace_is_content || !is_blank(text_record_view(reinterpret_cast<const QuorvelTextRecord *>(c))))
      return true;
  }
  return false;
}

// At least two children, the last of them not text.
bool ends_with_block_child(const QuorvelElement *element) {
  // A text followed by an element gives true, an element followed by a text gives false, and a
  // lone child gives false whatever its kind.
  const QuorvelNode *first = element_first_child(element);
  if (!first || !next_sibling_of(first)) return false;
  const QuorvelNode *last = first;
  for (const QuorvelNode *c = first; c; c = next_sibling_of(c)) last = c;
  return last->kind != QUORVEL_NODE_TEXT;
}

// Holds the state of one walk. For an element, enter() either writes it whole or has open() push a
// frame; its other children then arrive through leaf(), and close() writes the end tag and pops.
// The frame carries what close() and the children need: the name, the namespace scope to go back
// to, and whether children stay on the line. open() raises out_->depth and close() lowers it.
// Failures are recorded in out_->error, which failed() reports.
class ElementWriter {
 public:
  ElementWriter(OutputBuffer *out, QuorvelElement *start, bool top) : out_(out), start_(start), top_(top) {}

  void run();

  // The walk's calls (output/subtree_walk.h). enter() writes the element
  // whole (returning false) or opens it, leaving a frame for its children
  // on the stack (returning true).
  bool enter(QuorvelElement *element);
  QuorvelElement *close();
  void leaf(QuorvelNode *child) { write_child(frames_.top(), child); }
  bool failed() const { return out_->error != 0; }

 private:
  void write_child(SerializerFrame *frame, QuorvelNode *child);
  void close(SerializerFrame *frame);

  bool is_cdata_element(QuorvelElement *element, const QualifiedName &name) const;
  bool wants_meta(QuorvelElement *element, const QualifiedName &name) const;
  void write_meta();
  void write_end_tag(const QualifiedName &name);
  // An element the html method writes without an end tag (the xhtml
  // method, which also sets `html`, closes every element).
  bool html_void(uint8_t html_flags) const { return out_->html && !out_->xhtml && (html_flags & kHtmlVoid); }
  void write_raw_text(std::string_view text);
  void break_after_compact(QuorvelElement *element, bool is_top, bool indent);
  void write_compact(QuorvelElement *element, const QualifiedName &name, const QuorvelTextRecord *text,
                     bool is_top, bool inline_context, const uint8_t *inherited);
  void write_empty(QuorvelElement *element, const QualifiedName &name, bool is_top, bool inline_context,
                   bool meta);
  void write_single_text(QuorvelElement *element, const QualifiedName &name, QuorvelNode *text, bool is_top,
                         bool inline_context, bool raw_text);
  void write_text_only_cdata(const QualifiedName &name, std::string_view text);
  void open(QuorvelElement *element, const QualifiedName &name, SerializerFrame *parent, uint8_t html_flags,
            uint8_t default_namespace, bool meta, NamespaceFixup::Mark scope);

  OutputBuffer *out_;
  NamespaceFixup fixup_;
  QuorvelElement *start_;
  bool top_;
  FrameStack frames_;
  bool owed_newline_ = false;
};

void ElementWriter::run() {
  if (!frames_.init() || !fixup_.begin(start_, out_)) {
    out_->error = 1;
    return;
  }
  walk_subtree(start_, *this);
}

QuorvelElement *ElementWriter::close() {
  SerializerFrame *frame = frames_.top();
  if (!frame) return nullptr;
  // Read first, since the call below pops the frame.
  QuorvelElement *closed = frame->element;
  close(frame);
  return closed;
}

// A listed name is a lexical QName, matched by prefix and local name, or
// an expanded name "{uri}local" ("{}local": no namespace), matched by
// namespace and local name whatever the prefix.
bool ElementWriter::is_cdata_element(QuorvelElement *element, const QualifiedName &name) const {
  for (uint64_t i = 0; i < out_->cdata_element_count; ++i) {
    const char *wanted = out_->cdata_elements[i];
    if (!wanted) continue;
    const std::string_view w = wanted;
    if (w.starts_with('{')) {
      const size_t close = w.find('}');
      // In "{urn:x}b" the brace closes at index 6, so the local part is "b" and substr(1, 5) is
      // "urn:x". An element without a namespace compares as the empty string, which is how "{}b"
      // matches it. An entry with no closing brace matches nothing.
      if (close == std::string_view::npos || w.substr(close + 1) != name.local) continue;
      const char *uri = element_namespace_uncached(element);
      if (w.substr(1, close - 1) == std::string_view(uri ? uri : "")) return true;
    } else if (name.prefix.empty()) {
      if (w == name.local) return true;
    } else if (w.size() == name.size() && w.starts_with(name.prefix) && w[name.prefix.size()] == ':' &&
               w.substr(name.prefix.size() + 1) == name.local) {
      return true;
    }
  }
  return false;
}

// An XHTML head, child of the starting element html, without a
// Content-Type meta element of its own.
bool ElementWriter::wants_meta(QuorvelElement *element, const QualifiedName &name) const {
  // enter() asks before the element has a frame of its own, so a single frame holding start_ means
  // that the element is a direct child of start_. An xhtml value of 2 gets no meta element.
  if (out_->xhtml != 1 || frames_.size() != 1 || frames_.top()->element != start_) return false;
  const char *start_name = element_local_name(start_);
  return name.local == "head" && start_name && std::strcmp(start_name, "html") == 0 &&
         !has_content_type_meta(element);
}

void ElementWriter::write_meta() {
  out_text(out_, kMetaStart);
  out_cstr(out_, out_->encoding ? out_->encoding : "UTF-8");
  out_text(out_, kMetaEnd);
}

void ElementWriter::write_end_tag(const QualifiedName &name) { out_end_tag(out_, name); }

bool ElementWriter::enter(QuorvelElement *element) {
  SerializerFrame *parent = frames_.top();
  const bool inline_context = parent && parent->children_inline;
  const bool is_top = element == start_ && top_;
  const QualifiedName name = element_qualified_name(element);
  const uint8_t html_flags = out_->html ? html_elem_sem_flags(element) : 0;
  const bool raw_text = (html_flags & kHtmlRawText) != 0;
  const uint8_t inherited = parent ? parent->default_namespace : uint8_t{kDefaultUndeclared};
  const bool meta = out_->xhtml && wants_meta(element, name);
  // Text gathered for the parent's CDATA section comes before this child in the document, so it
  // must be written before the child's start tag.
  if (parent) cdata_text_flush(parent, out_);

  // The declarations the element's names need beyond what the output has
  // in force; they stay in scope until the element is written.
  const NamespaceFixup::Mark scope = fixup_.mark();
  const bool fixing = fixup_.active();
  // With the fixup active, it works out the missing declarations and may fail. Without it, XML
  // output treats a name that is not bound as an error, and HTML output is not checked.
  if (fixing ? !fixup_.enter(element, name) : !out_->html && !names_bound_without_fixup(element, name)) {
    out_->error = 1;
    return false;
  }
  const ScratchArray<NamespaceBinding> *needed = fixing ? &fixup_.needed() : nullptr;

  QuorvelNode *first = element_first_child(element);
  // An HTML void element given content anyway: the content is written
  // and the end tag is not (close() leaves it out).
  const bool void_with_content = first && html_void(html_flags);
  const bool only_text = first && first->kind == QUORVEL_NODE_TEXT && !next_sibling_of(first);
  const bool single_text_form = only_text && !out_->collapse_newlines && !meta && !void_with_content;
  // The compact form suits a start tag that is nothing but the name, hence no attributes, no
  // declarations of its own and none asked for by the fixup. Raw text is kept out because
  // write_compact() would escape it.
  if (single_text_form && !raw_text && !attribute_first(element) && !has_list_declarations(element) &&
      (!needed || needed->size() == 0)) {
    write_compact(element, name, reinterpret_cast<QuorvelTextRecord *>(first), is_top, inline_context,
                  fixing ? nullptr : &inherited);
    // An element written whole gives up its namespace scope here. An opened one stores the mark in
    // its frame, and close() restores it after the end tag.
    fixup_.restore(scope);
    return false;
  }

  if (!is_top && !inline_context && out_->indent_width > 0) buffer_append_indent(out_);
  // The start tag is left without its closing bracket, so that the forms below can choose how to
  // end it. The returned default-namespace state goes into the frame and is what the children see
  // as inherited.
  const uint8_t default_namespace =
      write_start_tag(out_, element, name, inherited, needed, fixing ? &fixup_.renames() : nullptr);
  if (!first) {
    write_empty(element, name, is_top, inline_context, meta);
    fixup_.restore(scope);
    return false;
  }
  if (single_text_form) {
    write_single_text(element, name, first, is_top, inline_context, raw_text);
    fixup_.restore(scope);
    return false;
  }
  open(element, name, parent, html_flags, default_namespace, meta, scope);
  // When open() cannot push a frame it sets the error, and returning true would then promise a
  // frame that is not there.
  return !out_->error;
}

// The text of an HTML raw-text element (script, style): unescaped, through
// the character map when there is one.
void ElementWriter::write_raw_text(std::string_view text) {
  if (out_maps_text(out_, text))
    write_mapped_text(out_, text, TextEscape::kNone);
  else
    out_text(out_, text);
}

// C2: nothing for empty text, white space as it is, anything else as a
// CDATA section.
void ElementWriter::write_text_only_cdata(const QualifiedName &name, std::string_view text) {
  // The caller must leave the start tag unclosed, as its bracket is written here.
  out_char(out_, '>');
  if (!text.empty()) {
    if (is_blank(text))
      out_text(out_, text);
    else
      write_cdata_section(out_, text);
  }
  write_end_tag(name);
}

// The line break after an element written compact: when indenting, and
// under the html rules after the elements that end a line (as the other
// forms break, never in unindented output).
void ElementWriter::break_after_compact(QuorvelElement *element, bool is_top, bool indent) {
  if (is_top || out_->indent_width < 1) return;
  if (indent || (out_->html && html_break_after_elem(element))) out_char(out_, '\n');
}

// An element without attributes or declarations whose only child is text,
// written in one reserved run.
void ElementWriter::write_compact(QuorvelElement *element, const QualifiedName &name, const QuorvelTextRecord *text,
                                  bool is_top, bool inline_context, const uint8_t *inherited) {
  const std::string_view content = text_record_view(text);
  const bool verbatim = (text->header.flags & kTextFlagVerbatim) != 0;
  // Namespace markup a declaration-free element may still need (the
  // fixup, when it runs, has found it needs none).
  std::string_view implied;
  if (inherited && needs_default_undeclaration(element, name, *inherited))
    implied = " xmlns=\"\"";
  else if (inherited && needs_xhtml_namespace(out_, element, name))
    implied = " xmlns=\"http://www.w3.org/1999/xhtml\"";

  const bool html = out_->html != 0;
  const bool indent = !is_top && out_->indent_width >= 1 && !inline_context && (!html || out_->indent_html);
  if (indent) buffer_append_indent(out_);
  if (out_->cdata_element_count && !verbatim && is_cdata_element(element, name)) {
    // Room is counted without the closing bracket, which write_text_only_cdata() adds. The
    // mapped-text branch below writes that bracket itself and so asks for one byte more.
    if (out_room(out_, name.size() + implied.size() + 1)) {
      char *w = put_qualified_name(put_bytes(out_end(out_), "<", 1), name);
      out_commit(out_, put_bytes(w, implied.data(), implied.size()));
    }
    write_text_only_cdata(name, content);
    if (indent) out_char(out_, '\n');
    return;
  }
  if (!verbatim && out_maps_text(out_, content)) {
    if (out_room(out_, name.size() + implied.size() + 2)) {
      char *w = put_qualified_name(put_bytes(out_end(out_), "<", 1), name);
      out_commit(out_, put_bytes(put_bytes(w, implied.data(), implied.size()), ">", 1));
    }
    write_mapped_text(out_, content, TextEscape::kText);
    write_end_tag(name);
    break_after_compact(element, is_top, indent);
    return;
  }
  // The brackets and the slash around the two names take five bytes, and six are reserved. For the
  // name "b" with nothing implied that is 2 + 0 + 6 = 8 bytes for the 7 written around the
  // content.
  const size_t markup = 2 * name.size() + implied.size() + 6;
  // Reserves the content at its worst growth under escaping, because the writes through `w` below
  // do no checks of their own. Nothing counts as output until out_commit() is called, so a failed
  // reservation leaves no half-written tag.
  if (!out_room_escaped(out_, content.size(), kTextEscapeFactor, markup)) return;
  char *w = put_qualified_name(put_bytes(out_end(out_), "<", 1), name);
  w = put_bytes(w, implied.data(), implied.size());
  *w++ = '>';
  w = verbatim ? put_bytes(w, content.data(), content.size()) : escape_text(w, content.data(), content.size());
  w = put_qualified_name(put_bytes(w, "</", 2), name);
  *w++ = '>';
  out_commit(out_, w);
  break_after_compact(element, is_top, indent);
}

// Ends a start tag that is still open. XHTML output has html set as well, so its branches must be
// tested first. Plain HTML leaves out the end tag for void elements such as br and writes it for
// others such as div; XML closes the element in its start tag unless expand_empty asks for a
// separate end tag.
void ElementWriter::write_empty(QuorvelElement *element, const QualifiedName &name, bool is_top, bool inline_context,
                                bool meta) {
  const bool xhtml = out_->xhtml != 0;
  const bool html = out_->html != 0;
  if (xhtml && meta) {
    out_char(out_, '>');
    if (out_->indent_width > 0) {
      out_newline(out_);
      // An empty element never raises depth, so the extra level for its one line of content is
      // added by hand.
      out_indent_deeper(out_, 1);
    }
    write_meta();
    if (out_->indent_width > 0) out_newline(out_);
    write_end_tag(name);
  } else if (xhtml && xhtml_is_empty_elem(element, out_->xhtml == 2)) {
    out_text(out_, out_->xhtml_tight_empty ? "/>" : " />");
  } else if (xhtml) {
    out_char(out_, '>');
    write_end_tag(name);
  } else if (html) {
    out_char(out_, '>');
    if (!(html_elem_sem_flags(element) & kHtmlVoid)) write_end_tag(name);
  } else if (out_->expand_empty) {
    out_char(out_, '>');
    write_end_tag(name);
  } else {
    out_text(out_, "/>");
  }
  if (is_top) return;
  // XHTML takes the XML rule here, a line break unless the context is inline, while plain HTML
  // decides by element.
  if (html && !xhtml) {
    if (html_break_after_elem(element)) out_newline(out_);
  } else if (!inline_context) {
    out_newline(out_);
  }
}

void ElementWriter::write_single_text(QuorvelElement *element, const QualifiedName &name, QuorvelNode *text,
                                      bool is_top, bool inline_context, bool raw_text) {
  const std::string_view content = text_record_view(reinterpret_cast<QuorvelTextRecord *>(text));
  const bool verbatim = (text->flags & kTextFlagVerbatim) != 0;
  if (out_->cdata_element_count && !verbatim && is_cdata_element(element, name)) {
    write_text_only_cdata(name, content);
  } else {
    out_char(out_, '>');
    // The CDATA list above takes precedence over this. Raw-text elements leave through the early
    // return and so get no line break from here, even when indenting.
    if (out_->html && raw_text) {
      write_raw_text(content);
      write_end_tag(name);
      return;
    }
    serialize_text_internal(text, out_);
    write_end_tag(name);
  }
  if (out_->indent_width == 0 || is_top) return;
  if (out_->html ? html_break_after_elem(element) : !inline_context) out_newline(out_);
}

void ElementWriter::open(QuorvelElement *element, const QualifiedName &name, SerializerFrame *parent,
                         uint8_t html_flags, uint8_t default_namespace, bool meta, NamespaceFixup::Mark scope) {
  const bool inherited_inline = parent && parent->children_inline;
  SerializerFrame *frame = frames_.push();
  if (!frame) {
    out_->error = 1;
    return;
  }
  frame->element = element;
  frame->name = name;
  frame->default_namespace = default_namespace;
  frame->scope_model = scope.model;
  frame->scope_output = scope.output;
  frame->raw_text = (html_flags & kHtmlRawText) != 0;
  frame->cdata_element = out_->cdata_element_count && is_cdata_element(element, name);
  out_char(out_, '>');

  const bool scan = out_->indent_width > 0 && !out_->collapse_newlines;
  // Inline layout is handed down: when a p holds both text and a b, the children of b stay on the
  // line too, although b itself may hold no text. A line break added there would change the mixed
  // content.
  auto decide_inline = [&] {
    const bool mixed = scan && children_make_inline(element, out_->whitespace_text_is_content);
    return mixed || inherited_inline;
  };
  // Names beginning with p, among them p and pre, are kept out of the block rules used below.
  const bool block = (html_flags & kHtmlBlock) && !(name.local.size() && name.local[0] == 'p');
  if (!out_->html) {
    frame->children_inline = decide_inline();
    if (!frame->children_inline) out_newline(out_);
  } else if (!out_->indent_html) {
    frame->children_inline = 1;
    if (block && html_block_opens_lines(element)) out_newline(out_);
    frame->block_lines = block && ends_with_block_child(element);
  } else {
    const bool child_lines = html_block_child_needs_lines(element);
    if (html_block_opens_lines(element) || child_lines) {
      frame->children_inline = decide_inline();
      out_newline(out_);
    } else {
      frame->children_inline = 1;
    }
    // block_lines makes close() put the end tag on a line of its own. A child that needs lines is
    // enough to set it, even when the element is not a block.
    frame->block_lines = (block && ends_with_block_child(element)) || child_lines;
  }
  if (meta) {
    // The meta element goes before the first child, while depth is still that of the head, hence
    // the one level added by hand. Inline or unindented output gets it without line breaks.
    if (frame->children_inline || out_->indent_width < 1) {
      write_meta();
    } else {
      out_indent_deeper(out_, 1);
      write_meta();
      out_newline(out_);
    }
  }
  // Raised only once the frame is on the stack, so that it pairs with the decrement in close(); a
  // failed push leaves the count as it was.
  ++out_->depth;
}

void ElementWriter::write_child(SerializerFrame *frame, QuorvelNode *child) {
  // Text without indentation or line rules, outside CDATA-section and raw
  // text elements: escaped and written as it stands.
  if (child->kind == QUORVEL_NODE_TEXT && out_->indent_width <= 0 && !out_->collapse_newlines &&
      !frame->cdata_element && !frame->raw_text) {
    cdata_text_flush(frame, out_);
    serialize_text_internal(child, out_);
    return;
  }
  const bool html = out_->html != 0;
  const bool indented = out_->indent_width > 0 && (!html || out_->indent_html);
  if (child->kind == QUORVEL_NODE_TEXT && (indented || out_->collapse_newlines)) {
    const bool blank = is_blank(text_record_view(reinterpret_cast<QuorvelTextRecord *>(child)));
    // Indentation supplies its own white space, so blank text between children on separate lines
    // is dropped. Inside inline content it is kept, because there it separates words.
    if (indented && !frame->children_inline && blank) return;
    if (out_->collapse_newlines && out_->indent_width > 0 && !blank) {
      // Gives the text a line of its own without adding a blank one when the output already stands
      // at a line start. The line end is owed until the text has been written.
      if (!out_ends_with_newline(out_)) out_char(out_, '\n');
      buffer_append_indent(out_);
      owed_newline_ = true;
    }
  }
  const bool texty = is_texty(child);
  // Neighbouring text and CDATA children collect in the frame: a text "a" followed by a CDATA "b"
  // is gathered as "ab". The run is written when another kind of child, a nested element or the
  // end tag follows.
  if (frame->cdata_element && texty) {
    if (!cdata_text_append(frame, texty_content(child))) out_->error = 1;
    return;
  }
  cdata_text_flush(frame, out_);
  const bool markup_leaf = child->kind == QUORVEL_NODE_COMMENT || child->kind == QUORVEL_NODE_PI;
  if (markup_leaf && out_->indent_width >= 1 && !frame->children_inline && (!html || out_->indent_html)) {
    buffer_append_indent(out_);
    node_vtable(child->kind)->serialize(child, out_);
    out_newline(out_);
    return;
  }
  if (texty && html && frame->raw_text) {
    write_raw_text(texty_content(child));
    return;
  }
  // A node kind without a table entry is passed over without an error.
  if (const NodeVtable *vtable = node_vtable(child->kind)) vtable->serialize(child, out_);
  if (texty && owed_newline_) {
    out_newline(out_);
    owed_newline_ = false;
  }
}

void ElementWriter::close(SerializerFrame *frame) {
  // Lowered before anything is indented, so the end tag lines up with its start tag: children
  // written at depth 3 are followed by an end tag at depth 2.
  --out_->depth;
  cdata_text_flush(frame, out_);
  QuorvelElement *element = frame->element;
  const QualifiedName name = frame->name;
  const bool html = out_->html != 0;
  if (html) {
    if (frame->block_lines) {
      if (!out_->indent_html) {
        out_newline(out_);
      } else {
        if (!out_ends_with_newline(out_)) out_newline(out_);
        buffer_append_indent(out_);
      }
    }
  } else if (out_->indent_width > 0 && !frame->children_inline) {
    buffer_append_indent(out_);
  }
  if (!html || !html_void(html_elem_sem_flags(element))) write_end_tag(name);
  // Has to follow the end tag, since the declarations made on this element are in force up to
  // there.
  fixup_.restore({frame->scope_model, frame->scope_output});
  // Popped before top() is asked again below, so that `parent` is the enclosing element and not
  // this one.
  frames_.pop();
  if (element == start_ && top_) return;
  if (out_->indent_width < 1 || (out_->collapse_newlines && out_ends_with_newline(out_))) return;
  SerializerFrame *parent = frames_.top();
  const bool inline_context = parent && parent->children_inline;
  bool newline;
  if (html) {
    newline = html_break_after_elem(element);
  } else {
    // White space between elements is dropped in indented output, so only
    // a text that will be written keeps the line break away.
    const QuorvelNode *next = next_sibling_of(&element->header);
    while (next && next->kind == QUORVEL_NODE_TEXT &&
           is_blank(text_record_view(reinterpret_cast<const QuorvelTextRecord *>(next))))
      next = next_sibling_of(next);
    // An element followed by blanks and then another element gets a line break. One followed by a
    // text such as " tail" does not, as the break would add white space to that text.
    newline = !inline_context && (!next || next->kind != QUORVEL_NODE_TEXT);
  }
  if (newline) out_char(out_, '\n');
}

}  // namespace

void serialize_element_general(QuorvelElement *element, OutputBuffer *out, bool top) {
  // A null argument, another node kind or an element without a local name writes nothing and sets
  // no error.
  if (!element || !out || element->header.kind != QUORVEL_NODE_ELEMENT || !element_local_name(element)) return;
  ElementWriter writer(out, element, top);
  writer.run();
}

void serialize_element_internal(QuorvelElement *element, OutputBuffer *out, bool top) {
  if (!element || !out || element->header.kind != QUORVEL_NODE_ELEMENT || !element_local_name(element)) return;
  // The choice depends on the buffer's settings and not on the element, so it comes out the same
  // for elements written under the same settings.
  if (plain_writer_covers(out))
    plain_write_element(element, out);
  else
    serialize_element_general(element, out, top);
}
