// A step that is a postfix expression (a function call, a parenthesized
// expression, a variable, a literal, an array or map constructor, a named
// function reference, an inline function, the context item `.` or `..`):
// its predicates filter what the step gives for each context node, not the
// path's whole result (XPath 3.1 §3.3.1, §3.3.5).
#include <gtest/gtest.h>

#include "forms_fixture.h"

namespace {

using formstest::Case;
using formstest::eval;

TEST(PostfixStepPredicates, ApplyPerContextNode) {
  xptest::DocPtr doc = xptest::parse("<r><a v='1' w='p q r'>A</a><a v='' w='s t'>B</a><a v='3' w='u'>C</a></r>");
  const Case cases[] = {
      {"string-join(/r/a/string(.)[1], ',')", "A,B,C"},
      {"string-join((/r/a/string(.))[1], ',')", "A"},
      {"string-join(/r/a/tokenize(@w, ' ')[2], ',')", "q,t"},
      {"string-join(/r/a/tokenize(@w, ' ')[last()], ',')", "r,t,u"},
      {"string-join(/r//a/tokenize(@w, ' ')[1][1], ',')", "p,s,u"},
      {"string-join(//a/string(@v)[. ne ''], ',')", "1,3"},
      {"count(/r/a/string(.)[2])", "0"},
      {"string-join(/r/a/(@v, 'z')[last()], ',')", "z,z,z"},
      {"string-join(/r/a/(@v, @w)[2]/string(), ',')", "p q r,s t,u"},
      {"let $s := ('x', 'y') return string-join(/r/a/$s[2], ',')", "y,y,y"},
      {"string-join(/r/a/'lit'[1], ',')", "lit,lit,lit"},
      {"string-join(/r/a/[string(@v), 'q']?2[1], ',')", "q,q,q"},
      {"string-join(/r/a/array {string(.), 'w'}(1)[1], ',')", "A,B,C"},
      {"string-join(/r/a/map {'k': string(@v)}?k[. ne ''], ',')", "1,3"},
      {"string-join(/r/a/upper-case#1(@w)[1], ',')", "P Q R,S T,U"},
      {"string-join(/r/a/function($n) {$n/@v}(.)[1], ',')", "1,,3"},
      {"string-join(/r/a/tokenize(@w, ' ')[1] ! upper-case(.), ',')", "P,S,U"},
      // The context item step keeps every node; `..` with its predicate
      // gives the one parent once.
      {"count(/r/a/.[1])", "3"},
      {"string(/r/a/.[@v = '3'])", "C"},
      {"count(/r/a/..[1])", "1"},
      {"count((/r/a/.)[1])", "1"},
      {"string-join(('a', '', 'b') ! .[. ne ''], ',')", "a,b"},
  };
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression), c.expected) << c.expression;
}

}  // namespace
