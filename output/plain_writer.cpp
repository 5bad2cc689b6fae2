// The plain element writer (see plain_writer.h): a depth-first walk with an
// explicit stack of open elements, writing through a cursor that reserves
// room once per node.
#include "output/plain_writer.h"

#include "core/memory/growable_array.h"
#include "core/records/attribute.h"
#include "core/tree/node_writers.h"
#include "output/escape_blocks.h"
#include "output/serialize_namespaces.h"
#include "output/serialize_start_tag.h"
#include "output/serialize_write.h"
#include "output/serializer_frames.h"
#include "output/subtree_walk.h"
#include "output/write_cursor.h"

namespace {

// An element whose children are being written (its name is read again
// for the end tag: a wider record, copied on every push, costs more).
struct PlainOpenElement {
  QuorvelElement *element;
  uint8_t default_namespace;  // DefaultNamespaceState its children see
};

class PlainWriter {
 public:
  PlainWriter(OutputBuffer *out, QuorvelElement *start) : out_(out), cursor_(out), start_(start) {}

  void run();

  // The walk's calls (output/subtree_walk.h).
  bool enter(QuorvelElement *element);
  QuorvelElement *close();
  void leaf(QuorvelNode *node);
  bool failed() const { return out_->error != 0; }

 private:
  bool start_tag(QuorvelElement *element, const QualifiedName &name, uint8_t inherited, uint8_t *state);
  bool plain_attributes(QuorvelElement *element);
  void write_only_text(const QualifiedName &name, const QuorvelTextRecord *text);
  void write_text(const QuorvelTextRecord *text);
  void end_tag(const QualifiedName &name);

  OutputBuffer *out_;
  WriteCursor cursor_;
  QuorvelElement *start_;
  NamespaceFixup fixup_;
  bool fixing_ = false;
  qv::GrowableArray<PlainOpenElement, 32> open_;
  // With the fixup at work: its scope sizes before each open element.
  qv::GrowableArray<NamespaceFixup::Mark, 32> scopes_;
};

// The escapers, a short run needing no replacement copied inline.
char *put_plain_text(char *p, const char *bytes, size_t count) {
  return copy_plain_block<Escape::kText>(p, bytes, count) ? p + count : escape_text(p, bytes, count);
}
char *put_plain_attribute_value(char *p, const char *bytes, size_t count) {
  return copy_plain_block<Escape::kAttribute>(p, bytes, count) ? p + count : escape_attribute(p, bytes, count, false);
}

bool declares_namespace(const QuorvelAttribute *a) {
  const char *name = a->name;
  return a->name_length >= 5 && name[0] == 'x' && name[1] == 'm' && name[2] == 'l' && name[3] == 'n' &&
         name[4] == 's' && (a->name_length == 5 || name[5] == ':');
}

// Writes the attributes as the start-tag code would when none of them is
// a declaration, has a prefix record or holds undecoded references, and
// (without the fixup, which has checked the prefixes) none has a prefix in
// its name; false (with whatever was written to be dropped) otherwise.
bool PlainWriter::plain_attributes(QuorvelElement *element) {
  for (const QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a)) {
    if (!a->name || a->prefix || (a->hash & kAttributePending) || declares_namespace(a) ||
        (!fixing_ && name_has_colon(a->name, a->name_length)))
      return false;
    const size_t length = attribute_value_length(a);
    const size_t name_length = a->name_length;
    if (!cursor_.room_escaped(length, kAttributeEscapeFactor, name_length + 4)) return true;
    char *w = cursor_.w;
    *w++ = ' ';
    w = put_bytes(w, a->name, name_length);
    *w++ = '=';
    *w++ = '"';
    w = put_plain_attribute_value(w, attribute_stored_value(a), length);
    *w++ = '"';
    cursor_.w = w;
  }
  return true;
}

// The start tag without its '>'; *state the default-namespace state its
// children see. False when the element cannot be written.
bool PlainWriter::start_tag(QuorvelElement *element, const QualifiedName &name, uint8_t inherited, uint8_t *state) {
  const ScratchArray<NamespaceBinding> *needed = nullptr;
  const ScratchArray<AttributeRename> *renames = nullptr;
  if (fixing_) {
    if (!fixup_.enter(element, name)) return false;
    needed = &fixup_.needed();
    renames = &fixup_.renames();
  }
  // Without prefix, declarations, own namespace, missing declarations or
  // an undeclaration to make, the tag is its name and attributes.
  const ElementExtension *extension = element_extension_link(element);
  const bool plain = name.prefix.empty() &&
                     (!extension || (!extension->namespaces && !extension_own_namespace(extension))) &&
                     (fixing_ ? needed->size() == 0 && renames->size() == 0 : inherited != kDefaultNonEmpty);
  if (plain) {
    if (!cursor_.room(name.local.size() + 1)) return true;
    const size_t tag = cursor_.offset();
    char *w = cursor_.w;
    *w++ = '<';
    cursor_.w = put_bytes(w, name.local.data(), name.local.size());
    *state = inherited;
    if (!attribute_first(element) || plain_attributes(element)) return true;
    cursor_.rewind(tag);
  }
  if (!fixing_ && !names_bound_without_fixup(element, name)) return false;
  *state = write_start_tag(cursor_.commit(), element, name, inherited, needed, renames);
  cursor_.load();
  return true;
}

void PlainWriter::end_tag(const QualifiedName &name) {
  if (!cursor_.room(name.size() + 3)) return;
  char *w = cursor_.w;
  *w++ = '<';
  *w++ = '/';
  w = put_qualified_name(w, name);
  *w++ = '>';
  cursor_.w = w;
}

void PlainWriter::write_text(const QuorvelTextRecord *text) {
  const std::string_view content = text_record_view(text);
  if (content.empty()) return;
  if (text->header.flags & kTextFlagVerbatim) {
    if (!cursor_.room(content.size())) return;
    cursor_.w = put_bytes(cursor_.w, content.data(), content.size());
    return;
  }
  if (!cursor_.room_escaped(content.size(), kTextEscapeFactor, 0)) return;
  cursor_.w = put_plain_text(cursor_.w, content.data(), content.size());
}

// Children other than elements and text: through the node-kind table.
void PlainWriter::leaf(QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_TEXT) {
    write_text(reinterpret_cast<const QuorvelTextRecord *>(node));
    return;
  }
  const NodeVtable *vtable = node_vtable(node->kind);
  if (!vtable) return;
  vtable->serialize(node, cursor_.commit());
  cursor_.load();
}

// '>', the text and the end tag of an element whose only child is text.
void PlainWriter::write_only_text(const QualifiedName &name, const QuorvelTextRecord *text) {
  const std::string_view content = text_record_view(text);
  if (!cursor_.room_escaped(content.size(), kTextEscapeFactor, name.size() + 4)) return;
  char *w = cursor_.w;
  *w++ = '>';
  if (text->header.flags & kTextFlagVerbatim)
    w = put_bytes(w, content.data(), content.size());
  else
    w = put_plain_text(w, content.data(), content.size());
  w[0] = '<';
  w[1] = '/';
  w = put_qualified_name(w + 2, name);
  *w++ = '>';
  cursor_.w = w;
}

// Writes the element whole (returning false) or its start tag, leaving it
// open on the stack (returning true).
bool PlainWriter::enter(QuorvelElement *element) {
  const uint8_t inherited = open_.empty() ? uint8_t{kDefaultUndeclared} : open_.back().default_namespace;
  const QualifiedName name = element_qualified_name(element);
  const NamespaceFixup::Mark scope = fixing_ ? fixup_.mark() : NamespaceFixup::Mark{0, 0};
  uint8_t state = inherited;
  if (!start_tag(element, name, inherited, &state)) {
    out_->error = 1;
    return false;
  }
  QuorvelNode *first = element_first_child(element);
  if (!first || (first->kind == QUORVEL_NODE_TEXT && !next_sibling_of(first))) {
    if (fixing_) fixup_.restore(scope);
    if (first) {
      write_only_text(name, reinterpret_cast<const QuorvelTextRecord *>(first));
      return false;
    }
    if (!cursor_.room(2)) return false;
    cursor_.w[0] = '/';
    cursor_.w[1] = '>';
    cursor_.w += 2;
    return false;
  }
  if (!cursor_.room(1)) return false;
  *cursor_.w++ = '>';
  // Both stacks grow or neither does: close() pops them together.
  if ((fixing_ && !scopes_.push(scope)) || !open_.push(PlainOpenElement{element, state})) {
    if (fixing_ && scopes_.size() > open_.size()) scopes_.pop();
    out_->error = 1;
    return false;
  }
  return true;
}

void PlainWriter::run() {
  if (!fixup_.begin(start_, out_)) {
    out_->error = 1;
    return;
  }
  fixing_ = fixup_.active();
  walk_subtree(start_, *this);
  if (!out_->error) out_commit(out_, cursor_.w);
}

QuorvelElement *PlainWriter::close() {
  if (open_.empty()) return nullptr;
  QuorvelElement *closed = open_.back().element;
  open_.pop();
  end_tag(element_qualified_name(closed));
  if (fixing_) {
    fixup_.restore(scopes_.back());
    scopes_.pop();
  }
  return closed;
}

}  // namespace

bool plain_writer_covers(const OutputBuffer *out) {
  return !out->html && !out->xhtml && out->indent_width <= 0 && !out->collapse_newlines && !out->expand_empty &&
         !out->cdata_element_count && !out->character_map && !out->normalize_text;
}

void plain_write_element(QuorvelElement *element, OutputBuffer *out) {
  PlainWriter writer(out, element);
  writer.run();
}
