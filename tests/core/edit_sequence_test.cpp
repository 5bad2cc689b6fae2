// Long sequences of edits through the public calls, in every order: after
// each batch the tree answers navigation and document lookups as a fresh
// parse of its serialized text does, and appending to any element still
// lands behind its true last child (whatever the remembered last children
// went through). Deep chains and wide appends are built to sizes where a
// walk per call would not finish.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/node.h"
#include "core/tree/root_registry.h"
#include "quorvel.h"

namespace {

struct DocFree {
  void operator()(QuorvelDocument *d) const { quorvel_document_free(d); }
};
using DocPtr = std::unique_ptr<QuorvelDocument, DocFree>;

QuorvelNode *as_node(QuorvelElement *e) { return quorvel_element_as_node(e); }

// A dump of the tree under `node` with adjacent texts merged and empty ones
// dropped, as a parse of the serialized text sees them. Iterative.
std::string dump(QuorvelNode *top) {
  std::string out;
  struct Frame {
    QuorvelNode *node;
    bool leaving;
  };
  std::vector<Frame> stack{{top, false}};
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    auto *e = quorvel_node_as_element(f.node);
    if (f.leaving) {
      out += ")";
      continue;
    }
    if (!e) {
      const char *text = quorvel_text_node_get_content(f.node);
      if (text && *text) {
        // A text right after a text continues it.
        if (!out.empty() && out.back() == '"')
          out.pop_back();
        else
          out.push_back('"');
        out.append(text);
        out.push_back('"');
      }
      continue;
    }
    out += quorvel_element_name(e);
    out += "(";
    stack.push_back({f.node, true});
    std::vector<QuorvelNode *> children;
    for (QuorvelNode *c = quorvel_node_first_child(f.node); c; c = quorvel_node_next_sibling(c)) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, false});
  }
  return out;
}

// Every element of the tree: its links agree with each other (parent,
// previous sibling, last child, child-element count) and it answers `doc`
// as its document; so does every text.
void check_links(QuorvelDocument *doc, QuorvelElement *root) {
  std::vector<QuorvelElement *> todo{root};
  while (!todo.empty()) {
    QuorvelElement *e = todo.back();
    todo.pop_back();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(quorvel_element_get_document(e), doc);
    QuorvelNode *previous = nullptr;
    int elements = 0;
    for (QuorvelNode *c = quorvel_node_first_child(as_node(e)); c; c = quorvel_node_next_sibling(c)) {
      ASSERT_EQ(quorvel_node_parent(c), as_node(e));
      ASSERT_EQ(quorvel_node_previous_sibling(c), previous);
      ASSERT_EQ(node_public_document(c), doc);
      previous = c;
      if (QuorvelElement *child = quorvel_node_as_element(c)) {
        ++elements;
        todo.push_back(child);
      }
    }
    ASSERT_EQ(quorvel_node_last_child(as_node(e)), previous);
    ASSERT_EQ(quorvel_element_child_count(e), elements);
  }
}

// The tree against a fresh parse of its serialized text.
void check_against_reparse(QuorvelDocument *doc) {
  QuorvelElement *root = quorvel_document_root(doc);
  ASSERT_NE(root, nullptr);
  check_links(doc, root);
  char *text = quorvel_serialize_document(doc);
  ASSERT_NE(text, nullptr);
  int status = 0;
  DocPtr fresh(quorvel_parse_string(text, std::strlen(text), &status));
  ASSERT_NE(fresh, nullptr) << text;
  EXPECT_EQ(dump(as_node(root)), dump(as_node(quorvel_document_root(fresh.get())))) << text;
  check_links(fresh.get(), quorvel_document_root(fresh.get()));
  quorvel_free_string(text);
}

// Deterministic choices.
struct Random {
  uint64_t state;
  uint32_t below(size_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((state >> 33) % n);
  }
};

struct Editor {
  QuorvelDocument *doc;
  QuorvelDocument *other;
  QuorvelElement *root;
  Random random;
  std::vector<QuorvelElement *> elements;  // made so far, attached or not
  std::vector<QuorvelNode *> texts;
  int made = 0;

  QuorvelElement *any_element() { return elements[random.below(elements.size())]; }
  // Any node but the root (which moved elsewhere stops being the root).
  QuorvelNode *any_node() {
    if (texts.empty() || random.below(3)) {
      if (elements.size() > 1) return as_node(elements[1 + random.below(elements.size() - 1)]);
      return fresh_node();
    }
    return texts[random.below(texts.size())];
  }
  QuorvelElement *fresh_element() {
    char name[8];
    std::snprintf(name, sizeof name, "e%d", made++ % 7);
    QuorvelElement *e = quorvel_element_create(doc, name);
    elements.push_back(e);
    return e;
  }
  QuorvelNode *fresh_text() {
    char content[16];
    std::snprintf(content, sizeof content, "t%d", made++);
    QuorvelNode *t = quorvel_text_node_create(doc, content);
    texts.push_back(t);
    return t;
  }
  QuorvelNode *fresh_node() { return random.below(3) == 0 ? fresh_text() : as_node(fresh_element()); }

  // One edit; refusals (cycles, references without parent) are part of
  // the sequence and must leave the tree sound.
  void step() {
    switch (random.below(12)) {
      case 0:
      case 1:
        quorvel_element_append_child(any_element(), fresh_node());
        break;
      case 2:
        elements.push_back(quorvel_element_create_child(any_element(), "c"));
        break;
      case 3:
        quorvel_element_append_child(any_element(), any_node());  // a move
        break;
      case 4:
      case 5: {
        QuorvelNode *reference = any_node();
        QuorvelNode *node = random.below(2) ? fresh_node() : any_node();
        if (random.below(2))
          quorvel_element_insert_before(reference, node);
        else
          quorvel_element_insert_after(reference, node);
        break;
      }
      case 6:
        quorvel_element_prepend_child(any_element(), random.below(2) ? fresh_node() : any_node());
        break;
      case 7: {
        QuorvelElement *parent = any_element();
        QuorvelNode *last = quorvel_node_last_child(as_node(parent));
        if (last) quorvel_element_remove_child(parent, last);
        break;
      }
      case 8: {
        quorvel_node_unlink(any_node());
        break;
      }
      case 9:
        if (random.below(4) == 0) quorvel_element_set_text(any_element(), "s");
        break;
      case 10: {
        // An element of another document arrives as a copy.
        QuorvelElement *foreign = quorvel_element_create(other, "f");
        quorvel_element_create_child(foreign, "g");
        quorvel_element_append_child(any_element(), as_node(foreign));
        break;
      }
      default: {
        QuorvelElement *parent = any_element();
        QuorvelNode *first = quorvel_node_first_child(as_node(parent));
        if (first) quorvel_element_remove_child(parent, first);
        break;
      }
    }
  }
};

TEST(EditSequences, TreeEqualsAFreshParseOfItsTextAfterEveryBatch) {
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    DocPtr doc(quorvel_document_create());
    DocPtr other(quorvel_document_create());
    QuorvelElement *root = quorvel_element_create(doc.get(), "root");
    ASSERT_EQ(quorvel_document_set_root(doc.get(), root), QUORVEL_OK);
    Editor editor{doc.get(), other.get(), root, Random{seed}, {root}, {}};
    for (int batch = 0; batch < 20; ++batch) {
      for (int i = 0; i < 40; ++i) editor.step();
      ASSERT_NO_FATAL_FAILURE(check_against_reparse(doc.get()));
      // Appending to every element of the tree puts the node behind its
      // true last child, whatever the remembered last children went through.
      std::vector<QuorvelElement *> attached;
      for (QuorvelElement *e : editor.elements) {
        QuorvelNode *n = as_node(e);
        while (quorvel_node_parent(n)) n = quorvel_node_parent(n);
        if (n == as_node(root)) attached.push_back(e);
      }
      // A few of them each time, so that the tree does not double per batch.
      for (size_t i = 0; i < 30 && !attached.empty(); ++i) {
        QuorvelElement *e = attached[editor.random.below(attached.size())];
        QuorvelElement *mark = quorvel_element_create(doc.get(), "m");
        ASSERT_EQ(quorvel_element_append_child(e, as_node(mark)), QUORVEL_OK);
        ASSERT_EQ(quorvel_node_last_child(as_node(e)), as_node(mark));
        editor.elements.push_back(mark);
      }
      ASSERT_NO_FATAL_FAILURE(check_against_reparse(doc.get()));
    }
  }
}

// The pattern of a streaming builder, at a size where finding the root's
// last child by a walk per item would take minutes.
TEST(EditSequences, StreamingAppendPatternKeepsEveryItemInOrder) {
  constexpr int kItems = 200000;
  DocPtr doc(quorvel_document_create());
  QuorvelElement *root = quorvel_element_create(doc.get(), "root");
  ASSERT_EQ(quorvel_document_set_root(doc.get(), root), QUORVEL_OK);
  for (int i = 0; i < kItems; ++i) {
    QuorvelElement *item = quorvel_element_create(doc.get(), "item");
    ASSERT_EQ(quorvel_element_append_child(root, as_node(item)), QUORVEL_OK);
    QuorvelElement *child = quorvel_element_create(doc.get(), "name");
    ASSERT_EQ(quorvel_element_append_child(item, as_node(child)), QUORVEL_OK);
    ASSERT_EQ(quorvel_element_append_child(child, quorvel_text_node_create(doc.get(), "v")), QUORVEL_OK);
    ASSERT_EQ(quorvel_element_append_child(root, quorvel_text_node_create(doc.get(), "\n")), QUORVEL_OK);
  }
  EXPECT_EQ(quorvel_element_child_count(root), kItems);
  int count = 0;
  for (QuorvelNode *c = quorvel_node_first_child(as_node(root)); c; c = quorvel_node_next_sibling(c)) ++count;
  EXPECT_EQ(count, 2 * kItems);
}

// A chain far deeper than any parse would accept, built, filled and found
// through its deepest element.
TEST(EditSequences, QuarterMillionDeepChainAnswersItsDocumentAtTheBottom) {
  constexpr int kDepth = 250000;
  DocPtr doc(quorvel_document_create());
  QuorvelElement *e = quorvel_element_create(doc.get(), "root");
  ASSERT_EQ(quorvel_document_set_root(doc.get(), e), QUORVEL_OK);
  for (int i = 1; i < kDepth; ++i) {
    e = quorvel_element_create_child(e, "level");
    ASSERT_NE(e, nullptr);
    if (i % 1000 == 0) {
      ASSERT_EQ(quorvel_element_set_text(e, "x"), QUORVEL_OK);
    }
  }
  ASSERT_EQ(quorvel_element_set_text(e, "bottom"), QUORVEL_OK);
  EXPECT_EQ(quorvel_element_get_document(e), doc.get());
  QuorvelElement *leaf = quorvel_element_create(doc.get(), "leaf");
  ASSERT_EQ(quorvel_element_append_child(e, as_node(leaf)), QUORVEL_OK);
  EXPECT_EQ(quorvel_element_get_document(leaf), doc.get());
  EXPECT_EQ(node_public_document(quorvel_node_first_child(as_node(e))), doc.get());
  // Walking back up reaches the root in as many steps as were made.
  int depth = 0;
  for (QuorvelNode *n = as_node(e); n; n = quorvel_node_parent(n)) ++depth;
  EXPECT_EQ(depth, kDepth);
}

}  // namespace
