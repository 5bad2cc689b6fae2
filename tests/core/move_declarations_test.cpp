// Namespace declarations across moves and copies: an element that goes
// elsewhere keeps the namespace of every name in its subtree, and takes
// along as declarations of its own only the bindings its new place does
// not give the same way (lxml and libxml2 write no declaration that the
// new parent has in scope already).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/records/element.h"
#include "quorvel.h"
#include "support/seeded_rng.h"

namespace {

struct Doc {
  explicit Doc(const std::string &text) {
    int status = 0;
    doc = quorvel_parse_string(text.data(), text.size(), &status);
  }
  ~Doc() { quorvel_document_free(doc); }
  Doc(const Doc &) = delete;
  Doc &operator=(const Doc &) = delete;
  QuorvelDocument *doc = nullptr;
};

std::string serialize(QuorvelDocument *doc) {
  char *text = quorvel_element_serialize(quorvel_document_root(doc), nullptr);
  std::string out = text ? text : "";
  quorvel_free_string(text);
  return out;
}

// Elements in document order.
std::vector<QuorvelElement *> elements(QuorvelElement *root) {
  std::vector<QuorvelElement *> out;
  std::vector<QuorvelNode *> stack{quorvel_element_as_node(root)};
  while (!stack.empty()) {
    QuorvelNode *node = stack.back();
    stack.pop_back();
    if (quorvel_node_get_type(node) != QUORVEL_NODE_ELEMENT) continue;
    out.push_back(quorvel_node_as_element(node));
    std::vector<QuorvelNode *> children;
    for (QuorvelNode *c = quorvel_node_first_child(node); c; c = quorvel_node_next_sibling(c)) children.push_back(c);
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return out;
}

std::string expanded(QuorvelElement *element) {
  const char *local = nullptr;
  const char *uri = nullptr;
  quorvel_element_expanded_name(element, &local, nullptr, &uri);
  return std::string("{") + (uri ? uri : "") + "}" + (local ? local : "");
}

std::vector<std::string> expanded_names(QuorvelElement *root) {
  std::vector<std::string> out;
  for (QuorvelElement *e : elements(root)) out.push_back(expanded(e));
  return out;
}

// Each element's declarations, by its place in document order.
std::vector<std::string> declarations(QuorvelElement *root) {
  std::vector<std::string> out;
  std::vector<QuorvelElement *> all = elements(root);
  for (size_t n = 0; n < all.size(); ++n)
    for (size_t i = 0; i < quorvel_element_namespace_count(all[n]); ++i) {
      const char *prefix = quorvel_element_namespace_decl_prefix(all[n], i);
      const char *uri = quorvel_element_namespace_decl_uri(all[n], i);
      out.push_back(std::to_string(n) + " xmlns:" + (prefix ? prefix : "") + "=" + (uri ? uri : ""));
    }
  return out;
}

// Declarations in the subtree that repeat what the parent's scope binds
// already, less those it had before (written ones stay as written).
std::vector<std::string> added_redundant_declarations(QuorvelElement *root, const std::vector<std::string> &before) {
  std::vector<std::string> out;
  std::vector<QuorvelElement *> all = elements(root);
  for (size_t n = 0; n < all.size(); ++n) {
    QuorvelNode *parent = quorvel_node_parent(quorvel_element_as_node(all[n]));
    if (!parent || quorvel_node_get_type(parent) != QUORVEL_NODE_ELEMENT) continue;
    for (size_t i = 0; i < quorvel_element_namespace_count(all[n]); ++i) {
      const char *prefix = quorvel_element_namespace_decl_prefix(all[n], i);
      const char *uri = quorvel_element_namespace_decl_uri(all[n], i);
      const char *there = quorvel_element_lookup_namespace(quorvel_node_as_element(parent), prefix);
      const std::string entry = std::to_string(n) + " xmlns:" + (prefix ? prefix : "") + "=" + (uri ? uri : "");
      bool written = false;
      for (const std::string &b : before) written = written || b == entry;
      if (!written && std::strcmp(uri ? uri : "", there ? there : "") == 0) out.push_back(entry);
    }
  }
  return out;
}

QuorvelElement *child_at(QuorvelElement *parent, size_t index) {
  size_t seen = 0;
  for (QuorvelNode *c = quorvel_node_first_child(quorvel_element_as_node(parent)); c; c = quorvel_node_next_sibling(c))
    if (quorvel_node_get_type(c) == QUORVEL_NODE_ELEMENT && seen++ == index) return quorvel_node_as_element(c);
  return nullptr;
}

TEST(MoveDeclarations, MovesAndCopiesDeclareOnlyWhatTheNewPlaceLacks) {
  enum Op { kAppend, kInsertBefore, kCopyAppend, kCopyInsertBefore };
  struct Case {
    const char *source;  // the first child of its root's first child moves
    const char *host;    // under its root's second child (or before it); NULL: same document
    Op op;
    const char *expected;  // the root that received it
  } cases[] = {
      // same document: the new parent has the binding in scope already
      {"<r xmlns:p='u'><a><p:x/></a><b/></r>", nullptr, kAppend, "<r xmlns:p=\"u\"><a/><b><p:x/></b></r>"},
      {"<r xmlns='u'><a><x/></a><b/></r>", nullptr, kAppend, "<r xmlns=\"u\"><a/><b><x/></b></r>"},
      {"<r xmlns='u'><a><x/></a><b/></r>", nullptr, kInsertBefore, "<r xmlns=\"u\"><a/><x/><b/></r>"},
      // same document, another binding where it goes: declared again
      {"<r><a><x/></a><b xmlns='u'/></r>", nullptr, kAppend, "<r><a/><b xmlns=\"u\"><x xmlns=\"\"/></b></r>"},
      {"<r xmlns:p='u'><a><p:x/></a><b xmlns:p='v'/></r>", nullptr, kAppend,
       "<r xmlns:p=\"u\"><a/><b xmlns:p=\"v\"><p:x xmlns:p=\"u\"/></b></r>"},
      {"<r><a xmlns:p='u'><p:x/></a><b/></r>", nullptr, kAppend, "<r><a xmlns:p=\"u\"/><b><p:x xmlns:p=\"u\"/></b></r>"},
      // a written redundant declaration stays as written
      {"<r xmlns:p='u'><a><p:x xmlns:p='u'/></a><b/></r>", nullptr, kAppend,
       "<r xmlns:p=\"u\"><a/><b><p:x xmlns:p=\"u\"/></b></r>"},
      // another document: a copy, with the bindings the new place lacks
      {"<s><a><x/><y xmlns='z'/></a></s>", "<r><c/><b xmlns='u'/></r>", kInsertBefore,
       "<r><c/><x/><b xmlns=\"u\"/></r>"},
      {"<s xmlns='u'><a><x/></a></s>", "<r xmlns='u'><c/><b/></r>", kCopyAppend,
       "<r xmlns=\"u\"><c/><b><x/></b></r>"},
      {"<s xmlns='u'><a><x/></a></s>", "<r><c/><b/></r>", kCopyAppend, "<r><c/><b><x xmlns=\"u\"/></b></r>"},
      {"<s xmlns:p='u'><a><p:x/></a></s>", "<r xmlns:p='u'><c/><b/></r>", kCopyInsertBefore,
       "<r xmlns:p=\"u\"><c/><p:x/><b/></r>"},
      {"<s><a><x/></a><y xmlns='z'/></s>", "<r xmlns='u'><c/><b/></r>", kCopyAppend,
       "<r xmlns=\"u\"><c/><b><x xmlns=\"\"/></b></r>"},
      // from a document without declarations: still in no namespace
      {"<s><a><x><y/></x></a></s>", "<r xmlns='u'><c/><b/></r>", kCopyAppend,
       "<r xmlns=\"u\"><c/><b><x xmlns=\"\"><y/></x></b></r>"},
      {"<s><a><x/></a></s>", "<r xmlns='u'><c/><b/></r>", kCopyInsertBefore, "<r xmlns=\"u\"><c/><x xmlns=\"\"/><b/></r>"},
      {"<s><a><x/></a></s>", "<r xmlns:p='u'><c/><b/></r>", kCopyAppend, "<r xmlns:p=\"u\"><c/><b><x/></b></r>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    Doc source(c.source);
    Doc host(c.host ? c.host : "<unused/>");
    ASSERT_NE(source.doc, nullptr);
    QuorvelElement *moved = child_at(child_at(quorvel_document_root(source.doc), 0), 0);
    QuorvelDocument *into = c.host ? host.doc : source.doc;
    QuorvelElement *where = child_at(quorvel_document_root(into), 1);
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(where, nullptr);
    const std::string name = expanded(moved);
    const bool before = c.op == kInsertBefore || c.op == kCopyInsertBefore;
    const QuorvelStatus status =
        before ? quorvel_element_insert_before(quorvel_element_as_node(where), quorvel_element_as_node(moved))
               : quorvel_element_append_child(where, quorvel_element_as_node(moved));
    ASSERT_EQ(status, QUORVEL_OK);
    EXPECT_EQ(serialize(into), c.expected);
    // The moved (or copied) element means what it meant.
    QuorvelElement *placed = before ? child_at(quorvel_document_root(into), 1) : child_at(where, 0);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(expanded(placed), name);
  }
}

// Generated documents over two prefixes and the default namespace, with
// no redundant declaration written; random moves within a document and
// copies into another. After each: every element keeps its expanded name,
// no declaration the move added repeats its new scope, and the written text reads
// back to the same names.
class GeneratedMoves {
 public:
  explicit GeneratedMoves(uint64_t seed) : rng_{seed} {}

  std::string document() {
    std::string out;
    element(out, 0, {"", "", ""}, true);
    return out;
  }

 private:
  // Bindings in scope: default, p, q ("" unbound).
  void element(std::string &out, int depth, std::vector<std::string> scope, bool root) {
    static const char *const kUris[] = {"urn:a", "urn:b", "urn:c"};
    static const char *const kPrefixes[] = {"", "p", "q"};
    std::string declarations;
    for (int k = 0; k < 3; ++k) {
      if (rng_.below(4) != 0) continue;
      std::string uri = kUris[rng_.below(3)];
      if (k == 0 && !root && rng_.below(3) == 0) uri = "";  // an undeclared default
      if (uri == scope[k] || (k > 0 && uri.empty())) continue;
      scope[k] = uri;
      declarations += std::string(" xmlns") + (k ? ":" : "") + kPrefixes[k] + "='" + uri + "'";
    }
    std::vector<int> usable{0};
    for (int k = 1; k < 3; ++k)
      if (!scope[k].empty()) usable.push_back(k);
    const int k = usable[rng_.below(usable.size())];
    const std::string name = std::string(k ? kPrefixes[k] : "") + (k ? ":" : "") + "e" + std::to_string(depth);
    out += "<" + name + declarations + ">";
    const size_t children = depth < 4 ? rng_.below(4) : 0;
    for (size_t i = 0; i < children; ++i) element(out, depth + 1, scope, false);
    out += "</" + name + ">";
  }

  qv_test::Rng rng_;
};

TEST(MoveDeclarations, GeneratedMovesKeepNamesAndAddNoRedundantDeclaration) {
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    GeneratedMoves gen(seed);
    qv_test::Rng pick{seed * 7919};
    const std::string first = gen.document();
    const std::string second = gen.document();
    SCOPED_TRACE(first + "  |  " + second);
    Doc a(first);
    Doc b(second);
    ASSERT_NE(a.doc, nullptr);
    ASSERT_NE(b.doc, nullptr);
    for (int step = 0; step < 6; ++step) {
      const bool across = pick.below(3) == 0;
      QuorvelDocument *from = a.doc;
      QuorvelDocument *to = across ? b.doc : a.doc;
      std::vector<QuorvelElement *> sources = elements(quorvel_document_root(from));
      std::vector<QuorvelElement *> targets = elements(quorvel_document_root(to));
      if (sources.size() < 2) break;
      QuorvelElement *moved = sources[1 + pick.below(sources.size() - 1)];
      QuorvelElement *where = targets[pick.below(targets.size())];
      // No move into its own subtree.
      bool inside = false;
      for (QuorvelNode *n = quorvel_element_as_node(where); n && !across; n = quorvel_node_parent(n))
        inside = inside || n == quorvel_element_as_node(moved);
      if (inside) continue;
      const std::vector<std::string> names = expanded_names(moved);
      const std::vector<std::string> written = declarations(moved);
      ASSERT_EQ(quorvel_element_append_child(where, quorvel_element_as_node(moved)), QUORVEL_OK);
      QuorvelNode *last = quorvel_node_last_child(quorvel_element_as_node(where));
      ASSERT_NE(last, nullptr);
      EXPECT_EQ(expanded_names(quorvel_node_as_element(last)), names) << "step " << step;
      EXPECT_EQ(added_redundant_declarations(quorvel_node_as_element(last), written), std::vector<std::string>{})
          << "step " << step;
      const std::string text = serialize(to);
      Doc again(text);
      ASSERT_NE(again.doc, nullptr) << text;
      EXPECT_EQ(expanded_names(quorvel_document_root(again.doc)), expanded_names(quorvel_document_root(to))) << text;
    }
  }
}

}  // namespace
