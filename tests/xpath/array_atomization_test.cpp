// Arrays atomize to the atomized values of their members at any depth
// (XPath 3.1 §2.4.2), and a map or a function item anywhere among them has
// no typed value (FOTY0013). Arithmetic, comparisons, casts, aggregates,
// data() and the atomic arguments of functions all read arrays the same
// way; array:join keeps each member as it is and array:remove takes a
// sequence of positions. Generated nested arrays are checked against a
// model of their flattened members.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "quorvel.h"
#include "public_render.h"
#include "xpath_fixture.h"

namespace {

using xptest::adaptive_items;

struct Case {
  const char *expr;
  const char *expected;
};

TEST(ArrayAtomization, EveryPlaceThatAtomizes) {
  xptest::DocPtr doc = xptest::parse("<r><i>4</i><i>x</i></r>");
  ASSERT_NE(doc, nullptr);
  const Case cases[] = {
      // arithmetic
      {"1 + [2]", "3"},
      {"[[1]] * [3]", "3"},
      {"-[3]", "-3"},
      {"+[[2.5]]", "2.5"},
      {"[] + 1", ""},
      {"[(1, 2)] + 1", "ERR XPTY0004"},
      {"[map{}] + 1", "ERR FOTY0013"},
      {"[/r/i[1]] + 1", "5"},
      // data() and count
      {"count(data([1, [2, 3]]))", "3"},
      {"data([1, [2, (3, 4)], []])", "1, 2, 3, 4"},
      {"count(data([[[[[]]]]]))", "0"},
      {"data([/r/i])", "4, x"},
      {"data([map{}])", "ERR FOTY0013"},
      {"data(map{})", "ERR FOTY0013"},
      {"data([1, [true#0]])", "ERR FOTY0013"},
      // comparisons
      {"[1, (2, 3)] = 3", "true"},
      {"[[1]] eq 1", "true"},
      {"[1, 2] eq 1", "ERR XPTY0004"},
      {"[[map{}]] = 1", "ERR FOTY0013"},
      // casts and constructors
      {"xs:integer([[5]])", "5"},
      {"[['7']] cast as xs:integer", "7"},
      {"xs:string([()])", ""},
      {"xs:integer([1, 2])", "ERR XPTY0004"},
      // aggregates
      {"sum([[1], [2, (3, 4)]])", "10"},
      {"sum([[1], [map{}]])", "ERR FOTY0013"},
      {"avg([1, [2, 3]])", "2"},
      {"max([[1], [5]])", "5"},
      {"min([[1], 0])", "0"},
      // atomic arguments of functions
      {"abs([-2])", "2"},
      {"floor([2.5])", "2"},
      {"number([4])", "4"},
      {"string-length(['abc'])", "3"},
      {"upper-case(['a'])", "A"},
      {"string-join([1, [2, 3]], ',')", "1,2,3"},
      {"index-of([1, 2], 2)", "2"},
      {"index-of((1, 2), [2])", "2"},
      {"index-of(('4', 'y'), /r/i[1])", "1"},
      {"distinct-values([1, [1, 2]])", "1, 2"},
      {"codepoints-to-string([65, [66]])", "AB"},
      {"string-join([map{}])", "ERR FOTY0013"},
      // arrays as whole values: join and remove keep members as they are
      {"array:join(([1], [[2]]))", "[1,[2]]"},
      {"array:size(array:join(([1], [map{}])))", "2"},
      {"array:join(([1, (2, 3)], [[4, 5]], []))", "[1,(2,3),[4,5]]"},
      {"array:remove([1, 2, 3], (1, 3))", "[2]"},
      {"array:remove([1, 2, 3], ())", "[1,2,3]"},
      {"array:remove([1, 2, 3], (2, 2))", "[1,3]"},
      {"array:remove([1, [2], 3], 3)", "[1,[2]]"},
      {"array:remove([1, 2, 3], 4)", "ERR FOAY0001"},
      {"array:remove([1, 2, 3], (1, 0))", "ERR FOAY0001"},
      {"array:remove([1, 2], 1.5)", "ERR XPTY0004"},
  };
  for (const Case &c : cases) EXPECT_EQ(adaptive_items(doc.get(), c.expr), c.expected) << c.expr;
}

// A nested array of small integers, with its flattened members.
struct Generated {
  std::string text;
  std::vector<int> atoms;
  size_t members = 0;  // top-level members
};

// Builds arrays and sequences nested up to `depth` levels from the
// generator; a member may be an integer, an empty sequence, a sequence of
// integers or another array.
Generated generate(std::mt19937 &rng, int depth) {
  Generated g;
  std::vector<std::string> parts;
  const size_t count = rng() % 4;
  for (size_t i = 0; i < count; ++i) {
    const unsigned pick = depth > 0 ? rng() % 4 : rng() % 3;
    if (pick == 0) {
      const int value = static_cast<int>(rng() % 200) - 100;
      parts.push_back(std::to_string(value));
      g.atoms.push_back(value);
    } else if (pick == 1) {
      parts.push_back("()");
    } else if (pick == 2) {
      const int a = static_cast<int>(rng() % 50), b = static_cast<int>(rng() % 50);
      parts.push_back("(" + std::to_string(a) + ", " + std::to_string(b) + ")");
      g.atoms.push_back(a);
      g.atoms.push_back(b);
    } else {
      Generated inner = generate(rng, depth - 1);
      parts.push_back(inner.text);
      g.atoms.insert(g.atoms.end(), inner.atoms.begin(), inner.atoms.end());
    }
  }
  g.members = count;
  g.text = "[";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) g.text += ", ";
    g.text += parts[i];
  }
  g.text += "]";
  return g;
}

std::string joined(const std::vector<int> &atoms, const char *separator) {
  std::string out;
  for (size_t i = 0; i < atoms.size(); ++i) {
    if (i) out += separator;
    out += std::to_string(atoms[i]);
  }
  return out;
}

TEST(ArrayAtomization, GeneratedNestingAgainstModel) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  ASSERT_NE(doc, nullptr);
  std::mt19937 rng(86);
  for (int round = 0; round < 300; ++round) {
    Generated g = generate(rng, 4);
    const std::string &a = g.text;
    int64_t sum = 0;
    for (int v : g.atoms) sum += v;
    EXPECT_EQ(adaptive_items(doc.get(), "count(data(" + a + "))"), std::to_string(g.atoms.size())) << a;
    EXPECT_EQ(adaptive_items(doc.get(), "data(" + a + ")"), joined(g.atoms, ", ")) << a;
    EXPECT_EQ(adaptive_items(doc.get(), "sum(" + a + ")"), std::to_string(sum)) << a;
    EXPECT_EQ(adaptive_items(doc.get(), "string-join(" + a + ", '/')"), joined(g.atoms, "/")) << a;
    EXPECT_EQ(adaptive_items(doc.get(), "array:size(array:join((" + a + ", " + a + ")))"), std::to_string(2 * g.members))
        << a;
    EXPECT_EQ(adaptive_items(doc.get(), "array:join((" + a + ")) = " + a), g.atoms.empty() ? "false" : "true") << a;
    const std::string plus = adaptive_items(doc.get(), a + " + 1");
    if (g.atoms.empty()) EXPECT_EQ(plus, "") << a;
    else if (g.atoms.size() == 1) EXPECT_EQ(plus, std::to_string(g.atoms[0] + 1)) << a;
    else EXPECT_EQ(plus, "ERR XPTY0004") << a;
    const std::string cast = adaptive_items(doc.get(), "xs:string(" + a + ")");
    if (g.atoms.size() == 1) EXPECT_EQ(cast, std::to_string(g.atoms[0])) << a;
    else EXPECT_EQ(cast, g.atoms.empty() ? "" : "ERR XPTY0004") << a;
    // A map anywhere inside is refused wherever the array is atomized.
    const std::string with_map = "[" + a + ", [[map{1: 2}]]]";
    for (const char *form : {"data(%)", "sum(%)", "% = 1", "count(data(%))", "string-join(%)"}) {
      std::string expr = form;
      expr.replace(expr.find('%'), 1, with_map);
      EXPECT_EQ(adaptive_items(doc.get(), expr), "ERR FOTY0013") << expr;
    }
  }
}

}  // namespace
