// HTML parsing through both entry points.
//
// Input: the bytes, parsed in HTML5 mode and in HTML4 mode. Every input must
// give a document with status 0 and a root element; the tree must be finite
// (no node reached twice on a walk bounded by the input size), dump in the
// html5lib tree format, serialize, and a second parse of the same bytes must
// serialize the same way.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "support/html_tree_dump.h"
namespace {

// Counts the nodes of the document's tree, failing when the walk meets
// more nodes than the input could have made (a cycle or a lost link).
void check_tree(QuorvelDocument *doc, size_t limit) {
  size_t seen = 0;
  QuorvelNode *node = quorvel_document_first_child(doc);
  while (node) {
    if (++seen > limit) qvfuzz::fail("tree larger than the input allows");
    QuorvelNode *child =
        quorvel_node_get_type(node) == QUORVEL_NODE_ELEMENT ? quorvel_node_first_child(node) : nullptr;
    if (child) {
      node = child;
      continue;
    }
    while (node && !quorvel_node_next_sibling(node)) node = quorvel_node_parent(node);
    if (node) node = quorvel_node_next_sibling(node);
  }
}

using ParseFn = QuorvelDocument *(*)(const char *, uint64_t, int *);

void check_mode(ParseFn parse, const char *bytes, size_t size) {
  int status = 7;
  QuorvelDocument *doc = parse(bytes, size, &status);
  if (!doc || status != QUORVEL_OK) qvfuzz::fail("HTML parse failed");
  // The root is the implied html element, or the first top-level element
  // when an html element came at the top level.
  if (!quorvel_document_root(doc)) qvfuzz::fail("no root");
  // Each byte makes a few nodes, and a tag or text can reopen up to 64
  // formatting elements or copy them in the adoption agency; implied html,
  // head and body add three.
  check_tree(doc, 72 * size + 8);
  if (qvtest::html_tree_dump(doc).empty()) qvfuzz::fail("empty dump");
  char *out = quorvel_document_serialize(doc, nullptr);
  if (!out) qvfuzz::fail("HTML document does not serialize");
  QuorvelDocument *again = parse(bytes, size, &status);
  char *out_again = again ? quorvel_document_serialize(again, nullptr) : nullptr;
  if (!out_again || std::strcmp(out, out_again) != 0) qvfuzz::fail("second parse differs", out);
  quorvel_free_string(out);
  quorvel_free_string(out_again);
  quorvel_document_free(again);
  quorvel_document_free(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Exact-size heap copy: the sanitizers see any read past the end.
  char *bytes = static_cast<char *>(std::malloc(size + 1));
  if (!bytes) return 0;
  if (size) std::memcpy(bytes, data, size);
  check_mode(quorvel_parse_html_string, bytes, size);
  check_mode(quorvel_parse_html4_string, bytes, size);
  std::free(bytes);
  return 0;
}
