// The validation walk's reading of element names and namespaces agrees
// with the document model's accessors, for parsed trees and built ones.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "schema/xsd/validation/instance_names.h"
#include "xsd/validate_fixture.h"

namespace {

using Pair = std::pair<std::string, std::string>;  // local name, namespace ("-" for none)

// Turns a null namespace into "-" so that it can be held and compared as a string. An empty string
// is kept as it is, so a reader that answers "" where the other answers null shows up as a
// difference.
std::string or_none(const char *ns) { return ns ? ns : "-"; }

// Every element in document order, read the way the walk reads them: the
// default namespace in scope carried down from parent to child.
std::vector<Pair> walked(QuorvelDocument *doc) {
  std::vector<Pair> out;
  // An element waiting on the stack, with the default namespace in scope at its parent. It is
  // stored per element because a sibling may be taken up after a whole subtree has been walked,
  // when one running value would hold the default of some deeper element.
  struct Item {
    QuorvelElement *element;
    const char *parent_default;
  };
  QuorvelElement *root = quorvel_document_root(doc);
  // The root has no parent to hand down a default namespace, so it is read through a call of its
  // own, before the loop.
  XsdInstanceName top = xsd_instance_name_at_top(root);
  out.emplace_back(top.name, or_none(top.ns));
  std::vector<Item> pending;
  // Children are pushed from last to first, so the first child is popped first. For
  // <r><a/><b><c/></b></r> the stack takes b and a, gives a, gives b, then takes c: the order is
  // r, a, b, c.
  for (QuorvelElement *c = quorvel_element_last_child_any(root); c; c = quorvel_element_previous_sibling_any(c))
    pending.push_back({c, top.default_ns});
  while (!pending.empty()) {
    Item item = pending.back();
    pending.pop_back();
    XsdInstanceName n = xsd_instance_name(item.element, item.parent_default);
    // The reported length has to agree with the terminated string, since users of the name may
    // rely on either.
    EXPECT_EQ(std::string(n.name).size(), n.length);
    out.emplace_back(n.name, or_none(n.ns));
    // What goes down to the children is the default in scope, not the namespace of the element.
    // For <p:a xmlns='urn:x'><b/></p:a> the element is in the namespace of p, but b is in urn:x.
    for (QuorvelElement *c = quorvel_element_last_child_any(item.element); c;
         c = quorvel_element_previous_sibling_any(c))
      pending.push_back({c, n.default_ns});
  }
  return out;
}

// The same through quorvel_element_name and quorvel_element_namespace.
std::vector<Pair> asked(QuorvelDocument *doc) {
  std::vector<Pair> out;
  // Uses the same stack and push order as walked(), so that equal trees give equal lists, entry by
  // entry.
  std::vector<QuorvelElement *> pending{quorvel_document_root(doc)};
  while (!pending.empty()) {
    QuorvelElement *e = pending.back();
    pending.pop_back();
    out.emplace_back(quorvel_element_name(e), or_none(quorvel_element_namespace(e)));
    for (QuorvelElement *c = quorvel_element_last_child_any(e); c; c = quorvel_element_previous_sibling_any(c))
      pending.push_back(c);
  }
  return out;
}

TEST(XsdInstanceNames, ParsedDocumentsAgreeWithTheModel) {
  const std::string long_name(300, 'n');
  // In the second document c is in no namespace after xmlns='', d sets urn:e, and f is back in
  // urn:d because it takes the default of r. The last one rebinds x on a nested element and uses
  // the prefix xml, which needs no declaration.
  const char *documents[] = {
      "<r><a/><b><c/></b></r>",
      "<r xmlns='urn:d'><a/><b xmlns=''><c/><d xmlns='urn:e'/></b><f/></r>",
      "<p:r xmlns:p='urn:p'><a/><p:b xmlns='urn:d'><c/><p:d/></p:b><e xmlns:q='urn:q'><f/></e></p:r>",
      "<r xmlns='urn:d' xmlns:p='urn:p'><p:a xmlns='urn:x'><b/></p:a><c at='1' p:at='2'/></r>",
      "<r><x:a xmlns:x='urn:x'><x:b xmlns:x='urn:y'/></x:a><xml:c/></r>",
  };
  for (const char *text : documents) {
    auto doc = xsdtest::parse(text);
    ASSERT_TRUE(doc) << text;
    std::vector<Pair> mine = walked(doc.get());
    EXPECT_EQ(mine, asked(doc.get())) << text;
  }
  std::string named = "<r xmlns='urn:d'><" + long_name + "/></r>";
  auto doc = xsdtest::parse(named);
  ASSERT_TRUE(doc);
  std::vector<Pair> mine = walked(doc.get());
  EXPECT_EQ(mine, asked(doc.get()));
  // The long name is the last element in document order. Its text is checked as well, since both
  // readings could agree on a shortened name.
  EXPECT_EQ(mine.back().first, long_name);
}

TEST(XsdInstanceNames, BuiltTreesAgreeWithTheModel) {
  QuorvelDocument *doc = quorvel_document_create();
  ASSERT_TRUE(doc);
  QuorvelElement *root = quorvel_element_create(doc, "r");
  ASSERT_EQ(quorvel_document_set_root(doc, root), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_default_namespace(root, "urn:d"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_add_namespace_definition(root, "p", "urn:p"), QUORVEL_OK);
  QuorvelElement *a = quorvel_element_create_child(root, "a");
  QuorvelElement *b = quorvel_element_create_child(root, "b");
  ASSERT_TRUE(a && b);
  // The root has declared p for urn:p by now, so b can take that prefix while its unprefixed
  // sibling a shows the default namespace.
  ASSERT_EQ(quorvel_element_set_namespace(b, "urn:p"), QUORVEL_OK);  // bound through the prefix
  QuorvelElement *c = quorvel_element_create_child(b, "c");
  QuorvelElement *d = quorvel_element_create_child(a, "d");
  ASSERT_TRUE(c && d);
  ASSERT_EQ(quorvel_element_set_namespace(d, nullptr), QUORVEL_OK);  // undeclares the default
  // Adds an element below the one that undeclares the default, so the walk has to carry the
  // absence of a default further down.
  ASSERT_TRUE(quorvel_element_create_child(d, "e"));
  std::vector<Pair> mine = walked(doc);
  // Both lists hold copies of the strings, but the elements belong to the document, so it is freed
  // after the comparison.
  EXPECT_EQ(mine, asked(doc));
  quorvel_document_free(doc);
}

}  // namespace
