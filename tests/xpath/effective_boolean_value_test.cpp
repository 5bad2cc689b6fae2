// The effective boolean value of XPath 2.0 and later: true or false for no
// items, a node first, or one boolean, string, anyURI, untyped or numeric
// value; FORG0006 for anything else, in boolean(), not() and if. Answers
// checked against Saxon-HE.
#include <gtest/gtest.h>

#include "value_rows.h"

namespace {

TEST(EffectiveBooleanValue, Table) {
  const valuerows::Row rows[] = {
      {"boolean(())", "false"},
      {"boolean((1, 2))", "error:FORG0006"},
      {"boolean(('', 'a'))", "error:FORG0006"},
      // A node first gives true whatever follows (Saxon-HE was run without a context node here).
      {"boolean((/, 1))", "true"},
      {"boolean(xs:date('2000-01-01'))", "error:FORG0006"},
      {"boolean(xs:dayTimeDuration('PT0S'))", "error:FORG0006"},
      {"boolean(xs:hexBinary('00'))", "error:FORG0006"},
      {"boolean(xs:QName('a'))", "error:FORG0006"},
      {"boolean(map{})", "error:FORG0006"},
      {"boolean([])", "error:FORG0006"},
      {"boolean(xs:untypedAtomic(''))", "false"},
      {"boolean(xs:anyURI('a'))", "true"},
      {"boolean(xs:double('NaN'))", "false"},
      {"boolean(xs:float('0'))", "false"},
      {"not(xs:gYear('2000'))", "error:FORG0006"},
      {"not((true(), true()))", "error:FORG0006"},
      {"not('')", "true"},
      {"if (xs:time('12:00:00')) then 1 else 0", "error:FORG0006"},
      {"if ((0, 1)) then 1 else 0", "error:FORG0006"},
      {"if (()) then 1 else 0", "0"},
  };
  valuerows::expect_rows(rows);
}

}  // namespace
