// Applying a plan to an element.
//
// The walk keeps one frame per record being filled, so plans that nest
// records as deep as the document goes never recurse. A nested record's
// value is made and appended to its parent when its frame opens; its own
// fields are filled while the frame is on top.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "core/records/element.h"
#include "output/plan.h"
#include "output/plan_match.h"
#include "output/scratch_array.h"

namespace {

// A child row with predicates claims the child it takes, and later rows of the first pass then
// skip it. A row without predicates leaves the child open, so two plain rows with the same name
// both get a value from it.
constexpr uint8_t kClaimed = 1;
// Set on a child taken in the first pass, with or without predicates. It keeps that child out of
// the remaining-children rows; first-pass rows do not test it.
constexpr uint8_t kConsumed = 2;

// The frame owns kids and marks through raw pointers and has no destructor, so whoever drops a
// frame must call PlanWalk::release() on it. k, c and pass are the resume point: step() returns
// from the middle of its loops when a nested record opens and later picks up from them.
struct WalkFrame {
  QuorvelElement *element;
  int32_t row;
  QuorvelPlanValue *value;
  QuorvelElement **kids;  // element children, heap
  uint8_t *marks;         // kClaimed | kConsumed per child, heap
  size_t kid_count;
  uint32_t k;             // child row in progress
  size_t c;               // next child for that row
  uint8_t pass;           // 1 child rows, 2 remaining children, 3 done
  QuorvelPlanValue *group;
};

// source_offset1 holds the offset plus one, with 0 for none: 58 gives 57, while 0 and 1 both give
// 0, so a position of 0 does not prove that the node has a stored offset.
uint64_t node_position(const QuorvelNode *node) { return node->source_offset1 ? node->source_offset1 - 1 : 0; }

// Local part of an attribute name (after its first colon) and its prefix.
const char *local_part(const char *name) {
  const char *colon = std::strchr(name, ':');
  return colon ? colon + 1 : name;
}

// Builds the value tree for one element in an arena. run() makes the root value and opens its
// frame, then step() works on the top frame until it opens a nested record or finishes and pops,
// and the loop ends when the stack is empty. A false result means a value could not be made or
// stored, not that nothing matched. An instance serves one run, since run() gives its arena away.
class PlanWalk {
 public:
  explicit PlanWalk(const QuorvelPlan *plan) : plan_(plan) {}
  ~PlanWalk() {
    for (WalkFrame &frame : frames_) release(&frame);
    plan_arena_release(&arena_);
  }

  QuorvelPlanValue *run(QuorvelElement *element, int *status) {
    QuorvelPlanValue *root = plan_value_new(&arena_, QUORVEL_PLAN_VALUE_RECORD);
    bool ok = root && open(element, 0, root);
    if (ok) root->element_row = root->element_row < 0 ? 0 : root->element_row;
    while (ok && frames_.size() > 0) ok = step();
    // The arena's own flag is tested too, because plan_value_parse_typed() is called in the walk
    // without a result being looked at.
    if (!ok || arena_.failed) {
      plan_set_status(status, QUORVEL_ERROR_MEMORY);
      return nullptr;
    }
    QuorvelPlanValue *result = plan_result_finish(&arena_, root);
    arena_.chunks = nullptr;  // owned by the result now
    plan_set_status(status, result ? QUORVEL_OK : QUORVEL_ERROR_MEMORY);
    return result;
  }

 private:
  static void release(WalkFrame *frame) {
    qv::rt_free(frame->kids);
    qv::rt_free(frame->marks);
  }

  WalkFrame &top() { return frames_[frames_.size() - 1]; }

  // A value made from a node for the record of `frame`.
  QuorvelPlanValue *node_value(WalkFrame &frame, int32_t kind, const QuorvelNode *node, uint32_t k) {
    // order_index is drawn from the record's counter even when the value ends up in a group, so
    // the values made here for one record share a single sequence. With next_order at 4, a group
    // gets 4 and its first two members 5 and 6.
    QuorvelPlanValue *value = plan_value_new(&arena_, kind);
    if (!value) return nullptr;
    value->position = node_position(node);
    value->node_kind = static_cast<uint8_t>(node->kind);
    value->order_index = frame.value->next_order++;
    value->element_row = frame.row;
    value->child_row = static_cast<int32_t>(k);
    return value;
  }

  // Mode 0 tries the full name first and then falls through to the loop, which takes the first
  // attribute with that local name whatever its prefix: "id" finds "x:id" when there is no plain
  // "id". Mode 1 also needs the prefix to resolve to the row's URI, and other modes go by local
  // name alone. An absent attribute is not a failure.
  bool capture(QuorvelElement *element, const QuorvelPlanAttrRow &row, QuorvelPlanValue *value) {
    QuorvelAttribute *found = nullptr;
    if (row.namespace_mode == 0) {
      if (quorvel_element_attribute(element, row.name)) found = quorvel_element_get_attribute_by_name(element, row.name);
    }
    for (QuorvelAttribute *a = attribute_first(element); !found && a; a = attribute_next(a)) {
      const char *name = attribute_name(a);
      if (std::strcmp(local_part(name), row.name) != 0) continue;
      if (row.namespace_mode == 1) {
        const char *colon = std::strchr(name, ':');
        size_t length = colon ? static_cast<size_t>(colon - name) : 0;
        // An attribute without a prefix is in no namespace, so it cannot meet a URI test. 127
        // bytes is the longest prefix that fits the buffer with its terminator; a longer one is
        // passed over, not cut short.
        if (!colon || length > 127) continue;
        char prefix[128];
        std::memcpy(prefix, name, length);
        prefix[length] = '\0';
        const char *uri = quorvel_element_lookup_namespace(element, prefix);
        if (!uri || std::strcmp(uri, row.namespace_uri) != 0) continue;
      }
      found = a;
    }
    if (!found) return true;
    const char *text = attribute_value_in(found, element);
    if (!row.output_prefix) return plan_value_add_attribute(&arena_, value, row.name, text, nullptr, nullptr);
    size_t prefix_length = std::strlen(row.output_prefix), name_length = std::strlen(row.name);
    // The two extra bytes are the colon and the terminator: prefix "xl" and name "href" need 2 + 4
    // + 2 = 8 bytes for "xl:href". The last copy takes name_length + 1 bytes and so brings the
    // terminator along.
    char *key = static_cast<char *>(plan_arena_alloc(&arena_, prefix_length + name_length + 2));
    if (!key) return false;
    std::memcpy(key, row.output_prefix, prefix_length);
    key[prefix_length] = ':';
    std::memcpy(key + prefix_length + 1, row.name, name_length + 1);
    return plan_value_add_attribute(&arena_, value, key, text, row.output_prefix, row.namespace_uri);
  }

  // Fills what a record takes from its element itself and pushes its
  // frame for the children.
  bool open(QuorvelElement *element, int32_t row_index, QuorvelPlanValue *value) {
    const QuorvelPlanElementRow &row = plan_->rows[row_index];
    if (row.attr_row_count && !plan_value_reserve_attributes(&arena_, value, row.attr_row_count)) return false;
    for (uint32_t i = 0; i < row.attr_row_count; ++i) {
      if (row.attr_rows[i].name && !capture(element, row.attr_rows[i], value)) return false;
    }
    if (row.prefix && row.namespace_mode == 1) {
      value->element_row = row_index;
      value->child_row = -1;
      value->namespace_prefix = row.prefix;
      value->namespace_uri = row.namespace_uri;
    }
    WalkFrame frame{element, row_index, value, nullptr, nullptr, 0, 0, 0, 1, nullptr};
    size_t count = 0;
    // The children are counted first and then listed, so that marks can run parallel to kids and
    // step() can resume at a plain index. A childless element keeps null arrays and a kid_count of
    // 0.
    for (QuorvelElement *k = quorvel_element_first_child_any(element); k; k = quorvel_element_next_sibling_any(k)) ++count;
    if (count) {
      frame.kids = static_cast<QuorvelElement **>(qv::rt_alloc(count * sizeof(QuorvelElement *)));
      frame.marks = static_cast<uint8_t *>(qv::rt_calloc(count, 1));
      if (!frame.kids || !frame.marks) {
        release(&frame);
        return false;
      }
      size_t i = 0;
      for (QuorvelElement *k = quorvel_element_first_child_any(element); k; k = quorvel_element_next_sibling_any(k)) {
        frame.kids[i++] = k;
      }
      frame.kid_count = count;
    }
    // Until the push succeeds the destructor cannot reach this frame's arrays, so both failure
    // paths release them here. Afterwards the copy on the stack owns them.
    if (!frames_.push(frame)) {
      release(&frame);
      return false;
    }
    return true;
  }

  bool copy_text(QuorvelPlanValue *value, const char *text) {
    if (!text) text = "";
    value->length = std::strlen(text);
    value->text = plan_arena_strndup(&arena_, text, value->length);
    return value->text != nullptr;
  }

  // Makes one value per node without joining neighbours: "a", a comment and "b" give two values.
  // An empty text node still gives a value, while an empty CDATA section is skipped.
  bool own_texts(WalkFrame &frame, QuorvelPlanValue *target, uint32_t k, bool cdata) {
    for (QuorvelNode *n = element_first_child(frame.element); n; n = quorvel_node_get_next_sibling(n)) {
      const char *text = nullptr;
      if (n->kind == QUORVEL_NODE_TEXT) {
        text = quorvel_text_node_get_content(n);
        if (!text) text = "";
      } else if (cdata && n->kind == QUORVEL_NODE_CDATA) {
        text = quorvel_cdata_node_get_content(n);
        if (!text || !*text) continue;
      } else {
        continue;
      }
      QuorvelPlanValue *value = node_value(frame, QUORVEL_PLAN_VALUE_TEXT, n, k);
      if (!value || !copy_text(value, text) || !plan_value_append(&arena_, target, value)) return false;
    }
    return true;
  }

  // A child row of a kind that makes one value per matching child.
  bool leaf_row(WalkFrame &frame, const QuorvelPlanChildRow &row, uint32_t k, bool lenient) {
    // Stays null until the first match, so a group row that matches nothing leaves no empty group
    // behind. Remaining-children and own-text rows append their groups up front instead.
    QuorvelPlanValue *group = nullptr;
    for (size_t c = 0; c < frame.kid_count; ++c) {
      QuorvelElement *kid = frame.kids[c];
      if ((frame.marks[c] & kClaimed) || !plan_name_matches(row.name, kid)) continue;
      if (!(lenient && row.namespace_mode == 0) && !plan_namespace_passes(row.namespace_mode, row.namespace_uri, kid)) continue;
      if (!plan_predicates_pass(row.predicates, row.predicate_count, kid)) continue;
      if (row.kind == QUORVEL_PLAN_CHILD_GROUP && !group) {
        group = node_value(frame, QUORVEL_PLAN_VALUE_GROUP, &kid->header, k);
        if (!group || !plan_value_append(&arena_, frame.value, group)) return false;
        group->name = row.name;
        group->type_tag = row.type_tag;
        group->namespace_prefix = row.output_prefix;
        group->namespace_uri = row.output_prefix ? row.namespace_uri : nullptr;
      }
      int32_t kind = row.kind == QUORVEL_PLAN_CHILD_CONVERTER ? QUORVEL_PLAN_VALUE_CONVERTER
                     : row.kind == QUORVEL_PLAN_CHILD_XML    ? QUORVEL_PLAN_VALUE_XML
                                                             : QUORVEL_PLAN_VALUE_TEXT;
      QuorvelPlanValue *value = node_value(frame, kind, &kid->header, k);
      if (!value) return false;
      if (kind == QUORVEL_PLAN_VALUE_XML) {
        char *xml = quorvel_element_serialize(kid, nullptr);
        bool ok = xml && copy_text(value, xml);
        // Freed before the result is tested, so the failure path does not leak it; the value holds
        // its own arena copy.
        quorvel_free_string(xml);
        if (!ok) return false;
      } else {
        if (!copy_text(value, quorvel_element_text(kid))) return false;
        value->type_tag = row.type_tag;
        plan_value_parse_typed(value);
      }
      value->name = row.name;
      value->type_tag = row.type_tag;
      value->namespace_prefix = row.output_prefix;
      value->namespace_uri = row.output_prefix ? row.namespace_uri : nullptr;
      if (!plan_value_append(&arena_, group ? group : frame.value, value)) return false;
      if (row.predicate_count) frame.marks[c] |= kClaimed;
      frame.marks[c] |= kConsumed;
    }
    return true;
  }

  // Opens a nested record for kid `c` of the top frame, made by child row
  // `k`; the record's own fields come first, the producing row's last.
  bool nest(size_t c, uint32_t k, int32_t target, QuorvelPlanValue *container, bool member) {
    WalkFrame &frame = top();
    const QuorvelPlanChildRow &row = plan_->rows[frame.row].child_rows[k];
    QuorvelElement *kid = frame.kids[c];
    QuorvelPlanValue *value = node_value(frame, QUORVEL_PLAN_VALUE_RECORD, &kid->header, k);
    if (!value || !plan_value_append(&arena_, container, value)) return false;
    // Kept by value because open() pushes onto frames_, which may move the array and leave `frame`
    // dangling. `row` belongs to the plan and stays valid.
    const int32_t parent_row = frame.row;
    // Members come from the remaining-children pass and are left unmarked, so two such rows can
    // both take the same child.
    if (!member) {
      if (row.predicate_count) frame.marks[c] |= kClaimed;
      frame.marks[c] |= kConsumed;
    }
    if (!open(kid, target, value)) return false;  // `frame` may have moved
    // These fields are written after open(), which sets element_row and child_row itself for a
    // record with its own prefix and would otherwise overwrite the parent's rows. A member is
    // named after its element, since the producing row's name already went to the group.
    value->name = member ? element_local_name(kid) : row.name;
    value->type_tag = row.type_tag;
    value->element_row = parent_row;
    value->child_row = static_cast<int32_t>(k);
    if (!member && row.output_prefix) {
      value->namespace_prefix = row.output_prefix;
      value->namespace_uri = row.namespace_uri ? row.namespace_uri : plan_->rows[target].namespace_uri;
    }
    return true;
  }

  // Works on the top frame until it opens a nested record or is done.
  bool step() {
    WalkFrame &frame = top();
    const QuorvelPlanElementRow &row = plan_->rows[frame.row];
    for (; frame.pass == 1 && frame.k < row.child_row_count; ++frame.k, frame.c = 0) {
      const QuorvelPlanChildRow &child = row.child_rows[frame.k];
      if (!child.name) continue;
      switch (child.kind) {
        case QUORVEL_PLAN_CHILD_RECORD: {
          const QuorvelPlanElementRow &target = plan_->rows[child.element_row];
          // The lenient flag read here is the target row's and covers modes 0 and 1. leaf_row()
          // gets the current row's flag instead and skips the test for mode 0 alone.
          const bool bypass = (target.flags & QUORVEL_PLAN_LENIENT_NAMESPACE) && target.namespace_mode <= 1;
          for (; frame.c < frame.kid_count; ++frame.c) {
            QuorvelElement *kid = frame.kids[frame.c];
            if ((frame.marks[frame.c] & kClaimed) || !plan_name_matches(child.name, kid)) continue;
            if (!bypass && !plan_namespace_passes(target.namespace_mode, target.namespace_uri, kid)) continue;
            if (!plan_predicates_pass(child.predicates, child.predicate_count, kid)) continue;
            // Moved past the child before nesting, so the resumed loop starts at the next one.
            // With two matching children that nest nothing further, the first step nests child 0
            // and leaves c at 1, the second finishes that record, and the third nests child 1.
            size_t c = frame.c++;
            return nest(c, frame.k, child.element_row, frame.value, false);
          }
          break;
        }
        case QUORVEL_PLAN_CHILD_OWN_TEXT:
          if (row.flags & QUORVEL_PLAN_OWN_TEXT) {
            QuorvelPlanValue *group = plan_value_new(&arena_, QUORVEL_PLAN_VALUE_GROUP);
            if (!group || !plan_value_append(&arena_, frame.value, group)) return false;
            group->element_row = frame.row;
            group->child_row = static_cast<int32_t>(frame.k);
            if (!own_texts(frame, group, frame.k, row.flags & QUORVEL_PLAN_OWN_CDATA)) return false;
          }
          break;
        case QUORVEL_PLAN_CHILD_REMAINING:
          // Put off to the second pass, because a later row of this pass may still consume a
          // child.
          break;
        default:
          if (!leaf_row(frame, child, frame.k, row.flags & QUORVEL_PLAN_LENIENT_NAMESPACE)) return false;
          break;
      }
    }
    if (frame.pass == 1) frame.pass = 2, frame.k = 0, frame.c = 0;
    for (; frame.pass == 2 && frame.k < row.child_row_count; ++frame.k, frame.c = 0, frame.group = nullptr) {
      const QuorvelPlanChildRow &child = row.child_rows[frame.k];
      if (!child.name || child.kind != QUORVEL_PLAN_CHILD_REMAINING) continue;
      // Kept in the frame, so that after a nested member is finished the following members still
      // go into the same group.
      if (!frame.group) {
        frame.group = plan_value_new(&arena_, QUORVEL_PLAN_VALUE_GROUP);
        if (!frame.group || !plan_value_append(&arena_, frame.value, frame.group)) return false;
        frame.group->name = child.name;
        frame.group->type_tag = child.type_tag;
        frame.group->element_row = frame.row;
        frame.group->child_row = static_cast<int32_t>(frame.k);
      }
      for (; frame.c < frame.kid_count; ++frame.c) {
        QuorvelElement *kid = frame.kids[frame.c];
        if (frame.marks[frame.c] & kConsumed) continue;
        if (child.namespace_test && !plan_namespace_passes(child.namespace_mode, child.namespace_uri, kid)) continue;
        if (!plan_predicates_pass(child.predicates, child.predicate_count, kid)) continue;
        // With a target row the child becomes a nested record inside the group; a negative index
        // means there is none, and the child is kept as serialized XML text.
        if (child.element_row >= 0) {
          size_t c = frame.c++;
          return nest(c, frame.k, child.element_row, frame.group, true);
        }
        QuorvelPlanValue *fragment = node_value(frame, QUORVEL_PLAN_VALUE_XML, &kid->header, frame.k);
        if (!fragment) return false;
        char *xml = quorvel_element_serialize(kid, nullptr);
        bool ok = xml && copy_text(fragment, xml);
        quorvel_free_string(xml);
        if (!ok) return false;
        fragment->name = element_local_name(kid);
        fragment->type_tag = child.type_tag;
        if (!plan_value_append(&arena_, frame.group, fragment)) return false;
      }
    }
    // Reached once per frame, after both passes, so these texts are numbered behind the values of
    // the children. They go straight into the record, and UINT32_MAX is stored as a child_row of
    // -1.
    if ((row.flags & QUORVEL_PLAN_ALL_TEXT) && !own_texts(frame, frame.value, UINT32_MAX, false)) return false;
    release(&frame);
    frames_.truncate(frames_.size() - 1);
    return true;
  }

  const QuorvelPlan *plan_;
  PlanArena arena_{};
  ScratchArray<WalkFrame> frames_;
};

}  // namespace

QuorvelPlanValue *plan_walk(const QuorvelPlan *plan, QuorvelElement *element, int *status) {
  PlanWalk walk(plan);
  return walk.run(element, status);
}

extern "C" {

QUORVEL_API QuorvelPlanValue *quorvel_plan_walk(QuorvelDocument *doc, QuorvelElement *element,
                                                const QuorvelPlan *plan, int *status) {
  if (!doc || !element || !plan) {
    plan_set_status(status, QUORVEL_ERROR_NULL);
    return nullptr;
  }
  return plan_walk(plan, element, status);
}

QUORVEL_API QuorvelPlanValue *quorvel_plan_materialize(const char *text, size_t len, const QuorvelPlan *plan,
                                                       int *status) {
  if (!text || !plan) {
    plan_set_status(status, QUORVEL_ERROR_NULL);
    return nullptr;
  }
  int parsed = QUORVEL_OK;
  QuorvelDocument *doc = quorvel_parse_string(text, len, &parsed);
  if (!doc) {
    // A failed parse that left its status at QUORVEL_OK is reported as a parse error, so a missing
    // document does not come back as success.
    plan_set_status(status, parsed != QUORVEL_OK ? parsed : QUORVEL_ERROR_PARSE);
    return nullptr;
  }
  QuorvelElement *root = quorvel_document_root(doc);
  QuorvelPlanValue *result = nullptr;
  if (!root) {
    plan_set_status(status, QUORVEL_ERROR_INVALID);
  } else {
    result = plan_walk(plan, root, status);
  }
  quorvel_document_free(doc);
  return result;
}

}  // extern "C"
