// Whitespace stripping of the source document for the time of a run.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/node.h"
#include "core/records/node_records.h"
#include "core/memory/pool.h"
#include "core/tree/tree_walk.h"
#include "xslt/compile/space_rules.h"
#include "xslt/run/space_stripping.h"
#include "xslt/model/transform_state.h"

namespace {

// The verdict of the rules for each expanded name the walk has met, so
// that the rules are matched once per name rather than once per element.
// The names are borrowed from the elements, which the walk keeps. Past
// three quarters full, new names are matched each time.
class SpaceVerdicts {
 public:
  explicit SpaceVerdicts(const XsltCompiledStylesheet *sheet) : sheet_(sheet) {}

  bool strip(QuorvelElement *element) {
    const char *uri = quorvel_element_get_namespace_uri(element);
    const char *local = quorvel_element_name(element);
    if (!uri) uri = "";
    uint64_t h = quorvel_fnv1a32(local, std::strlen(local)) * 31u + quorvel_fnv1a32(uri, std::strlen(uri));
    for (uint64_t at = h & (kSlots - 1);; at = (at + 1) & (kSlots - 1)) {
      Verdict &v = verdicts_[at];
      if (!v.local) {
        bool strip = xslt_space_tests_strip(sheet_, uri, local);
        if (used_ < kSlots * 3 / 4) {
          v = Verdict{uri, local, strip};
          ++used_;
        }
        return strip;
      }
      if (std::strcmp(v.local, local) == 0 && std::strcmp(v.uri, uri) == 0) return v.strip;
    }
  }

 private:
  static constexpr uint64_t kSlots = 256;
  struct Verdict {
    const char *uri;
    const char *local;
    bool strip;
  };
  const XsltCompiledStylesheet *sheet_;
  Verdict verdicts_[kSlots] = {};
  uint64_t used_ = 0;
};

// The element's own xml:space: 1 preserve, 0 default, -1 none.
int own_space(QuorvelElement *element) {
  const char *value = quorvel_element_attribute(element, "xml:space");
  if (!value) value = quorvel_element_attribute(element, "space");
  if (!value) return -1;
  if (std::strcmp(value, "preserve") == 0) return 1;
  if (std::strcmp(value, "default") == 0) return 0;
  return -1;
}

// The open elements of the walk with the xml:space rule in force in each,
// so that each element reads only its own attribute.
struct SpaceFrames {
  struct Frame {
    QuorvelNode *element;
    bool preserved;
  };
  Frame *frames = nullptr;
  size_t depth = 0;
  size_t capacity = 0;
  SpaceFrames() = default;
  ~SpaceFrames() { qv::rt_free(frames); }
  SpaceFrames(const SpaceFrames &) = delete;
  SpaceFrames &operator=(const SpaceFrames &) = delete;

  // Whether whitespace is preserved in the element reached in document
  // order; false in `*ok` when memory runs out.
  bool enter(QuorvelElement *element, bool *ok) {
    QuorvelNode *node = quorvel_element_as_node(element);
    QuorvelNode *parent = quorvel_node_parent(node);
    while (depth > 0 && frames[depth - 1].element != parent) --depth;
    const int own = own_space(element);
    const bool preserved = own >= 0 ? own == 1 : depth > 0 && frames[depth - 1].preserved;
    if (depth == capacity) {
      const size_t grown_capacity = capacity ? capacity * 2 : 64;
      auto *grown = static_cast<Frame *>(qv::rt_realloc(frames, grown_capacity * sizeof(Frame)));
      if (!grown) {
        *ok = false;
        return preserved;
      }
      frames = grown;
      capacity = grown_capacity;
    }
    frames[depth++] = Frame{node, preserved};
    return preserved;
  }
};

bool whitespace_only(const char *text) {
  for (; text && *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
  return true;
}

bool record(XsltStrippedSpace *stripped, QuorvelNode *node, QuorvelElement *parent, QuorvelNode *previous) {
  if (stripped->count == stripped->capacity) {
    const size_t capacity = stripped->capacity ? stripped->capacity * 2 : 64;
    auto *grown =
        static_cast<XsltStrippedText *>(qv::rt_realloc(stripped->texts, capacity * sizeof(XsltStrippedText)));
    if (!grown) return false;
    stripped->texts = grown;
    stripped->capacity = capacity;
  }
  stripped->texts[stripped->count++] = XsltStrippedText{node, parent, previous};
  return true;
}

// Takes a text child out of the parent's list. The walk knows the sibling
// before it, so neither the sibling list nor the ancestors are searched (the
// public unlink does both, which made wide or deep sources quadratic).
void detach_text(QuorvelElement *parent, QuorvelNode *previous, QuorvelNode *node) {
  QuorvelNode *next = quorvel_node_get_next_sibling(node);
  if (previous) quorvel_node_set_next_sibling(previous, next);
  else link_store(parent, &parent->first_child, next);
  quorvel_node_set_next_sibling(node, nullptr);
  node_set_parent(node, nullptr);
  parent->header.flags += kElementStampStep;
}

// Puts a detached text back after `previous`, or first when it is NULL.
void attach_text(QuorvelElement *parent, QuorvelNode *previous, QuorvelNode *node) {
  QuorvelNode *next = previous ? quorvel_node_get_next_sibling(previous)
                               : quorvel_node_first_child_internal(quorvel_element_as_node(parent));
  quorvel_node_set_next_sibling(node, next);
  if (previous) quorvel_node_set_next_sibling(previous, node);
  else link_store(parent, &parent->first_child, node);
  node_set_parent(node, quorvel_element_as_node(parent));
  parent->header.flags += kElementStampStep;
}

// Takes the element's whitespace-only text children out, recording each
// after the sibling that precedes it once the earlier ones are gone.
bool strip_children(QuorvelElement *element, XsltStrippedSpace *stripped) {
  QuorvelNode *previous = nullptr;
  for (QuorvelNode *child = quorvel_node_first_child(quorvel_element_as_node(element)); child;) {
    QuorvelNode *next = quorvel_node_next_sibling(child);
    const bool strip = child->kind == QUORVEL_NODE_TEXT &&
                       whitespace_only(text_content_decode(reinterpret_cast<QuorvelTextRecord *>(child)));
    if (strip) {
      if (!record(stripped, child, element, previous)) return false;
      detach_text(element, previous, child);
    } else {
      previous = child;
    }
    child = next;
  }
  return true;
}

// One change of the tree for the whole stripping: caches of the document
// (order, indexes) are rebuilt on their next use.
void record_stripping(QuorvelDocument *source, const XsltStrippedSpace *stripped) {
  if (stripped->count) document_record_child_change(source);
}

}  // namespace

bool xslt_strip_source_space(XsltTransformState *state, XsltStrippedSpace *stripped) {
  QuorvelElement *root = quorvel_document_root(state->source_document);
  SpaceVerdicts verdicts(state->stylesheet);
  for (QuorvelNode *top = quorvel_element_as_node(root); top; top = quorvel_node_next_sibling(top)) {
    if (top->kind != QUORVEL_NODE_ELEMENT) continue;
    // Texts are taken out of an element as the walk reaches it; the walk
    // goes on through its remaining children.
    SpaceFrames frames;
    for (QuorvelNode *node = top; node; node = tree_next_preorder(node, top)) {
      if (node->kind != QUORVEL_NODE_ELEMENT) continue;
      auto *element = reinterpret_cast<QuorvelElement *>(node);
      bool ok = true;
      const bool preserved = frames.enter(element, &ok);
      if (!ok) return false;
      if (verdicts.strip(element) && !preserved && !strip_children(element, stripped)) {
        record_stripping(state->source_document, stripped);
        return false;
      }
    }
  }
  record_stripping(state->source_document, stripped);
  return true;
}

void xslt_restore_source_space(QuorvelDocument *source, XsltStrippedSpace *stripped) {
  for (size_t i = stripped->count; i-- > 0;) {
    const XsltStrippedText &text = stripped->texts[i];
    attach_text(text.parent, text.previous, text.node);
  }
  record_stripping(source, stripped);
  qv::rt_free(stripped->texts);
  *stripped = XsltStrippedSpace{};
}
