// Attribute nodes made for one evaluation stay nodes, with their identity,
// when passed through the sequence functions: generated elements with 1 to
// 6 attributes, each function's answer computed from the attribute order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "item_listing.h"
#include "support/seeded_rng.h"

namespace {

using qvtest::EvalDoc;
using qvtest::items;

// Joins names[from] up to, but not including, names[to], behind the "untyped:" prefix that the
// listing puts before the answer. Backwards, the index runs from to - 1 down to from: 0 and 3 give
// 2, 1, 0. An empty range leaves the bare prefix, which matches string-join over no attributes.
std::string joined(const std::vector<std::string> &names, size_t from, size_t to, bool backwards = false) {
  std::string out;
  for (size_t k = from; k < to; ++k) {
    size_t i = backwards ? to - 1 - (k - from) : k;
    out += (out.empty() ? "" : ",") + names[i];
  }
  return "untyped:" + out;
}

TEST(AttributeSequences, GeneratedElements) {
  qv_test::Rng rng{61};
  for (int round = 0; round < 60; ++round) {
    size_t count = 1 + rng.below(6);
    std::vector<std::string> names;
    std::string xml = "<r><e";
    for (size_t i = 0; i < count; ++i) {
      // The index keeps the names unique, since an element may not repeat an attribute name. The
      // random letter in front, as in c0 then a1, keeps document order from matching alphabetical
      // order by design.
      names.push_back(std::string(1, static_cast<char>('a' + rng.below(3))) + std::to_string(i));
      xml += " " + names.back() + "='" + std::to_string(rng.below(10)) + "'";
    }
    xml += "/></r>";
    EvalDoc d(xml.c_str());
    auto names_of = [&](const std::string &sequence) {
      return items(d, ("string-join((" + sequence + ")/name(), ',')").c_str());
    };
    size_t n = names.size();
    EXPECT_EQ(names_of("subsequence(/r/e/@*, 1, 2)"), joined(names, 0, n < 2 ? n : 2)) << xml;
    EXPECT_EQ(names_of("subsequence(/r/e/@*, 2)"), joined(names, n < 2 ? n : 1, n)) << xml;
    EXPECT_EQ(names_of("reverse(/r/e/@*)"), joined(names, 0, n, true)) << xml;
    EXPECT_EQ(names_of("remove(/r/e/@*, 1)"), joined(names, 1, n)) << xml;
    EXPECT_EQ(names_of("head(/r/e/@*)"), joined(names, 0, 1)) << xml;
    EXPECT_EQ(names_of("tail(/r/e/@*)"), joined(names, 1, n)) << xml;
    EXPECT_EQ(names_of("unordered(/r/e/@*)"), joined(names, 0, n)) << xml;
    EXPECT_EQ(names_of("(/r/e/@*)[last()]"), joined(names, n - 1, n)) << xml;
    // Still attributes of their element: their parent, and the same nodes.
    EXPECT_EQ(items(d, "count(reverse(/r/e/@*)/..)"), "untyped:1") << xml;
    // A union drops duplicates by node identity, so copies in place of the original attributes
    // would push the count above n.
    EXPECT_EQ(items(d, "count(subsequence(/r/e/@*, 1, 2) | /r/e/@*)"), "untyped:" + std::to_string(n)) << xml;
    EXPECT_EQ(items(d, "every $a in reverse(/r/e/@*) satisfies $a instance of attribute()"), "untyped:true") << xml;
  }
}

}  // namespace
