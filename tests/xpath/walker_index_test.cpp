// Descendant steps of the tree-walker answered from the element index:
// the paths the machine hands over whole (`//name[p]` with a predicate no
// filter covers) and descendant steps inside predicates give what the walk
// gives, before the index exists, once it is built, after edits that drop
// it, on namespaced documents and when memory runs out.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "core/records/document.h"
#include "core/tree/element_index.h"
#include "eval_fixture.h"
#include "quorvel.h"
#include "support/alloc_failure.h"

namespace {

using xptest::DocPtr;
using xptest::ResultPtr;

// Element names of a node-set result, or the string value of another one.
std::string answer(QuorvelDocument *doc, const char *expression) {
  // The documents bind p to urn:p; so does every expression.
  const char *const pairs[] = {"p", "urn:p"};
  QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new_from_pairs(pairs, 1);
  ResultPtr r(quorvel_xpath_eval_ns(doc, nullptr, expression, ns));
  quorvel_xpath_ns_set_free(ns);
  if (r == nullptr) return "<null>";
  if (quorvel_xpath_result_type(r.get()) != QUORVEL_XPATH_NODESET) {
    char *s = quorvel_xpath_result_string(r.get());
    std::string out = s != nullptr ? s : "<null>";
    quorvel_free_string(s);
    return out;
  }
  std::string out;
  for (size_t i = 0; i < quorvel_xpath_result_count(r.get()); ++i) {
    QuorvelElement *e = quorvel_xpath_result_get(r.get(), i);
    if (!out.empty()) out += ' ';
    if (e == nullptr) {
      out += "node";
      continue;
    }
    const char *id = quorvel_element_attribute(e, "id");
    out += id != nullptr && id[0] != '\0' ? id : quorvel_element_name(e);
  }
  return out;
}

struct Case {
  const char *expression;
  const char *expected;
};

// Three rounds of every case: the first walks, the second builds the
// index, the third reads it; then the document must hold an index.
template <size_t N>
void expect_every_round(QuorvelDocument *doc, const Case (&cases)[N]) {
  for (int round = 0; round < 3; ++round)
    for (const Case &c : cases) EXPECT_EQ(answer(doc, c.expression), c.expected) << c.expression << " " << round;
  EXPECT_NE(doc->element_index, nullptr);
}

constexpr const char *kShop =
    "<?top x?><!-- before --><shop xmlns:p='urn:p'>"
    "<person id='p1'><profile income='70000'/><name>Ann</name></person>"
    "<group><person id='p2'><profile income='20000'/><name>Bob</name>"
    "<person id='p3'><profile income='90000'/><name>Cy</name></person></person></group>"
    "<p:person id='q1'><profile income='80000'/></p:person>"
    "<other xmlns='urn:d'><person id='d1'><profile income='99999'/></person></other>"
    "<person id='p4'><name>Dee</name></person></shop><!-- after -->";

const Case kShopCases[] = {
    {"//person[profile/@income > 50000]", "p1 p3"},
    {"//person[profile/@income > 50000]/name", "name name"},
    {"//person[not(profile)]", "p4"},
    {"//p:person[profile/@income > 0]", "q1"},
    {"//group//person[name != '']", "p2 p3"},
    {"//person[.//person/profile/@income > 0]", "p2"},
    {"count(//person[descendant::name = 'Cy'])", "2"},
    {"//*[local-name() = 'person'][*/@income = 99999]", "d1"},
    {"//group[descendant::profile/@income = 90000]", "group"},
    {"/shop/group/descendant::person[name]", "p2 p3"},
    {"//profile[@income > 75000]/..", "p3 q1"},
    {"//person[profile/@income > 50000]/following::person[profile]", "p2 p3"},
};

TEST(WalkerIndex, HandedOverPathsGiveTheWalkedAnswerBeforeAndAfterTheIndex) {
  DocPtr doc = xptest::parse(kShop);
  ASSERT_NE(doc, nullptr);
  expect_every_round(doc.get(), kShopCases);
}

TEST(WalkerIndex, EditsThatDropTheIndexAreSeen) {
  DocPtr doc = xptest::parse(kShop);
  ASSERT_NE(doc, nullptr);
  const char *query = "//person[profile/@income > 50000]";
  for (int round = 0; round < 2; ++round) EXPECT_EQ(answer(doc.get(), query), "p1 p3");
  ASSERT_NE(doc->element_index, nullptr);

  // A new rich person at the end, then one renamed away.
  QuorvelElement *shop = quorvel_document_root(doc.get());
  QuorvelElement *person = quorvel_element_create(doc.get(), "person");
  QuorvelElement *profile = quorvel_element_create(doc.get(), "profile");
  ASSERT_EQ(quorvel_element_set_attribute(person, "id", "p5"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(profile, "income", "60000"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_append_child(person, quorvel_element_as_node(profile)), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_append_child(shop, quorvel_element_as_node(person)), QUORVEL_OK);
  EXPECT_EQ(answer(doc.get(), query), "p1 p3 p5");
  EXPECT_EQ(answer(doc.get(), "count(//group/descendant::person[profile])"), "2");

  QuorvelElement *first = quorvel_element_first_child(shop, "person");
  ASSERT_EQ(quorvel_element_set_name(first, "former"), QUORVEL_OK);
  for (int round = 0; round < 2; ++round) EXPECT_EQ(answer(doc.get(), query), "p3 p5") << round;
  EXPECT_EQ(answer(doc.get(), "//former[profile/@income > 0]"), "p1");
}

TEST(WalkerIndex, DescendantStepsFromElementsStayInsideTheirSubtree) {
  DocPtr doc = xptest::parse("<r><a id='a1'><b id='b1'/><a id='a2'><b id='b2'/></a></a><b id='b3'/><a id='a3'/></r>");
  ASSERT_NE(doc, nullptr);
  const Case cases[] = {
      {"//a[count(descendant::b) = 1]", "a2"},
      {"//a[count(.//b) = 2]", "a1"},
      {"//a[not(descendant::b)]", "a3"},
      {"//a[descendant-or-self::a[@id = 'a2']]", "a1 a2"},
      {"//b[following::b[@id = 'b3']]", "b1 b2"},
  };
  expect_every_round(doc.get(), cases);
}

TEST(WalkerIndex, MemoryRunningOutLeavesNothingBehind) {
  DocPtr doc = xptest::parse(kShop);
  ASSERT_NE(doc, nullptr);
  long points = qvtest::run_with_alloc_failures([&doc](long failing) {
    document_drop_element_index(doc.get());
    doc->index_requests = 1;  // the next request builds the index
    ResultPtr r(quorvel_xpath_eval(doc.get(), nullptr, "//person[profile/@income > 50000]"));
    if (failing == 0) {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(quorvel_xpath_result_count(r.get()), 2u);
    } else if (r != nullptr) {
      // A predicate that runs out of memory drops its item (the evaluator's
      // rule for failing predicates); nothing else may be added.
      EXPECT_LE(quorvel_xpath_result_count(r.get()), 2u);
    }
  });
  EXPECT_GT(points, 1);
}

}  // namespace
