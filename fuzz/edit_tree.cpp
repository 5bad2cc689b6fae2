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
    add(quorvel_element_as_node(root), true);
    return true;
  }

  void run() {
    for (size_t step = 0; step < kMaxSteps && !in_.empty(); ++step) apply(in_.byte());
  }

  void check() {
    qvfuzz::check_round_trip(doc_, 0);
    qvfuzz::check_copy(doc_);
    for (const Handle &h : nodes_)
      if (QuorvelElement *e = quorvel_node_as_element(h.node)) {
        quorvel_free_string(quorvel_element_serialize(e, nullptr));
        quorvel_free_string(quorvel_c14n_canonicalize_subtree(e));
        (void)quorvel_element_text(e);
      }
  }

  ~Editor() { quorvel_document_free(doc_); }

 private:
  struct Handle {
    QuorvelNode *node;
    bool top_level;  // the root element, or made by the document's comment/instruction calls
  };

  void add(QuorvelNode *node, bool top_level) {
    if (node && nodes_.size() < kMaxNodes) nodes_.push_back({node, top_level});
  }
  Handle &pick() { return nodes_[in_.byte() % nodes_.size()]; }
  QuorvelElement *pick_element() { return quorvel_node_as_element(pick().node); }
  const char *name() { return kNames[in_.byte() % std::size(kNames)]; }
  const char *prefix() { return kPrefixes[in_.byte() % std::size(kPrefixes)]; }
  const char *uri() { return kUris[in_.byte() % std::size(kUris)]; }
  const char *text(std::string_view alphabet) {
    text_.clear();
    for (size_t n = in_.byte() % 12; n > 0; --n) text_ += alphabet[in_.byte() % alphabet.size()];
    return text_.c_str();
  }

  // A node that may be linked under an element. The root element and the
  // top-level comments and instructions are left out until moving them
  // out of the document's top-level list unlinks them there.
  QuorvelNode *movable() {
    Handle &h = pick();
    return h.top_level ? nullptr : h.node;
  }
  // A reference with an element parent. Inserting beside a node without
  // parent, or at the document's top level, is left out until such inserts
  // are refused or tracked.
  QuorvelNode *insert_reference() {
    QuorvelNode *node = pick().node;
    QuorvelNode *parent = quorvel_node_parent(node);
    return parent && quorvel_node_get_type(parent) == QUORVEL_NODE_ELEMENT ? node : nullptr;
  }

  void apply(uint8_t op) {
    switch (op % 24) {
      case 0: add(quorvel_element_as_node(quorvel_element_create(doc_, name())), false); break;
      case 1: add(quorvel_element_as_node(quorvel_element_create_child(pick_element(), name())), false); break;
      case 2: add(quorvel_text_node_create(doc_, text(kTextAlphabet)), false); break;
      case 3: add(quorvel_comment_node_create(doc_, text(kCommentAlphabet)), false); break;
      case 4: add(quorvel_cdata_node_create(doc_, text(kTextAlphabet)), false); break;
      case 5: {
        const char *target = kTargets[in_.byte() % std::size(kTargets)];
        add(quorvel_pi_node_create(doc_, target, text(kPiAlphabet)), false);
        break;
      }
      case 6: {
        QuorvelElement *parent = pick_element();
        if (QuorvelNode *node = movable()) quorvel_element_append_child(parent, node);
        break;
      }
      case 7: {
        QuorvelElement *parent = pick_element();
        if (QuorvelNode *node = movable()) quorvel_element_prepend_child(parent, node);
        break;
      }
      case 8:
      case 9: {
        QuorvelNode *reference = insert_reference();
        QuorvelNode *node = movable();
        if (!reference || !node) break;
        if (op % 24 == 8)
          quorvel_element_insert_before(reference, node);
        else
          quorvel_element_insert_after(reference, node);
        break;
      }
      case 10: {
        QuorvelNode *node = pick().node;
        if (QuorvelNode *parent = quorvel_node_parent(node))
          quorvel_element_remove_child(reinterpret_cast<QuorvelElement *>(parent), node);
        break;
      }
      case 11: quorvel_node_unlink(movable()); break;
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
        if (copies_left_-- > 0) add(quorvel_element_as_node(quorvel_element_append_copy(parent, source)), false);
        break;
      }
      case 19: {
        QuorvelElement *source = pick_element();
        if (copies_left_-- > 0) add(quorvel_element_as_node(quorvel_element_copy(source, doc_)), false);
        break;
      }
      case 20: add(quorvel_document_add_comment(doc_, text(kCommentAlphabet)), true); break;
      case 21: {
        const char *target = kTargets[in_.byte() % std::size(kTargets)];
        add(quorvel_document_append_pi(doc_, target, text(kPiAlphabet)), true);
        break;
      }
      case 22: quorvel_element_remove_children(pick_element()); break;
      case 23: quorvel_element_remove_namespace_definition(pick_element(), prefix()); break;
    }
  }

  qvfuzz::Input &in_;
  QuorvelDocument *doc_ = nullptr;
  std::vector<Handle> nodes_;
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
