// The pull tree builder's interface: reading events into the document up
// to the next step the caller asked for, the open elements, and the move
// to another document.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "parser/stream/pull.h"
#include "parser/stream/pull_tree.h"

namespace {

// A null text gives null back without any allocation, so a caller has to check the text itself to
// tell "nothing to copy" from "out of memory", as quorvel_pull_tree_filter does. The copy belongs
// to the caller and goes back through qv::rt_free.
char *tree_copy_of(const char *text) {
  if (!text) return nullptr;
  const size_t size = std::strlen(text) + 1;
  auto *copy = static_cast<char *>(qv::rt_alloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

// Applies the stored filter to an element. Without a local name every element passes, whatever the
// namespace settings say; otherwise the local name has to match first, and only then is the
// namespace looked at.
bool tree_passes(const QuorvelPullTree *tree, QuorvelElement *element) {
  if (!tree->local) return true;
  const char *local = quorvel_element_name(element);
  if (!local || std::strlen(local) != tree->local_length || std::memcmp(local, tree->local, tree->local_length) != 0)
    return false;
  if (tree->any_namespace) return true;
  const char *found = quorvel_element_namespace(element);
  // A null uri next to a local name asks for elements in no namespace: with the filter "item" and
  // an empty uri, an item bound to "urn:x" is turned down here.
  if (!tree->uri) return !found || !found[0];
  return found && std::strcmp(found, tree->uri) == 0;
}

// The event is to be built again by the next call: memory ran out on it.
QuorvelStatus tree_hold(QuorvelPullTree *tree) {
  // The flag makes quorvel_pull_tree_next take `held` again instead of advancing the pull; without
  // it the event that failed would be lost from the tree.
  tree->retry = true;
  return QUORVEL_ERROR_MEMORY;
}

// A parse error is delivered as a step, so the call itself still returns QUORVEL_OK. Setting
// `finished` makes each later call report the end of the document without reading the pull again.
// The message is stored as a pointer, not copied.
QuorvelStatus tree_fail(QuorvelPullTree *tree, QuorvelPullTreeStep *step, const char *message, int line, int column) {
  tree->finished = true;
  step->kind = QUORVEL_PULL_TREE_ERROR;
  step->message = message;
  step->line = line;
  step->column = column;
  return QUORVEL_OK;
}

// An error the builder finds itself, placed where the tokenizer stands.
QuorvelStatus tree_fail_here(QuorvelPullTree *tree, QuorvelPullTreeStep *step, const char *message) {
  // The text is copied into the builder's own buffer, so the step's message pointer stays good
  // until the builder is freed; `finished` keeps a second error from overwriting it.
  int line = 0, column = 0;
  pull_position_here(tree->pull, &line, &column);
  std::snprintf(tree->message, sizeof tree->message, "%s", message);
  return tree_fail(tree, step, tree->message, line, column);
}

// Reached both from an end-of-document event and from a pull that returns no event. Open elements
// imply that a root was seen, so the choice of message needs `root_seen` alone.
QuorvelStatus tree_at_end(QuorvelPullTree *tree, QuorvelPullTreeStep *step) {
  if (tree->depth > 0 || !tree->root_seen)
    return tree_fail_here(tree, step, tree->root_seen ? "Premature end of data" : "Document is empty");
  tree->finished = true;
  step->kind = QUORVEL_PULL_TREE_END_DOCUMENT;
  return QUORVEL_OK;
}

// Builds one event; true when the caller is to see it (the step is filled),
// false to read on. *status is QUORVEL_ERROR_MEMORY when memory ran out.
bool tree_take(QuorvelPullTree *tree, const QuorvelPullEvent *event, QuorvelPullTreeStep *step, QuorvelStatus *status) {
  switch (event->kind) {
    case QUORVEL_PULL_CHARACTERS:
    case QUORVEL_PULL_CDATA:
      // Text alone is not a step: the event is reported only when memory ran out, and otherwise
      // reading goes on. This relies on *status being QUORVEL_OK on entry.
      if (!pull_tree_text(tree, event->value, event->value_len)) *status = tree_hold(tree);
      return *status != QUORVEL_OK;
    case QUORVEL_PULL_START_PREFIX_MAPPING: {
      const char *prefix = event->name ? event->name : "";
      const char *uri = event->value ? event->value : "";
      // Every step leaves the run of text ended: the caller may edit.
      if (!pull_tree_flush(tree) || !pull_tree_add_pending(tree, prefix, uri)) {
        *status = tree_hold(tree);
        return true;
      }
      // The mapping is already among the pending ones at this point, whatever the mask says,
      // because the next start tag needs it for its declarations. The mask only decides whether
      // the caller sees it.
      if (!(tree->mask & QUORVEL_PULL_TREE_WANT_START_NS)) return false;
      step->kind = QUORVEL_PULL_TREE_START_NS;
      step->prefix = prefix;
      step->uri = uri;
      return true;
    }
    case QUORVEL_PULL_START_ELEMENT: {
      // Depth zero with a root already seen means the root has been closed, so this would be a
      // second root.
      if (tree->depth == 0 && tree->root_seen) {
        *status = tree_fail_here(tree, step, "Extra content at the end of the document");
        return true;
      }
      // The run has to end before the element is linked, or text after the child would join the
      // text node in front of it. If the flush succeeds and the start fails, the retry finds no
      // run and flushes nothing.
      if (!pull_tree_flush(tree) || !pull_tree_start(tree, event)) {
        *status = tree_hold(tree);
        return true;
      }
      // Set only once the element is built. Set earlier, a root that ran out of memory would be
      // refused on retry as extra content.
      tree->root_seen = true;
      if (!(tree->mask & QUORVEL_PULL_TREE_WANT_START)) return false;
      QuorvelElement *element = tree->open[tree->depth - 1].element;
      if (!tree_passes(tree, element)) return false;
      step->kind = QUORVEL_PULL_TREE_START;
      step->element = element;
      step->matches = 1;
      return true;
    }
    case QUORVEL_PULL_END_ELEMENT: {
      if (tree->depth == 0) return false;
      if (!pull_tree_flush(tree)) {
        *status = tree_hold(tree);
        return true;
      }
      // The frame is popped only after the flush succeeded, so an event that is retried closes its
      // element exactly once.
      const PullTreeFrame closing = tree->open[--tree->depth];
      const bool matches = (tree->mask & QUORVEL_PULL_TREE_WANT_END) && tree_passes(tree, closing.element);
      const bool declared = (tree->mask & QUORVEL_PULL_TREE_WANT_END_NS) && closing.declarations;
      // An element can be reported for its declarations alone. With the filter "item" and both end
      // bits set, closing a list element that declares one namespace gives a step with matches 0
      // and declarations 1.
      if (!matches && !declared) return false;
      step->kind = QUORVEL_PULL_TREE_END;
      step->element = closing.element;
      step->matches = matches ? 1 : 0;
      step->declarations = closing.declarations;
      return true;
    }
    case QUORVEL_PULL_COMMENT:
    case QUORVEL_PULL_PROCESSING_INSTRUCTION:
      // Ending the run first keeps the order of children: "a", a comment and "b" inside an element
      // become three nodes, with "b" starting a new run.
      if (!pull_tree_flush(tree) || !pull_tree_leaf(tree, event)) *status = tree_hold(tree);
      return *status != QUORVEL_OK;
    case QUORVEL_PULL_END_DOCUMENT:
      *status = tree_at_end(tree, step);
      return true;
    case QUORVEL_PULL_ERROR: {
      // The place comes from the pull's record of the error, not from where the tokenizer stands
      // now, which is what tree_fail_here uses.
      int line = 0, column = 0;
      quorvel_pull_error_position(tree->pull, &line, &column);
      *status = tree_fail(tree, step, event->value ? event->value : "parse error", line, column);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

extern "C" {

// The pull and the document are borrowed: quorvel_pull_tree_free releases neither. The zeroed
// block is a valid empty builder, with no open frames, names, text or filter, and the default mask
// reports the end of every element.
QuorvelPullTree *quorvel_pull_tree_new(QuorvelPull *pull, QuorvelDocument *doc) {
  if (!pull || !doc) return nullptr;
  auto *tree = static_cast<QuorvelPullTree *>(qv::rt_calloc(1, sizeof(QuorvelPullTree)));
  if (!tree) return nullptr;
  tree->pull = pull;
  // Places are wanted for errors only, which carry their own: the events
  // go unstamped.
  pull->positions_on_demand = 1;
  tree->doc = doc;
  tree->mask = QUORVEL_PULL_TREE_WANT_END;
  return tree;
}

QuorvelStatus quorvel_pull_tree_filter(QuorvelPullTree *tree, unsigned mask, const char *local, const char *uri,
                                       int any_namespace) {
  if (!tree) return QUORVEL_ERROR_NULL;
  // Both copies are made before the old filter is released, so running out of memory leaves the
  // former filter in force. The uri is kept only when it can matter: it is dropped without a local
  // name, when empty, or when any namespace will do.
  char *local_copy = local ? tree_copy_of(local) : nullptr;
  char *uri_copy = local && uri && uri[0] && !any_namespace ? tree_copy_of(uri) : nullptr;
  if ((local && !local_copy) || (local && uri && uri[0] && !any_namespace && !uri_copy)) {
    qv::rt_free(local_copy);
    qv::rt_free(uri_copy);
    return QUORVEL_ERROR_MEMORY;
  }
  qv::rt_free(tree->local);
  qv::rt_free(tree->uri);
  tree->mask = mask;
  tree->local = local_copy;
  tree->local_length = local ? std::strlen(local) : 0;
  tree->uri = uri_copy;
  tree->any_namespace = any_namespace ? 1 : 0;
  return QUORVEL_OK;
}

// Reads events until tree_take has something for the caller. After QUORVEL_ERROR_MEMORY the same
// call may be made again and goes on with the event that failed.
QuorvelStatus quorvel_pull_tree_next(QuorvelPullTree *tree, QuorvelPullTreeStep *step) {
  if (!tree || !step) return QUORVEL_ERROR_NULL;
  *step = QuorvelPullTreeStep{};
  if (tree->finished) {
    step->kind = QUORVEL_PULL_TREE_END_DOCUMENT;
    return QUORVEL_OK;
  }
  for (;;) {
    // After a failure the pull still holds the event that failed.
    const QuorvelPullEvent *event = tree->retry ? tree->held : quorvel_pull_next(tree->pull);
    // Cleared before the event is built, since tree_take sets it again if memory runs out once
    // more.
    tree->retry = false;
    if (!event) return tree_at_end(tree, step);
    tree->held = event;
    QuorvelStatus status = QUORVEL_OK;
    if (tree_take(tree, event, step, &status)) return status;
  }
}

size_t quorvel_pull_tree_depth(const QuorvelPullTree *tree) { return tree ? tree->depth : 0; }

// Index 0 is the root and depth - 1 the innermost open element; an index at or past the depth
// gives null.
QuorvelElement *quorvel_pull_tree_open_element(const QuorvelPullTree *tree, size_t i) {
  return tree && i < tree->depth ? tree->open[i].element : nullptr;
}

// Counts elements started since the builder was made or last rebased; text, comments and
// instructions are not included.
size_t quorvel_pull_tree_built(const QuorvelPullTree *tree) { return tree ? tree->built : 0; }

// Goes on building in another document. `open` lists the elements that stand for the open ones
// there, outermost first, one per level, and may be null only at depth zero. The entries are all
// checked before anything changes.
QuorvelStatus quorvel_pull_tree_rebase(QuorvelPullTree *tree, QuorvelDocument *doc, QuorvelElement *const *open) {
  if (!tree || !doc || (tree->depth && !open)) return QUORVEL_ERROR_NULL;
  for (size_t i = 0; i < tree->depth; ++i)
    if (!open[i]) return QUORVEL_ERROR_INVALID;
  // Text joined since the last step goes to its node first.
  if (!pull_tree_flush(tree)) return QUORVEL_ERROR_MEMORY;
  // The last child is read anew from each replacement, because the old pointer names a node of the
  // former document and new nodes are linked behind it. The declaration count is carried over for
  // the end steps.
  for (size_t i = 0; i < tree->depth; ++i) tree->open[i] = PullTreeFrame{open[i], quorvel_elem_last_child(open[i]),
                                                                         tree->open[i].declarations};
  // The table's shared names and prefixes live in the former document, so elements of the new one
  // must not use them.
  pull_tree_forget_names(tree);
  tree->doc = doc;
  tree->built = 0;
  return QUORVEL_OK;
}

// Frees only the builder's own buffers; the elements it built stay with their document.
void quorvel_pull_tree_free(QuorvelPullTree *tree) {
  if (!tree) return;
  pull_tree_forget_names(tree);
  qv::rt_free(tree->open);
  qv::rt_free(tree->text);
  qv::rt_free(tree->pending);
  qv::rt_free(tree->local);
  qv::rt_free(tree->uri);
  qv::rt_free(tree);
}

}  // extern "C"
