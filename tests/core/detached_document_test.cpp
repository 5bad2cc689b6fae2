// Elements taken out of their tree keep knowing their document: through a
// name that carries it, without a root-registry entry, whatever the
// document holds (tails, comments, processing instructions, namespaces,
// long names) and whichever call took them out. A detached subtree stays
// usable: read, serialized, queried, linked in again in its own document
// or copied into another; and documents edited on several threads at once
// each answer their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/records/document.h"
#include "core/tree/root_registry.h"
#include "quorvel.h"
#include "support/alloc_failure.h"
#include "support/tree_builder.h"

namespace {

using qvtest::DocPtr;

struct Shape {
  const char *name;
  std::string (*child)(int i);  // one child of the root, with what follows it
  const char *root_open;
};

std::string joined(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string &part : parts) out.append(part);
  return out;
}

std::string long_name(int i) { return joined({std::string(300, 'n'), std::to_string(i % 3)}); }

const Shape kShapes[] = {
    {"plain", [](int i) { return joined({"<a k='", std::to_string(i), "'><b>t</b></a>"}); }, "<r>"},
    {"tails, comments, PIs", [](int i) { return joined({"<a>x<b/></a>tail", std::to_string(i), "<!--c--><?p d?>"}); },
     "<r>"},
    {"namespaces",
     [](int i) { return joined({i % 2 ? "<p:a><q:b xmlns:q='urn:q'/></p:a>" : "<a><p:b/></a>", "t"}); },
     "<r xmlns='urn:d' xmlns:p='urn:p'>"},
    {"many names",
     [](int i) {
       std::string n = std::to_string(i % 97);
       return joined({"<n", n, "><m", std::to_string(i), "/></n", n, ">"});
     },
     "<r>"},
    {"long names", [](int i) { return joined({"<", long_name(i), "><c/></", long_name(i), ">"}); }, "<r>"},
};

DocPtr parse(const Shape &shape, int count) {
  std::string text = shape.root_open;
  for (int i = 0; i < count; ++i) text += shape.child(i);
  text += "</r>";
  int status = 0;
  return DocPtr(quorvel_parse_string(text.data(), text.size(), &status));
}

std::vector<QuorvelElement *> element_children(QuorvelElement *parent) {
  std::vector<QuorvelElement *> out;
  for (QuorvelElement *c = quorvel_element_first_child_any(parent); c; c = quorvel_element_next_sibling_any(c)) out.push_back(c);
  return out;
}

size_t registry_entries(const QuorvelDocument *doc) {
  size_t n = 0;
  for (const RootDocEntry *e = doc->registry_entries; e; e = e->next_in_document) ++n;
  return n;
}

std::string serialized(QuorvelElement *element) {
  char *text = quorvel_element_serialize(element, nullptr);
  std::string out = text ? text : "(null)";
  quorvel_free_string(text);
  return out;
}

double xpath_number(QuorvelDocument *doc, QuorvelElement *context, const char *expression) {
  QuorvelXPathResult *result = quorvel_xpath_eval(doc, quorvel_element_as_node(context), expression);
  double value = result ? quorvel_xpath_result_number(result) : -1;
  quorvel_xpath_result_free(result);
  return value;
}

// The expanded names of the subtree's elements and the attribute values,
// in document order: what the tree says, however its declarations are
// spread.
std::string expanded_names(QuorvelDocument *doc, QuorvelElement *element) {
  QuorvelXPathResult *result = quorvel_xpath_eval(
      doc, quorvel_element_as_node(element),
      "string-join(for $n in descendant-or-self::node() return concat(namespace-uri($n), '|', local-name($n), '=', "
      "string-join(for $a in $n/@* return concat(namespace-uri($a), '|', local-name($a), '=', $a), ',')), ' ')");
  char *text = result ? quorvel_xpath_result_string(result) : nullptr;
  std::string out = text ? text : "(null)";
  quorvel_free_string(text);
  quorvel_xpath_result_free(result);
  return out;
}

enum class Call { kRemoveChild, kUnlink };

// Three documents of one shape, their children taken out in turn from
// each (so that no memory of the last answer helps), in a shuffled order.
TEST(DetachedDocument, RemovedElementsFindTheirDocumentWithoutRegistryEntries) {
  for (const Shape &shape : kShapes) {
    for (Call call : {Call::kRemoveChild, Call::kUnlink}) {
      SCOPED_TRACE(std::string(shape.name) + (call == Call::kUnlink ? ", unlink" : ", remove_child"));
      DocPtr docs[3] = {parse(shape, 60), parse(shape, 60), parse(shape, 60)};
      std::vector<QuorvelElement *> listed[3];
      std::vector<std::string> before[3];
      std::vector<size_t> order[3];
      size_t entries[3];
      for (int d = 0; d < 3; ++d) {
        ASSERT_TRUE(docs[d]);
        listed[d] = element_children(quorvel_document_root(docs[d].get()));
        for (size_t i = 0; i < listed[d].size(); ++i) {
          before[d].push_back(expanded_names(docs[d].get(), listed[d][i]));
          order[d].push_back(i);
        }
        std::shuffle(order[d].begin(), order[d].end(), std::mt19937(static_cast<unsigned>(d + 1)));
        entries[d] = registry_entries(docs[d].get());
      }
      for (size_t n = 0; n < order[0].size(); ++n) {
        for (int d = 0; d < 3; ++d) {
          QuorvelElement *child = listed[d][order[d][n]];
          QuorvelElement *root = quorvel_document_root(docs[d].get());
          QuorvelStatus status = call == Call::kUnlink ? quorvel_node_unlink(quorvel_element_as_node(child))
                                                       : quorvel_element_remove_child(root, quorvel_element_as_node(child));
          ASSERT_EQ(status, QUORVEL_OK);
        }
        for (int d = 0; d < 3; ++d) {
          QuorvelElement *child = listed[d][order[d][n]];
          ASSERT_EQ(quorvel_element_parent(child), nullptr);
          EXPECT_EQ(quorvel_element_get_document(child), docs[d].get());
          QuorvelElement *inner = quorvel_element_first_child_any(child);
          ASSERT_NE(inner, nullptr);
          EXPECT_EQ(quorvel_element_get_document(inner), docs[d].get());
        }
      }
      for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(registry_entries(docs[d].get()), entries[d]);
        EXPECT_EQ(quorvel_element_first_child_any(quorvel_document_root(docs[d].get())), nullptr);
        // Each detached subtree holds what it held in the tree, names and
        // namespaces included.
        for (size_t i = 0; i < listed[d].size(); ++i) {
          ASSERT_EQ(expanded_names(docs[d].get(), listed[d][i]), before[d][i]) << "child " << i;
        }
      }
    }
  }
}

TEST(DetachedDocument, ClearedChildrenFindTheirDocument) {
  for (const Shape &shape : kShapes) {
    SCOPED_TRACE(shape.name);
    DocPtr a = parse(shape, 40);
    DocPtr b = parse(shape, 40);
    ASSERT_TRUE(a && b);
    std::vector<QuorvelElement *> from_a = element_children(quorvel_document_root(a.get()));
    std::vector<QuorvelElement *> from_b = element_children(quorvel_document_root(b.get()));
    size_t entries = registry_entries(a.get());
    ASSERT_EQ(quorvel_element_remove_children(quorvel_document_root(a.get())), QUORVEL_OK);
    ASSERT_EQ(quorvel_element_remove_children(quorvel_document_root(b.get())), QUORVEL_OK);
    EXPECT_EQ(registry_entries(a.get()), entries);
    for (QuorvelElement *c : from_a) EXPECT_EQ(quorvel_element_get_document(c), a.get());
    for (QuorvelElement *c : from_b) EXPECT_EQ(quorvel_element_get_document(c), b.get());
  }
}

// A detached subtree is read, queried, serialized, linked in again under
// another parent of its own document and copied into another document.
TEST(DetachedDocument, DetachedSubtreesStayUsable) {
  for (const Shape &shape : kShapes) {
    SCOPED_TRACE(shape.name);
    DocPtr doc = parse(shape, 12);
    DocPtr other = parse(shape, 3);
    ASSERT_TRUE(doc && other);
    QuorvelElement *root = quorvel_document_root(doc.get());
    std::vector<QuorvelElement *> children = element_children(root);
    std::string text = serialized(children[5]);
    std::string name = quorvel_element_name(children[5]);
    double inside = xpath_number(doc.get(), children[5], "count(descendant-or-self::node())");
    ASSERT_EQ(quorvel_element_remove_child(root, quorvel_element_as_node(children[5])), QUORVEL_OK);
    ASSERT_EQ(quorvel_element_remove_child(root, quorvel_element_as_node(children[7])), QUORVEL_OK);

    EXPECT_EQ(quorvel_element_name(children[5]), name);
    EXPECT_EQ(serialized(children[5]), text);
    EXPECT_EQ(xpath_number(doc.get(), children[5], "count(descendant-or-self::node())"), inside);
    EXPECT_EQ(xpath_number(doc.get(), children[5], "count(ancestor::*)"), 0);

    // Under another parent of its own document: the very element moves.
    ASSERT_EQ(quorvel_element_append_child(children[0], quorvel_element_as_node(children[5])), QUORVEL_OK);
    EXPECT_EQ(quorvel_element_parent(children[5]), children[0]);
    EXPECT_EQ(quorvel_element_get_document(children[5]), doc.get());
    EXPECT_EQ(xpath_number(doc.get(), children[5], "count(ancestor::*)"), 2);
    EXPECT_EQ(serialized(children[5]), text);

    // Into another document: it arrives there with the same content.
    QuorvelElement *target = quorvel_document_root(other.get());
    QuorvelElement *placed = nullptr;
    ASSERT_EQ(quorvel_element_append_child(target, quorvel_element_as_node(children[7])), QUORVEL_OK);
    std::vector<QuorvelElement *> there = element_children(target);
    placed = there.back();
    EXPECT_EQ(quorvel_element_get_document(placed), other.get());
    EXPECT_EQ(quorvel_element_name(placed), std::string(quorvel_element_name(children[7])));
    EXPECT_EQ(xpath_number(other.get(), placed, "count(ancestor::*)"), 1);
  }
}

// An element taken out of one document and entered into the registry for
// another (as a schema's fragments are linked into the instance) answers
// the other document, and nothing once the entry is gone.
TEST(DetachedDocument, ARegistrationOutranksTheNamedDocument) {
  DocPtr fragment = parse(kShapes[0], 4);
  DocPtr instance = parse(kShapes[1], 2);
  ASSERT_TRUE(fragment && instance);
  QuorvelElement *child = element_children(quorvel_document_root(fragment.get()))[1];
  ASSERT_EQ(quorvel_node_unlink(quorvel_element_as_node(child)), QUORVEL_OK);
  EXPECT_EQ(quorvel_element_get_document(child), fragment.get());
  quorvel_root_doc_register(child, instance.get());
  EXPECT_EQ(quorvel_element_get_document(child), instance.get());
  EXPECT_EQ(quorvel_element_get_document(quorvel_element_first_child_any(child)), instance.get());
  EXPECT_STREQ(quorvel_element_name(child), "a");
  quorvel_root_doc_unregister(child);
  EXPECT_EQ(quorvel_element_get_document(child), nullptr);
}

// Whatever allocation fails, a removal either changes nothing or leaves an
// element that still finds its document.
TEST(DetachedDocument, RemovalUnderAllocationFailures) {
  long points = qvtest::run_with_alloc_failures([](long) {
    DocPtr doc = parse(kShapes[2], 150);
    if (!doc) return;
    QuorvelElement *root = quorvel_document_root(doc.get());
    std::vector<QuorvelElement *> children = element_children(root);
    for (QuorvelElement *child : children) {
      QuorvelStatus status = quorvel_element_remove_child(root, quorvel_element_as_node(child));
      if (status != QUORVEL_OK) {
        EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
        EXPECT_EQ(quorvel_element_parent(child), root);
        return;
      }
      EXPECT_EQ(quorvel_element_get_document(child), doc.get());
    }
  });
  EXPECT_GT(points, 2);
}

// Threads each taking the children out of documents of their own, and
// asking every removed element for its document, at the same time.
TEST(DetachedDocument, ThreadsRemovingFromTheirOwnDocuments) {
  constexpr int kThreads = 4;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int round = 0; round < 3; ++round) {
        DocPtr docs[2] = {parse(kShapes[(t + round) % 5], 200), parse(kShapes[(t + 1) % 5], 200)};
        if (!docs[0] || !docs[1]) {
          ++wrong[t];
          return;
        }
        std::vector<QuorvelElement *> children[2];
        for (int d = 0; d < 2; ++d) children[d] = element_children(quorvel_document_root(docs[d].get()));
        for (size_t i = 0; i < 200; ++i) {
          for (int d = 0; d < 2; ++d) {
            QuorvelElement *child = children[d][(i * 7) % 200];
            if (quorvel_node_unlink(quorvel_element_as_node(child)) != QUORVEL_OK ||
                quorvel_element_get_document(child) != docs[d].get())
              ++wrong[t];
          }
        }
      }
      quorvel_thread_cleanup();
    });
  }
  for (std::thread &thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
