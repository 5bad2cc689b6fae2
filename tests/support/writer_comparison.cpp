#include "support/writer_comparison.h"

#include "core/records/document.h"
#include "core/records/element.h"
#include "output/c14n.h"
#include "output/output_buffer.h"
#include "output/plain_writer.h"
#include "output/serialize_write.h"

namespace qvtest {

namespace {

// The text a buffer holds, or "<failed>" when its error is set.
std::string taken(OutputBuffer *out) {
  size_t length = 0;
  char *text = output_buffer_take(out, &length);
  if (!text) return "<failed>";
  std::string copy(text, length);
  quorvel_free_string(text);
  return copy;
}

// Every element of the document in document order, without a stack: down
// to the first child element, else on to the next sibling element of the
// nearest ancestor that has one. Stops at the first non-empty answer.
template <typename Check>
std::string each_element(QuorvelDocument *doc, Check check) {
  QuorvelElement *root = doc ? document_root_element(doc) : nullptr;
  QuorvelElement *element = root;
  while (element) {
    std::string mismatch = check(element);
    if (!mismatch.empty()) return mismatch;
    QuorvelElement *next = nullptr;
    for (QuorvelNode *c = element_first_child(element); c && !next; c = next_sibling_of(c))
      if (c->kind == QUORVEL_NODE_ELEMENT) next = reinterpret_cast<QuorvelElement *>(c);
    for (QuorvelElement *up = element; !next && up && up != root; up = element_parent(up)) {
      for (QuorvelNode *s = next_sibling_of(&up->header); s && !next; s = next_sibling_of(s))
        if (s->kind == QUORVEL_NODE_ELEMENT) next = reinterpret_cast<QuorvelElement *>(s);
    }
    element = next;
  }
  return {};
}

std::string canonical(QuorvelElement *element, C14nMode mode, bool comments, bool general) {
  OutputBuffer *out = output_buffer_create();
  if (!out) return "<no memory>";
  const char *const prefixes[] = {"#default", "p", nullptr};
  const bool written = general ? c14n_write_general(out, element, mode, prefixes, comments)
                               : c14n_write_element(out, element, mode, prefixes, comments);
  if (!written) out->error = 1;
  return taken(out);
}

// The text one writer gives, or "<failed>" when it sets the error.
std::string written(QuorvelElement *element, bool plain) {
  OutputBuffer *out = output_buffer_create();
  if (!out) return "<no memory>";
  if (!plain_writer_covers(out)) {
    output_buffer_destroy(out);
    return "<settings not plain>";
  }
  if (plain)
    plain_write_element(element, out);
  else
    serialize_element_general(element, out, true);
  return taken(out);
}

}  // namespace

std::string plain_writer_mismatch(QuorvelElement *element) {
  const std::string general = written(element, false);
  const std::string plain = written(element, true);
  if (general == plain) return {};
  return "general writer: " + general + "\nplain writer:   " + plain;
}

std::string plain_writer_mismatch(QuorvelDocument *doc) {
  return each_element(doc, [](QuorvelElement *element) { return plain_writer_mismatch(element); });
}

std::string canonical_writer_mismatch(QuorvelDocument *doc) {
  return each_element(doc, [](QuorvelElement *element) -> std::string {
    for (C14nMode mode : {C14nMode::kInclusive, C14nMode::kExclusive}) {
      for (bool comments : {false, true}) {
        const std::string general = canonical(element, mode, comments, true);
        const std::string chosen = canonical(element, mode, comments, false);
        if (general != chosen) return "general canonical writer: " + general + "\nchosen writer:            " + chosen;
      }
    }
    return {};
  });
}

}  // namespace qvtest
