// The strict XPath 3.1 entries at no context node of an empty document:
// there is no context item (XPath 3.1 §2.1.2), so what reads the focus fails
// with XPDY0002 through every strict form (one-shot, with namespaces,
// compiled), while a context node passed explicitly, a document with nodes,
// versions 1 and 3 and the default entries keep the document node as the
// focus. Also the lexical rule strict XPath 3.1 adds: a numeric literal
// ends at a delimiter (`10div 3` is XPST0003; XPath 1.0 reads `10 div 3`).
// And rules met through the strict entry in the W3C test catalogue: the typed
// value argument of the format functions, EQName variables bound and
// referenced with different white space in the URI, count() of ranges too
// long to make and their comparison with an integer, list types refused in
// function signatures, JSON output in a narrow encoding and the numbers of
// xml-to-json.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "xpath_fixture.h"

namespace {

// The string value of the answer, or "ERR " and the first eight letters of
// the message (the code).
std::string shown(QuorvelDocument *doc, QuorvelXPathResult *result, const char *thread_error = nullptr) {
  if (result == nullptr) {
    const char *message = quorvel_document_last_error(doc);
    if ((message == nullptr || *message == '\0') && thread_error != nullptr) message = thread_error;
    return "ERR " + std::string(message != nullptr ? message : "").substr(0, 8);
  }
  char *text = quorvel_xpath_result_string(result);
  std::string out = text != nullptr ? text : "";
  quorvel_free_string(text);
  quorvel_xpath_result_free(result);
  return out;
}

// The answer of each strict form at a NULL context, which must agree.
std::string strict_everywhere(const char *expression, bool with_node) {
  std::string answers[3];
  for (int form = 0; form < 3; ++form) {
    xptest::DocPtr doc(with_node ? xptest::parse("<r><a>1</a></r>").release() : quorvel_document_create());
    int status = 0;
    QuorvelXPathResult *result = nullptr;
    if (form == 0) {
      result = quorvel_xpath_eval_versioned(doc.get(), nullptr, expression, 31, &status);
    } else if (form == 1) {
      QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new();
      result = quorvel_xpath_eval_ns_versioned(doc.get(), nullptr, expression, ns, 31, &status);
      quorvel_xpath_ns_set_free(ns);
    } else {
      QuorvelXPathCompiled *compiled = quorvel_xpath_compile_versioned(expression, 31, &status);
      if (compiled == nullptr) return "ERR " + std::string(quorvel_last_error()).substr(0, 8);
      result = quorvel_xpath_compiled_eval(compiled, doc.get(), nullptr);
      quorvel_xpath_compiled_free(compiled);
    }
    answers[form] = shown(doc.get(), result, quorvel_last_error());
  }
  EXPECT_EQ(answers[0], answers[1]) << expression << " (with namespaces)";
  EXPECT_EQ(answers[0], answers[2]) << expression << " (compiled)";
  return answers[0];
}

struct Row {
  const char *expression;
  const char *empty_document;  // strict, NULL context, a document just created
  const char *with_nodes;      // strict, NULL context, a parsed document
};

TEST(StrictEntryRules, NoContextItemInAnEmptyDocument) {
  const Row rows[] = {
      {".", "ERR XPDY0002", "1"},
      {"/", "ERR XPDY0002", "1"},
      {"count(/)", "ERR XPDY0002", "1"},
      {"a", "ERR XPDY0002", ""},
      {"count(a)", "ERR XPDY0002", "0"},
      {"count(//a)", "ERR XPDY0002", "1"},
      {"@id", "ERR XPDY0002", ""},
      {"name()", "ERR XPDY0002", ""},
      {"string()", "ERR XPDY0002", "1"},
      {"position()", "ERR XPDY0002", "1"},
      {"last()", "ERR XPDY0002", "1"},
      {"number()", "ERR XPDY0002", "1"},
      {"local-name()", "ERR XPDY0002", ""},
      {"root()", "ERR XPDY0002", "1"},
      {"fn:data()", "ERR XPDY0002", "1"},
      {"if (true()) then 2 else .", "2", "2"},
      {"1 + 2", "3", "3"},
      {"(1, 2, 3)[. > 1][last()]", "3", "3"},
      {"string-join((4, 5) ! (. * position()), ' ')", "4 10", "4 10"},
      {"string-length('abc')", "3", "3"},
      {"let $x := 5 return $x * 2", "10", "10"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(strict_everywhere(row.expression, false), row.empty_document) << row.expression;
    EXPECT_EQ(strict_everywhere(row.expression, true), row.with_nodes) << row.expression << " (document with nodes)";
  }
}

TEST(StrictEntryRules, OtherVersionsAndExplicitNodesKeepTheDocumentNode) {
  const char *const expressions[] = {".", "count(/)", "name()", "string()", "position()", "count(a)"};
  const char *const answers[] = {"", "1", "", "", "1", "0"};
  for (size_t i = 0; i < std::size(expressions); ++i) {
    xptest::DocPtr doc(quorvel_document_create());
    ASSERT_NE(doc, nullptr);
    int status = 0;
    // The empty document's own node, passed explicitly, is a context item.
    QuorvelNode *node = quorvel_document_node(doc.get());
    EXPECT_EQ(shown(doc.get(), quorvel_xpath_eval_versioned(doc.get(), node, expressions[i], 31, &status)), answers[i])
        << expressions[i];
    EXPECT_EQ(shown(doc.get(), quorvel_xpath_eval_ns_versioned(doc.get(), node, expressions[i], nullptr, 31, &status)),
              answers[i])
        << expressions[i];
    for (int version : {1, 3}) {
      EXPECT_EQ(shown(doc.get(), quorvel_xpath_eval_versioned(doc.get(), nullptr, expressions[i], version, &status)),
                answers[i])
          << expressions[i] << " version " << version;
    }
    EXPECT_EQ(shown(doc.get(), quorvel_xpath_eval(doc.get(), nullptr, expressions[i])), answers[i]) << expressions[i];
    EXPECT_EQ(shown(doc.get(), quorvel_xpath_eval_ns(doc.get(), nullptr, expressions[i], nullptr)), answers[i])
        << expressions[i];
  }
}

TEST(StrictEntryRules, NumericLiteralsEndAtADelimiter) {
  struct Lexical {
    const char *expression;
    const char *strict;  // version 31
    const char *v10;     // version 1
  };
  const Lexical rows[] = {
      {"10div 4", "ERR XPST0003", "2.5"},
      {"10 div 4", "2.5", "2.5"},
      {"10mod 3", "ERR XPST0003", "1"},
      {"1.5e3", "1500", "1500"},
      {"5 idiv 2", "2", nullptr},
      {"5idiv 2", "ERR XPST0003", nullptr},
      {"(1, 2)[2]", "2", "2"},
      {"1(:c:)div 1", "1", nullptr},
      {"'10div 3'", "10div 3", "10div 3"},
      {"count(1 to 3)", "3", nullptr},
      {"count(1to 3)", "ERR XPST0003", nullptr},
      {"1 and .5", "true", "true"},
      {"1.5E2div 3", "ERR XPST0003", "50"},
  };
  for (const Lexical &row : rows) {
    EXPECT_EQ(strict_everywhere(row.expression, true), row.strict) << row.expression;
    if (row.v10 != nullptr) {
      xptest::DocPtr doc = xptest::parse("<r/>");
      int status = 0;
      EXPECT_EQ(shown(doc.get(), quorvel_xpath_eval_versioned(doc.get(), nullptr, row.expression, 1, &status)),
                row.v10)
          << row.expression << " (XPath 1.0)";
      EXPECT_EQ(shown(doc.get(), quorvel_xpath_eval(doc.get(), nullptr, row.expression)), row.v10)
          << row.expression << " (default entry)";
    }
  }
}

TEST(StrictEntryRules, TypedArgumentsNamesAndRanges) {
  struct Case {
    const char *expression;
    const char *strict;    // version 31
    const char *default_;  // quorvel_xpath_eval (XPath 1.0 compatibility mode); NULL: as strict, "-": not asked
  };
  const Case rows[] = {
      // The value formatted is of the function's own type.
      {"format-date('2020-01-02', '[Y]')", "ERR XPTY0004", "2020"},
      {"format-date('abc', '[Y]')", "ERR XPTY0004", ""},
      {"format-date(xs:dateTime('2020-01-02T00:00:00'), '[Y]')", "ERR XPTY0004", "2020"},
      {"format-dateTime(xs:date('2020-01-02'), '[Y]')", "ERR XPTY0004", "2020"},
      {"format-time(1, '[H]')", "ERR XPTY0004", ""},
      {"format-date(xs:date('2020-01-02'), '[Y]')", "2020", nullptr},
      {"format-date(xs:untypedAtomic('2020-01-02'), '[Y]')", "2020", nullptr},
      {"format-date(/r, '[D]')", "2", nullptr},
      {"format-time(xs:time('10:11:12'), '[H]')", "10", nullptr},
      {"format-dateTime(xs:dateTime('2020-01-02T03:04:05Z'), '[H]')", "3", nullptr},
      {"format-date((), '[Y]')", "", nullptr},
      // A variable's EQName is the same name whatever white space its URI
      // is written with, in every binding form.
      {"string-join(for $Q{ urn:a b }x in 1 to 2 return $Q{urn:a   b}x, ' ')", "1 2", nullptr},
      {"string-join(for $Q{urn:a}x at $Q{ urn:a }i in (5, 6) return $Q{urn:a}i, ' ')", "1 2", nullptr},
      {"some $Q{ u }v in 1 satisfies $Q{u}v = 1", "true", nullptr},
      {"let $Q{ u }v := 3, $w := $Q{u }v return $Q{u}v + $w", "6", nullptr},
      {"let $Q{}t := 2 return $Q{  }t + $t", "4", nullptr},
      // count() of a range, however long, from its bounds.
      {"count(1 to 10000000000)", "10000000000", nullptr},
      {"count(18446744073709551616 to 18446744073709551620)", "5", "-"},
      {"count(-3 to 3)", "7", nullptr},
      {"count(5 to 1)", "0", nullptr},
      {"count(() to 3)", "0", nullptr},
      {"count(xs:untypedAtomic('2') to 4)", "3", nullptr},
      {"count('a' to 3)", "ERR XPTY0004", "0"},
      {"count(1.5 to 3)", "ERR XPTY0004", "3"},
      {"count((1 to 3, 7))", "4", nullptr},
      {"count(1 to 10000000000) > 5", "true", nullptr},
      // A general comparison of an integer with a range, from its bounds.
      {"1000000000000000020001 = 1000000000000000000000 to 1000000000000010000003", "true", "-"},
      {"1000000000000000020001 < 1000000000000000000000 to 1000000000000500000003", "true", "-"},
      {"5 = 1 to 3", "false", nullptr},
      {"3 = 1 to 3", "true", nullptr},
      {"(1 to 3) > 2", "true", nullptr},
      {"(1 to 3) > 3", "false", nullptr},
      {"4 < (1 to 3)", "false", nullptr},
      {"-1 >= (-3 to -2)", "true", nullptr},
      {"2 >= (3 to 4)", "false", nullptr},
      {"3 != (3 to 3)", "false", nullptr},
      {"3 != (3 to 4)", "true", nullptr},
      {"5 = (5 to 1)", "false", nullptr},
      {"2.5 = (1 to 3)", "false", nullptr},
      {"xs:untypedAtomic('2') = (1 to 3)", "true", nullptr},
      {"'2' = (1 to 3)", "ERR XPTY0004", "true"},
      // A list type is no item type of a function's signature.
      {"function($in as xs:NMTOKENS) as item()* {$in}(xs:untypedAtomic('a b'))", "ERR XPST0051", nullptr},
      {"function($in as xs:nosuch) {$in}(1)", "ERR XPST0051", nullptr},
      {"function($in as xs:string+) as xs:integer {count($in)}(('a', 'b'))", "2", nullptr},
      // JSON output escapes what the encoding cannot write.
      {"serialize(codepoints-to-string((119070, 233)), map{'method':'json', 'encoding':'iso-8859-1'})",
       "\"\\uD834\\uDD1E\xC3\xA9\"", nullptr},
      {"serialize(codepoints-to-string((119070, 233)), map{'method':'json', 'encoding':'US-ASCII'})",
       "\"\\uD834\\uDD1E\\u00E9\"", nullptr},
      {"serialize(codepoints-to-string((119070, 233)), map{'method':'json', 'encoding':'UTF-8'})",
       "\"\xF0\x9D\x84\x9E\xC3\xA9\"", nullptr},
      // xml-to-json writes a number as its xs:double cast to a string.
      {"xml-to-json(parse-xml('<number xmlns=\"http://www.w3.org/2005/xpath-functions\"> 1E6 </number>'))", "1.0E6",
       nullptr},
      {"xml-to-json(parse-xml('<number xmlns=\"http://www.w3.org/2005/xpath-functions\">-1E-6</number>'))",
       "-0.000001", nullptr},
      {"xml-to-json(parse-xml('<number xmlns=\"http://www.w3.org/2005/xpath-functions\">007</number>'))", "7",
       nullptr},
  };
  xptest::DocPtr doc = xptest::parse("<r>2020-01-02</r>");
  ASSERT_NE(doc, nullptr);
  for (const Case &row : rows) {
    int status = 0;
    EXPECT_EQ(shown(doc.get(), quorvel_xpath_eval_versioned(doc.get(), nullptr, row.expression, 31, &status)),
              row.strict)
        << row.expression;
    if (row.default_ != nullptr && std::string(row.default_) == "-") continue;
    EXPECT_EQ(shown(doc.get(), quorvel_xpath_eval(doc.get(), nullptr, row.expression)),
              row.default_ != nullptr ? row.default_ : row.strict)
        << row.expression << " (default entry)";
  }
}

}  // namespace
