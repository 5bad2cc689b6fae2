// The element stack of the push tokenizer: frames with their names and
// attribute arrays, and the events raised when an element opens or closes.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/tree/namespace_declarations.h"
#include "parser/stream/sax_parser.h"

namespace {

// Keeps the stack of open elements from start tag to end tag. A push fills the frame at p->depth
// and then raises the depth, pairs are added to that top frame, the start event reports it and
// trims its pairs to namespace declarations, and closing reports the end from what remains before
// popping. Frames own only their heap name and heap attribute array; attribute strings are
// borrowed. Frame blocks outlive the elements, so a later push at the same depth reuses them.
const char *const kNoAttributes[1] = {nullptr};

// Once start_element has been reported the array is needed only for the
// end of the element's prefix mappings: the other pairs are dropped, so
// that only declarations hold on to scratch strings.
void keep_declarations_only(SxsFrame &frame) {
  size_t kept = 0;
  for (size_t i = 0; i < frame.pair_count; ++i) {
    // Kept pairs slide down over dropped ones, which is safe in place because kept never passes i:
    // a, xmlns:p, b ends as xmlns:p in slots 0 and 1 with NULL in slot 2.
    if (!is_namespace_declaration_name(frame.attrs[2 * i])) continue;
    frame.attrs[2 * kept] = frame.attrs[2 * i];
    frame.attrs[2 * kept + 1] = frame.attrs[2 * i + 1];
    ++kept;
  }
  frame.pair_count = kept;
  frame.attrs[2 * kept] = nullptr;
}

template <typename Fn>
void for_each_declaration(const SxsFrame &frame, Fn fn) {
  for (size_t i = 0; i < frame.pair_count; ++i) {
    const char *name = frame.attrs[2 * i];
    // "xmlns" has its NUL at index 5 and gives the empty prefix; "xmlns:p" gives "p", the text
    // after the colon.
    if (is_namespace_declaration_name(name)) fn(name[5] ? name + 6 : "", frame.attrs[2 * i + 1]);
  }
}

void release_frame(SxsFrame *frame) {
  qv::hook_free(frame->heap_name);
  qv::hook_free(frame->heap_attrs);
  frame->heap_name = nullptr;
  frame->heap_attrs = nullptr;
}

}  // namespace

// Makes sure the frame at p->depth exists: a new block once the nesting
// passes the frames made so far.
static bool have_frame_for_depth(QuorvelSaxParser *p) {
  // With no blocks, depth 255 still fits inline and depth 256 needs the first block. Depth rises
  // by one per push, so one new block is enough.
  if (p->depth < kSxsInlineFrames + p->frame_block_count * kSxsFrameBlock) return true;
  if (p->frame_block_count == p->frame_block_capacity) {
    const size_t capacity = p->frame_block_capacity ? 2 * p->frame_block_capacity : 4;
    // Only the array of block pointers may move here; the frames stay put, as name and attrs may
    // point into their own frame.
    void *grown = sxs_grow_block(p->frame_blocks, p->frame_block_count * sizeof(SxsFrame *),
                                 capacity * sizeof(SxsFrame *));
    if (!grown) return false;
    p->frame_blocks = static_cast<SxsFrame **>(grown);
    p->frame_block_capacity = capacity;
  }
  auto *block = static_cast<SxsFrame *>(qv::hook_alloc(kSxsFrameBlock * sizeof(SxsFrame)));
  if (!block) return false;
  p->frame_blocks[p->frame_block_count++] = block;
  return true;
}

bool sxs_push_frame(QuorvelSaxParser *p, const char *name, size_t length) {
  if (!have_frame_for_depth(p)) return false;
  // The frame may hold values from an earlier element, so both heap pointers are cleared before
  // anything can fail. Depth rises last, so a failed push leaves no half-made frame on the stack.
  SxsFrame *frame = &sxs_frame(p, p->depth);
  frame->heap_name = nullptr;
  frame->heap_attrs = nullptr;
  if (p->one_shot) {
    // One-shot names live in scratch so that they outlive the element.
    const char *copy = sxs_scratch_append(p, name, length);
    if (!copy) return false;
    frame->name = copy;
  } else if (length < kSxsInlineName) {
    std::memcpy(frame->inline_name, name, length);
    frame->inline_name[length] = '\0';
    frame->name = frame->inline_name;
  } else {
    frame->heap_name = static_cast<char *>(qv::hook_alloc(length + 1));
    if (!frame->heap_name) return false;
    std::memcpy(frame->heap_name, name, length);
    frame->heap_name[length] = '\0';
    frame->name = frame->heap_name;
  }
  frame->name_length = length;
  frame->inline_attrs[0] = nullptr;
  frame->attrs = frame->inline_attrs;
  frame->pair_count = 0;
  // 11 usable slots hold five pairs; a sixth needs 12 and moves the array to the heap with
  // capacity 22.
  frame->slot_capacity = kSxsInlineSlots - 1;
  ++p->depth;
  return true;
}

// Stores the two pointers without copying, so the strings must stay valid as long as the frame
// lists them.
bool sxs_frame_add_pair(SxsFrame *frame, const char *name, const char *value) {
  const size_t needed = 2 * (frame->pair_count + 1);
  if (needed > frame->slot_capacity) {
    const size_t capacity = frame->slot_capacity * 2;
    // Counts the terminator too: five pairs make 11 pointers.
    const size_t used = (2 * frame->pair_count + 1) * sizeof(const char *);
    void *grown = sxs_grow_block(frame->heap_attrs, frame->heap_attrs ? used : 0,
                                 (capacity + 1) * sizeof(const char *));
    if (!grown) return false;
    frame->heap_attrs = static_cast<const char **>(grown);
    // On the first growth there was no heap block to carry over, so the inline pairs are copied
    // here; later growths keep theirs through sxs_grow_block.
    if (frame->attrs == frame->inline_attrs) std::memcpy(frame->heap_attrs, frame->inline_attrs, used);
    frame->attrs = frame->heap_attrs;
    frame->slot_capacity = capacity;
  }
  frame->attrs[2 * frame->pair_count] = name;
  frame->attrs[2 * frame->pair_count + 1] = value;
  ++frame->pair_count;
  frame->attrs[2 * frame->pair_count] = nullptr;
  return true;
}

// Needs an open element. Prefix mappings are reported before the element that declares them, and
// the trimming waits until start_element has seen every pair.
void sxs_emit_start_element(QuorvelSaxParser *p) {
  const SxsFrame &frame = sxs_frame(p, p->depth - 1);
  const QuorvelSaxHandlers *h = p->handlers;
  if (h && h->start_prefix_mapping)
    for_each_declaration(frame, [&](const char *prefix, const char *uri) {
      h->start_prefix_mapping(p->user_data, prefix, uri);
    });
  if (h && h->start_element)
    h->start_element(p->user_data, frame.name,
                     frame.pair_count ? frame.attrs : const_cast<const char **>(kNoAttributes));
  keep_declarations_only(sxs_frame(p, p->depth - 1));
}

// Handlers run before the release because the name they receive may be in the frame's heap block.
void sxs_close_element(QuorvelSaxParser *p) {
  SxsFrame *frame = &sxs_frame(p, p->depth - 1);
  const QuorvelSaxHandlers *h = p->handlers;
  if (h && h->end_element) h->end_element(p->user_data, frame->name);
  if (h && h->end_prefix_mapping)
    for_each_declaration(*frame, [&](const char *prefix, const char *) { h->end_prefix_mapping(p->user_data, prefix); });
  release_frame(frame);
  --p->depth;
}

// Visits only frames below depth, since those above were released or never filled.
void sxs_release_frames(QuorvelSaxParser *p) {
  for (size_t i = 0; i < p->depth; ++i) release_frame(&sxs_frame(p, i));
  p->depth = 0;
}

// Open frames must be released first: their heap names and arrays are reachable only through these
// blocks.
void sxs_free_frame_blocks(QuorvelSaxParser *p) {
  for (size_t i = 0; i < p->frame_block_count; ++i) qv::hook_free(p->frame_blocks[i]);
  qv::hook_free(p->frame_blocks);
  p->frame_blocks = nullptr;
  p->frame_block_count = p->frame_block_capacity = 0;
}
