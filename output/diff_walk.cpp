// The comparison of two element trees, walked without recursion.
//
// Each pair of elements under comparison has a frame: its children on both
// sides, their alignment, and how far the pairing of the current run has
// come. A run is a stretch of deleted and inserted children between two
// matched ones; runs are handled from the end of the child lists towards
// their start. Pairing a deleted element with an inserted one of the same
// name opens the pair's own frame, so the output order is that of a
// depth-first comparison. All frames share one path buffer: a child's path
// extends its parent's, and each frame remembers its own length.
#include <cstring>
#include <initializer_list>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "output/diff.h"
#include "output/diff_children.h"
#include "output/scratch_array.h"

namespace {

struct Frame {
  size_t path_length;
  DiffChild *olds;
  size_t n;
  DiffChild *news;
  size_t m;
  DiffEdit *edits;
  size_t edit_count;
  size_t run_start;
  size_t run_end;
  size_t cursor;  // pairing of elements goes down from here to run_start
};

void release_frame(Frame *frame) {
  qv::rt_free(frame->olds);
  qv::rt_free(frame->news);
  qv::rt_free(frame->edits);
}

const char *text_of(const DiffChild &child) {
  const char *text = text_content_decode(reinterpret_cast<const QuorvelTextRecord *>(child.node));
  return text ? text : "";
}

bool is_text(const DiffChild &child) { return child.node->kind == QUORVEL_NODE_TEXT; }
bool is_element(const DiffChild &child) { return child.node->kind == QUORVEL_NODE_ELEMENT; }

class DiffWalk {
 public:
  DiffWalk(QuorvelDiff *diff, unsigned flags) : diff_(diff), flags_(flags) {}
  ~DiffWalk() {
    for (Frame &frame : frames_) release_frame(&frame);
  }

  bool run(QuorvelElement *old_root, QuorvelElement *new_root) {
    d_root_path(&path_, element_local_name(old_root));
    if (!open_pair(old_root, new_root)) return false;
    while (frames_.size() > 0) {
      if (!step()) return false;
    }
    return true;
  }

 private:
  Frame &top() { return frames_[frames_.size() - 1]; }

  void restore_path(const Frame &frame) {
    path_.length = frame.path_length;
    path_.text[path_.length] = '\0';
  }

  // Compares a pair whose path is in the buffer: nothing when their digests
  // agree; otherwise their attributes and declarations, then, when they
  // have children, a frame for the children.
  bool open_pair(QuorvelElement *old_element, QuorvelElement *new_element) {
    bool failed = false;
    uint64_t a = digest_node(&old_element->header, flags_, &memo_, &failed);
    uint64_t b = digest_node(&new_element->header, flags_, &memo_, &failed);
    if (failed) return false;
    if (a == b) return true;
    if (!d_diff_attributes(diff_, old_element, new_element, path_.text) ||
        !d_diff_declarations(diff_, old_element, new_element, path_.text)) {
      return false;
    }
    Frame frame{};
    frame.path_length = path_.length;
    if (!diff_children_collect(old_element, flags_, &memo_, &frame.olds, &frame.n) ||
        !diff_children_collect(new_element, flags_, &memo_, &frame.news, &frame.m)) {
      release_frame(&frame);
      return false;
    }
    if (frame.n == 0 && frame.m == 0) return true;
    if (!align(&frame) || !frames_.push(frame)) {
      release_frame(&frame);
      return false;
    }
    next_run(&top());
    return true;
  }

  bool align(Frame *frame) {
    size_t n = frame->n, m = frame->m;
    auto *a = static_cast<uint64_t *>(qv::rt_alloc((n + m) * sizeof(uint64_t)));
    frame->edits = static_cast<DiffEdit *>(qv::rt_alloc((n + m) * sizeof(DiffEdit)));
    bool ok = a && frame->edits;
    if (ok) {
      for (size_t i = 0; i < n; ++i) a[i] = frame->olds[i].digest;
      for (size_t j = 0; j < m; ++j) a[n + j] = frame->news[j].digest;
      ok = d_align(a, n, a + n, m, frame->edits, &frame->edit_count);
    }
    qv::rt_free(a);
    return ok;
  }

  static void next_run(Frame *frame) {
    size_t p = frame->run_end;
    while (p < frame->edit_count && frame->edits[p].kind == kDiffEditMatch) ++p;
    size_t end = p;
    while (end < frame->edit_count && frame->edits[end].kind != kDiffEditMatch) ++end;
    frame->run_start = p;
    frame->run_end = end;
    frame->cursor = end;
  }

  // One unit of work on the top frame: pairing one deleted element, or
  // finishing a run, or closing the frame.
  bool step() {
    Frame &frame = top();
    restore_path(frame);
    if (frame.run_start == frame.edit_count) {
      release_frame(&frame);
      frames_.truncate(frames_.size() - 1);
      return true;
    }
    while (frame.cursor > frame.run_start) {
      const DiffEdit edit = frame.edits[--frame.cursor];
      if (edit.kind != kDiffEditDelete) continue;
      DiffChild &old_child = frame.olds[edit.index];
      if (!is_element(old_child) || old_child.paired) continue;
      DiffChild *partner = first_unpaired(frame, kDiffEditInsert, [&old_child](const DiffChild &c) {
        return is_element(c) && std::strcmp(diff_child_name(c), diff_child_name(old_child)) == 0;
      });
      if (!partner) continue;
      old_child.paired = partner->paired = true;
      d_child_path(&path_, path_, diff_child_name(*partner), partner->same_index, partner->repeats);
      // The pair's frame (if any) goes on top; this frame resumes after it.
      return open_pair(reinterpret_cast<QuorvelElement *>(old_child.node),
                       reinterpret_cast<QuorvelElement *>(partner->node));
    }
    if (!finish_run(frame)) return false;
    next_run(&top());
    return true;
  }

  // The first child of the run, in document order, with an edit of `kind`,
  // not yet paired and accepted by `accept`.
  template <typename Accept>
  DiffChild *first_unpaired(Frame &frame, uint8_t kind, Accept accept) {
    for (size_t k = frame.run_end; k > frame.run_start;) {
      const DiffEdit &edit = frame.edits[--k];
      if (edit.kind != kind) continue;
      DiffChild &child = kind == kDiffEditInsert ? frame.news[edit.index] : frame.olds[edit.index];
      if (!child.paired && accept(child)) return &child;
    }
    return nullptr;
  }

  // Texts, then what stays unpaired of the run, in document order.
  bool finish_run(Frame &frame) {
    const size_t start = frame.run_start, end = frame.run_end;
    for (size_t k = end; k > start;) {
      const DiffEdit &edit = frame.edits[--k];
      if (edit.kind != kDiffEditInsert || !is_text(frame.news[edit.index])) continue;
      DiffChild &inserted = frame.news[edit.index];
      DiffChild *deleted = first_unpaired(frame, kDiffEditDelete, is_text);
      const char *before = deleted ? text_of(*deleted) : "";
      if (deleted) deleted->paired = true;
      inserted.paired = true;
      if (std::strcmp(before, text_of(inserted)) != 0 || (!deleted && *text_of(inserted))) {
        if (!d_push(diff_, kDiffText, path_.text, "", before, text_of(inserted))) return false;
      }
    }
    for (size_t k = end; k > start;) {
      const DiffEdit &edit = frame.edits[--k];
      if (edit.kind != kDiffEditDelete) continue;
      const DiffChild &child = frame.olds[edit.index];
      if (child.paired || !is_text(child)) continue;
      if (!d_push(diff_, kDiffText, path_.text, "", text_of(child), "")) return false;
    }
    for (uint8_t kind : {kDiffEditDelete, kDiffEditInsert}) {
      for (size_t k = end; k > start;) {
        const DiffEdit &edit = frame.edits[--k];
        if (edit.kind != kind) continue;
        const DiffChild &child = kind == kDiffEditDelete ? frame.olds[edit.index] : frame.news[edit.index];
        if (child.paired) continue;
        const char *name = is_element(child) ? diff_child_name(child) : "#node";
        d_child_path(&path_, path_, diff_child_name(child), child.same_index, true);
        bool ok = d_push(diff_, kind == kDiffEditDelete ? kDiffDelete : kDiffInsert, path_.text, name, "", "");
        restore_path(frame);
        if (!ok) return false;
      }
    }
    return true;
  }

  QuorvelDiff *diff_;
  unsigned flags_;
  DigestMemo memo_;
  DiffPath path_{};
  ScratchArray<Frame> frames_;
};

}  // namespace

bool d_diff_roots(QuorvelDiff *diff, QuorvelElement *old_root, QuorvelElement *new_root, unsigned flags) {
  DiffWalk walk(diff, flags);
  return walk.run(old_root, new_root);
}
