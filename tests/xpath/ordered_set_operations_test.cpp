// Set operations against a bound node set, checked against a model built
// from the document order of //node(): intersect and except against a
// variable (looked up by document rank when the variable's set is in
// document order), union of two sets (merged when both are), and << / >>.
// The variable sets are generated: in document order, shuffled, with
// attributes, and after the tree has been changed under a kept set.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "xpath/eval/binding_sets.h"
#include "xpath_fixture.h"

namespace {

std::string generated_document(unsigned seed, int elements) {
  std::mt19937 random(seed);
  std::string xml = "<r>";
  int depth = 0;
  for (int i = 0; i < elements; ++i) {
    switch (random() % 6) {
      case 0:
        if (depth > 0) {
          xml += "</e>";
          --depth;
        }
        break;
      case 1: xml += "text" + std::to_string(i); break;
      case 2: xml += "<!--c-->"; break;
      default: break;
    }
    xml += "<e n='" + std::to_string(i) + "'>";
    ++depth;
    if (random() % 3 == 0) {
      xml += "</e>";
      --depth;
    }
  }
  while (depth-- > 0) xml += "</e>";
  return xml + "</r>";
}

std::vector<QuorvelNode *> items_of(const QuorvelXPathResult *r) {
  std::vector<QuorvelNode *> out;
  if (r != nullptr && r->kind == QUORVEL_XPATH_NODESET && r->value.nodes != nullptr)
    out.assign(r->value.nodes->items, r->value.nodes->items + r->value.nodes->count);
  return out;
}

std::vector<QuorvelNode *> eval_nodes(QuorvelDocument *doc, QuorvelNode *context, const char *expression,
                                      QuorvelXPathVariableSet *vars) {
  xptest::ResultPtr r(quorvel_xpath_eval_with_vars_context(doc, context, expression, vars));
  EXPECT_NE(r, nullptr) << expression << ": " << (quorvel_document_last_error(doc) ? quorvel_document_last_error(doc) : "");
  return items_of(r.get());
}

// Binds $name to the nodes (the set holds plain tree nodes, borrowed).
void bind_nodes(QuorvelXPathVariableSet *vars, const char *name, const std::vector<QuorvelNode *> &nodes) {
  xpath_variable_set_remove(vars, name);
  XPathVariableEntry *entry = xpath_variable_set_add(vars, name, XPATH_VAR_NODESET);
  ASSERT_NE(entry, nullptr);
  if (entry->value.nodes == nullptr) entry->value.nodes = xpath_nodeset_new();
  for (QuorvelNode *n : nodes) ASSERT_EQ(xpath_nodeset_add(entry->value.nodes, n), QUORVEL_OK);
}

struct VarsFree {
  void operator()(QuorvelXPathVariableSet *s) const { quorvel_xpath_variable_set_free(s); }
};

// The shapes of bound set each run uses.
enum class Shape { kAllElements, kOrderedSubset, kShuffledSubset };

std::vector<QuorvelNode *> make_set(Shape shape, const std::vector<QuorvelNode *> &all, std::mt19937 &random) {
  std::vector<QuorvelNode *> out;
  for (QuorvelNode *n : all)
    if (shape == Shape::kAllElements ? n->kind == QUORVEL_NODE_ELEMENT : random() % 3 != 0) out.push_back(n);
  if (shape == Shape::kShuffledSubset) std::shuffle(out.begin(), out.end(), random);
  return out;
}

// Checks, at every node as context, the variable forms against the model.
void check_against_model(QuorvelDocument *doc, QuorvelXPathVariableSet *vars, const std::vector<QuorvelNode *> &bound,
                         const std::string &label) {
  std::vector<QuorvelNode *> order = eval_nodes(doc, nullptr, "//node()", vars);
  std::map<QuorvelNode *, size_t> place;
  for (size_t i = 0; i < order.size(); ++i) place[order[i]] = i;
  const std::set<QuorvelNode *> in(bound.begin(), bound.end());
  for (size_t i = 0; i < order.size(); i += 3) {
    QuorvelNode *c = order[i];
    const bool member = in.count(c) != 0;
    EXPECT_EQ(eval_nodes(doc, c, ". intersect $v", vars).size(), member ? 1u : 0u) << label << " at " << i;
    EXPECT_EQ(eval_nodes(doc, c, ". except $v", vars).size(), member ? 0u : 1u) << label << " at " << i;
    // Several items on the left: the kept ones in the left's order.
    std::vector<QuorvelNode *> left = eval_nodes(doc, c, "(., following::node()[position() < 5])", vars);
    std::vector<QuorvelNode *> want_in, want_out;
    for (QuorvelNode *n : left) (in.count(n) ? want_in : want_out).push_back(n);
    EXPECT_EQ(eval_nodes(doc, c, "(., following::node()[position() < 5]) intersect $v", vars), want_in) << label;
    EXPECT_EQ(eval_nodes(doc, c, "(., following::node()[position() < 5]) except $v", vars), want_out) << label;
    // Attributes are never among the bound tree nodes.
    EXPECT_EQ(eval_nodes(doc, c, "@* intersect $v", vars).size(), 0u) << label;
  }
  // Union: document order, each node once, whatever order $v is in.
  std::vector<QuorvelNode *> expected(in.begin(), in.end());
  for (QuorvelNode *n : eval_nodes(doc, nullptr, "//e[@n mod 4 = 1]", vars))
    if (!in.count(n)) expected.push_back(n);
  std::sort(expected.begin(), expected.end(), [&](QuorvelNode *a, QuorvelNode *b) { return place[a] < place[b]; });
  EXPECT_EQ(eval_nodes(doc, nullptr, "$v | //e[@n mod 4 = 1]", vars), expected) << label;
  EXPECT_EQ(eval_nodes(doc, nullptr, "//e[@n mod 4 = 1] union $v", vars), expected) << label;
}

TEST(OrderedSetOperations, VariableSetsMatchTheModel) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    xptest::DocPtr doc = xptest::parse(generated_document(seed, 150));
    ASSERT_NE(doc, nullptr);
    std::unique_ptr<QuorvelXPathVariableSet, VarsFree> vars(quorvel_xpath_variable_set_new());
    std::mt19937 random(seed);
    const std::vector<QuorvelNode *> all = eval_nodes(doc.get(), nullptr, "//node()", vars.get());
    for (Shape shape : {Shape::kAllElements, Shape::kOrderedSubset, Shape::kShuffledSubset}) {
      std::vector<QuorvelNode *> bound = make_set(shape, all, random);
      bind_nodes(vars.get(), "v", bound);
      check_against_model(doc.get(), vars.get(), bound,
                          "seed " + std::to_string(seed) + " shape " + std::to_string(static_cast<int>(shape)));
    }
  }
}

// A set found in document order keeps that verdict only while the tree is
// unchanged: after elements move, the same bound set (now out of order)
// must still answer by membership.
TEST(OrderedSetOperations, TreeChangesUnderAKeptSet) {
  xptest::DocPtr doc = xptest::parse(generated_document(9, 120));
  ASSERT_NE(doc, nullptr);
  std::unique_ptr<QuorvelXPathVariableSet, VarsFree> vars(quorvel_xpath_variable_set_new());
  std::vector<QuorvelNode *> elements = eval_nodes(doc.get(), nullptr, "//e", vars.get());
  std::vector<QuorvelNode *> bound;
  for (size_t i = 0; i < elements.size(); i += 2) bound.push_back(elements[i]);
  bind_nodes(vars.get(), "v", bound);
  check_against_model(doc.get(), vars.get(), bound, "before the change");
  // Move the first bound elements to the end of the root, one at a time.
  QuorvelElement *root = quorvel_document_root(doc.get());
  for (size_t i = 0; i < 6 && i < bound.size(); ++i) ASSERT_EQ(quorvel_element_append_child(root, bound[i]), QUORVEL_OK);
  check_against_model(doc.get(), vars.get(), bound, "after the change");
}

// << and >> from the ranks, beside the model, over pairs of tree nodes.
TEST(OrderedSetOperations, NodeOrderComparisons) {
  xptest::DocPtr doc = xptest::parse(generated_document(4, 80));
  ASSERT_NE(doc, nullptr);
  std::unique_ptr<QuorvelXPathVariableSet, VarsFree> vars(quorvel_xpath_variable_set_new());
  const std::vector<QuorvelNode *> all = eval_nodes(doc.get(), nullptr, "//node()", vars.get());
  std::mt19937 random(4);
  for (int k = 0; k < 200; ++k) {
    size_t i = random() % all.size(), j = random() % all.size();
    bind_nodes(vars.get(), "a", {all[i]});
    bind_nodes(vars.get(), "b", {all[j]});
    const std::string expected = i < j ? "true false" : i > j ? "false true" : "false false";
    xptest::ResultPtr r(quorvel_xpath_eval_with_vars(doc.get(), "string-join(($a << $b, $a >> $b) ! string(), ' ')",
                                                     vars.get()));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(xptest::StringPtr(quorvel_xpath_result_string(r.get())).get(), expected) << i << " " << j;
  }
}

}  // namespace
