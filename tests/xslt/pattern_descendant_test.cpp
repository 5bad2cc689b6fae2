// Patterns joined by "//" and numbered steps: the step matcher, which climbs from the node
// once, against the expression form of the same pattern, over generated
// patterns and trees; and the step matcher deciding without evaluating.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "xslt_fixture.h"

namespace {

using xslttest::count_calls;
using xslttest::DocumentPtr;
using xslttest::parse_document;
using xslttest::patterns_of;
using xslttest::ResultPtr;
using xslttest::template_matching;

// A small deterministic generator (the cases are the same on every run).
class Generator {
 public:
  explicit Generator(uint32_t seed) : state_(seed) {}
  uint32_t below(uint32_t n) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % n;
  }
  template <typename T, size_t N>
  const T &pick(const T (&items)[N]) {
    return items[below(N)];
  }

 private:
  uint32_t state_;
};

// A tree of a, b and c elements up to seven deep, some with k attributes,
// some with text.
std::string generated_tree(Generator &g) {
  static const char *const kNames[] = {"a", "b", "c"};
  std::string text = "<a>";
  std::vector<std::string> open{"a"};
  for (int i = 0; i < 60; ++i) {
    uint32_t move = g.below(4);
    if (move == 0 && open.size() > 1) {
      text += "</" + open.back() + ">";
      open.pop_back();
    } else if (move == 1) {
      text += "t";
    } else {
      std::string name = g.pick(kNames);
      text += "<" + name + (g.below(3) == 0 ? " k='" + std::to_string(g.below(3)) + "'" : "");
      if (open.size() < 7 && g.below(2) == 0) {
        text += ">";
        open.push_back(name);
      } else {
        text += "/>";
      }
    }
  }
  while (!open.empty()) {
    text += "</" + open.back() + ">";
    open.pop_back();
  }
  return text;
}

std::string generated_pattern(Generator &g) {
  static const char *const kSteps[] = {"a", "b", "c", "*", "node()", "a[@k]", "b[c]", "*[@k='1']", "c[.//a]", "a[1]", "b[2]"};
  static const char *const kLast[] = {"a", "b", "c", "*", "node()", "text()", "@k", "@*", "a[@k='2']", "b[not(a)]", "c[1]", "*[2]", "node()[3]", "text()[1]", "a[@k][1]"};
  static const char *const kStarts[] = {"", "", "/", "//"};
  std::string text = g.pick(kStarts);
  int steps = 1 + static_cast<int>(g.below(4));
  for (int i = 0; i + 1 < steps; ++i) text += std::string(g.pick(kSteps)) + (g.below(2) ? "//" : "/");
  return text + g.pick(kLast);
}

// The ids (document order) of the nodes that the patterns match.
std::vector<size_t> matches(const XsltMatchPattern *patterns, QuorvelDocument *doc, QuorvelXPathResult *nodes) {
  std::vector<size_t> out;
  for (size_t i = 0; i < quorvel_xpath_result_count(nodes); ++i)
    if (xslt_pattern_matches_ex(patterns, quorvel_xpath_result_get_node(nodes, i), doc, nullptr, nullptr, nullptr))
      out.push_back(i);
  return out;
}

TEST(XsltDescendantPatterns, StepsAgreeWithTheExpressionOnGeneratedCases) {
  Generator g(20261213);
  int with_steps = 0;
  for (int tree = 0; tree < 12; ++tree) {
    std::string source = generated_tree(g);
    DocumentPtr doc = parse_document(source);
    ASSERT_NE(doc, nullptr) << source;
    ResultPtr nodes(quorvel_xpath_eval(doc.get(), nullptr, "//node() | //@*"));
    ASSERT_NE(nodes, nullptr);
    for (int n = 0; n < 40; ++n) {
      std::string match = generated_pattern(g);
      auto stepped = template_matching(match);
      auto evaluated = template_matching(match);
      ASSERT_NE(stepped, nullptr) << match;
      ASSERT_NE(evaluated, nullptr) << match;
      auto *only_expression = const_cast<XsltMatchPattern *>(patterns_of(evaluated));
      if (patterns_of(stepped)->steps_usable) ++with_steps;
      xslt_pattern_steps_free(only_expression);
      EXPECT_EQ(matches(patterns_of(stepped), doc.get(), nodes.get()),
                matches(only_expression, doc.get(), nodes.get()))
          << match << " over " << source;
    }
  }
  // Nearly every generated pattern has a step form.
  EXPECT_GT(with_steps, 12 * 40 * 9 / 10);
}

TEST(XsltDescendantPatterns, HandPickedShapes) {
  // Nested sections, to try the nearest and the farther ancestor.
  DocumentPtr doc = parse_document(
      "<doc><s id='1'><s id='2'><p id='3'/><x><p id='4'/></x></s></s><p id='5'/>"
      "<doc><s id='6'><p id='7'/></s></doc></doc>");
  ASSERT_NE(doc, nullptr);
  struct Case {
    const char *match;
    std::vector<std::string> ids;
  } cases[] = {
      {"s//p", {"3", "4", "7"}},
      {"/doc/s//p", {"3", "4"}},
      {"/doc//s//p", {"3", "4", "7"}},
      {"doc/s//x/p", {"4"}},
      {"s/s//p", {"3", "4"}},
      {"s[@id='1']//p", {"3", "4"}},
      {"s[p]//p", {"3", "4", "7"}},
      {"doc//doc//p", {"7"}},
      {"//s/p", {"3", "7"}},
      {"/s//p", {}},
      // The owner of an attribute is the step before it: "//" reaches the
      // attributes of the s elements themselves.
      {"s//@id", {"1", "2", "3", "4", "6", "7"}},
      {"child::s//attribute::id", {"1", "2", "3", "4", "6", "7"}},
      {"s/s//@id", {"2", "3", "4"}},
  };
  ResultPtr nodes(quorvel_xpath_eval(doc.get(), nullptr, "//node() | //@*"));
  for (const Case &c : cases) {
    auto xslt = template_matching(c.match);
    ASSERT_NE(xslt, nullptr) << c.match;
    EXPECT_TRUE(patterns_of(xslt)->steps_usable) << c.match;
    std::vector<std::string> ids;
    for (size_t i : matches(patterns_of(xslt), doc.get(), nodes.get())) {
      ResultPtr id(quorvel_xpath_eval(doc.get(), quorvel_xpath_result_get_node(nodes.get(), i), "string(self::*/@id | self::node()[not(self::*)])"));
      char *text = quorvel_xpath_result_string(id.get());
      ids.push_back(text ? text : "?");
      quorvel_free_string(text);
    }
    EXPECT_EQ(ids, c.ids) << c.match;
  }
}

// A prefixed "//" pattern over every element is decided by the steps
// alone: no evaluation from any ancestor, whatever the depth.
TEST(XsltDescendantPatterns, DecidedWithoutEvaluation) {
  std::string source = "<c:cache xmlns:c='urn:x-cache'>";
  for (int i = 0; i < 50; ++i) source += "<page><s><p/></s></page>";
  source += "</c:cache>";
  DocumentPtr doc = parse_document(source);
  ASSERT_NE(doc, nullptr);
  QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new();
  ASSERT_EQ(quorvel_xpath_ns_set_add(ns, "p", "urn:x-cache"), 0);
  auto xslt = template_matching("p:cache//* | p:cache//s//p");
  ASSERT_NE(xslt, nullptr);
  int calls = 0;
  ResultPtr nodes(quorvel_xpath_eval(doc.get(), nullptr, "//*"));
  int matched = 0;
  for (size_t i = 0; i < quorvel_xpath_result_count(nodes.get()); ++i)
    matched += xslt_pattern_matches_ex(patterns_of(xslt), quorvel_xpath_result_get_node(nodes.get(), i), doc.get(),
                                       ns, count_calls, &calls);
  quorvel_xpath_ns_set_free(ns);
  EXPECT_EQ(matched, 150);
  EXPECT_EQ(calls, 0);
}

}  // namespace
