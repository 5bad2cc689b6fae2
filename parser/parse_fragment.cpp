// Parsing a fragment of XML content into a new "#document-fragment" element
// of an existing document.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/memory/pool.h"

namespace {

// Wraps the text in a made-up root element, so that bare text or several top-level nodes parse as
// one document, then copies the root's children in order into a new element of the target
// document. The parsed document is only a stepping stone, freed once the copies exist. Failures
// give NULL and a status.
constexpr char kOpen[] = "<__quorvel_frag__>";
constexpr char kClose[] = "</__quorvel_frag__>";

void set_status(int *status, int value) {
  if (status) *status = value;
}

// A copy of one child of the parsed wrapper for the fragment; NULL for the
// kinds a fragment does not take. *failed is set when memory ran out.
QuorvelNode *copy_child(QuorvelNode *child, QuorvelDocument *target, QuorvelElement *holder, bool *failed) {
  QuorvelNode *copy = nullptr;
  switch (child->kind) {
    case QUORVEL_NODE_ELEMENT: {
      // Deep-copied under the holding element, then taken out again.
      QuorvelElement *element = quorvel_element_append_copy(holder, reinterpret_cast<QuorvelElement *>(child));
      // The append serves to get the copy made; unlinking leaves it without a parent, ready to go
      // into the fragment. If the unlink fails, copy stays NULL and counts as a failure.
      if (element && quorvel_node_unlink(&element->header) == QUORVEL_OK) copy = &element->header;
      break;
    }
    case QUORVEL_NODE_TEXT:
      copy = quorvel_text_node_create(target, quorvel_text_node_get_content(child));
      break;
    case QUORVEL_NODE_COMMENT:
      copy = quorvel_comment_node_create(target, quorvel_comment_node_get_content(child));
      break;
    case QUORVEL_NODE_CDATA:
      copy = quorvel_cdata_node_create(target, quorvel_cdata_node_get_content(child));
      break;
    case QUORVEL_NODE_PI:
      copy = quorvel_pi_node_create(target, quorvel_pi_node_get_target(child), quorvel_pi_node_get_data(child));
      break;
    default:
      return nullptr;  // entity references and document types are not copied
  }
  // Kinds that are left out have returned already, so NULL here means a copy that could not be
  // made.
  if (!copy) *failed = true;
  return copy;
}

}  // namespace

extern "C" QuorvelElement *quorvel_parse_fragment(const char *text, size_t len, QuorvelDocument *target,
                                                  int *status) {
  set_status(status, QUORVEL_OK);
  if (!text || len == 0 || !target) {
    set_status(status, QUORVEL_ERROR_NULL);
    return nullptr;
  }
  // sizeof counts the closing NUL, so one is taken off: 18 and 19 characters. For "a<b/>" the
  // parser gets 18 + 5 + 19 = 42 bytes from a buffer of 43.
  const size_t open = sizeof kOpen - 1, close = sizeof kClose - 1;
  // Keeps the sum below from wrapping round, which would give a buffer smaller than the copies
  // need.
  if (len > SIZE_MAX - open - close - 1) {
    set_status(status, QUORVEL_ERROR_MEMORY);
    return nullptr;
  }
  auto *wrapped = static_cast<char *>(qv::rt_alloc(open + len + close + 1));
  if (!wrapped) {
    set_status(status, QUORVEL_ERROR_MEMORY);
    return nullptr;
  }
  std::memcpy(wrapped, kOpen, open);
  std::memcpy(wrapped + open, text, len);
  std::memcpy(wrapped + open + len, kClose, close + 1);
  int inner = QUORVEL_OK;
  QuorvelDocument *parsed = quorvel_parse_string(wrapped, open + len + close, &inner);
  qv::rt_free(wrapped);
  if (!parsed) {
    set_status(status, inner);
    return nullptr;
  }
  QuorvelElement *root = quorvel_document_root(parsed);
  if (!root) {
    quorvel_document_free(parsed);
    set_status(status, QUORVEL_ERROR_PARSE);
    return nullptr;
  }
  // '#' cannot start an XML name, hence the creation without a name check.
  QuorvelElement *fragment = element_create_unchecked(target, "#document-fragment");
  QuorvelElement *holder = fragment ? quorvel_element_create(target, "__frag_holder__") : nullptr;
  // holder is NULL when either element could not be made, so this one test covers both and the
  // loop is skipped.
  bool failed = !holder;
  for (QuorvelNode *child = quorvel_node_first_child(&root->header); child && !failed;
       child = quorvel_node_next_sibling(child)) {
    QuorvelNode *copy = copy_child(child, target, holder, &failed);
    if (copy && quorvel_element_append_child(fragment, copy) != QUORVEL_OK) failed = true;
  }
  quorvel_document_free(parsed);
  if (failed) {
    set_status(status, QUORVEL_ERROR_MEMORY);
    return nullptr;
  }
  return fragment;
}
