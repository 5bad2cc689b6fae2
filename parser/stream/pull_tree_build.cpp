// The pull tree builder's nodes: elements named from the builder's table of
// shared names, their declarations and attributes stored as the parser gave
// them, text copied once into its node, each node linked behind the child
// its parent received last. Every node is complete before it is linked, so
// a failure leaves the tree as it was.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/memory/pool.h"
#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "core/tree/element_append.h"
#include "core/tree/element_shared_name.h"
#include "core/tree/namespace_declarations.h"
#include "parser/stream/pull_tree.h"

namespace {

constexpr size_t kTreeFirstNameSlots = 64;
// Past this many names a document's further names are copied per element.
constexpr size_t kTreeMostNames = 65536;
// Names this long or longer are copied per element.
constexpr size_t kTreeLongName = 255;
constexpr size_t kTreeFirstText = 256;
constexpr size_t kTreeFirstFrames = 64;

size_t tree_name_key(const char *name, size_t length) {
  size_t h = 1469598103934665603ull;
  for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(name[i])) * 1099511628211ull;
  return h;
}

PullTreeName *tree_name_slot(PullTreeName *slots, size_t capacity, const char *name, size_t length) {
  size_t at = tree_name_key(name, length) & (capacity - 1);
  while (slots[at].qname &&
         (slots[at].length != length || std::memcmp(slots[at].qname, name, length) != 0))
    at = (at + 1) & (capacity - 1);
  return &slots[at];
}

// Doubles the table; false when memory runs out (the table stays).
bool tree_grow_names(QuorvelPullTree *tree) {
  const size_t capacity = tree->name_capacity ? tree->name_capacity * 2 : kTreeFirstNameSlots;
  auto *slots = static_cast<PullTreeName *>(qv::rt_calloc(capacity, sizeof(PullTreeName)));
  if (!slots) return false;
  for (size_t i = 0; i < tree->name_capacity; ++i)
    if (tree->names[i].qname)
      *tree_name_slot(slots, capacity, tree->names[i].qname, tree->names[i].length) = tree->names[i];
  qv::rt_free(tree->names);
  tree->names = slots;
  tree->name_capacity = capacity;
  return true;
}

// Where a name splits into prefix and local name, as element creation
// splits it: the first colon, after the first byte and before the last.
size_t tree_split_position(const char *name, size_t length) {
  const size_t at = std::string_view(name, length).find(':');
  return length > 2 && at != std::string_view::npos && at != 0 && at + 1 < length ? at : 0;
}

// The shared name, entered on first sight; NULL when the name is copied per
// element instead (too long, the table full, or no memory for an entry).
const PullTreeName *tree_shared_name(QuorvelPullTree *tree, const char *name, size_t length) {
  if (length >= kTreeLongName) return nullptr;
  if (tree->name_capacity) {
    const PullTreeName *found = tree_name_slot(tree->names, tree->name_capacity, name, length);
    if (found->qname) return found;
  }
  if (tree->name_count >= kTreeMostNames) return nullptr;
  if ((tree->name_count + 1) * 2 > tree->name_capacity && !tree_grow_names(tree)) return nullptr;
  const size_t at = tree_split_position(name, length);
  const char *local = at ? name + at + 1 : name;
  const size_t local_length = at ? length - at - 1 : length;
  const char *shared = element_shared_name(tree->doc, local, local_length);
  const char *prefix = at ? quorvel_pool_strndup(tree->doc->pool, name, at) : nullptr;
  auto *qname = static_cast<char *>(qv::rt_alloc(length + 1));
  if (!shared || (at && !prefix) || !qname) {
    qv::rt_free(qname);
    return nullptr;
  }
  std::memcpy(qname, name, length);
  qname[length] = '\0';
  PullTreeName *slot = tree_name_slot(tree->names, tree->name_capacity, name, length);
  *slot = PullTreeName{qname, length, shared, local_length, prefix, element_name_hash(local, local_length)};
  ++tree->name_count;
  return slot;
}

// The element of a start tag with its declarations and attributes, not yet
// linked; NULL when memory runs out.
QuorvelElement *tree_make_element(QuorvelPullTree *tree, const QuorvelPullEvent *event) {
  QuorvelDocument *doc = tree->doc;
  const char *name = event->name && event->name[0] ? event->name : "_";
  const size_t length = std::strlen(name);
  const PullTreeName *shared = tree_shared_name(tree, name, length);
  QuorvelElement *element = shared ? element_create_shared(doc, shared->local, shared->local_length, shared->hash,
                                                           shared->prefix)
                                   : element_create_unchecked(doc, name);
  if (!element) return nullptr;
  const char *at = tree->pending;
  for (size_t i = 0; i < tree->pending_count; ++i) {
    const char *prefix = at;
    const char *uri = prefix + std::strlen(prefix) + 1;
    at = uri + std::strlen(uri) + 1;
    // An undeclaration of the default namespace (xmlns="") stays an empty
    // default.
    if (quorvel_element_add_namespace_definition(element, prefix[0] ? prefix : nullptr, uri) != QUORVEL_OK)
      return nullptr;
  }
  QuorvelAttribute *last = nullptr;
  for (size_t i = 0; event->attrs && i < event->attr_count; ++i) {
    const char *attribute = event->attrs[2 * i];
    const char *value = event->attrs[2 * i + 1] ? event->attrs[2 * i + 1] : "";
    // Declarations are on the element as namespace definitions already.
    if (!attribute || !attribute[0] || is_namespace_declaration_name(attribute)) continue;
    last = quorvel_element_add_attribute_as_given(element, attribute, std::strlen(attribute), value,
                                                  std::strlen(value), doc->pool, doc, last);
    if (!last) return nullptr;
  }
  return element;
}

// Links the node behind the last child of the innermost open element.
bool tree_append(QuorvelPullTree *tree, QuorvelNode *node) {
  PullTreeFrame &parent = tree->open[tree->depth - 1];
  quorvel_element_append_child_hint_doc(parent.element, node, tree->doc, parent.last);
  if (node_get_parent(node) != &parent.element->header) return false;
  element_record_child_change(parent.element, tree->doc);
  parent.last = node;
  return true;
}

bool tree_reserve_frame(QuorvelPullTree *tree) {
  if (tree->depth < tree->open_capacity) return true;
  const size_t capacity = tree->open_capacity ? tree->open_capacity * 2 : kTreeFirstFrames;
  void *grown = qv::rt_realloc(tree->open, capacity * sizeof(PullTreeFrame));
  if (!grown) return false;
  tree->open = static_cast<PullTreeFrame *>(grown);
  tree->open_capacity = capacity;
  return true;
}

// Grows a byte buffer of the builder to hold `needed` bytes; false when
// memory runs out (the buffer stays).
bool tree_reserve(char **buffer, size_t *capacity, size_t needed) {
  if (needed <= *capacity) return true;
  size_t grown_capacity = *capacity ? *capacity : kTreeFirstText;
  while (grown_capacity < needed) grown_capacity *= 2;
  void *grown = qv::rt_realloc(*buffer, grown_capacity);
  if (!grown) return false;
  *buffer = static_cast<char *>(grown);
  *capacity = grown_capacity;
  return true;
}

bool tree_gather(QuorvelPullTree *tree, const char *text, size_t length) {
  if (!tree_reserve(&tree->text, &tree->text_capacity, tree->text_length + length)) return false;
  std::memcpy(tree->text + tree->text_length, text, length);
  tree->text_length += length;
  return true;
}

}  // namespace

bool pull_tree_start(QuorvelPullTree *tree, const QuorvelPullEvent *event) {
  if (!tree_reserve_frame(tree)) return false;
  QuorvelElement *element = tree_make_element(tree, event);
  if (!element) return false;
  if (tree->depth == 0) {
    if (quorvel_document_set_root(tree->doc, element) != QUORVEL_OK) return false;
  } else if (!tree_append(tree, &element->header)) {
    return false;
  }
  tree->open[tree->depth++] = PullTreeFrame{element, nullptr, tree->pending_count};
  tree->pending_length = 0;
  tree->pending_count = 0;
  ++tree->built;
  return true;
}

bool pull_tree_text(QuorvelPullTree *tree, const char *text, size_t length) {
  if (!text || length == 0 || tree->depth == 0) return true;
  if (!tree->run) {
    // The usual run is one piece: its node is made from the event at once.
    QuorvelTextRecord *record = quorvel_text_create(text, length, tree->doc->pool, tree->doc);
    if (!record || !tree_append(tree, &record->header)) return false;
    tree->run = record;
    return true;
  }
  // A run cut at a reference or a CDATA section is gathered and given to
  // its node once it ends.
  if (tree->text_length == 0) {
    const char *had = quorvel_text_get_content(tree->run);
    if (!tree_gather(tree, had, std::strlen(had))) return false;
  }
  return tree_gather(tree, text, length);
}

bool pull_tree_flush(QuorvelPullTree *tree) {
  if (tree->run && tree->text_length &&
      text_record_set_content(tree->run, tree->text, tree->text_length, tree->doc->pool, tree->doc) != QUORVEL_OK)
    return false;
  tree->run = nullptr;
  tree->text_length = 0;
  return true;
}

bool pull_tree_leaf(QuorvelPullTree *tree, const QuorvelPullEvent *event) {
  if (tree->depth == 0) return true;  // the document's own comments and instructions are not kept
  const char *value = event->value ? event->value : "";
  QuorvelNode *node = event->kind == QUORVEL_PULL_COMMENT ? quorvel_comment_node_create(tree->doc, value)
                                       : quorvel_pi_node_create(tree->doc, event->name ? event->name : "", value);
  return node && tree_append(tree, node);
}

bool pull_tree_add_pending(QuorvelPullTree *tree, const char *prefix, const char *uri) {
  const size_t prefix_size = std::strlen(prefix) + 1;
  const size_t uri_size = std::strlen(uri) + 1;
  const size_t needed = tree->pending_length + prefix_size + uri_size;
  if (!tree_reserve(&tree->pending, &tree->pending_capacity, needed)) return false;
  std::memcpy(tree->pending + tree->pending_length, prefix, prefix_size);
  std::memcpy(tree->pending + tree->pending_length + prefix_size, uri, uri_size);
  tree->pending_length = needed;
  ++tree->pending_count;
  return true;
}

void pull_tree_forget_names(QuorvelPullTree *tree) {
  for (size_t i = 0; i < tree->name_capacity; ++i) qv::rt_free(tree->names[i].qname);
  qv::rt_free(tree->names);
  tree->names = nullptr;
  tree->name_count = 0;
  tree->name_capacity = 0;
}
