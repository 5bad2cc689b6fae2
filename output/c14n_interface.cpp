// The exported canonical-XML entry points: a document (its root with the
// instructions and comments around it) or an element subtree, inclusive or
// exclusive, with comments by the thread's switch or the call's argument.
#include "core/records/document.h"
#include "output/c14n.h"
#include "output/c14n_subset.h"
#include "output/serialize_write.h"

namespace {

bool has_non_blank(const char *text) { return text && !is_blank(text); }

// A top-level comment (when comments are on) or instruction; true when
// something was written.
bool write_top_level(OutputBuffer *out, QuorvelNode *node, bool comments) {
  if (node->kind == QUORVEL_NODE_COMMENT) {
    if (!comments) return false;
    out_text(out, "<!--");
    out_cstr(out, reinterpret_cast<QuorvelCommentRecord *>(node)->content);
    out_text(out, "-->");
    return true;
  }
  if (node->kind != QUORVEL_NODE_PI) return false;
  auto *pi = reinterpret_cast<QuorvelPiRecord *>(node);
  out_text(out, "<?");
  out_cstr(out, pi->target);
  if (has_non_blank(pi->data)) {
    out_char(out, ' ');
    out_cstr(out, pi->data);
  }
  out_text(out, "?>");
  return true;
}

bool is_top_level_output(const QuorvelNode *node, bool comments) {
  return node->kind == QUORVEL_NODE_PI || (comments && node->kind == QUORVEL_NODE_COMMENT);
}

char *canonicalize_element(QuorvelElement *element, C14nMode mode, const char *const *prefixes, bool comments) {
  if (!element || element->header.kind != QUORVEL_NODE_ELEMENT) return nullptr;
  OutputBuffer *out = output_buffer_create();
  if (!out) return nullptr;
  if (!c14n_write_element(out, element, mode, prefixes, comments)) out->error = 1;
  return output_buffer_take(out, nullptr);
}

// Instructions and comments before the root, each followed by a line feed;
// the root; those after it, each preceded by one. Any failure gives NULL.
// With a subset, only what it holds.
char *canonicalize_document(QuorvelDocument *doc, C14nMode mode, const char *const *prefixes, bool comments,
                            const C14nSubset *subset = nullptr) {
  if (!doc) return nullptr;
  QuorvelElement *root = document_root_element(doc);
  if (!root) return nullptr;
  OutputBuffer *out = output_buffer_create();
  if (!out) return nullptr;
  buffer_reserve_hint(out, doc->source_length + doc->source_length / 8 + 256);
  bool after_root = false;
  bool root_written = false;
  for (QuorvelNode *n = doc->first_top; n; n = next_sibling_of(n)) {
    if (n == &root->header) {
      if (!c14n_write_element(out, root, mode, prefixes, comments, subset)) out->error = 1;
      after_root = root_written = true;
      continue;
    }
    if (!is_top_level_output(n, comments) || (subset && !subset->has_node(n))) continue;
    if (after_root) out_char(out, '\n');
    write_top_level(out, n, comments);
    if (!after_root) out_char(out, '\n');
  }
  if (!root_written && !c14n_write_element(out, root, mode, prefixes, comments, subset)) out->error = 1;
  return output_buffer_take(out, nullptr);
}

C14nMode mode_of(int32_t mode) { return mode == QUORVEL_C14N_EXCLUSIVE ? C14nMode::kExclusive : C14nMode::kInclusive; }

}  // namespace

char *c14n_canonicalize_subset(QuorvelDocument *doc, const C14nSubset &subset, C14nMode mode,
                               const char *const *inclusive_prefixes, bool comments) {
  return canonicalize_document(doc, mode, mode == C14nMode::kExclusive ? inclusive_prefixes : nullptr, comments,
                               &subset);
}

extern "C" {

QUORVEL_API char *quorvel_c14n_canonicalize(QuorvelDocument *doc) {
  return canonicalize_document(doc, C14nMode::kInclusive, nullptr, c14n_with_comments() == 1);
}

QUORVEL_API char *quorvel_c14n_canonicalize_subtree(QuorvelElement *element) {
  return canonicalize_element(element, C14nMode::kInclusive, nullptr, c14n_with_comments() == 1);
}

QUORVEL_API char *quorvel_c14n_canonicalize_ex(QuorvelDocument *doc, void *, int32_t mode,
                                               const char *const *inclusive_prefixes, int32_t with_comments) {
  C14nCommentsScope scope(with_comments);
  return canonicalize_document(doc, mode_of(mode), inclusive_prefixes, c14n_with_comments() == 1);
}

QUORVEL_API char *quorvel_c14n_canonicalize_subtree_ex(QuorvelElement *element, void *, int32_t mode,
                                                       const char *const *inclusive_prefixes,
                                                       int32_t with_comments) {
  C14nCommentsScope scope(with_comments);
  return canonicalize_element(element, mode_of(mode), inclusive_prefixes, c14n_with_comments() == 1);
}

}  // extern "C"
