// A dynamic function call needs one function item (a map and an array are
// functions of one argument) that takes as many arguments as the call
// passes; anything else is XPTY0004 (XPath 3.1 section 3.2.2). The second
// argument of resolve-QName() must be one element. Answers checked against
// Saxon-HE.
#include <gtest/gtest.h>

#include "value_rows.h"

namespace {

TEST(DynamicCallErrors, Table) {
  const valuerows::Row rows[] = {
      {"let $f := 'not a function' return $f(1)", "error:XPTY0004"},
      {"let $f := () return $f(1)", "error:XPTY0004"},
      {"let $f := (concat#2, concat#2) return $f('a', 'b')", "error:XPTY0004"},
      {"let $f := map{1: 'one'} return $f(1, 2)", "error:XPTY0004"},
      {"let $f := ['a', 'b'] return $f()", "error:XPTY0004"},
      {"let $f := function($a) { $a } return $f(1, 2)", "error:XPTY0004"},
      {"let $f := function($a, $b) { $a } return $f(1)", "error:XPTY0004"},
      {"let $f := upper-case#1 return $f('a', 'b')", "error:XPTY0004"},
      {"let $f := function($a, $b) { $a + $b } return $f(1, 2)", "3"},
      {"let $f := function() { 7 } return $f()", "7"},
      {"let $f := function() { 7 } return $f(1)", "error:XPTY0004"},
      {"let $f := function($a, $b, $c) { $c } return $f(1, 2)", "error:XPTY0004"},
      {"let $f := function($a, $b, $c) { $c } return $f(1, 2, 3)", "3"},
      {"let $f := function($a, $b, $c) { $c } return $f(1, 2, 3, 4)", "error:XPTY0004"},
      {"let $f := concat#3 return $f('a', 'b', 'c')", "abc"},
      {"let $f := map{1: 'one'} return $f(1)", "one"},
      {"let $f := ['a', 'b'] return $f(2)", "b"},
      {"resolve-QName('p:a', ())", "error:XPTY0004"},
      {"resolve-QName('a', (/r, /r))", "error:XPTY0004"},
      {"resolve-QName('a', /)", "error:XPTY0004"},
      {"local-name-from-QName(resolve-QName('a', /r))", "a"},
  };
  valuerows::expect_rows(rows);
}

}  // namespace
