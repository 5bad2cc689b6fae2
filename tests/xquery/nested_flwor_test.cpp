// FLWOR expressions inside a wrapper element, a function argument or an
// operand: every clause works wherever the expression stands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quorvel.h"
#include "string_eval.h"

namespace {

// A small auction site in the shape of the XMark documents.
constexpr const char kSite[] =
    "<site><people><person id='p0'/><person id='p1'/><person id='p2'/></people>"
    "<closed_auctions><closed_auction><buyer person='p1'/><price>10</price></closed_auction>"
    "<closed_auction><buyer person='p2'/><price>5</price></closed_auction>"
    "<closed_auction><buyer person='p1'/><price>7.5</price></closed_auction></closed_auctions></site>";

// Holds the parsed tree for one test. The destructor frees it on every way out, including the
// early return of a failed ASSERT, so no query may run on the document once its Site has gone.
struct Site {
  Site() { doc = quorvel_parse_string(kSite, std::strlen(kSite), nullptr); }
  ~Site() { quorvel_document_free(doc); }
  QuorvelDocument *doc = nullptr;
};

std::string eval(QuorvelDocument *doc, const char *text) { return xqtest::string_eval(doc, text); }

// Buyers are p1 for 10 and 7.5 and p2 for 5, while p0 bought nothing. So the where on count($a)
// leaves p1:2 and p2:1, and the sum without a where is 0 + 2 + 1 = 3. In the last case both p1 and
// p2 pass the where, and the expected text holds just p1, which descending order puts first.
TEST(NestedFlwor, ClausesWorkWhereverTheExpressionStands) {
  Site s;
  // Stops the test here if parsing gave no document, before any query runs on it.
  ASSERT_NE(s.doc, nullptr);
  const struct {
    const char *query;
    const char *expected;
  } cases[] = {
      {"<r>{ for $p in /site/people/person let $a := /site/closed_auctions/closed_auction[buyer/@person = $p/@id] "
       "where count($a) > 0 return concat($p/@id, ':', count($a)) }</r>",
       "p1:2 p2:1"},
      {"sum(for $p in /site/people/person let $a := /site/closed_auctions/closed_auction[buyer/@person = $p/@id] "
       "return count($a))",
       "3"},
      {"string-join(for $p in /site/people/person where $p/@id != 'p0' return string($p/@id), ',')", "p1,p2"},
      {"count(for $p in //person let $n := string($p/@id) where $n = 'p1' let $m := $n where $m = 'p1' "
       "return $p)",
       "1"},
      {"string-join(for $c in //closed_auction let $p := number($c/price) where $p > 6 "
       "return (if ($p > 9) then 'high' else 'mid'), ' ')",
       "high mid"},
      {"<r a='1'>{ for $x in (1, 2, 3) let $y := $x * 2 where $y > 2 return $y }</r>", "4 6"},
      {"1 + sum(for $x in (1, 2) let $y := $x return $y)", "4"},
      {"for $p in //person let $a := //closed_auction[buyer/@person = $p/@id] where count($a) > 0 "
       "order by count($a) descending return string($p/@id)",
       "p1"},
  };
  for (const auto &c : cases) EXPECT_EQ(eval(s.doc, c.query), c.expected) << c.query;
}

// The window clause has no end condition, so each start closes the window before it: (1, 2) gives
// two windows of one item, and the counts sum to 2. The grouping key is the atomized value of @id,
// so the wrapper receives text joined by blanks and not attribute nodes.
TEST(NestedFlwor, OrderingGroupingCountAndWindowsInsideAnExpression) {
  Site s;
  const struct {
    const char *query;
    const char *expected;
  } cases[] = {
      {"count(for $p in //person order by $p/@id return $p)", "3"},
      {"<r a='1'>{ for $p in //person group by $k := $p/@id return $k }</r>", "p0 p1 p2"},
      {"sum(for tumbling window $w in (1, 2) start when true() return count($w))", "2"},
      {"string-join(for $p in //person count $n return string($n), ',')", "1,2,3"},
  };
  for (const auto &c : cases) EXPECT_EQ(eval(s.doc, c.query), c.expected) << c.query;
}

}  // namespace
