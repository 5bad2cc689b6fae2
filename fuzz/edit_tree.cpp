// Document-model editing calls decoded from the input.
//
// Each step is an operation byte followed by its arguments: node handles
// (indexes into the nodes made so far, root element first), names from a
// fixed table and short texts over a small alphabet. Texts avoid what the
// serializer writes unchecked by design (a hyphen in comments, a question
// mark in instruction data, a semicolon or a carriage return in text), so
// every tree built here serializes to well-formed XML. After the steps the
// document must pass the round trip, its copy must serialize like it, and
// the element writers must not fail on any handle.
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace {

constexpr size_t kMaxSteps = 256;
constexpr size_t kMaxNodes = 64;
constexpr int kOperations = 25;
// Each copy of a subtree into itself doubles it; a few keep trees small.
constexpr int kMaxCopies = 6;

const char *const kNames[] = {"a", "b", "c", "item", "x-y.z", "n_0", "r"};
const char *const kPrefixes[] = {"p", "q", "", "xml2"};
const char *const kUris[] = {"urn:a", "urn:b", "http://example.com/ns?x=1&y=\"2\"", ""};
const char *const kTargets[] = {"pi", "xml-stylesheet", "t"};

constexpr std::string_view kTextAlphabet = "ab <>&\"'\t\n]=\xc3\xa9";
constexpr std::string_view kCommentAlphabet = "ab <>&\"'\t\n]?";
constexpr std::string_view kPiAlphabet = "ab <>&\"'\t\n]=-";

class Editor {
 public:
  explicit Editor(qvfuzz::Input &in) : in_(in) {}

  bool start() {
    doc_ = quorvel_document_create();
    if (!doc_) return false;
    QuorvelElement *root = quorvel_element_create(doc_, "r");
    if (!root || quorvel_document_set_root(doc_, root) != QUORVEL_OK) return false;
    add(quorvel_element_as_node(root));
    return true;
  }

  void run() {
    for (size_t step = 0; step < kMaxSteps && !in_.empty(); ++step) apply(in_.byte());
  }

  void check() {
    qvfuzz::check_round_trip(doc_, 0);
    qvfuzz::check_copy(doc_);
    for (QuorvelNode *node : nodes_)
      if (QuorvelElement *e = quorvel_node_as_element(node)) {
        quorvel_free_string(quorvel_element_serialize(e, nullptr));
        quorvel_free_string(quorvel_c14n_canonicalize_subtree(e));
        (void)quorvel_element_text(e);
      }
  }

  ~Editor() { quorvel_document_free(doc_); }

 private:
  void add(QuorvelNode *node) {
    if (node && nodes_.size() < kMaxNodes) nodes_.push_back(node);
  }
  QuorvelNode *pick() { return nodes_[in_.byte() % nodes_.size()]; }
  QuorvelElement *pick_element() { return quorvel_node_as_element(pick()); }
  const char *name() { return kNames[in_.byte() % std::size(kNames)]; }
  const char *prefix() { return kPrefixes[in_.byte() % std::size(kPrefixes)]; }
  const char *uri() { return kUris[in_.byte() % std::size(kUris)]; }
  const char *text(std::string_view alphabet) {
    text_.clear();
    for (size_t n = in_.byte() % 12; n > 0; --n) text_ += alphabet[in_.byte() % alphabet.size()];
    return text_.c_str();
  }

  bool at_top_level(QuorvelNode *node) {
    for (QuorvelNode *n = quorvel_document_first_child(doc_); n; n = quorvel_node_next_sibling(n))
      if (n == node) return true;
    return false;
  }
  static bool top_level_kind(QuorvelNode *node) {
    const int kind = quorvel_node_get_type(node);
    return kind == QUORVEL_NODE_COMMENT || kind == QUORVEL_NODE_PI;
  }

  void apply(uint8_t op) {
    switch (op % kOperations) {
      case 0: add(quorvel_element_as_node(quorvel_element_create(doc_, name()))); break;
      case 1: add(quorvel_element_as_node(quorvel_element_create_child(pick_element(), name()))); break;
      case 2: add(quorvel_text_node_create(doc_, text(kTextAlphabet))); break;
      case 3: add(quorvel_comment_node_create(doc_, text(kCommentAlphabet))); break;
      case 4: add(quorvel_cdata_node_create(doc_, text(kTextAlphabet))); break;
      case 5: {
        const char *target = kTargets[in_.byte() % std::size(kTargets)];
        add(quorvel_pi_node_create(doc_, target, text(kPiAlphabet)));
        break;
      }
      case 6: {
        QuorvelElement *parent = pick_element();
        quorvel_element_append_child(parent, pick());
        break;
      }
      case 7: {
        QuorvelElement *parent = pick_element();
        quorvel_element_prepend_child(parent, pick());
        break;
      }
      case 8:
      case 9: {
        QuorvelNode *reference = pick();
        QuorvelNode *node = pick();
        // Text beside a top-level node is allowed and written as it stands,
        // which no parser reads back; such trees are not built here.
        if (at_top_level(reference) && !top_level_kind(node)) break;
        if (op % kOperations == 8)
          quorvel_element_insert_before(reference, node);
        else
          quorvel_element_insert_after(reference, node);
        break;
      }
      case 10: {
        QuorvelNode *node = pick();
        if (QuorvelNode *parent = quorvel_node_parent(node))
          quorvel_element_remove_child(reinterpret_cast<QuorvelElement *>(parent), node);
        break;
      }
      case 11: quorvel_node_unlink(pick()); break;
      case 12: {
        QuorvelElement *e = pick_element();
        const char *n = name();
        quorvel_element_set_attribute(e, n, text(kTextAlphabet));
        break;
      }
      case 13: quorvel_element_remove_attribute(pick_element(), name()); break;
      case 14: {
        QuorvelElement *e = pick_element();
        const char *p = prefix();
        quorvel_element_add_namespace_definition(e, p, uri());
        break;
      }
      case 15: quorvel_element_set_namespace(pick_element(), uri()); break;
      case 16: quorvel_element_set_name(pick_element(), name()); break;
      case 17: quorvel_element_set_text(pick_element(), text(kTextAlphabet)); break;
      case 18: {
        QuorvelElement *parent = pick_element();
        QuorvelElement *source = pick_element();
        if (copies_left_-- > 0) add(quorvel_element_as_node(quorvel_element_append_copy(parent, source)));
        break;
      }
      case 19: {
        QuorvelElement *source = pick_element();
        if (copies_left_-- > 0) add(quorvel_element_as_node(quorvel_element_copy(source, doc_)));
        break;
      }
      case 20: add(quorvel_document_add_comment(doc_, text(kCommentAlphabet))); break;
      case 21: {
        const char *target = kTargets[in_.byte() % std::size(kTargets)];
        add(quorvel_document_append_pi(doc_, target, text(kPiAlphabet)));
        break;
      }
      case 22: quorvel_element_remove_children(pick_element()); break;
      case 23: quorvel_element_remove_namespace_definition(pick_element(), prefix()); break;
      case 24: quorvel_document_set_root(doc_, pick_element()); break;
    }
  }

  qvfuzz::Input &in_;
  QuorvelDocument *doc_ = nullptr;
  std::vector<QuorvelNode *> nodes_;
  std::string text_;
  int copies_left_ = kMaxCopies;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvfuzz::Input in(data, size);
  Editor editor(in);
  if (!editor.start()) return 0;
  editor.run();
  editor.check();
  return 0;
}
