// Writing value trees as XML text, one frame per open record.
//
// Namespace URIs of the declarations are escaped like any attribute value,
// so a URI holding a quotation mark or markup characters cannot break the
// start tag.
#include <cstring>

#include "core/memory/alloc.h"
#include "output/plan_tree.h"
#include "output/serialize_write.h"

namespace {

// The children array is owned by the frame: run frees it when the record is closed, and the
// emitter's destructor frees those of frames still open after an error.
struct EmitFrame {
  const QuorvelPlanValue *value;
  PlanName name;
  int64_t row;                          // element row of the record, -1 none
  const QuorvelPlanValue **children;    // ordered, heap
  size_t count;
  size_t next;
  int32_t level;
  bool indent;
};

// Copies stretches of plain characters in one go and breaks them only at an entity. For "a<b" it
// writes "a", then "&lt;", and the last call after the loop writes "b".
void out_escaped(OutputBuffer *out, const char *text, size_t length, bool attribute) {
  const char *run = text;
  const char *end = text + length;
  for (const char *p = text; p < end; ++p) {
    const char *entity = nullptr;
    switch (*p) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      // Quotes need escaping only in attributes, which are written between double quotes; in
      // element text they stay as they are.
      case '"': entity = attribute ? "&quot;" : nullptr; break;
      default: break;
    }
    if (!entity) continue;
    out_bytes(out, run, static_cast<size_t>(p - run));
    out_cstr(out, entity);
    run = p + 1;
  }
  out_bytes(out, run, static_cast<size_t>(end - run));
}

void out_escaped_cstr(OutputBuffer *out, const char *text, bool attribute) {
  if (text) out_escaped(out, text, std::strlen(text), attribute);
}

void out_name(OutputBuffer *out, const PlanName &name) {
  if (name.prefix) {
    out_cstr(out, name.prefix);
    out_char(out, ':');
  }
  out_cstr(out, name.local);
}

// emit writes a start tag and pushes a frame, run feeds the frame's children back to emit, and
// close writes the end tag. Nesting therefore costs heap space in frames_ and not call stack.
class PlanEmitter {
 public:
  PlanEmitter(const QuorvelPlan *plan, OutputBuffer *out, const QuorvelPlanSerializeOptions *options)
      : plan_(plan), out_(out), options_(options) {}
  ~PlanEmitter() {
    for (EmitFrame &frame : frames_) qv::rt_free(frame.children);
  }

  bool run(const QuorvelPlanValue *value) {
    // Must come before the first emit, because the declarations of the whole tree are written in
    // the root's start tag.
    if (!plan_collect_declarations(value, &declarations_)) return false;
    if (!emit(value, -1, 0, true)) return false;
    while (frames_.size() > 0 && !out_->error) {
      EmitFrame &frame = frames_[frames_.size() - 1];
      // All children are written, or the frame was just resumed after its last one, so the end tag
      // is due.
      if (frame.next == frame.count) {
        close(frame);
        qv::rt_free(frame.children);
        frames_.truncate(frames_.size() - 1);
        continue;
      }
      // The index moves on before emit is called, since emit may push a frame and the push may
      // move the storage that the reference points into. Nothing reads the frame after that call.
      const QuorvelPlanValue *child = frame.children[frame.next++];
      if (frame.indent) newline(frame.level + 1);
      if (!emit(child, frame.row, frame.level + 1, false)) return false;
    }
    return !out_->error;
  }

 private:
  // The width switches indentation on; an indent string without a positive width has no effect.
  bool indenting() const { return options_ && options_->indent_width > 0; }

  // Reads options_ without a test, so it may be called only when indenting() held, which is what a
  // frame's indent flag records.
  void newline(int32_t level) {
    out_char(out_, '\n');
    for (int32_t i = 0; i < level; ++i) {
      // The string is written once per level in place of the spaces. Without it, level 2 and width
      // 4 give 8 spaces.
      if (options_->indent_string) {
        out_cstr(out_, options_->indent_string);
      } else {
        for (int32_t s = 0; s < options_->indent_width; ++s) out_char(out_, ' ');
      }
    }
  }

  void close(const EmitFrame &frame) {
    if (frame.indent) newline(frame.level);
    out_text(out_, "</");
    out_name(out_, frame.name);
    out_char(out_, '>');
    // Depends on indenting() and not on the frame's flag, so the final line break also follows a
    // root whose own indentation was switched off by an XML child.
    if (frame.level == 0 && indenting()) out_char(out_, '\n');
  }

  // Writes a value; a record with children opens a frame that the main
  // loop finishes.
  bool emit(const QuorvelPlanValue *value, int64_t parent_row, int32_t level, bool first) {
    // Text of this kind is already markup and goes out unescaped; a NULL text writes nothing.
    if (value->kind == QUORVEL_PLAN_VALUE_XML) {
      out_bytes(out_, value->text, value->text ? value->length : 0);
      return true;
    }
    const QuorvelPlanChildRow *row = plan_value_child_row(plan_, parent_row, value);
    // Such a row stands for the text of the parent element itself, so the value is written without
    // tags of its own, whatever its kind.
    const bool own_text_row = row && row->kind == QUORVEL_PLAN_CHILD_OWN_TEXT;
    if (value->kind != QUORVEL_PLAN_VALUE_RECORD || own_text_row) {
      // Without a child row a text value is written bare as well. That includes a text value
      // passed as the root, whose parent row is -1.
      if (!row || own_text_row) {
        out_escaped(out_, value->text ? value->text : "", value->text ? value->length : 0, false);
        return true;
      }
      PlanName name = plan_value_element_name(plan_, value);
      out_char(out_, '<');
      out_name(out_, name);
      out_char(out_, '>');
      out_escaped(out_, value->text ? value->text : "", value->text ? value->length : 0, false);
      out_text(out_, "</");
      out_name(out_, name);
      out_char(out_, '>');
      return true;
    }
    // The row is resolved through the parent's row and kept in the frame, because the children's
    // own child rows are looked up in it.
    EmitFrame frame{value, plan_value_element_name(plan_, value), plan_record_row(plan_, parent_row, value),
                    nullptr, 0, 0, level, false};
    out_char(out_, '<');
    out_name(out_, frame.name);
    if (first) {
      for (const PlanDeclaration &d : declarations_) {
        out_text(out_, " xmlns:");
        out_cstr(out_, d.prefix);
        out_text(out_, "=\"");
        out_escaped_cstr(out_, d.uri, true);
        out_char(out_, '"');
      }
    }
    for (uint32_t i = 0; i < value->attribute_count; ++i) {
      out_char(out_, ' ');
      out_cstr(out_, value->attribute_names[i]);
      out_text(out_, "=\"");
      out_escaped_cstr(out_, value->attribute_values[i], true);
      out_char(out_, '"');
    }
    // For a record without children the array is NULL, so the early return below has nothing to
    // free.
    if (!plan_ordered_children(value, &frame.children, &frame.count)) return false;
    if (frame.count == 0) {
      out_text(out_, "/>");
      return true;
    }
    out_char(out_, '>');
    frame.indent = indenting();
    // One raw XML child turns off the line breaks between all children of this record, so no
    // whitespace is added around that markup. Nested records decide for themselves.
    for (size_t i = 0; i < frame.count; ++i) {
      if (frame.children[i]->kind == QUORVEL_PLAN_VALUE_XML) frame.indent = false;
    }
    // The destructor sees only frames that were pushed, so the array of a refused frame has to be
    // freed here.
    if (!frames_.push(frame)) {
      qv::rt_free(frame.children);
      return false;
    }
    return true;
  }

  const QuorvelPlan *plan_;
  OutputBuffer *out_;
  const QuorvelPlanSerializeOptions *options_;
  ScratchArray<PlanDeclaration> declarations_;
  ScratchArray<EmitFrame> frames_;
};

char *serialize(const QuorvelPlan *plan, const QuorvelPlanValue *value, const QuorvelPlanSerializeOptions *options,
                int *status) {
  if (!plan || !value) {
    plan_set_status(status, QUORVEL_ERROR_INVALID);
    return nullptr;
  }
  OutputBuffer *out = output_buffer_create();
  bool ok = out != nullptr;
  if (ok) {
    PlanEmitter emitter(plan, out, options);
    ok = emitter.run(value);
  }
  char *text = ok ? output_buffer_take(out, nullptr) : nullptr;
  if (!ok) output_buffer_destroy(out);
  // Past the argument check, each failure is reported as a memory error.
  plan_set_status(status, text ? QUORVEL_OK : QUORVEL_ERROR_MEMORY);
  return text;
}

}  // namespace

extern "C" {

QUORVEL_API char *quorvel_plan_serialize(const QuorvelPlan *plan, const QuorvelPlanValue *value, int *status) {
  return serialize(plan, value, nullptr, status);
}

QUORVEL_API char *quorvel_plan_serialize_ext(const QuorvelPlan *plan, const QuorvelPlanValue *value,
                                             const QuorvelPlanSerializeOptions *options, size_t options_size,
                                             int *status) {
  // A caller whose options struct is smaller than this one is refused before any field is read; a
  // larger size is accepted. With NULL options the size is ignored.
  if (options && options_size < sizeof(QuorvelPlanSerializeOptions)) {
    plan_set_status(status, QUORVEL_ERROR_INVALID);
    return nullptr;
  }
  return serialize(plan, value, options, status);
}

}  // extern "C"
