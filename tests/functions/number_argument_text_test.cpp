// Numbers given to concat() become text as string() writes them in XPath
// 2.0 and later: the cast form of their type (INF, 1.0E10, 18 exact
// decimal digits). Answers checked against Saxon-HE.
#include <gtest/gtest.h>

#include "xpath/value_rows.h"

namespace {

TEST(NumberArgumentText, Table) {
  const valuerows::Row rows[] = {
      {"concat(xs:decimal('-999999999999999999'), '|')", "-999999999999999999|"},
      {"concat(1e10, '|')", "1.0E10|"},
      {"concat(xs:float('3.4028235E38'), '|')", "3.4028235E38|"},
      {"concat(1 div 0e0, '|', -1 div 0e0)", "INF|-INF"},
      {"concat(0.1 + 0.2, '|')", "0.3|"},
      {"concat(xs:double('1.0E-7'), '|', 1e-6)", "1.0E-7|0.000001"},
      {"concat(xs:float(1.5), 2.50, 3)", "1.52.53"},
  };
  valuerows::expect_rows(rows);
}

}  // namespace
