/*
 * Parses expressions and compares a one-line dump of each tree with the expected text, so a change
 * in grouping shows up as moved parentheses. In the dump an operator or construct comes first and
 * its operands follow; a step is written as its axis, the axis number and the node test, with
 * predicates after it. The tables differ only in the grammar they cover and all go through one
 * comparing helper. A text that must not parse sits in the same tables, with its error message as
 * the expected dump.
 */
#include <gtest/gtest.h>

#include "ast_dump.h"

namespace {

using xpathtest::shape;

// Both members point to string literals, so a row owns nothing.
struct ShapeCase {
  const char *text;
  // Matched character for character, spaces included; a failed parse dumps as "ERROR: " followed
  // by the message.
  const char *expected;
};

// Failures are reported at the line in this helper, not at the table row, so the source text is
// printed to identify the case. A mismatch does not stop the rows after it.
void expect_shapes(const ShapeCase *cases, size_t count) {
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(shape(cases[i].text), cases[i].expected) << cases[i].text;
}

// Operators from loosest to tightest, names in operator position, arrows and type operators.
TEST(XPathParser, OperatorPrecedenceAndChains) {
  // A tighter operator ends up deeper: in "1 + 1 to 2 * 2" both the sum and the product are
  // operands of "to". Equal precedence groups to the left, so "3 mod 2 div 1 * 4" is ((3 mod 2)
  // div 1) * 4. Word comparisons such as eq and lt give the same nodes as = and <, and a unary
  // plus leaves no node. An arrow puts its left side in as the first argument, ahead of those
  // written: "1 => $f(2)" calls $f with 1 and 2.
  const ShapeCase cases[] = {
      {"1, 2, 3", "(seq 1 2 3)"},
      {"(1, 2)", "(seq 1 2)"},
      {"()", "(seq)"},
      {"1 to 3 or 0", "(or (to 1 3) 0)"},
      {"1 + 1 to 2 * 2", "(to (+ 1 1) (* 2 2))"},
      {"'a' || 1 to 2", "(|| 'a' (to 1 2))"},
      {"a = b < c", "(= (child:3 a) (< (child:3 b) (child:3 c)))"},
      {"a < b = c", "(= (< (child:3 a) (child:3 b)) (child:3 c))"},
      {"$x eq 1", "(= $x 1)"},
      {"$x eq $y", "(= $x $y)"},
      {"'a' || 'b' = 'ab'", "(= (|| 'a' 'b') 'ab')"},
      {"-1 + 2", "(+ (neg 1) 2)"},
      {"- - 1", "(neg (neg 1))"},
      {"+ 1", "1"},
      {"-a | b", "(neg (| (child:3 a) (child:3 b)))"},
      {"$s => upper-case() => concat('x')", "(call concat (call upper-case $s) 'x')"},
      // A `*` or `+` after a sequence type is its occurrence indicator,
      // whatever follows; the type of a cast takes none.
      {"($x instance of xs:integer) * 2", "(* (instance \"xs:integer\" $x) 2)"},
      {"$x instance of xs:integer * 2", "ERROR: Unexpected token after expression: NUMBER at line 1, column 29"},
      {"4 treat as item() + - 5", "(- (treat \"item()+\" 4) 5)"},
      {"$x cast as xs:integer * 2", "(* (cast \"xs:integer\" $x) 2)"},
      {"$x instance of xs:integer*", "(instance \"xs:integer*\" $x)"},
      {"$x cast as xs:double?", "(cast \"xs:double?\" $x)"},
      {"$x treat as item()+", "(treat \"item()+\" $x)"},
      {"$x castable as xs:date", "(castable \"xs:date\" $x)"},
      // The type operators bind tighter than comparisons and arithmetic, and
      // nest cast < castable < treat < instance.
      {"'1' cast as xs:boolean eq true()", "(= (cast \"xs:boolean\" '1') (call true))"},
      {"$x castable as xs:integer and $y", "(and (castable \"xs:integer\" $x) $y)"},
      {"1 + $x cast as xs:double", "(+ 1 (cast \"xs:double\" $x))"},
      {"$x cast as xs:string castable as xs:integer instance of xs:boolean",
       "(instance \"xs:boolean\" (castable \"xs:integer\" (cast \"xs:string\" $x)))"},
      {"$x treat as xs:integer instance of xs:integer", "(instance \"xs:integer\" (treat \"xs:integer\" $x))"},
      {"-$x cast as xs:string", "(cast \"xs:string\" (neg $x))"},
      {"$x cast as xs:string*", "ERROR: XPST0003: the type of 'cast as' allows at most one item"},
      {"$x castable as xs:string+", "ERROR: XPST0003: the type of 'castable as' allows at most one item"},
      // The arrow applies to the signed operand; a union binds tighter than `*`.
      {"-1 => abs()", "(call abs (neg 1))"},
      {"1 => $f(2)", "(dyncall $f 1 2)"},
      {"1 => (abs#1)()", "(dyncall (ref \"abs#1\") 1)"},
      {"a | b * 2", "(* (| (child:3 a) (child:3 b)) 2)"},
      {"a union b", "(| (child:3 a) (child:3 b))"},
      {"1 to 3 to 4", "ERROR: Unexpected token after expression: NCNAME at line 1, column 8"},
      {"a intersect b except c", "(except (intersect (child:3 a) (child:3 b)) (child:3 c))"},
      {"a is b", "(is (child:3 a) (child:3 b))"},
      {"a << b", "(<< (child:3 a) (child:3 b))"},
      {"5 idiv 2", "(idiv 5 2)"},
      {"3 mod 2 div 1 * 4", "(* (div (mod 3 2) 1) 4)"},
      {"a ! b ! c", "(! (! (child:3 a) (child:3 b)) (child:3 c))"},
      {"$div + $and", "(+ $div $and)"},
      {"child::text", "(child:3 text)"},
      {"a eq b", "(= (child:3 a) (child:3 b))"},
      {"@a lt //b", "(< (attribute:2 a) (abs (descendant-or-self:5 node()) (rel (child:3 b))))"},
  };
  // The division gives the row count only while cases is still an array; inside the helper it is a
  // pointer, so the count has to be passed along.
  expect_shapes(cases, sizeof cases / sizeof cases[0]);
}

// Location paths, steps and node tests, predicates, filters, lookups, dynamic calls and placeholders.
TEST(XPathParser, PathsStepsAndPostfix) {
  const ShapeCase cases[] = {
      {"//a", "(abs (descendant-or-self:5 node()) (rel (child:3 a)))"},
      {"//*[@id]", "(abs (descendant-or-self:5 node()) (rel (child:3 * (attribute:2 id))))"},
      {"//*[@id]/b", "(abs (descendant-or-self:5 node()) (rel (child:3 * (attribute:2 id)) (child:3 b)))"},
      {"//*", "(abs (descendant-or-self:5 *))"},
      {"/", "(abs)"},
      {"count(/)", "(call count (abs))"},
      {"/ | x", "(| (abs) (child:3 x))"},
      {"a/b/text()", "(rel (child:3 a) (child:3 b) (child:3 text()))"},
      {"a/count(b)", "(! (rel (child:3 a)) (call count (child:3 b)))"},
      {"/a/count(b)/c", "(! (! (abs (child:3 a)) (call count (child:3 b))) (rel (child:3 c)))"},
      {"//a/f()", "(! (abs (descendant-or-self:5 node()) (child:3 a)) (call f))"},
      {"p:*", "(child:3 p:*)"},
      {"child::div", "(child:3 div)"},
      {"f(?, 2)", "(fn \"%1\" (call f $%1 2))"},
      {"f(?, ?)", "(fn \"%1^A%2\" (call f $%1 $%2))"},
      {"$m?key", "(lookup \"key\" $m)"},
      {"$a?1", "(lookup \"1\" $a)"},
      {"a[1][2]", "(child:3 a 1 2)"},
      {"(a)[1]", "(filter (child:3 a) 1)"},
      {"$f(1, 2)", "(dyncall $f 1 2)"},
      {"..", "(parent:9 node())"},  // abbreviates parent::node() (once parent::*)
      {".", "(self:12 node())"},
      {"@id", "(attribute:2 id)"},
      {"@*", "(attribute:2 *)"},
      {"@p:*", "(attribute:2 p:*)"},
      {"node()[1]", "(filter (child:3 node()) 1)"},
      {"processing-instruction('t')", "(child:3 processing-instruction(t))"},
      {"$x/a", "(path $x (rel (child:3 a)))"},
      {"$x//a", "(path $x (descendant-or-self:5 node()) (rel (child:3 a)))"},
  };
  expect_shapes(cases, sizeof cases / sizeof cases[0]);
}

// Binding forms with their packed texts, inline functions, maps, arrays, node constructors, and keywords used as names.
TEST(XPathParser, BindingFormsAndConstructors) {
  // Several "for" variables nest one node in another, while several "let" variables share one
  // node: the names in its text, then the values, then the body. A "where" becomes an "if" whose
  // other branch is the empty sequence, so a rejected item adds nothing. Adjacent switch cases
  // with one result merge into a sequence, here (seq 1 2). Names and types that have no node of
  // their own are packed into the node's text, so whoever reads the tree must split it at the same
  // separators. The last rows show keywords falling back to plain names when no construct follows.
  const ShapeCase cases[] = {
      {"for $x in (1, 2), $y in ($x, 10) return $x + $y", "(for \"x\" (seq 1 2) (for \"y\" (seq $x 10) (+ $x $y)))"},
      {"for $x at $i in a where $i > 1 order by $x descending empty least return $x", "(for \"x^Ai\" (child:3 a) (if (> $i 1) $x (seq)) $x 3)"},
      {"let $a := 1, $b := 2 return $a + $b", "(let \"a b\" 1 2 (+ $a $b))"},
      {"let $a:=1 return $a", "(let \"a\" 1 $a)"},
      {"some $x in (1, 2) satisfies $x > 1", "(some (bind \"x\" (seq 1 2)) (> $x 1))"},
      {"every $x in a, $y in b satisfies $x = $y", "(every (bind \"x\" (child:3 a)) (bind \"y\" (child:3 b)) (= $x $y))"},
      {"if (a) then b else c", "(if (child:3 a) (child:3 b) (child:3 c))"},
      {"switch ($x) case 1 case 2 return 'a' default return 'b'", "(switch \"__switch_default\" $x (seq 1 2) 'a' 'b')"},
      {"typeswitch ($x) case $i as xs:integer return 1 case node() return 2 default return 3", "(typeswitch \"i^Bxs:integer^Anode()^A^A\" $x 1 2 3)"},
      {"try { 1 div 0 } catch * { 0 }", "(try \"*\" (div 1 0) 0)"},
      {"try { 1 } catch err:code { 2 } catch err :* { 3 }", "(try \"err:code^Aerr:*\" 1 2 3)"},
      {"function($a, $b) { $a + $b }", "(fn \"a^Ab\" (+ $a $b))"},
      // The declared types guard the body: the signature holds the body,
      // then the parameter's type and the result's, each with its conversion.
      {"function($a as xs:integer) as xs:integer { $a }",
       "(fn \"a\" (? $a (? \"xs:integer\" (for \"quorvel-declared-item\" (call data $quorvel-declared-value) (if (instance \"xs:untypedAtomic\" $quorvel-declared-item) (cast \"xs:integer\" $quorvel-declared-item) $quorvel-declared-item))) (? \"xs:integer\" (for \"quorvel-declared-item\" (call data $quorvel-declared-value) (if (instance \"xs:untypedAtomic\" $quorvel-declared-item) (cast \"xs:integer\" $quorvel-declared-item) $quorvel-declared-item)))))"},
      {"function($a) { $a }", "(fn \"a\" $a)"},
      {"concat#3", "(ref \"concat#3\")"},
      {"map { 'a': 1, 'b': 2 }", "(map 'a' 1 'b' 2)"},
      {"map {}", "(map)"},
      {"map{$k:1, 'b':$v}", "(map $k 1 'b' $v)"},
      {"[1, 2]?2", "(lookup \"2\" (array 1 2))"},
      {"[]", "(array)"},
      {"array { 1, 2 }", "(carray 1 2)"},
      {"element foo { 'x' }", "(element \"foo\" 'x')"},
      {"attribute id { 1, 2 }", "(attribute \"id\" (seq 1 2))"},
      {"text { 'x' }", "(text 'x')"},
      {"comment {}", "(comment (seq))"},
      {"processing-instruction pi { 'x' }", "(pi \"pi\" 'x')"},
      {"document { a }", "(document (child:3 a))"},
      // element(x) is a kind test (a step), not a call.
      {"element(x)", "(child:3 x)"},
      {"attribute(x)", "(attribute:2 x)"},
      {"for", "(child:3 for)"},
      {"div", "(child:3 div)"},
      {"and and or", "(and (child:3 and) (child:3 or))"},
  };
  expect_shapes(cases, sizeof cases / sizeof cases[0]);
}

// String literals with doubled quotes; references stay text (XQuery reads
// them, XPath does not); number literals and their types.
TEST(XPathParser, Literals) {
  // A doubled quote counts as one only for the quote that delimits the literal: 'it''s' is it's.
  // Because references are not read, even &#0;, which names no legal character, is accepted as
  // five plain characters. The number's form sets its type: a point gives xs:decimal, an exponent
  // gives xs:double, and plain digits dump without a type. So 1.0 prints as 1 but keeps its
  // decimal mark.
  const ShapeCase cases[] = {
      {"'a&lt;b'", "'a&lt;b'"},
      {"'x&#65;'", "'x&#65;'"},
      {"'&#0;'", "'&#0;'"},
      {"'it''s'", "'it's'"},
      {"\"say \"\"hi\"\"\"", "'say \"hi\"'"},
      {"'&foo;'", "'&foo;'"},
      {"'&#x263A;'", "'&#x263A;'"},
      {"1.0", "1:xs:decimal"},
      {"1e2", "100:xs:double"},
      {"12", "12"},
      {"1.2.3", "ERROR: XPST0003: '1.2.3' at line 1, column 1 is not a numeric literal"},
  };
  expect_shapes(cases, sizeof cases / sizeof cases[0]);
}

}  // namespace
