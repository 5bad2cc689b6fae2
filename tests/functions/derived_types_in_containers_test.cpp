// Values of derived atomic types (xs:token, xs:int, xs:unsignedShort, ...)
// keep their type as map keys, map values and array members, through every
// builder and reader, and map(K, V) / array(T) tests see it; function tests
// compare arities. Answers without a function item are Saxon-HE 9.9's on
// the same expression; the others follow XPath 3.1 §2.5.6.
#include <gtest/gtest.h>

#include "xpath_eval_fixture.h"

namespace {

using qvtest::EvalDoc;

struct Case {
  const char *expr;
  const char *expected;
};

// The count is a parameter because the array arrives as a plain pointer. One document serves the
// whole table, and since no expression reads from it, its content does not matter.
void check(const Case *cases, size_t count) {
  EvalDoc d("<r/>");
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(d.str(cases[i].expr), cases[i].expected) << cases[i].expr;
}

TEST(DerivedTypesInContainers, MapAndArrayTests) {
  // The tests go by the type a value was made with, not by whether the value would fit. xs:int
  // derives from xs:long, xs:integer and xs:decimal, so those tests hold, while xs:short lies
  // below xs:int and fails even for 1. xs:unsignedShort descends from xs:nonNegativeInteger and
  // not from xs:short, so 3 fails there too. With xs:int+ each item counts: xs:byte(2) descends
  // from xs:int, but a plain 2 is an xs:integer and makes the test false. Likewise 'a' is spelled
  // like an NCName, yet as an xs:token it is not one.
  const Case cases[] = {
      {"map{1: 2} instance of map(xs:anyAtomicType, xs:decimal)", "true"},
      {"map{'a': xs:int(1)} instance of map(xs:string, xs:long)", "true"},
      {"map{'a': xs:int(1)} instance of map(xs:string, xs:integer)", "true"},
      {"map{'a': xs:int(1)} instance of map(xs:string, xs:short)", "false"},
      {"map{'a': xs:token('x')} instance of map(xs:string, xs:normalizedString)", "true"},
      {"map{'a': 'x'} instance of map(xs:string, xs:token)", "false"},
      {"map{'a': (xs:int(1), xs:byte(2))} instance of map(xs:string, xs:int+)", "true"},
      {"map{'a': (xs:int(1), 2)} instance of map(xs:string, xs:int+)", "false"},
      {"map{xs:token('a'): 1} instance of map(xs:token, item())", "true"},
      {"map{xs:token('a'): 1} instance of map(xs:NCName, item())", "false"},
      {"map{'a': 1} instance of map(xs:token, item())", "false"},
      {"map{xs:int(1): 1} instance of map(xs:long, item())", "true"},
      {"map{xs:int(1): 1} instance of map(xs:short, item())", "false"},
      {"[xs:token('a')] instance of array(xs:string)", "true"},
      {"[xs:token('a')] instance of array(xs:NCName)", "false"},
      {"[xs:NCName('a')] instance of array(xs:token)", "true"},
      {"[xs:unsignedShort(3)] instance of array(xs:nonNegativeInteger)", "true"},
      {"[xs:unsignedShort(3)] instance of array(xs:short)", "false"},
      {"[[xs:int(1)]] instance of array(array(xs:long))", "true"},
      {"[map{'k': xs:int(1)}] instance of array(map(xs:string, xs:int))", "true"},
      {"[map{'k': 1}] instance of array(map(xs:string, xs:int))", "false"},
  };
  check(cases, sizeof cases / sizeof cases[0]);
}

TEST(DerivedTypesInContainers, KeysKeepTheirType) {
  // Two rules meet here. Lookup ignores the derived type, so xs:token('a') and 'a' are one key and
  // putting the second leaves the size at 1. The stored key still keeps its type, and which type
  // survives depends on the builder: map:put replaces the key along with the value, so putting 'a'
  // over a token leaves a plain string, whereas map:merge keeps the first of two duplicates and so
  // the token. The merges of 300 maps repeat the checks on a large map, where [1] may pick any key
  // because all of them are xs:int.
  const Case cases[] = {
      {"map:keys(map{xs:token('a'): 1}) instance of xs:token", "true"},
      {"map:keys(map{xs:int(1): 1}) instance of xs:int", "true"},
      {"map:keys(map{xs:int(1): 1}) instance of xs:short", "false"},
      {"map:keys(map{xs:NCName('a'): 1}) instance of xs:NCName", "true"},
      {"map:keys(map{xs:unsignedShort(3): 1}) instance of xs:unsignedShort", "true"},
      {"map:keys(map{xs:untypedAtomic('a'): 1}) instance of xs:untypedAtomic", "true"},
      {"map:keys(map:entry(xs:token('a'), 1)) instance of xs:token", "true"},
      {"map:keys(map:put(map{}, xs:token('a'), 1)) instance of xs:token", "true"},
      {"map:keys(map:put(map{'a': 0}, xs:token('a'), 1)) instance of xs:token", "true"},
      {"map:keys(map:put(map{xs:token('a'): 1}, 'a', 2)) instance of xs:token", "false"},
      {"map:keys(map:merge(map{xs:token('a'): 1})) instance of xs:token", "true"},
      {"map:keys(map:merge((map{xs:token('a'): 1}, map{'a': 2}))) instance of xs:token", "true"},
      {"map:keys(map:remove(map{xs:token('a'): 1, 'b': 2}, 'b')) instance of xs:token", "true"},
      {"map:for-each(map{xs:token('a'): 1}, function($k, $v) { $k instance of xs:token })", "true"},
      {"map:keys(map:merge(for $i in 1 to 300 return map{xs:int($i): $i}))[1] instance of xs:int", "true"},
      {"map:keys(map{xs:int(1): 1}) + 1", "2"},
      // The same key whatever its derived type (op:same-key).
      {"map{xs:token('a'): 1}('a')", "1"},
      {"map{'a': 1}(xs:token('a'))", "1"},
      {"map{xs:int(5): 1}(5)", "1"},
      {"map{xs:int(5): 1}?5", "1"},
      {"map:contains(map{xs:token('a'): 1}, 'a')", "true"},
      {"map:size(map:put(map{xs:token('a'): 1}, 'a', 2))", "1"},
      {"map:size(map:remove(map{xs:token('a'): 1, 'b': 2}, 'a'))", "1"},
      {"map:size(map:merge((map{xs:token('a'): 1}, map{'a': 2})))", "1"},
      {"map:merge(for $i in 1 to 300 return map{xs:int($i): $i})(250)", "250"},
      {"map:merge(for $i in 1 to 300 return map{xs:token(string($i)): $i})('250')", "250"},
      {"deep-equal(map{xs:token('a'): 1}, map{'a': 1})", "true"},
      {"serialize(map{xs:token('a'): 1}, map{'method': 'json'})", "{\"a\":1}"},
  };
  check(cases, sizeof cases / sizeof cases[0]);
}

TEST(DerivedTypesInContainers, ValuesComeBackWithTheirType) {
  // Each row stores a derived value and reads it back by another route: a call, the ? lookup, or a
  // library function. map:find returns an array of its matches, hence the extra ?1. for-each
  // receives the array as a single item, so its function has to look inside with $a?1, while apply
  // spreads the members over the parameters and $a is the xs:int itself.
  const Case cases[] = {
      {"map{'a': xs:token('x')}('a') instance of xs:token", "true"},
      {"map{'a': xs:token('x')}?a instance of xs:token", "true"},
      {"map:get(map{'a': xs:token('x')}, 'a') instance of xs:token", "true"},
      {"[xs:token('x')](1) instance of xs:token", "true"},
      {"[xs:token('x')]?* instance of xs:token", "true"},
      {"array:get([xs:token('x')], 1) instance of xs:token", "true"},
      {"array:head([xs:int(3)]) instance of xs:int", "true"},
      {"array:flatten([[xs:int(3)]]) instance of xs:int", "true"},
      {"[[xs:int(2)]]?1?1 instance of xs:int", "true"},
      {"map{'k': [xs:token('t')]}?k?1 instance of xs:token", "true"},
      {"map:find(map{'a': xs:int(3)}, 'a')?1 instance of xs:int", "true"},
      {"for-each([xs:int(3)], function($a) { $a?1 instance of xs:int })", "true"},
      {"apply(function($a) { $a instance of xs:int }, [xs:int(3)])", "true"},
  };
  check(cases, sizeof cases / sizeof cases[0]);
}

// Where a function is tested against a signature here, the false rows differ from it in the number
// of parameters. Maps and arrays count as functions of one argument, the key or the position, so
// map{} fails against two parameters. concat takes a varying number of arguments, and #3 fixes it
// at three. function(*) accepts any arity but still needs a function, which the number 1 is not.
TEST(DerivedTypesInContainers, FunctionTestsCompareArity) {
  const Case cases[] = {
      {"function($a) { 1 } instance of function(item()) as item()*", "true"},
      {"function($a) { 1 } instance of function(item(), item()) as item()*", "false"},
      {"function() { 1 } instance of function() as item()*", "true"},
      {"function() { 1 } instance of function(item()) as item()*", "false"},
      {"concat#3 instance of function(xs:anyAtomicType?, xs:anyAtomicType?, xs:anyAtomicType?) as xs:string", "true"},
      {"concat#3 instance of function(item()*, item()*) as item()*", "false"},
      {"[1] instance of function(xs:integer) as item()*", "true"},
      {"map{} instance of function(xs:anyAtomicType) as item()*", "true"},
      {"map{} instance of function(item(), item()) as item()*", "false"},
      {"function($a, $b) { 1 } instance of function(*)", "true"},
      {"1 instance of function(*)", "false"},
  };
  // The length comes from the array itself, so rows can be added without touching this call.
  check(cases, sizeof cases / sizeof cases[0]);
}

}  // namespace
