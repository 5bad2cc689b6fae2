// Cases of the W3C QT3 test suite this library once failed, with the
// source documents they run against copied under tests/data/qt3_regressions.
// Each row gives the expected string value, or the error code expected.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "xpath_eval_fixture.h"

namespace {

using qvtest::EvalDoc;

std::string source(const char *name) {
  std::ifstream in(std::string(QUORVEL_TEST_DATA_DIR) + "/qt3_regressions/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Row {
  const char *name;    // the suite's case name
  const char *source;  // the context document under tests/data/qt3_regressions, or NULL
  const char *query;
  const char *value;   // the expected string value, or NULL
  const char *error;   // the expected error code, or NULL
};

const Row kRows[] = {
    // A path step may be any postfix expression, after a leading / or //.
    {"PathExpr-20", "OneTopElement.xml", "/count(bid)", "1", nullptr},
    {"PathExpr-24", "OneTopElement.xml", "/42", "42", nullptr},
    {"fn-has-children-034", "OneTopElement.xml", "/fn:has-children()", "true", nullptr},
    {"K2-CondExpr-4", "acme_corp.xml", "if(//(employee[location = \"Denver\"]/ancestor::*)) then 1 else 3", "1",
     nullptr},
    {"K2-SeqIntersect-40", "acme_corp.xml",
     "string-join(//(employee[location = \"Denver\"] intersect //employee[last()])/./location, ',')", "", nullptr},
    // innermost and outermost see the document node as the ancestor of the root element.
    {"fn-innermost-041", "innermost.xml", "count(fn:innermost(/root/level[1]/level[1]/ancestor::node()))", "1",
     nullptr},
    {"fn-innermost-042", "innermost.xml",
     "fn:deep-equal(fn:innermost(/root/level[1]/level[1]/ancestor::node()), "
     "let $nodes := /root/level[1]/level[1]/ancestor::node() return $nodes except $nodes/ancestor::node())",
     "true", nullptr},
    {"fn-outermost-041", "innermost.xml", "count(fn:outermost(/root/level[1]/level[1]/ancestor::node()))", "1",
     nullptr},
    {"fn-outermost-042", "innermost.xml",
     "fn:deep-equal(fn:outermost(/root/level[1]/level[1]/ancestor::node()), "
     "let $nodes := /root/level[1]/level[1]/ancestor::node() return $nodes except $nodes/descendant::node())",
     "true", nullptr},
    // except answers in document order without repeats.
    {"fn-except-node-args-022", "bib2.xml",
     "string-join((for $node in ((//price/text()) , (//price/text())) except (//price) return $node)/string(), "
     "\"|\")",
     " 65.95|65.95| 39.95|129.95", nullptr},
    // Duration by duration: an exact decimal, FOAR0001 for a zero divisor.
    {"op-divide-dayTimeDuration-by-dTD-1", nullptr,
     "fn:round-half-to-even((xs:dayTimeDuration(\"P2DT53M11S\") div xs:dayTimeDuration(\"P1DT10H\")),15)",
     "1.437834967320261", nullptr},
    {"cbcl-divide-yearMonthDuration-by-yearMonthDuration-001", nullptr,
     "xs:yearMonthDuration(\"P2Y\") div xs:yearMonthDuration(\"P0Y\")", nullptr, "FOAR0001"},
    // `?` before `,` or `)` is a placeholder, else a unary lookup; a
    // lookup key is an integer literal or an NCName.
    {"ArrowPostfix-108", nullptr, "let $usd := \"$\" => concat(?) return $usd(3)", "$3", nullptr},
    {"UnaryLookup-025", nullptr, "count((['a', 'b', 'c'], ['b', 'c', 'd'], ['e', 'f', 'b'])[exists(?())])", "0",
     nullptr},
    {"UnaryLookup-046", nullptr, "count((map{1:1, 2:2, 3:3},  map{1:2, 2:3, 3:4})[exists(?())])", "0", nullptr},
    {"UnaryLookup-047", nullptr, "(map{1.1:1, 2.2:2, 3.3:3},  map{1.1:2, 2.2:3, 3.3:4})[?2.2 = 3]", nullptr,
     "XPST0003"},
    {"Lookup-163", nullptr, "(map{1.1:1, 2.2:2, 3.3:3},  map{1.1:2, 2.2:3, 3.3:4})?2.2", nullptr, "XPST0003"},
    // map() and array() tests take the argument shapes the grammar allows.
    {"MapTest-007", nullptr, "map{1:\"London\"} instance of map(xs:integer)", nullptr, "XPST0003"},
    {"MapTest-016", nullptr,
     "map{\"London\":1, \"Paris\":2, \"Berlin\":3, \"Rome\":5} instance of map(xs:string+, xs:integer+)", nullptr,
     "XPST0003"},
    // Without a schema, schema-element(N) names nothing; without a name it is no test.
    {"function-call-reserved-function-names-029", nullptr, "schema-attribute()", nullptr, "XPST0003"},
    {"function-call-reserved-function-names-030", nullptr, "schema-element()", nullptr, "XPST0003"},
    {"K2-NodeTest-8", nullptr, "schema-attribute(*)", nullptr, "XPST0003"},
    {"K2-NodeTest-9", nullptr, "schema-element(*)", nullptr, "XPST0003"},
    {"K2-NameTest-37", nullptr, "schema-element(thisTypeDoesNotExistExample.Com)", nullptr, "XPST0008"},
    {"K2-NameTest-38", nullptr, "schema-attribute(thisTypeDoesNotExistExample.Com)", nullptr, "XPST0008"},
};

TEST(Qt3Regressions, EachCaseAsTheSuiteExpects) {
  for (const Row &row : kRows) {
    const std::string xml = row.source != nullptr ? source(row.source) : std::string("<r/>");
    ASSERT_FALSE(xml.empty()) << row.source;
    EvalDoc d(xml.c_str());
    if (row.value != nullptr) {
      EXPECT_EQ(d.str(row.query), row.value) << row.name << ": " << row.query;
    } else {
      EXPECT_NE(d.failure(row.query).find(row.error), std::string::npos)
          << row.name << ": " << row.query << " -> " << d.failure(row.query);
    }
  }
}

}  // namespace
