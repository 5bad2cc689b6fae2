// The EXSLT functions: absent until enabled on a document, then reached by
// their own prefixes and by any prefix bound to their namespaces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "quorvel.h"
#include "xpath_eval_fixture.h"

namespace {

using qvtest::EvalDoc;

// Numbers and booleans are compared by their string value too, so a count of two is expected as
// "2".
struct TextCase {
  const char *expr;
  const char *expected;
};

// The failing call has to come before quorvel_exslt_enable, since the same document then has the
// functions. The error names the arity as well, str:split#2.
TEST(Exslt, AbsentUntilEnabled) {
  EvalDoc d("<r/>");
  EXPECT_EQ(d.failure("str:split('a', '')"), "XPST0017: Unknown function str:split#2");
  ASSERT_EQ(quorvel_exslt_enable(d.doc()), QUORVEL_OK);
  EXPECT_EQ(d.str("count(str:tokenize('a,,b;c', ',;'))"), "3");
}

TEST(Exslt, Strings) {
  EvalDoc d("<r><t>x</t><t>y</t><t>z</t></r>");
  ASSERT_EQ(quorvel_exslt_enable(d.doc()), QUORVEL_OK);
  // tokenize takes its second argument as a set of delimiter characters, split as one whole
  // string; both drop empty pieces, so 'a,,b;c' gives three tokens and ',a,' gives one. replace
  // goes on after each match, so 'aaa' with 'aa' gives "ba", and an empty search string inserts
  // between characters but not at the ends. Centring 'ab' in five dashes leaves three spare, one
  // on the left and two on the right. A negative or NaN padding length gives an empty string, and
  // 2000000 is capped at 1000000.
  const TextCase cases[] = {
      {"str:replace('a-b-c', '-', '+')", "a+b+c"},
      {"str:replace('aaa', 'aa', 'b')", "ba"},
      {"str:replace('abc', '', 'x')", "axbxc"},
      {"string-join(str:tokenize('a,,b;c', ',;'), '|')", "a|b|c"},
      {"string-join(str:tokenize(' a\tb\n'), '|')", "a|b"},
      {"count(str:tokenize('', ','))", "0"},
      {"string-join(str:split('a, b', ', '), '|')", "a|b"},
      {"string-join(str:split(',a,', ','), '|')", "a"},
      {"string-join(str:split('a B c'), '|')", "a|B|c"},
      {"string-join(str:split('1x2X3', 'x'), '|')", "1|2|3"},
      {"string-join(str:split('abc', ''), '|')", "a|b|c"},
      {"count(str:split('', ','))", "0"},
      {"count(str:split('', ''))", "0"},
      {"str:concat(//t)", "xyz"},

      {"str:padding(3)", "   "},
      {"str:padding(4, 'ab')", "abab"},
      {"str:padding(5, 'ab')", "ababa"},
      {"str:align('ab', '-----', 'center')", "-ab--"},
      {"str:padding(-1)", ""},
      {"str:padding(0e0 div 0, 'x')", ""},
      {"string-length(str:padding(2000000, '.'))", "1000000"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
  EXPECT_NE(d.failure("str:concat('abc')").find("not a node-set"), std::string::npos);
}

// Splitting and padding work on whole UTF-8 characters.
TEST(Exslt, CharactersNotBytes) {
  EvalDoc d("<r/>");
  ASSERT_EQ(quorvel_exslt_enable(d.doc()), QUORVEL_OK);
  // The second row would break if delimiters were compared byte by byte: the delimiter C3 A9 and
  // the kept character C3 A8 share their first byte. The C++ literals are split before "b" and "c"
  // because a hex escape would otherwise take those letters as further hex digits.
  const TextCase cases[] = {
      {"string-join(str:split('\xC3\xA9\xE2\x82\xAC', ''), '|')", "\xC3\xA9|\xE2\x82\xAC"},
      {"string-join(str:tokenize('a\xC3\xA9" "b\xC3\xA8" "c', '\xC3\xA9'), '|')", "a|b\xC3\xA8" "c"},
      {"string-join(str:tokenize('\xC3\xA9\xC3\xA8', ''), '|')", "\xC3\xA9|\xC3\xA8"},
      {"str:padding(3, '\xE2\x82\xAC')", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

// The regular-expression functions: flags "i" and "g", groups in match and
// in replace's "\N", empty matches stepping over whole characters.
TEST(Exslt, RegularExpressions) {
  EvalDoc d("<r><t>Hello World 42</t></r>");
  ASSERT_EQ(quorvel_exslt_enable(d.doc()), QUORVEL_OK);
  // Without "g", match returns the whole match and then its groups, with an unmatched group as an
  // empty string ("b|"); with "g" it returns whole matches only. 'a*' over 'aaa' matches once
  // more, empty, at the end, hence "aaa|". The four-argument replace takes the flags before the
  // replacement. In the three-argument form a pattern that does not compile gives an empty string,
  // unlike regexp:test below, which raises FORX0002.
  const TextCase cases[] = {
      {"regexp:test('abc', 'B')", "false"},
      {"regexp:test('abc', 'B', 'i')", "true"},
      {"regexp:test(//t, '^Hello .* \\d+$')", "true"},
      {"string-join(regexp:match('abc', '(b)(c)'), '|')", "bc|b|c"},
      {"string-join(regexp:match('abcbc', '(b)(c)', 'g'), '|')", "bc|bc"},
      {"string-join(regexp:match('abc', '(x)?b'), '|')", "b|"},
      {"count(regexp:match('abc', 'z'))", "0"},
      {"string-join(regexp:match('aaa', 'a*', 'g'), '|')", "aaa|"},
      {"regexp:replace('abcbc', 'b', 'g', 'X')", "aXcXc"},
      {"regexp:replace('abcbc', 'b', '', 'X')", "aXcbc"},
      {"regexp:replace(//t, '(\\w+) (\\w+)', '', '\\2 \\1')", "World Hello 42"},
      {"regexp:replace('abc', 'x*', 'g', '-')", "-a-b-c-"},
      {"regexp:replace('\xC3\xA9\xC3\xA8', '', 'g', '.')", ".\xC3\xA9.\xC3\xA8."},
      {"regexp:replace('a.b', '\\.', 'g', '\\\\')", "a\\b"},
      {"regexp:replace('caf\xC3\xA9 CAF\xC3\x89', '\xC3\x89', 'gi', 'e')", "cafe CAFe"},
      // The older three-argument form: first match, "$N" groups, no flags.
      {"regexp:replace('abcbc', '(b)(c)', '[$2$1]')", "a[cb]bc"},
      {"regexp:replace('abc', '(', '-')", ""},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
  EXPECT_NE(d.failure("regexp:test('a', '(')").find("FORX0002"), std::string::npos);
}

TEST(Exslt, Sets) {
  EvalDoc d("<r><a>1</a><b>1</b><c/><d/></r>");
  ASSERT_EQ(quorvel_exslt_enable(d.doc()), QUORVEL_OK);
  // distinct compares string values: a and b both hold "1", c and d are both empty, so four
  // elements leave two. leading and trailing cut the first set at a node of the second. An empty
  // second set leaves the first whole (4), while a cutting node outside the first set, or an
  // argument that is no node, gives nothing (0).
  const TextCase cases[] = {
      {"count(set:distinct(/r/a | /r/b))", "1"},
      {"count(set:distinct((/r/a, /r/a, /r/b)))", "1"},
      {"count(set:distinct(/r/*))", "2"},
      {"count(set:difference(/r/*, /r/zz))", "4"},
      {"count(set:intersection(/r/*, /r/*))", "4"},
      {"count(set:intersection(/r/*, /r/c))", "1"},
      {"string-join(for $n in set:leading(/r/*, /r/c) return local-name($n), ',')", "a,b"},
      {"string-join(for $n in set:trailing(/r/*, /r/c) return local-name($n), ',')", "d"},
      {"count(set:leading(/r/*, /r/zz))", "4"},
      {"count(set:trailing(/r/*, /r/zz))", "4"},
      {"count(set:leading(/r/a, /r/c))", "0"},
      {"set:has-same-node(/r/*, /r/c | /r/zz)", "true"},
      {"count(set:leading(/r/*, 'x'))", "0"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

TEST(Exslt, Math) {
  EvalDoc d("<r><v>3</v><v>10</v><v>x</v></r>");
  ASSERT_EQ(quorvel_exslt_enable(d.doc()), QUORVEL_OK);
  EXPECT_TRUE(std::isnan(d.num("math:max(//v)")));  // one member is no number
  // The comparison is numeric; as strings, "3" would come after "10".
  EXPECT_EQ(d.num("math:max(//v[. != 'x'])"), 10);
  EXPECT_EQ(d.num("math:min(//v[. != 'x'])"), 3);
  EXPECT_EQ(d.num("count(math:highest(//v[. != 'x']))"), 1);
  EXPECT_TRUE(std::isnan(d.num("math:max(//none)")));
  EXPECT_EQ(d.num("math:power(2, 3)"), 8);
  EXPECT_EQ(d.num("math:abs(-2)"), 2);
  EXPECT_EQ(d.num("math:sqrt(16)"), 4);
  // The standard math namespace stays reachable beside EXSLT math.
  EXPECT_EQ(d.num("math:pi()"), 3.141592653589793);
}

// Attribute nodes made by separate evaluations are the same nodes when they
// belong to the same element under the same name.
TEST(Exslt, AttributeIdentityAndLargeSets) {
  std::string xml = "<r>";
  for (int i = 0; i < 3000; ++i) xml += "<e id='" + std::to_string(i % 7) + "'/>";
  xml += "<x id='q'/></r>";
  EvalDoc d(xml.c_str());
  ASSERT_EQ(quorvel_exslt_enable(d.doc()), QUORVEL_OK);
  // There are 3000 ids running through "0" to "6", plus "q" on the last element: 3001 attributes
  // and 8 distinct values. Since x closes the document, every other id leads it and none trails
  // it.
  const TextCase cases[] = {
      {"count(set:intersection(//@id, //@id))", "3001"},
      {"count(set:difference(//@id, //x/@id))", "3000"},
      {"string(set:difference(//@id, //e/@id))", "q"},
      {"count(set:distinct(//@id))", "8"},
      {"count(set:trailing(//@id, //x/@id))", "0"},
      {"count(set:leading(//@id, //x/@id))", "3000"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

// A prefix bound to an EXSLT namespace reaches the EXSLT function, not the
// standard function of the same local name.
TEST(Exslt, BoundPrefixReachesTheExsltFunction) {
  EvalDoc d("<r/>");
  ASSERT_EQ(quorvel_exslt_enable(d.doc()), QUORVEL_OK);
  QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new();
  ASSERT_NE(ns, nullptr);
  ASSERT_EQ(quorvel_xpath_ns_set_add(ns, "e", "http://exslt.org/strings"), 0);
  // The count tells which function answered: the EXSLT tokenize drops the empty piece between the
  // commas and gives 2, where the standard one would keep it and give 3.
  QuorvelXPathResult *r = quorvel_xpath_eval_ns(d.doc(), nullptr, "count(e:tokenize('a,,b', ','))", ns);
  ASSERT_NE(r, nullptr) << d.error();
  EXPECT_EQ(quorvel_xpath_result_number(r), 2);
  quorvel_xpath_result_free(r);
  quorvel_xpath_ns_set_free(ns);
}

}  // namespace
