// compare, codepoint functions, contains-token, the URI escapes and the
// QName functions.
#include <gtest/gtest.h>

#include "item_listing.h"

namespace {

using qvtest::EvalDoc;
using qvtest::items;

using Case = qvtest::ItemCase;

TEST(StringCodepoints, Table) {
  EvalDoc d("<r><e/></r>");
  // Binds $cut to the letter a followed by 0xC3, a UTF-8 lead byte with no continuation byte after
  // it. The row that reads $cut depends on this, and expects 97 and then 195, the value of the
  // byte itself.
  d.bind_raw_string("cut", "a\xC3");
  // An empty expected text stands for no item, while "untyped:" with nothing after it is one
  // zero-length string, so compare((), 'a') and codepoints-to-string(()) differ. Ordering goes by
  // code point: U+00E9 is 233 and z is 122, which gives 1. The long codepoints-to-string row sits
  // on the edges of the allowed ranges: 55295 is U+D7FF and 57344 is U+E000, either side of the
  // surrogates, and 1114111 is U+10FFFF. The URI rows differ in what they spare: encode-for-uri
  // escapes the slash, iri-to-uri keeps it and an existing %41, and escape-html-uri keeps even the
  // space.
  const Case cases[] = {
      {"compare('a', 'b')", "untyped:-1"},
      {"compare('b', 'a')", "untyped:1"},
      {"compare('a', 'a')", "untyped:0"},
      {"compare('a', 'A')", "untyped:1"},
      {"compare((), 'a')", ""},
      {"compare('a', /r/none)", ""},
      {"compare('\xC3\xA9', 'z')", "untyped:1"},
      {"codepoint-equal((), '')", ""},
      {"codepoint-equal('a', 'A')", "untyped:false"},
      {"contains-token('red  green blue', ' green ')", "untyped:true"},
      {"contains-token('red', '')", "untyped:false"},
      {"contains-token('red-green', 'red')", "untyped:false"},
      {"string-to-codepoints('A\xC3\xA9')", "N:65|N:233"},
      {"string-to-codepoints('\xF0\x9F\x98\x80')", "N:128512"},
      {"string-to-codepoints('')", ""},
      {"string-to-codepoints($cut)", "N:97|N:195"},  // a lead byte alone reads as itself
      {"codepoints-to-string((72, 105))", "untyped:Hi"},
      {"codepoints-to-string(128512)", "untyped:\xF0\x9F\x98\x80"},
      {"codepoints-to-string(())", "untyped:"},
      {"codepoints-to-string((9, 10, 13, 55295, 57344, 1114111))",
       "untyped:\t\n\r\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF"},
      {"encode-for-uri('a b/c')", "untyped:a%20b%2Fc"},
      {"encode-for-uri('~.-_\xC3\xA9')", "untyped:~.-_%C3%A9"},
      {"iri-to-uri('a b/c?d=%41')", "untyped:a%20b/c?d=%41"},
      {"escape-html-uri('\xC3\xA9 x')", "untyped:%C3%A9 x"},
      {"default-collation()", "untyped:http://www.w3.org/2005/xpath-functions/collation/codepoint"},
      {"default-language()", "untyped:en"},
  };
  for (const Case &c : cases) EXPECT_EQ(items(d, c.expr), c.expected) << c.expr;
}

// Code points that no XML text may hold are errors, not bytes.
TEST(StringCodepoints, InvalidCodePointsFail) {
  EvalDoc d("<r/>");
  // 55296 and 57343 are the first and last surrogates, 1114112 is one past U+10FFFF, 4294967296
  // needs more than 32 bits, and 65534 is the noncharacter U+FFFE. In (65, 1) a good item comes
  // first, so one bad item must fail the whole call.
  const char *exprs[] = {
      "codepoints-to-string(0)",     "codepoints-to-string(55296)", "codepoints-to-string(57343)",
      "codepoints-to-string(1114112)", "codepoints-to-string(4294967296)", "codepoints-to-string((65, 1))",
      "codepoints-to-string(65534)",
  };
  for (const char *expr : exprs) {
    // Looks only for the error code and the start of the message, so the wording after it may
    // differ from one code point to another.
    EXPECT_NE(d.failure(expr).find("FOCH0001: Code point"), std::string::npos) << expr;
  }
  EXPECT_EQ(d.str("try { codepoints-to-string(0) } catch err:FOCH0001 { 'caught' }"), "caught");
  // Text that is no number and negative numbers get FORG0006 with the value quoted, unlike 0 or
  // 1114112 above, which are numbers out of range and get FOCH0001. The whole message is compared
  // here.
  EXPECT_EQ(d.failure("codepoints-to-string('abc')"), "FORG0006: Not a code point: 'abc'");
  EXPECT_EQ(d.failure("codepoints-to-string(-1)"), "FORG0006: Not a code point: '-1'");
}

TEST(QNames, Table) {
  EvalDoc d("<r xmlns='urn:default' xmlns:p='urn:p'><e/></r>");
  // A QName without a prefix has no prefix item at all, but one without a namespace still gives a
  // zero-length xs:anyURI, hence "" beside "xs:anyURI:". The row with 'xs:local' in urn:a shows
  // that the URI comes from the item and not from its prefix. The prefix xml resolves without a
  // declaration, zz does not, and 'p:+n' fails earlier because a plus sign cannot start a name.
  const Case cases[] = {
      {"QName('urn:x', 'p:n')", "xs:QName:p:n"},
      {"local-name-from-QName(QName('urn:p', 'p:n'))", "xs:NCName:n"},
      {"local-name-from-QName(QName('', 'n'))", "xs:NCName:n"},
      {"prefix-from-QName(QName('', 'n'))", ""},
      {"prefix-from-QName(QName('urn:p', 'p:n'))", "xs:NCName:p"},
      {"namespace-uri-from-QName(xs:QName('xs:int'))", "xs:anyURI:http://www.w3.org/2001/XMLSchema"},
      {"namespace-uri-from-QName(QName('', 'n'))", "xs:anyURI:"},
      {"local-name-from-QName(())", ""},
      {"namespace-uri-from-QName(())", ""},
      // Only a QName has these parts: a string is a type error, an untyped
      // node one that no namespaces in scope can mend.
      {"local-name-from-QName('p:n')", "<null: XPTY0004: the argument must be an xs:QName>"},
      {"prefix-from-QName(1)", "<null: XPTY0004: the argument must be an xs:QName>"},
      {"namespace-uri-from-QName((QName('', 'a'), QName('', 'b')))",
       "<null: XPTY0004: the argument must be an xs:QName>"},
      {"namespace-uri-from-QName(/*)", "<null: XPTY0117: the argument must be an xs:QName, not a node>"},
      // The URI travels with the QName item, into sequences too.
      {"namespace-uri-from-QName(QName('urn:a', 'local'))", "xs:anyURI:urn:a"},
      {"namespace-uri-from-QName(QName('urn:a', 'xs:local'))", "xs:anyURI:urn:a"},
      {"let $q := QName('urn:a', 'q:x') return string($q)", "untyped:q:x"},
      {"local-name-from-QName(QName('urn:a', 'q:x'))", "xs:NCName:x"},
      {"namespace-uri-from-QName(head((QName('urn:b', 'b'), 1)))", "xs:anyURI:urn:b"},
      {"namespace-uri-from-QName(subsequence((QName('urn:b', 'b'), 1), 1, 1))", "xs:anyURI:urn:b"},
      {"namespace-uri-from-QName(resolve-QName('p:n', /*/*))", "xs:anyURI:urn:p"},
      {"namespace-uri-from-QName(resolve-QName('n', /*/*))", "xs:anyURI:urn:default"},
      {"namespace-uri-from-QName(resolve-QName('zz:n', /*/*))",
       "<null: FONS0004: no namespace is bound to the prefix of 'zz:n'>"},
      {"resolve-QName('p:+n', /*/*)", "<null: FOCA0002: 'p:+n' is not a lexical QName>"},
      {"namespace-uri-from-QName(resolve-QName('xml:lang', /*/*))",
       "xs:anyURI:http://www.w3.org/XML/1998/namespace"},
      {"resolve-QName('p:n', /*)", "xs:QName:p:n"},
  };
  for (const Case &c : cases) EXPECT_EQ(items(d, c.expr), c.expected) << c.expr;
}

// An earlier QName on the same thread does not leak its URI into a later,
// unrelated name.
TEST(QNames, NoUriFromEarlierCalls) {
  EvalDoc d("<r/>");
  // This call has to run first: it is the one that could leave urn:x behind for the names below.
  EXPECT_EQ(d.str("QName('urn:x', 'p:n')"), "p:n");
  // The local name n and then the name p repeat parts of the earlier p:n, so a URI remembered
  // under either part would show up here.
  EXPECT_EQ(d.str("namespace-uri-from-QName(QName('', 'n'))"), "");
  EXPECT_EQ(d.str("namespace-uri-from-QName(QName('', 'p'))"), "");
  // The same check inside a single evaluation. The zero-length URI still counts as an item, so [2]
  // selects it and not the QName before it.
  EXPECT_EQ(d.str("(QName('urn:x', 'p:n'), namespace-uri-from-QName(QName('', 'n')))[2]"), "");
}

TEST(StringCodepoints, SurviveAllocationFailures) {
  EvalDoc d("<r/>");
  // The expressions cover different kinds of result: a list of numbers, a string built from code
  // points, an escaped string, and a URI read from a QName that is itself built during the call.
  const char *exprs[] = {"string-to-codepoints('abc')", "codepoints-to-string((72, 105))",
                         "encode-for-uri('a b')", "namespace-uri-from-QName(QName('urn:a', 'b'))"};
  qvtest::check_items_under_alloc_failures(d, exprs);
}

}  // namespace
