/*
 * Turns library results into owned strings, compares them, and aborts the process through `fail`
 * on the first disagreement. The document checks borrow the caller's tree and free only the
 * documents they create themselves. Round trips first screen the tree with an iterative walk, then
 * feed text repeatedly through the parser and serializer. The input decoder keeps a single forward
 * position, so the order of reads decides which bytes each caller gets.
 */
#include "fuzz_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/writer_comparison.h"

namespace qvfuzz {

void fail(const char *what, std::string_view detail) {
  // The precision bounds the print, since a string_view need not end in a zero byte.
  std::fprintf(stderr, "fuzz check failed: %s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

std::string serialize(QuorvelDocument *doc) {
  char *text = quorvel_document_serialize(doc, nullptr);
  // A null result becomes an empty string, so callers cannot tell failure from empty text.
  if (!text) return {};
  std::string copy(text);
  quorvel_free_string(text);
  return copy;
}

namespace {

// Expects `text` to point at the ampersand. The semicolon must come at index 2 to 11, so "&amp;"
// (index 4) counts, while "&;" and a name longer than ten characters do not.
bool begins_reference(const char *text) {
  size_t i = 1;
  while (text[i] && i <= 11) {
    const char c = text[i];
    if (c == ';') return i > 1;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '#'))
      return false;
    ++i;
  }
  return false;
}

bool lossy(const char *text) {
  for (const char *p = text; *p; ++p)
    if (*p == '\r' || (*p == '&' && begins_reference(p))) return true;
  return false;
}

// True when `test` holds for a node under the root element (iterative
// preorder walk).
template <class Test>
bool any_node(QuorvelDocument *doc, Test test) {
  QuorvelNode *top = quorvel_element_as_node(quorvel_document_root(doc));
  QuorvelNode *node = top;
  while (node) {
    if (test(node)) return true;
    if (QuorvelNode *child = quorvel_node_first_child(node)) {
      node = child;
      continue;
    }
    while (node && node != top && !quorvel_node_next_sibling(node)) node = quorvel_node_parent(node);
    // Reaching the top again ends the walk before its siblings are considered, which keeps it
    // inside the root's subtree.
    if (!node || node == top) break;
    node = quorvel_node_next_sibling(node);
  }
  return false;
}

}  // namespace

bool has_lossy_text(QuorvelDocument *doc) {
  return any_node(doc, [](QuorvelNode *node) {
    return quorvel_node_get_type(node) == QUORVEL_NODE_TEXT && lossy(quorvel_text_node_get_content(node));
  });
}

namespace {

std::string reparse(const std::string &text, unsigned flags) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string_flags(text.data(), text.size(), flags, &status);
  if (!doc) fail("serialized text does not parse again", text);
  std::string again = serialize(doc);
  quorvel_document_free(doc);
  return again;
}

}  // namespace

void check_round_trip(QuorvelDocument *doc, unsigned flags) {
  if (!quorvel_document_root(doc) || has_lossy_text(doc)) return;
  // Without recovery, the parser must accept the serializer's output on its own merits.
  flags &= ~QUORVEL_PARSE_RECOVER;
  std::string first = serialize(doc);
  if (first.empty()) fail("document with a root element serializes to nothing");
  // Overwrites the initial text, so the comparison below is between the second and third
  // serializations.
  first = reparse(first, flags);
  const std::string second = reparse(first, flags);
  if (second != first) fail("serialize, parse, serialize changes the text", first + "\n---\n" + second);
}

std::string serialize_root(QuorvelDocument *doc) {
  char *text = quorvel_element_serialize(quorvel_document_root(doc), nullptr);
  if (!text) return {};
  std::string copy(text);
  quorvel_free_string(text);
  return copy;
}

void check_plain_writer(QuorvelDocument *doc) {
  std::string mismatch = qvtest::plain_writer_mismatch(doc);
  if (!mismatch.empty()) fail("the plain writer differs from the general one", mismatch);
  mismatch = qvtest::canonical_writer_mismatch(doc);
  if (!mismatch.empty()) fail("the canonical writers differ", mismatch);
}

void check_plain_writer(QuorvelElement *element) {
  const std::string mismatch = qvtest::plain_writer_mismatch(element);
  if (!mismatch.empty()) fail("the plain writer differs from the general one", mismatch);
}

void check_copy(QuorvelDocument *doc) {
  QuorvelDocument *copy = quorvel_document_copy(doc);
  // The parser splits a name such as "ab:" into a prefix and an empty local
  // name, which no element can be created with, so such a tree has no copy.
  const auto empty_local_name = [](QuorvelNode *node) {
    QuorvelElement *element = quorvel_node_as_element(node);
    return element && !*quorvel_element_name(element);
  };
  // The tree is searched for the excusing name only after the copy has failed.
  if (!copy && any_node(doc, empty_local_name)) return;
  if (!copy) fail("document copy failed", serialize(doc));
  const std::string original = serialize_root(doc);
  const std::string copied = serialize_root(copy);
  quorvel_document_free(copy);
  if (original != copied) fail("a copy serializes differently", original + "\n---\n" + copied);
}

std::string_view Input::take(size_t n) {
  if (pos_ >= size_) return {};
  // Comparing with the remainder avoids overflow in `pos_ + n`, and the check above keeps the
  // subtraction from wrapping. With size 10 and position 7, take(5) yields 3 bytes.
  if (n > size_ - pos_) n = size_ - pos_;
  std::string_view view(reinterpret_cast<const char *>(data_ + pos_), n);
  pos_ += n;
  return view;
}

TextPair read_text_pair(const uint8_t *data, size_t size) {
  Input in(data, size);
  TextPair pair{in.byte(), {}, {}};
  std::string rest(in.rest());
  // Bytes 5, 'a', 'b', 0, 'c', 0, 'd' give selector 5, "ab" and "c"; the tail is dropped. With no
  // zero byte, the first text takes everything and the second stays empty.
  size_t cut = rest.find('\0');
  pair.first = rest.substr(0, cut);
  if (cut != std::string::npos) pair.second = rest.substr(cut + 1);
  pair.second = pair.second.substr(0, pair.second.find('\0'));
  return pair;
}

}  // namespace qvfuzz
