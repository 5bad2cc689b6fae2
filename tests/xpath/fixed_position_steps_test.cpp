// A step whose first predicate names one position for every context node,
// a number literal or a variable holding a number (`following-sibling::x[1]`,
// `ancestor::*[$n]`), stops walking its axis at that position. The walk
// must still count along the axis: nearest first on the reverse axes, across
// levels on the following axis, through the following predicates, from
// attribute context nodes, and with positions that are not whole, out of
// range or no numbers at all. Every expression is compared with libxml2,
// with the same variables bound on both sides.
// g++ 12 warns falsely about overlapping copies in string concatenation.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "xpath/eval/binding_sets.h"

#include "libxml2_oracle.h"

namespace {

#if QUORVEL_HAVE_LIBXML2

const char *const kDocuments[] = {
    "<r><a id='1'><b/><c k='1'/><b id='b2'>t<c/></b></a><b/><a id='2'><c/><a id='3'><b/><b id='b5'/></a></a>"
    "<c id='c9'/><b>tail</b></r>",
    "<doc><p>one <i>x</i> two</p><p n='2'><b>1</b><b>2</b><i/><b>3</b></p><q><p n='3'><i/></p></q></doc>",
};

const char *const kContexts[] = {"//a", "//b", "//c", "//i", "//text()", "//@*", "/*"};
const char *const kSteps[] = {
    "following-sibling::*", "following-sibling::b", "following-sibling::node()", "preceding-sibling::*",
    "preceding-sibling::b", "following::*",         "following::b",              "following::text()",
    "preceding::*",         "ancestor::*",          "ancestor-or-self::*",       "child::*",
    "child::b",             "descendant::*",        "parent::*",                 "self::node()",
};
const char *const kPredicates[] = {
    "[1]", "[2]", "[$one]", "[$two]", "[$three]", "[$zero]", "[$half]", "[$minus]",
    "[$one][@id]", "[$two][1]", "[$one][last()]", "[$word]", "[$none]", "[$big]",
};

struct Binding {
  const char *name;
  double number;  // used when text is NULL
  const char *text;
};

const Binding kBindings[] = {
    {"one", 1, nullptr},   {"two", 2, nullptr},      {"three", 3, nullptr}, {"zero", 0, nullptr},
    {"half", 1.5, nullptr}, {"minus", -1, nullptr},  {"big", 1e300, nullptr}, {"word", 0, "x"},
    {"none", 0, ""},
};

void bind_own(QuorvelXPathVariableSet *set) {
  for (const Binding &b : kBindings) {
    XPathVariableEntry *entry = xpath_variable_set_add(set, b.name, b.text ? XPATH_VAR_STRING : XPATH_VAR_NUMBER);
    ASSERT_NE(entry, nullptr);
    if (b.text)
      ASSERT_EQ(xpath_variable_set_string(entry, b.text), 1);
    else
      entry->value.number = b.number;
  }
}

void bind_oracle(xmlXPathContextPtr ctx) {
  for (const Binding &b : kBindings)
    xmlXPathRegisterVariable(ctx, reinterpret_cast<const xmlChar *>(b.name),
                             b.text ? xmlXPathNewCString(b.text) : xmlXPathNewFloat(b.number));
}

TEST(FixedPositionSteps, StopAtThePositionLibxml2Picks) {
  std::vector<std::string> differences;
  int compared = 0;
  for (const char *xml : kDocuments) {
    evaltest::DocPtr doc = xptest::parse(xml);
    ASSERT_NE(doc, nullptr) << xml;
    xporacle::Oracle oracle(xml);
    ASSERT_NE(oracle.ctx, nullptr) << xml;
    bind_oracle(oracle.ctx);
    QuorvelXPathVariableSet *variables = xpath_variable_set_new();
    ASSERT_NE(variables, nullptr);
    bind_own(variables);
    evaltest::Evaluator walker(doc.get());
    walker.ctx.variables = variables;
    for (const char *context : kContexts)
      for (const char *step : kSteps)
        for (const char *predicate : kPredicates) {
          std::string expression = std::string(context) + "/" + step + predicate;
          // Kept difference: libxml2 leaves the owner element's descendants
          // out of an attribute's following axis; they follow the attribute
          // in document order (XPath 1.0 §5), and this library has them.
          if (expression.rfind("//@*/following::", 0) == 0) continue;
          for (const std::string &asked : {expression, "count(" + expression + ")"}) {
            std::string want;
            ASSERT_TRUE(oracle.answer(asked.c_str(), &want)) << asked;
            ++compared;
            xptest::ResultPtr got = walker.run(asked);
            std::string answer = xporacle::own_answer(got.get());
            if (answer != want) differences.push_back(asked + "\n  libxml2: " + want + "\n  library: " + answer);
          }
        }
    walker.ctx.variables = nullptr;
    xpath_variable_set_free(variables);
  }
  EXPECT_EQ(compared, 2 * 2 * (7 * 16 - 3) * 14);
  for (size_t i = 0; i < differences.size() && i < 40; ++i) ADD_FAILURE() << differences[i];
  EXPECT_EQ(differences.size(), 0u);
}

#else

TEST(FixedPositionSteps, StopAtThePositionLibxml2Picks) { GTEST_SKIP() << "libxml2 development files are not installed"; }

#endif

}  // namespace
