// Where a braced URI or a qualified name is read, the rules of XPath 3.1
// around it: the xmlns namespace names nothing (XQST0070), a URI of white
// space only is no namespace, a lookup key is an NCName (XPST0003), an
// inline function declares each parameter name once (XQST0039), and with
// no schema in scope document-node(schema-element(N)) declares nothing
// (XPST0008); a function called by its expanded name is found.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"

namespace {

struct Outcome {
  bool ok;
  std::string text;  // the string value, or the error message
};

Outcome evaluate(const char *expression) {
  QuorvelDocument *doc = quorvel_parse_string("<r><a>1</a></r>", 15, nullptr);
  QuorvelXPathResult *result = quorvel_xpath_eval(doc, nullptr, expression);
  Outcome out{result != nullptr, ""};
  if (result) {
    char *text = quorvel_xpath_result_string(result);
    out.text = text ? text : "";
    quorvel_free_string(text);
  } else {
    const char *message = quorvel_document_last_error(doc);
    out.text = message ? message : "";
  }
  quorvel_xpath_result_free(result);
  quorvel_document_free(doc);
  return out;
}

TEST(QualifiedNameSyntax, RefusedWithTheirCodes) {
  struct Case {
    const char *expression;
    const char *code;  // expected at the start of the message, "" for any error
  } cases[] = {
      {"/Q{http://www.w3.org/2000/xmlns/}r", ""},
      {"/Q{ http://www.w3.org/2000/xmlns/ }r", ""},
      {"map{'a':1}?Q{}a", "XPST0003"},
      {"map{'a':1}?p:a", "XPST0003"},
      {"function($a, $a) { 1 }(1, 2)", "XQST0039"},
      {"function($Q{ }a, $a) { 15 }(1, 2)", "XQST0039"},
      {"function($x, $y, $x) { 1 }(1, 2, 3)", "XQST0039"},
      {"/document-node(schema-element(r))", "XPST0008"},
      {"Q{urn:none}f(1)", "XPST0017"},
      {"Q{http://www.w3.org/2005/xpath-functions}no-such(1)", "XPST0017"},
  };
  for (const Case &c : cases) {
    Outcome out = evaluate(c.expression);
    EXPECT_FALSE(out.ok) << c.expression << " gave " << out.text;
    EXPECT_EQ(out.text.rfind(c.code, 0), 0u) << c.expression << ": " << out.text;
  }
}

TEST(QualifiedNameSyntax, AcceptedForms) {
  struct Case {
    const char *expression;
    const char *value;
  } cases[] = {
      {"string(/Q{}r/a)", "1"},
      {"string(/Q{ }r/Q{  }a)", "1"},
      {"map{'a':1}?a", "1"},
      {"function($a, $b) { $a + $b }(1, 2)", "3"},
      {"function($Q{}a) { $a }(4)", "4"},
      {"count(/self::document-node(element(r)))", "1"},
      {"count(/document-node(element(r)))", "0"},
      {"count(/self::document-node(element(a)))", "0"},
      // Calls by expanded name, in every namespace a built-in lives in.
      {"Q{http://www.w3.org/2005/xpath-functions}concat('a', 'b')", "ab"},
      {"Q{ http://www.w3.org/2005/xpath-functions }string-length('abc')", "3"},
      {"Q{http://www.w3.org/2005/xpath-functions/math}sqrt(4)", "2"},
      {"Q{http://www.w3.org/2005/xpath-functions/map}size(map{1:2})", "1"},
      {"Q{http://www.w3.org/2005/xpath-functions/array}size([1, 2])", "2"},
  };
  for (const Case &c : cases) {
    Outcome out = evaluate(c.expression);
    EXPECT_TRUE(out.ok) << c.expression << ": " << out.text;
    EXPECT_EQ(out.text, c.value) << c.expression;
  }
}

}  // namespace
