#include "support/writer_comparison.h"

#include "core/records/document.h"
#include "core/records/element.h"
#include "output/output_buffer.h"
#include "output/plain_writer.h"
#include "output/serialize_write.h"

namespace qvtest {

namespace {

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
  size_t length = 0;
  char *text = output_buffer_take(out, &length);
  if (!text) return "<failed>";
  std::string copy(text, length);
  quorvel_free_string(text);
  return copy;
}

}  // namespace

std::string plain_writer_mismatch(QuorvelElement *element) {
  const std::string general = written(element, false);
  const std::string plain = written(element, true);
  if (general == plain) return {};
  return "general writer: " + general + "\nplain writer:   " + plain;
}

std::string plain_writer_mismatch(QuorvelDocument *doc) {
  QuorvelElement *root = doc ? document_root_element(doc) : nullptr;
  if (!root) return {};
  // Every element in document order, without a stack: down to the first
  // child element, else on to the next sibling element of the nearest
  // ancestor that has one.
  QuorvelElement *element = root;
  while (element) {
    std::string mismatch = plain_writer_mismatch(element);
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

}  // namespace qvtest
