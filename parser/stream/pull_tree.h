// The pull tree builder: a document grown from pull events inside the
// library, with names shared per document, text copied once into its node
// and every node appended behind its parent's last child.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvel.h"

struct QuorvelAttribute;
struct QuorvelTextRecord;

// One qualified name met in the document: the name as written (the key,
// in the builder's own memory) and the shared copies its elements use.
struct PullTreeName {
  char *qname;            // NUL-terminated, owned by the builder
  size_t length;
  const char *local;      // behind the document's back-pointer, shared
  size_t local_length;
  const char *prefix;     // in the document's pool, or NULL
  uint16_t hash;
};

struct PullTreeFrame {
  QuorvelElement *element;
  QuorvelNode *last;      // the child appended last, or NULL
  size_t declarations;    // namespace declarations on its start tag
};

struct QuorvelPullTree {
  QuorvelPull *pull;
  QuorvelDocument *doc;
  PullTreeFrame *open;
  size_t depth;
  size_t open_capacity;
  // Open addressing over `name_capacity` slots (a power of two), NULL
  // qname for a free slot; the names belong to the current document.
  PullTreeName *names;
  size_t name_count;
  size_t name_capacity;
  // The text node of the character data read last while the run goes on,
  // and the run gathered once it came in more than one piece.
  QuorvelTextRecord *run;
  char *text;
  size_t text_length;
  size_t text_capacity;
  // Prefix-mapping events before the next start tag: "prefix\0uri\0" pairs.
  char *pending;
  size_t pending_length;
  size_t pending_capacity;
  size_t pending_count;
  // The filter of quorvel_pull_tree_filter.
  unsigned mask;
  char *local;
  size_t local_length;
  char *uri;
  int any_namespace;
  size_t built;
  bool root_seen;
  bool finished;
  bool retry;             // `held`, the pull's current event, is still to be built
  const QuorvelPullEvent *held;
  char message[64];
};

// Building one event into the tree; false when memory ran out, with the
// tree as it was before the event.
bool pull_tree_start(QuorvelPullTree *tree, const QuorvelPullEvent *event);
bool pull_tree_text(QuorvelPullTree *tree, const char *text, size_t length);
// Ends the run of character data; false when memory ran out (the run is
// then kept to try again).
bool pull_tree_flush(QuorvelPullTree *tree);
bool pull_tree_leaf(QuorvelPullTree *tree, const QuorvelPullEvent *event);
bool pull_tree_add_pending(QuorvelPullTree *tree, const char *prefix, const char *uri);
// Forgets the names of the document (it changes).
void pull_tree_forget_names(QuorvelPullTree *tree);
