// The content of computed and direct constructors, as XQuery 3.1 §3.9
// builds it: a computed constructor's content is one expression, so the
// adjacent atomic values of `element e {1, 2}` are joined by a blank, while
// in a direct constructor each enclosed expression stands apart (`{1}{2}`
// is "12"). The answers are BaseX's.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "string_eval.h"

namespace {

struct Case {
  const char *query;
  const char *expected;
};

TEST(ConstructorContent, AtomicValuesAreJoinedAsTheGrammarGroupsThem) {
  QuorvelDocument *doc = quorvel_parse_string("<root/>", 7, nullptr);
  ASSERT_NE(doc, nullptr);
  const Case cases[] = {
      {"string(element g {5, 8})", "5 8"},
      {"serialize(element e {attribute a {1, 2}, 3, 4, <b/>, 5})", "<e a=\"1 2\">3 4<b/>5</e>"},
      {"serialize(element e {text {1}, 2})", "<e>12</e>"},
      {"serialize(element e {})", "<e/>"},
      {"serialize(element e {(1, 2), 3})", "<e>1 2 3</e>"},
      {"serialize(document {<a/>, 1, 2})", "<a/>1 2"},
      {"string(attribute a {1, 2})", "1 2"},
      {"string(text {1, 2})", "1 2"},
      {"string(text {})", ""},
      {"string(<a>{1, 2}{3}</a>)", "1 23"},
      {"string(<a>x{1}y{2, 3}{4}</a>)", "x1y2 34"},
      {"string(<a>{1} {2}</a>)", "12"},
      {"serialize(<a>{1}<b/>{2}</a>)", "<a>1<b/>2</a>"},
      {"serialize(<a>{element b {1, 2}}{3}</a>)", "<a><b>1 2</b>3</a>"},
  };
  for (const Case &c : cases) EXPECT_EQ(xqtest::string_eval(doc, c.query), c.expected) << c.query;
  quorvel_document_free(doc);
}

// A constructed element's names take their namespaces from the query: the
// prolog's prefixes, the default element namespace, and the xmlns:p
// attributes of the constructors around them (BaseX's answers).
TEST(ConstructorContent, NamesTakeTheNamespacesInScope) {
  QuorvelDocument *doc = quorvel_parse_string("<root/>", 7, nullptr);
  ASSERT_NE(doc, nullptr);
  const Case cases[] = {
      {"declare namespace p = 'urn:x'; count(<p:a><p:b/></p:a>/p:b)", "1"},
      {"declare namespace p = 'urn:x'; namespace-uri((element p:e {attribute p:a {1}})/@p:a)", "urn:x"},
      {"declare default element namespace 'urn:x'; namespace-uri(<a><b/></a>/b)", "urn:x"},
      {"declare default element namespace 'urn:x'; namespace-uri((<a xmlns='urn:x'><b/></a>)/*)", "urn:x"},
      {"declare default element namespace 'urn:x'; count(<a xmlns='urn:y'><b/></a>/*:b)", "1"},
      {"namespace-uri(<a xmlns:q='urn:q'><q:b>{<q:c/>}</q:b></a>//*:c)", "urn:q"},
      {"namespace-uri(<a xmlns:q='urn:q'><b q:y='2'/></a>/b/@*)", "urn:q"},
      {"namespace-uri-for-prefix('q', <a xmlns:q='urn:q'>{<q:c/>}</a>/*)", "urn:q"},
  };
  for (const Case &c : cases) EXPECT_EQ(xqtest::string_eval(doc, c.query), c.expected) << c.query;
  quorvel_document_free(doc);
}

}  // namespace
