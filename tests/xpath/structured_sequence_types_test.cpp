// Sequence types with structure: named element and attribute tests, map,
// array and function tests, empty-sequence(), xs:anyAtomicType, nested and
// parenthesised types, with `instance of`, `treat as` and `castable as`.
// Expected answers are those of XPath 3.1 (checked with Saxon-HE).
#include <gtest/gtest.h>

#include <string>

#include "forms_fixture.h"
#include "support/seeded_rng.h"

namespace {

using formstest::Case;
using formstest::eval;

const char *kDoc = "<r a='1' b='2'><x y='1'/><?go there?><p:q xmlns:p='urn:p'/></r>";

// Each row is evaluated on its own against one parsed document and compared as text. A failed
// evaluation reads as "NULL: " followed by the error code and message, so the `treat as` and `cast
// as` rows fix the whole wording of the message, including how the type is written back.
TEST(StructuredSequenceTypes, Table) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  // An occurrence indicator inside a map or array type applies to each value or member, one
  // outside to the sequence of maps or arrays. In `map{'a': 1, 'b': ()}` the empty value of 'b'
  // passes `xs:integer?` but fails `xs:integer+`. In `(map{'a': 1}, map{})` the empty map has no
  // value that could fail, so the outer `*` gives true, while the outer `?` gives false because
  // there are two maps.
  const Case cases[] = {
      {"/r instance of element(r)", "true"},
      {"/r instance of element(x)", "false"},
      {"/r instance of element(*)", "true"},
      {"/r/* instance of element(x)+", "false"},
      {"/r/x instance of element(x, xs:untyped)", "true"},
      {"/r/x instance of element(*, xs:anyType?)", "true"},
      {"/r/x instance of element(x, xs:integer)", "false"},
      {"/r/@a instance of attribute(a)", "true"},
      {"/r/@a instance of attribute(b)", "false"},
      {"/r/@* instance of attribute(*)+", "true"},
      {"/r/@a instance of attribute(a, xs:untypedAtomic)", "true"},
      {"/r/@a instance of element()", "false"},
      {"(/) instance of document-node()", "true"},
      {"/r instance of document-node()", "false"},
      {"/r/processing-instruction() instance of processing-instruction(go)", "true"},
      {"/r/processing-instruction() instance of processing-instruction(stop)", "false"},
      {"() instance of empty-sequence()", "true"},
      {"((), ()) instance of empty-sequence()", "true"},
      {"1 instance of empty-sequence()", "false"},
      {"(1, 'a', 2.5) instance of xs:anyAtomicType+", "true"},
      {"(1, /r) instance of xs:anyAtomicType+", "false"},
      {"map{} instance of xs:anyAtomicType", "false"},
      {"map{} instance of map(*)", "true"},
      {"map{1: 'London'} instance of map(xs:integer, xs:string)", "true"},
      {"map{1: 'London', 'London': 1} instance of map(xs:integer, xs:string)", "false"},
      {"map{'a': (), 'b': ()} instance of map(xs:string, empty-sequence())", "true"},
      {"map{'a': (), 'b': 5} instance of map(xs:string, empty-sequence())", "false"},
      {"map{'a': 1, 'b': ()} instance of map(xs:string, xs:integer?)", "true"},
      {"map{'a': 1, 'b': ()} instance of map(xs:string, xs:integer+)", "false"},
      {"(map{'a': 1}, map{}) instance of map(xs:string, xs:integer+)*", "true"},
      {"(map{'a': 1}, map{}) instance of map(xs:string, xs:integer+)?", "false"},
      {"[1, 2] instance of array(*)", "true"},
      {"[1, 2] instance of array(xs:integer)", "true"},
      {"[('A', 'B'), 'C'] instance of array(xs:string)", "false"},
      {"[('A', 'B'), 'C'] instance of array(xs:string+)", "true"},
      {"[(), 'A'] instance of array(xs:string?)", "true"},
      {"[(), 'A'] instance of array(xs:string)", "false"},
      {"[['A'], ['B']] instance of array(array(xs:string))", "true"},
      {"[['A'], [1]] instance of array(array(xs:string))", "false"},
      {"[map{1: map{}}] instance of array(map(xs:integer, map(*)))", "true"},
      {"[1, map{}] instance of array(xs:anyAtomicType)", "false"},
      {"1 instance of array(*)", "false"},
      {"function($a) { $a } instance of function(*)", "true"},
      {"true#0 instance of function(*)", "true"},
      {"map{} instance of function(*)", "true"},
      {"'f' instance of function(*)", "false"},
      {"(function($a) { $a }, true#0) instance of (function(*))+", "true"},
      {"(1, 2) instance of (xs:integer)+", "true"},
      {"(1, 2) instance of (xs:integer)", "false"},
      {"function($a as element(x)) as xs:integer { 1 } instance of function(*)", "true"},
      // treat as checks its type.
      {"3 treat as xs:integer", "3"},
      {"3 treat as xs:string", "NULL: XPDY0050: the value does not match the type xs:string of 'treat as'"},
      {"1 treat as empty-sequence()", "NULL: XPDY0050: the value does not match the type empty-sequence() of 'treat as'"},
      {"count(() treat as empty-sequence())", "0"},
      {"count((1, 2) treat as xs:integer+)", "2"},
      {"(1, 2) treat as xs:integer", "NULL: XPDY0050: the value does not match the type xs:integer of 'treat as'"},
      {"string(/r/x treat as element(x))", ""},
      {"/r treat as element(x)", "NULL: XPDY0050: the value does not match the type element(x) of 'treat as'"},
      // A filtered atomic value is the predicate's context item.
      {"'c'[. treat as xs:string]", "c"},
      {"'c'[. instance of xs:string]", "c"},
      {"count('c'[. instance of node()])", "0"},
      {"count(7[. instance of xs:integer])", "1"},
      // A cast takes at most one item.
      {"(1, 2) castable as xs:integer?", "false"},
      {"('a', 'b') castable as xs:string?", "false"},
      {"(1, 2) cast as xs:integer?", "NULL: XPTY0004: 'cast as xs:integer?' is given more than one item"},
  };
  // The failing expression is printed, and EXPECT rather than ASSERT lets the remaining rows run
  // after a mismatch.
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression), c.expected) << c.expression;
}

// Atomic types by the derivation tree of the built-in types.
TEST(StructuredSequenceTypes, AtomicDerivation) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  // A row is true when the type asked for is the value's own type or one it derives from. xs:ID
  // comes from xs:NCName, but xs:IDREF is its sibling there, so that row is false. The value
  // itself does not count: 1 as xs:long is no xs:positiveInteger, and 3 as xs:decimal is no
  // xs:integer. Both `!` and `cast as` bind tighter than `instance of`, so the last rows test the
  // converted values.
  const Case cases[] = {
      {"xs:anyURI('http://a/') instance of xs:anyURI", "true"},
      {"xs:anyURI('http://a/') instance of xs:string", "false"},
      {"xs:anyURI('http://a/') instance of xs:anyAtomicType", "true"},
      {"xs:token('a') instance of xs:normalizedString", "true"},
      {"xs:token('a') instance of xs:string", "true"},
      {"xs:normalizedString('a') instance of xs:token", "false"},
      {"xs:NCName('a') instance of xs:Name", "true"},
      {"xs:ID('a') instance of xs:NCName", "true"},
      {"xs:ID('a') instance of xs:IDREF", "false"},
      {"xs:language('en') instance of xs:token", "true"},
      {"xs:byte(5) instance of xs:short", "true"},
      {"xs:byte(5) instance of xs:integer", "true"},
      {"xs:byte(5) instance of xs:unsignedByte", "false"},
      {"xs:long('1') instance of xs:positiveInteger", "false"},
      {"xs:positiveInteger('1') instance of xs:nonNegativeInteger", "true"},
      {"xs:positiveInteger('1') instance of xs:nonPositiveInteger", "false"},
      {"xs:unsignedShort(1) instance of xs:unsignedInt", "true"},
      {"xs:int(5) instance of xs:int", "true"},
      {"xs:decimal(3) instance of xs:integer", "false"},
      {"xs:double(1) instance of xs:numeric", "true"},
      {"'a' instance of xs:numeric", "false"},
      {"xs:dayTimeDuration('PT1H') instance of xs:duration", "true"},
      {"xs:duration('PT1H') instance of xs:dayTimeDuration", "false"},
      {"(1 to 3) instance of xs:negativeInteger+", "false"},
      // A range gives xs:integer values, whatever their sign.
      {"(-3 to -1) instance of xs:negativeInteger+", "false"},
      {"(-3 to -1) ! xs:negativeInteger(.) instance of xs:negativeInteger+", "true"},
      {"('a', 'b') instance of xs:anyAtomicType*", "true"},
      {"'7' cast as xs:byte instance of xs:byte", "true"},
  };
  for (const Case &c : cases) EXPECT_EQ(eval(doc.get(), c.expression), c.expected) << c.expression;
}

// A type name that names no type is a static error, wherever it stands.
TEST(StructuredSequenceTypes, UnknownTypeNames) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  // The error belongs to the type name and not to the value: `[]` has no member to test against
  // xs:foo and still fails. Case and prefix both count, so xs:qname and a bare integer name no
  // type here. xs:NMTOKENS exists in XML Schema, but as a list type, which cannot be the type of
  // an item.
  const char *expressions[] = {
      "3 instance of xs:doesNotExist", "3 instance of xs:qname",         "3 instance of none",
      "3 instance of none()",          "3 treat as xs:doesNotExist",     "'a' cast as xs:nothing",
      "'a' castable as xs:nothing",    "map{} instance of map(integer, xs:string)",
      "[] instance of array(xs:foo)",  "3 instance of xs:NMTOKENS",
  };
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test: the error code is fixed, the rest of the message is free.
  for (const char *expression : expressions)
    EXPECT_EQ(eval(doc.get(), expression).rfind("NULL: XPST0051: ", 0), 0u) << expression << ": " << eval(doc.get(), expression);
  // Names inside node tests are node and schema type names.
  EXPECT_EQ(eval(doc.get(), "/r instance of element(r, xs:untyped)"), "true");
  // An unknown element name is no error: r simply is not called nothing, so the answer is false.
  EXPECT_EQ(eval(doc.get(), "/r instance of element(nothing)"), "false");
}

// Generated arrays of members of 0 to 3 integers or strings, tested against
// array types whose answer follows from the members' counts and kinds.
TEST(StructuredSequenceTypes, GeneratedArrays) {
  xptest::DocPtr doc = xptest::parse(kDoc);
  // The seed is a constant, and each draw below follows from the ones before it. Adding or moving
  // a draw changes all the arrays generated after it.
  qv_test::Rng rng{63};
  // The order matters: `count_ok` below picks its rule by the index k into this table, with 0 for
  // exactly one item.
  const char *indicators[] = {"", "?", "*", "+"};
  for (int round = 0; round < 300; ++round) {
    size_t members = rng.below(4);
    std::string expression = "[";
    // Both sets of flags start true and can only be cleared. An array without members, `[]`,
    // therefore belongs to all eight types.
    bool all_int[4] = {true, true, true, true};  // per indicator: every member passes
    bool all_str[4] = {true, true, true, true};
    for (size_t m = 0; m < members; ++m) {
      size_t count = rng.below(4);
      bool strings = rng.below(2) == 1;
      // The parentheses keep a member's items together. `[(1, 2)]` has one member of two items,
      // where `[1, 2]` would have two members, and a count of 0 gives the empty member `()`.
      expression += m ? ", (" : "(";
      for (size_t i = 0; i < count; ++i) {
        if (i) expression += ", ";
        expression += strings ? "'s" + std::to_string(i) + "'" : std::to_string(rng.below(100));
      }
      expression += ")";
      for (int k = 0; k < 4; ++k) {
        // A member of 2 items passes for `*` and `+` only, an empty one for `?` and `*` only.
        bool count_ok = k == 0 ? count == 1 : k == 1 ? count <= 1 : k == 2 ? true : count >= 1;
        // An empty member has no item of the wrong kind, so it counts for integers and strings
        // alike, whatever `strings` was drawn. For `[(), (5)]` the integer flags end true for `?`
        // and `*`, while 5 clears all four string flags.
        all_int[k] = all_int[k] && count_ok && (count == 0 || !strings);
        all_str[k] = all_str[k] && count_ok && (count == 0 || strings);
      }
    }
    expression += "]";
    // Every array is asked about both item types under each indicator, eight questions a round. An
    // array with an integer member and a string member must answer false to all of them.
    for (int k = 0; k < 4; ++k) {
      std::string ints = expression + " instance of array(xs:integer" + indicators[k] + ")";
      std::string strs = expression + " instance of array(xs:string" + indicators[k] + ")";
      EXPECT_EQ(eval(doc.get(), ints.c_str()), all_int[k] ? "true" : "false") << ints;
      EXPECT_EQ(eval(doc.get(), strs.c_str()), all_str[k] ? "true" : "false") << strs;
    }
  }
}

}  // namespace
