// The plain element writer (see plain_writer.h): a depth-first walk with an
// explicit stack of open elements, writing through a cursor that reserves
// room once per node.
#include "output/plain_writer.h"

#include "core/memory/growable_array.h"
#include "core/records/attribute.h"
#include "core/tree/node_writers.h"
#include "output/serialize_namespaces.h"
#include "output/serialize_start_tag.h"
#include "output/serialize_write.h"
#include "output/serializer_frames.h"
#include "output/subtree_walk.h"
#include "output/text_mapping.h"

namespace {

// An element whose children are being written (its name is read again
// for the end tag: a wider record, copied on every push, costs more).
struct OpenElement {
  QuorvelElement *element;
  NamespaceFixup::Mark scope;
  uint8_t default_namespace;  // DefaultNamespaceState its children see
};

// The write position inside the buffer's block, its length committed only
// where other code writes to the buffer and at the end.
class Cursor {
 public:
  explicit Cursor(OutputBuffer *out) : out_(out) { load(); }

  // Room for `count` bytes and the NUL behind them; false (the buffer's
  // error set) when the block cannot grow.
  bool room(size_t count) {
    if (static_cast<size_t>(limit_ - w) > count) return true;
    return grow(count);
  }
  // Room for an escaped run of `count` bytes growing to `factor` bytes
  // each, `extra` bytes of markup and the escapers' margin.
  bool room_escaped(size_t count, size_t factor, size_t extra) {
    size_t total = 0;
    if (__builtin_mul_overflow(count, factor, &total) || __builtin_add_overflow(total, extra + 16, &total)) {
      out_->error = 1;
      return false;
    }
    return room(total);
  }
  // Hands the buffer to code that appends through it, and takes it back.
  OutputBuffer *commit() {
    out_commit(out_, w);
    return out_;
  }
  // Where the write position is in the text, and a return to such a place.
  size_t offset() const { return static_cast<size_t>(w - out_->data); }
  void rewind(size_t offset) { w = out_->data + offset; }
  void load() {
    w = out_->data + out_->length;
    limit_ = out_->data + out_->capacity;
  }

  char *w;

 private:
  bool grow(size_t count) {
    out_->length = static_cast<uint64_t>(w - out_->data);
    const bool grown = out_room(out_, count);
    load();
    return grown;
  }

  OutputBuffer *out_;
  char *limit_;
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
  void write_text(const QuorvelTextRecord *text);
  void end_tag(const QualifiedName &name);

  OutputBuffer *out_;
  Cursor cursor_;
  QuorvelElement *start_;
  NamespaceFixup fixup_;
  qv::GrowableArray<OpenElement, 32> open_;
};

bool is_declaration_attribute(const QuorvelAttribute *a) {
  const char *name = a->name;
  return a->name_length >= 5 && name[0] == 'x' && name[1] == 'm' && name[2] == 'l' && name[3] == 'n' &&
         name[4] == 's' && (a->name_length == 5 || name[5] == ':');
}

// Writes the attributes as the start-tag code would when none of them is
// a declaration, has a prefix record or holds undecoded references; false
// (with whatever was written to be dropped) otherwise.
bool PlainWriter::plain_attributes(QuorvelElement *element) {
  for (const QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a)) {
    if (!a->name || a->prefix || (a->hash & kAttributePending) || is_declaration_attribute(a)) return false;
    const size_t length = attribute_value_length(a);
    const size_t name_length = a->name_length;
    if (!cursor_.room_escaped(length, kAttributeEscapeFactor, name_length + 4)) return true;
    char *w = cursor_.w;
    *w++ = ' ';
    w = put_bytes(w, a->name, name_length);
    *w++ = '=';
    *w++ = '"';
    w = escape_attribute(w, attribute_stored_value(a), length, false);
    *w++ = '"';
    cursor_.w = w;
  }
  return true;
}

// The start tag without its '>'; *state the default-namespace state its
// children see. False when the element cannot be written.
bool PlainWriter::start_tag(QuorvelElement *element, const QualifiedName &name, uint8_t inherited, uint8_t *state) {
  const bool fixing = fixup_.active();
  if (fixing ? !fixup_.enter(element, name) : !names_bound_without_fixup(element, name)) return false;
  const ScratchArray<NamespaceBinding> *needed = fixing ? &fixup_.needed() : nullptr;
  const ElementExtension *extension = element_extension_link(element);
  // Without prefix, declarations, own namespace, missing declarations or
  // an undeclaration to make, the tag is its name and attributes.
  const bool plain = (!extension || (!extension->prefix && !extension->namespaces && !extension_own_namespace(extension))) &&
                     (fixing ? needed->size() == 0 : inherited != kDefaultNonEmpty);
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
  *state = write_start_tag(cursor_.commit(), element, name, inherited, needed);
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
  cursor_.w = escape_text(cursor_.w, content.data(), content.size());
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

// Writes the element whole (returning false) or its start tag, leaving it
// open on the stack (returning true).
bool PlainWriter::enter(QuorvelElement *element) {
  const uint8_t inherited = open_.empty() ? uint8_t{kDefaultUndeclared} : open_.back().default_namespace;
  const QualifiedName name = element_qualified_name(element);
  const NamespaceFixup::Mark scope = fixup_.mark();
  uint8_t state = inherited;
  if (!start_tag(element, name, inherited, &state)) {
    out_->error = 1;
    return false;
  }
  QuorvelNode *first = element_first_child(element);
  if (!first) {
    fixup_.restore(scope);
    if (!cursor_.room(2)) return false;
    cursor_.w[0] = '/';
    cursor_.w[1] = '>';
    cursor_.w += 2;
    return false;
  }
  if (!cursor_.room(1)) return false;
  *cursor_.w++ = '>';
  if (!open_.push(OpenElement{element, scope, state})) {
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
  walk_subtree(start_, *this);
  if (!out_->error) out_commit(out_, cursor_.w);
}

QuorvelElement *PlainWriter::close() {
  if (open_.empty()) return nullptr;
  const OpenElement closed = open_.back();
  open_.pop();
  end_tag(element_qualified_name(closed.element));
  fixup_.restore(closed.scope);
  return closed.element;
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
