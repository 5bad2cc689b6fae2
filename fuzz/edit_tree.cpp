// Document-model editing calls decoded from the input.
//
// Each step is an operation byte followed by its arguments: node handles
// (indexes into the nodes made so far, root element first), names from a
// fixed table and short texts over a small alphabet. Texts avoid what the
// serializer writes unchecked by design (a hyphen in comments, a question
// mark in instruction data, a semicolon or a carriage return in text), so
// every tree built here serializes to well-formed XML. After the steps the
// document must pass the round trip, its copy must serialize like it, the
// element writers must not fail on any handle (and the plain writer must
// write what the general one writes there), and the serialized text must
// parse into a tree with the same expanded names (namespace URI and local
// name of every element and attribute) as the edited one; an attribute
// whose prefix is bound otherwise where it stands is written under another. A tree holding
// a name whose prefix is bound nowhere (made so, and placed where nothing
// declares it) is refused by the writer instead, with its reason.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace {

constexpr size_t kMaxSteps = 256;
constexpr size_t kMaxNodes = 64;
constexpr int kOperations = 27;
// Each copy of a subtree into itself doubles it; a few keep trees small.
constexpr int kMaxCopies = 6;

const char *const kNames[] = {"a", "b", "c", "item", "x-y.z", "n_0", "r", "p:a", "q:b", "p:item"};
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
    check_written();
    check_expanded_names();
    qvfuzz::check_copy(doc_);
    for (QuorvelNode *node : nodes_)
      if (QuorvelElement *e = quorvel_node_as_element(node)) {
        qvfuzz::check_plain_writer(e);
        quorvel_free_string(quorvel_element_serialize(e, nullptr));
        quorvel_free_string(quorvel_c14n_canonicalize_subtree(e));
        (void)quorvel_element_text(e);
      }
  }

  ~Editor() { quorvel_document_free(doc_); }

  // The element after `e` in document order within `root`'s subtree.
  static QuorvelElement *following(QuorvelElement *e, QuorvelElement *root) {
    if (QuorvelElement *child = quorvel_element_first_child_any(e)) return child;
    while (e && e != root && !quorvel_element_next_sibling_any(e)) e = quorvel_element_parent(e);
    return e && e != root ? quorvel_element_next_sibling_any(e) : nullptr;
  }

  static bool unbound(const char *prefix, const char *uri) {
    return prefix && *prefix && std::strcmp(prefix, "xml") != 0 && std::strcmp(prefix, "xmlns") != 0 &&
           !(uri && *uri);
  }

  // A name whose prefix is bound nowhere: an element made with a prefixed
  // name and placed where nothing declares it. Names bound once stay bound
  // through every edit (their declaration removed, the element moved).
  bool holds_unbound_name() {
    QuorvelElement *root = quorvel_document_root(doc_);
    for (QuorvelElement *e = root; e; e = following(e, root)) {
      if (unbound(quorvel_element_prefix(e), quorvel_element_namespace(e))) return true;
      for (QuorvelAttribute *a = quorvel_element_first_attribute(e); a; a = quorvel_attribute_next(a)) {
        const char *name = quorvel_attribute_get_name(a);
        const char *colon = std::strchr(name, ':');
        if (colon && unbound(std::string(name, colon).c_str(), quorvel_attribute_namespace_uri(a))) return true;
      }
    }
    return false;
  }

  // The writer writes every tree whose names are bound, and refuses one
  // holding a name bound nowhere (which no text can express), saying why.
  void check_written() {
    if (quorvel_document_root(doc_) && holds_unbound_name()) {
      char *text = quorvel_document_serialize(doc_, nullptr);
      if (text) {
        quorvel_free_string(text);
        qvfuzz::fail("a name bound nowhere was written");
      }
      const char *why = quorvel_last_error();
      if (!why || !std::strstr(why, "is bound to no namespace"))
        qvfuzz::fail("the writer refused a tree without saying why", why ? why : "");
      return;
    }
    qvfuzz::check_round_trip(doc_, 0);
  }

  // The expanded names of the tree, element by element in document order,
  // against those of the parse of its serialization. Names no text can
  // express are left out on both sides: a prefix bound nowhere, and a
  // prefix the element itself declares for another URI than the name has.
  void check_expanded_names() {
    QuorvelElement *root = quorvel_document_root(doc_);
    if (!root) return;
    char *text = quorvel_document_serialize(doc_, nullptr);
    if (!text) return;
    int status = 0;
    QuorvelDocument *again = quorvel_parse_string(text, std::strlen(text), &status);
    const std::string written = text;
    quorvel_free_string(text);
    if (!again) return;  // the round trip check reports texts that do not parse
    const std::vector<std::string> edited = expanded_names(root, true);
    const std::vector<std::string> parsed = expanded_names(quorvel_document_root(again), false);
    quorvel_document_free(again);
    bool same = edited.size() == parsed.size();
    for (size_t i = 0; same && i < edited.size(); ++i) same = edited[i] == "?" || edited[i] == parsed[i];
    if (same) return;
    std::string detail = written;
    detail.append("\n").append(joined(edited)).append("\n---\n").append(joined(parsed));
    qvfuzz::fail("expanded names differ after a round trip", detail);
  }

  static std::string joined(const std::vector<std::string> &names) {
    std::string out;
    for (const std::string &name : names) out.append(name).append(" ");
    return out;
  }

  static std::string or_none(const char *text) { return text && *text ? text : "-"; }

  static std::string expanded(const char *uri, const char *local) {
    std::string out("{");
    out.append(or_none(uri));
    out.append("}");
    out.append(local);
    return out;
  }

  // The URI the element itself declares for the prefix ("" for the default
  // namespace); NULL when it declares none.
  static const char *own_declaration(QuorvelElement *e, std::string_view prefix) {
    for (size_t i = 0, n = quorvel_element_namespace_count(e); i < n; ++i) {
      const char *p = quorvel_element_namespace_decl_prefix(e, i);
      if (std::string_view(p ? p : "") == prefix) return quorvel_element_namespace_decl_uri(e, i);
    }
    return nullptr;
  }

  static bool expressible(QuorvelElement *e, std::string_view prefix, const char *uri) {
    if (!prefix.empty() && !(uri && *uri)) return false;
    const char *own = own_declaration(e, prefix);
    return !own || or_none(own) == or_none(uri);
  }

  // One entry per element and per attribute in document order; with
  // `judge`, names no text can express read "?".
  static std::vector<std::string> expanded_names(QuorvelElement *root, bool judge) {
    std::vector<std::string> out;
    for (QuorvelElement *e = root; e; e = following(e, root)) {
      const char *prefix = quorvel_element_prefix(e);
      const char *uri = quorvel_element_namespace(e);
      const std::string element_prefix = prefix ? prefix : "";
      if (judge && !expressible(e, element_prefix, uri))
        out.push_back("?");
      else
        out.push_back(expanded(uri, quorvel_element_name(e)));
      for (QuorvelAttribute *a = quorvel_element_first_attribute(e); a; a = quorvel_attribute_next(a)) {
        const char *name = quorvel_attribute_get_name(a);
        if (std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':')) continue;
        const char *colon = std::strchr(name, ':');
        if (!colon) {
          out.push_back(std::string(name).insert(0, 1, '@'));
          continue;
        }
        // An attribute whose prefix is taken where it stands is written
        // under another one: its expanded name always survives.
        const char *attribute_uri = quorvel_attribute_namespace_uri(a);
        if (judge && !(attribute_uri && *attribute_uri))
          out.push_back("?");
        else
          out.push_back(expanded(attribute_uri, colon + 1).insert(0, 1, '@'));
      }
    }
    return out;
  }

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
      case 25: {
        // An element bound to a namespace whose declaration then goes: the
        // element keeps its URI, which only the writer can declare.
        QuorvelElement *e = pick_element();
        quorvel_element_set_namespace(e, uri());
        quorvel_element_remove_namespace_definition(pick_element(), prefix());
        break;
      }
      case 26: {
        // A default or prefixed declaration beside an element being moved
        // is the case namespaces get lost in: declare, then move.
        QuorvelElement *e = pick_element();
        quorvel_element_add_namespace_definition(e, prefix(), uri());
        QuorvelNode *reference = pick();
        if (!at_top_level(reference)) quorvel_element_insert_after(reference, quorvel_element_as_node(e));
        break;
      }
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
