// Making a document from a record tree, one frame per open record.
//
// Elements are linked bottom-up: a record's element joins its parent only
// once all of its own children are in place, while the parent itself is
// still unattached, so no append has to look through a long chain of
// ancestors.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "output/plan_tree.h"

namespace {

// Turns a record value into a document without recursion. DocumentMinter::open creates a record's
// element, sets its attributes and pushes a frame with its ordered children; run takes the next
// child of the top frame, and add_child either appends it at once or opens another frame. A frame
// that has run out is popped and its element appended to the one below. make_document then puts
// the namespace declarations on the root, installs it, and frees the document if any step failed.
struct MintFrame {
  QuorvelElement *element;
  int64_t row;
  const QuorvelPlanValue **children;  // ordered, heap
  size_t count;
  size_t next;
};

// "prefix:local" or "local" in a heap string.
char *qualified_name(const PlanName &name) {
  // The prefix length includes the colon: "a" and "item" give 2 and 4, and with the terminator 7
  // bytes are allocated.
  size_t prefix = name.prefix ? std::strlen(name.prefix) + 1 : 0, local = std::strlen(name.local);
  auto *text = static_cast<char *>(qv::rt_alloc(prefix + local + 1));
  if (!text) return nullptr;
  if (prefix) {
    std::memcpy(text, name.prefix, prefix - 1);
    text[prefix - 1] = ':';
  }
  std::memcpy(text + prefix, name.local, local + 1);
  return text;
}

class DocumentMinter {
 public:
  DocumentMinter(const QuorvelPlan *plan, QuorvelDocument *doc) : plan_(plan), doc_(doc) {}
  ~DocumentMinter() {
    // Frames are left over only when run stopped early; it frees the array of each frame it pops
    // itself.
    for (MintFrame &frame : frames_) qv::rt_free(frame.children);
  }

  QuorvelElement *run(const QuorvelPlanValue *record) {
    // The root has no parent row, hence -1.
    QuorvelElement *root = open(record, -1);
    if (!root) return nullptr;
    while (frames_.size() > 0) {
      MintFrame &frame = frames_[frames_.size() - 1];
      if (frame.next == frame.count) {
        // Saved before the truncation, after which the frame reference no longer names a live
        // entry.
        QuorvelElement *done = frame.element;
        qv::rt_free(frame.children);
        frames_.truncate(frames_.size() - 1);
        // The last frame popped is the root's; it has no parent here and stays unattached until
        // make_document installs it.
        if (frames_.size() > 0 &&
            quorvel_element_append_child(frames_[frames_.size() - 1].element, &done->header) != QUORVEL_OK) {
          return nullptr;
        }
        continue;
      }
      const QuorvelPlanValue *child = frame.children[frame.next++];
      // Copied out because add_child may push a frame, and growing the array can move it and leave
      // the reference dangling.
      QuorvelElement *parent = frame.element;
      int64_t row = frame.row;
      if (!add_child(parent, row, child)) return nullptr;
    }
    return root;
  }

 private:
  QuorvelElement *make_element(const QuorvelPlanValue *value) {
    char *name = qualified_name(plan_value_element_name(plan_, value));
    QuorvelElement *element = name ? quorvel_element_create(doc_, name) : nullptr;
    qv::rt_free(name);
    return element;
  }

  // A record's element with its attributes; its children follow through
  // the frame it pushes.
  QuorvelElement *open(const QuorvelPlanValue *record, int64_t parent_row) {
    QuorvelElement *element = make_element(record);
    if (!element) return nullptr;
    for (uint32_t i = 0; i < record->attribute_count; ++i) {
      // A missing value is written as an empty attribute.
      const char *value = record->attribute_values[i] ? record->attribute_values[i] : "";
      if (quorvel_element_set_attribute(element, record->attribute_names[i], value) != QUORVEL_OK) return nullptr;
    }
    MintFrame frame{element, plan_record_row(plan_, parent_row, record), nullptr, 0, 0};
    if (!plan_ordered_children(record, &frame.children, &frame.count)) return nullptr;
    if (!frames_.push(frame)) {
      // The frame never reached frames_, so the destructor would not free its array.
      qv::rt_free(frame.children);
      return nullptr;
    }
    return element;
  }

  bool append_text(QuorvelElement *parent, const char *text) {
    QuorvelNode *node = quorvel_text_node_create(doc_, text ? text : "");
    return node && quorvel_element_append_child(parent, node) == QUORVEL_OK;
  }

  bool add_child(QuorvelElement *parent, int64_t row, const QuorvelPlanValue *child) {
    if (child->kind == QUORVEL_PLAN_VALUE_XML) return append_text(parent, child->text);
    // The new element is not appended here: run does that when its frame is popped.
    if (child->kind == QUORVEL_PLAN_VALUE_RECORD) return open(child, row) != nullptr;
    const QuorvelPlanChildRow *child_row = plan_value_child_row(plan_, row, child);
    // Own text, or a value with no child row, becomes bare text in the parent; other values get an
    // element of their own around the text.
    if (!child_row || child_row->kind == QUORVEL_PLAN_CHILD_OWN_TEXT) return append_text(parent, child->text);
    QuorvelElement *element = make_element(child);
    return element && quorvel_element_set_text(element, child->text ? child->text : "") == QUORVEL_OK &&
           quorvel_element_append_child(parent, &element->header) == QUORVEL_OK;
  }

  const QuorvelPlan *plan_;
  QuorvelDocument *doc_;
  ScratchArray<MintFrame> frames_;
};

QuorvelDocument *make_document(const QuorvelPlan *plan, const QuorvelPlanValue *record) {
  QuorvelDocument *doc = quorvel_document_create_with_arena_size(65536);
  if (!doc) return nullptr;
  ScratchArray<PlanDeclaration> declarations;
  QuorvelElement *root = nullptr;
  // When collecting fails, root stays NULL and the shared cleanup below handles it.
  if (plan_collect_declarations(record, &declarations)) {
    DocumentMinter minter(plan, doc);
    root = minter.run(record);
  }
  for (const PlanDeclaration &d : declarations) {
    if (!root) break;
    // A declaration with prefix "a" becomes the attribute name "xmlns:a".
    char *name = qualified_name({"xmlns", d.prefix});
    if (!name || quorvel_element_set_attribute(root, name, d.uri) != QUORVEL_OK) root = nullptr;
    qv::rt_free(name);
  }
  // Failures of the earlier steps arrive here as a NULL root, so the document is freed in one
  // place.
  if (!root || quorvel_document_set_root_ex(doc, root, nullptr) != QUORVEL_OK) {
    quorvel_document_free(doc);
    return nullptr;
  }
  return doc;
}

}  // namespace

extern "C" {

QUORVEL_API QuorvelDocument *quorvel_document_from_plan_result(const QuorvelPlan *plan,
                                                               const QuorvelPlanValue *value, int *status) {
  // Only a record can supply the root element, so other kinds are refused like NULL arguments.
  if (!plan || !value || value->kind != QUORVEL_PLAN_VALUE_RECORD) {
    plan_set_status(status, QUORVEL_ERROR_INVALID);
    return nullptr;
  }
  QuorvelDocument *doc = make_document(plan, value);
  // make_document returns no reason, so any failure inside it is given the memory status.
  plan_set_status(status, doc ? QUORVEL_OK : QUORVEL_ERROR_MEMORY);
  return doc;
}

}  // extern "C"
