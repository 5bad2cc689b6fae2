// The canonical writer of documents that render no namespace.
#include "output/c14n_plain_writer.h"

#include "core/memory/growable_array.h"
#include "core/records/element.h"
#include "core/tree/node_writers.h"
#include "output/c14n_plain_tag.h"
#include "output/escape_blocks.h"
#include "output/subtree_walk.h"

namespace {

// Writes a subtree in one pass, with the subtree walk calling in. enter() writes the start tag and
// pushes the element only if its children still have to be walked, and close() pops it and writes
// the end tag. All of this goes through one cursor, so its bytes must be committed before anything
// else uses the buffer. An element that doesn't fit sets refused_, and a failed allocation sets
// the buffer's error; failed() reports both.
class PlainCanonicalWriter {
 public:
  PlainCanonicalWriter(OutputBuffer *out, bool comments) : out_(out), cursor_(out), comments_(comments) {}

  // The walk's calls (output/subtree_walk.h).
  bool enter(QuorvelElement *element);
  QuorvelElement *close();
  void leaf(QuorvelNode *node);
  bool failed() const { return refused_ || out_->error != 0; }

  bool refused() const { return refused_; }
  void finish() { cursor_.commit(); }

 private:
  void write_text(std::string_view text);
  void end_tag(const QualifiedName &name);

  OutputBuffer *out_;
  WriteCursor cursor_;
  bool comments_;
  bool refused_ = false;
  qv::GrowableArray<QuorvelElement *, 32> open_;
};

void PlainCanonicalWriter::write_text(std::string_view text) {
  if (text.empty() || !cursor_.room_escaped(text.size(), kTextEscapeFactor, 0)) return;
  char *w = cursor_.w;
  // If the plain copy reports false, the escaping writer starts again at the same w, within the
  // room reserved for the worst case.
  cursor_.w = copy_plain_block<Escape::kCanonicalText>(w, text.data(), text.size())
                  ? w + text.size()
                  : escape_canonical_text(w, text.data(), text.size());
}

void PlainCanonicalWriter::end_tag(const QualifiedName &name) {
  // Three bytes for "</" and ">", so "item" asks for 7. The local name is enough, since elements
  // accepted by enter() have no prefix.
  if (!cursor_.room(name.local.size() + 3)) return;
  char *w = cursor_.w;
  w[0] = '<';
  w[1] = '/';
  w = put_bytes(w + 2, name.local.data(), name.local.size());
  *w++ = '>';
  cursor_.w = w;
}

bool PlainCanonicalWriter::enter(QuorvelElement *element) {
  const QualifiedName name = canonical_name(element);
  if (!c14n_write_plain_start_tag(cursor_, element, name)) {
    refused_ = true;
    return false;
  }
  QuorvelNode *first = element_first_child(element);
  // An element whose only child is text is written whole.
  if (!first || (first->kind == QUORVEL_NODE_TEXT && !next_sibling_of(first))) {
    if (first) write_text(text_record_view(reinterpret_cast<const QuorvelTextRecord *>(first)));
    // A childless element also gets a full end tag, as canonical XML has no empty-element form.
    end_tag(name);
    return false;
  }
  if (!open_.push(element)) {
    // This counts as an error, not a refusal, so c14n_write_plain returns true and the general
    // writer is not tried.
    out_->error = 1;
    return false;
  }
  return true;
}

QuorvelElement *PlainCanonicalWriter::close() {
  if (open_.empty()) return nullptr;
  QuorvelElement *closed = open_.back();
  open_.pop();
  end_tag(canonical_name(closed));
  return closed;
}

// Texts and CDATA sections as escaped text, comments when asked for (an
// empty one writes nothing), instructions; entity references nothing.
void PlainCanonicalWriter::leaf(QuorvelNode *node) {
  switch (node->kind) {
    case QUORVEL_NODE_TEXT:
      write_text(text_record_view(reinterpret_cast<const QuorvelTextRecord *>(node)));
      return;
    case QUORVEL_NODE_CDATA:
      if (const char *content = reinterpret_cast<QuorvelCdataRecord *>(node)->content) write_text(content);
      return;
    case QUORVEL_NODE_COMMENT: {
      const char *content = reinterpret_cast<QuorvelCommentRecord *>(node)->content;
      if (!comments_ || !content || !content[0]) return;
      // The serializer appends to the buffer itself: commit first so its bytes follow ours, then
      // load so the cursor takes up the new end.
      serialize_comment_internal(node, cursor_.commit());
      cursor_.load();
      return;
    }
    case QUORVEL_NODE_PI:
      serialize_pi_internal(node, cursor_.commit());
      cursor_.load();
      return;
    default:
      return;
  }
}

}  // namespace

bool c14n_write_plain(OutputBuffer *out, QuorvelElement *top, bool comments) {
  const QuorvelElement *parent = element_parent(top);
  // An element above the top could bring namespaces into scope.
  if (parent && is_element(&parent->header)) return false;
  const uint64_t start = out->length;
  PlainCanonicalWriter writer(out, comments);
  walk_subtree(top, writer);
  // Elements before the refused one may already be in the buffer, so cut it back to its old
  // length, and don't call finish(), which would commit the cursor.
  if (writer.refused()) {
    out->length = start;
    out->data[start] = '\0';
    return false;
  }
  writer.finish();
  return true;
}
